# cmake -DSOURCES=<files> -DSTAMP=<file> -P checkqtcoreincludes.cmake
# Fails when one of the files includes a header of a Qt module other than Qt Core, by
# module path (<QtGui/QImage>) or as a whole module (<QtWidgets>); headers named by
# class alone (<QImage>) are not found at all on a library that links Qt Core only.
foreach(source IN LISTS SOURCES)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]Qt[A-Za-z]+[/>\"]")
    foreach(line IN LISTS includes)
        string(REGEX MATCH "Qt[A-Za-z]+" module "${line}")
        if(NOT module STREQUAL "QtCore")
            message(FATAL_ERROR "${source}: \"${line}\" is a ${module} header in a Qt Core only library")
        endif()
    endforeach()
endforeach()
file(TOUCH ${STAMP})
