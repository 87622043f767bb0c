# The libraries below are each compiled as a few unity sources (CMake's UNITY_BUILD, up
# to eight of their files in one), which parses their own and Qt's headers once per batch
# instead of once per file. That puts the files of a batch in one translation unit: a
# name with internal linkage (an anonymous namespace, static) must not be defined in two
# files of one library, or a call could reach the other file's overload. The files
# listed after a library repeat such a name of another file and are compiled alone; the
# other libraries have none. src/game and src/server are left as they are.
function(tavik_unity_build)
    set(libraries
        tavik_audio tavik_browser tavik_client tavik_diff tavik_editor tavik_level
        tavik_mainwindow tavik_markup tavik_net tavik_search tavik_store tavikdemo
        tavik_resourcegen)
    set(tavik_browser_alone diffpage.cpp)
    set(tavik_store_alone filestore.cpp)
    set(tavikdemo_alone musicsynth.cpp effectart.cpp)
    foreach(library IN LISTS libraries)
        set_target_properties(${library} PROPERTIES UNITY_BUILD ON)
        if(DEFINED ${library}_alone)
            get_target_property(source_dir ${library} SOURCE_DIR)
            set(alone ${${library}_alone})
            list(TRANSFORM alone PREPEND ${source_dir}/)
            set_source_files_properties(${alone} TARGET_DIRECTORY ${library}
                                        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()
