# cmake -DSOURCES=<files> -DSTAMP=<file> -P checkqtcoreincludes.cmake
# Fails when one of the files includes a header of a Qt module other than Qt Core, by
# module path (<QtGui/QImage>) or as a whole module (<QtWidgets>); headers named by
# class alone (<QImage>) are not found at all on a library that links Qt Core only.
set(display_modules Gui Widgets OpenGL OpenGLWidgets Multimedia MultimediaWidgets PrintSupport
                    Svg SvgWidgets Quick Qml)
list(JOIN display_modules "|" display_alternatives)
foreach(source IN LISTS SOURCES)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]Qt[A-Za-z]+[/>\"]")
    foreach(line IN LISTS includes)
        if(line MATCHES "[<\"]Qt([A-Za-z]+)/" AND NOT CMAKE_MATCH_1 STREQUAL "Core")
            set(module ${CMAKE_MATCH_1})
        elseif(line MATCHES "[<\"]Qt(${display_alternatives})[>\"]")
            set(module ${CMAKE_MATCH_1})
        else()
            continue()
        endif()
        message(FATAL_ERROR "${source}: \"${line}\" is a Qt ${module} header in a Qt Core only library")
    endforeach()
endforeach()
file(TOUCH ${STAMP})
