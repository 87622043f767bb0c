# Qt's headers are most of what a source of ours costs to compile, and nearly every
# source includes the same ones: each target reuses one precompiled set of them
# instead of parsing them again. A target gets the set of the Qt modules it links
# (Core, Core and Gui, or Core, Gui and Widgets), so a source cannot use a class of a
# module its target does not link. The sets are built without the targets' own
# definitions (QT_GUI_LIB, QT_TESTCASE_BUILDDIR, ...): GCC takes a precompiled header
# only where every macro defined when it was made is defined alike, and Qt's headers
# outside Qt Test do not look at those.

set(TAVIK_PCH_CORE_HEADERS
    <QtCore/QtCore>
    <memory> <vector> <functional> <algorithm>)
set(TAVIK_PCH_GUI_HEADERS ${TAVIK_PCH_CORE_HEADERS}
    <QAction> <QBrush> <QColor> <QFont> <QIcon> <QImage> <QKeyEvent> <QKeySequence>
    <QPainter> <QPainterPath> <QPen> <QPixmap> <QPolygonF> <QTextDocument> <QUndoCommand>
    <QGuiApplication>)
set(TAVIK_PCH_WIDGETS_HEADERS ${TAVIK_PCH_GUI_HEADERS}
    <QApplication> <QDialog> <QFileDialog> <QGraphicsRectItem> <QGraphicsScene>
    <QGraphicsSceneMouseEvent> <QGraphicsView> <QGridLayout> <QHBoxLayout> <QLabel>
    <QLineEdit> <QMessageBox> <QPushButton> <QScrollBar> <QTableWidget> <QTextBrowser>
    <QTextEdit> <QVBoxLayout> <QWidget>)

function(tavik_add_pch_provider name modules headers)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Only builds the precompiled Qt headers.\n")
    add_library(${name} OBJECT ${source})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF)
    # Qt Core's definitions and flags are those of every target.
    target_link_libraries(${name} PRIVATE Qt6::Core)
    foreach(module IN LISTS modules)
        target_include_directories(${name} SYSTEM PRIVATE
            $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# The Qt modules a target links, directly or through our libraries.
function(tavik_qt_modules_linked target result)
    set(modules)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(library IN LISTS libraries interface)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
        if(library MATCHES "^Qt6::(.*)$")
            list(APPEND modules ${CMAKE_MATCH_1})
        elseif(TARGET ${library} AND NOT library STREQUAL target)
            get_target_property(imported ${library} IMPORTED)
            if(NOT imported)
                tavik_qt_modules_linked(${library} below)
                list(APPEND modules ${below})
            endif()
        endif()
    endforeach()
    list(REMOVE_DUPLICATES modules)
    set(${result} ${modules} PARENT_SCOPE)
endfunction()

function(tavik_targets_below directory result)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        tavik_targets_below(${subdirectory} below)
        list(APPEND targets ${below})
    endforeach()
    set(${result} ${targets} PARENT_SCOPE)
endfunction()

# Gives every compiled target of the project the precompiled headers of its modules.
function(tavik_precompile_qt_headers)
    tavik_add_pch_provider(tavik_pch_core "Core" "${TAVIK_PCH_CORE_HEADERS}")
    tavik_add_pch_provider(tavik_pch_gui "Core;Gui" "${TAVIK_PCH_GUI_HEADERS}")
    tavik_add_pch_provider(tavik_pch_widgets "Core;Gui;Widgets" "${TAVIK_PCH_WIDGETS_HEADERS}")
    tavik_targets_below(${PROJECT_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$" OR target MATCHES "^tavik_pch_")
            continue()
        endif()
        tavik_qt_modules_linked(${target} modules)
        if("Widgets" IN_LIST modules)
            set(provider tavik_pch_widgets)
        elseif("Gui" IN_LIST modules OR "Multimedia" IN_LIST modules)
            set(provider tavik_pch_gui)
        else()
            set(provider tavik_pch_core)
        endif()
        set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${provider})
        # A program's moc output is empty (each test includes its own .moc): loading the
        # precompiled headers would cost more than compiling it.
        get_target_property(binary_dir ${target} BINARY_DIR)
        if(type STREQUAL "EXECUTABLE")
            set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
                TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
endfunction()
