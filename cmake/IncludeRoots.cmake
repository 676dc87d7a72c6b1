# Each layer gets an include folder of its own, in the build tree, holding
# links to its source folders only. A target sees the headers of the layers
# it links and no others, so an include of a layer above, or of one it does
# not link, fails to build.

function(quenlith_include_root_path target out)
    set(${out} ${CMAKE_BINARY_DIR}/include/${target} PARENT_SCOPE)
endfunction()

# quenlith_include_root(target FOLDERS <folder under src>... [ENTRIES_OF <folder> EXCEPT <entry>...])
function(quenlith_include_root target)
    cmake_parse_arguments(ROOT "" "ENTRIES_OF" "FOLDERS;EXCEPT" ${ARGN})
    quenlith_include_root_path(${target} root)
    file(REMOVE_RECURSE ${root})
    set(links)
    foreach(folder ${ROOT_FOLDERS})
        list(APPEND links ${folder})
    endforeach()
    if(ROOT_ENTRIES_OF)
        # Every entry of the folder but the excepted ones (a layer of its own).
        file(GLOB entries CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/${ROOT_ENTRIES_OF}/*)
        foreach(entry ${entries})
            get_filename_component(name ${entry} NAME)
            if(NOT name IN_LIST ROOT_EXCEPT AND NOT name STREQUAL "CMakeLists.txt")
                list(APPEND links ${entry})
            endif()
        endforeach()
    endif()
    foreach(link ${links})
        get_filename_component(parent ${root}/${link} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${link} ${root}/${link} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
endfunction()
