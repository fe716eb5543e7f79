# Shared helpers for every target of the tree.

# Adds each listed sub-folder that has its own CMakeLists.txt, so a layer can be
# built alone while its neighbours are still being written.
macro(talvano_add_subdirs)
    foreach(_dir ${ARGN})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/CMakeLists.txt)
            add_subdirectory(${_dir})
        endif()
    endforeach()
endmacro()

# Compiles a target's sources in batches (one translation unit per batch): most of
# the build's time goes to the same Qt, QCoro and JSON headers in every source.
function(talvano_unity target)
    if(TALVANO_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TALVANO_UNITY_BATCH_SIZE})
        # GCC takes an included source for a header and then flags a coroutine frame
        # holding a type of that source's anonymous namespace.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
endfunction()

# Runs moc only for targets that have something to moc: each moc step also asks the
# compiler for its predefined macros and compiles a unit of its own.
function(talvano_moc_if_needed target)
    foreach(_src ${ARGN})
        get_filename_component(_abs ${_src} ABSOLUTE)
        get_filename_component(_dir ${_abs} DIRECTORY)
        get_filename_component(_base ${_abs} NAME_WE)
        # moc also reads the header next to each source, listed or not.
        foreach(_file ${_abs} ${_dir}/${_base}.h ${_dir}/${_base}_p.h)
            if(EXISTS ${_file})
                file(STRINGS ${_file} _hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include \"[^\"]*\\.moc\"")
                if(_hits)
                    return()
                endif()
            endif()
        endforeach()
    endforeach()
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# An optional second argument names another header target than the application's.
function(talvano_precompiled target)
    set(_pch talvano_precompiled)
    if(ARGC GREATER 1)
        set(_pch ${ARGV1})
    endif()
    if(TALVANO_PCH)
        # Also for the moc unit: targets with nothing to moc have none (talvano_moc_if_needed),
        # and the others' moc unit includes the same headers as their sources.
        target_precompile_headers(${target} REUSE_FROM ${_pch})
    endif()
endfunction()

# Test code: compiled at the test programs' own optimisation level, with the header made for it.
function(talvano_test_precompiled target)
    talvano_precompiled(${target} talvano_precompiled_test)
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:${TALVANO_TEST_OPTIMIZATION}>)
endfunction()

# __FILE__ (in every test and check macro) names the source relative to the tree or build folder,
# so a checkout at another path gets the same units and shares their cache entries; failures still
# name the file.
function(talvano_relative_file_names target)
    target_compile_options(${target} PRIVATE -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=
        -fmacro-prefix-map=${PROJECT_BINARY_DIR}/=)
endfunction()

function(talvano_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(TALVANO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# Publishes only the target's own folder: <build>/include/<target>/<folder> is a link
# to the source folder, so a target reaches another layer's headers only by linking it.
function(talvano_own_includes target scope)
    file(RELATIVE_PATH _folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(_root ${PROJECT_BINARY_DIR}/include/${target})
    get_filename_component(_parent ${_root}/${_folder} DIRECTORY)
    file(MAKE_DIRECTORY ${_parent})
    if(NOT IS_SYMLINK ${_root}/${_folder})
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${_root}/${_folder} SYMBOLIC)
    endif()
    target_include_directories(${target} ${scope} ${_root})
endfunction()

# A static library of the application layers; position independent because it
# ends up inside the shared application library.
function(talvano_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    talvano_moc_if_needed(${name} ${ARG_SOURCES})
    talvano_own_includes(${name} PUBLIC)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    talvano_warnings(${name})
    talvano_unity(${name})
    talvano_precompiled(${name})
endfunction()

# One GoogleTest binary per area, run by CTest with its own HOME and runtime folder
# (made by the shared test main).
function(talvano_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    talvano_moc_if_needed(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE talvano_test_main ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    talvano_warnings(${name})
    talvano_unity(${name})
    talvano_test_precompiled(${name})
    talvano_relative_file_names(${name})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TALVANO_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
endfunction()

function(talvano_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/bench)
    talvano_warnings(${name})
endfunction()
