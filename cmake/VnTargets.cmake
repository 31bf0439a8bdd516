# Helpers shared by every folder.

# vn_subsystem(NAME [QT] [DEPS ...]): a static library from every .cpp under the calling
# folder. Subsystems without QT cannot see Qt, SDL or FFmpeg headers: only the platform
# layer and the window/dialog code may.
function(vn_subsystem name)
    cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT ARG_QT)
        list(FILTER sources EXCLUDE REGEX "/ui/")
    endif()
    if(NOT sources)
        # A subsystem whose code has not landed yet still gives a library to link.
        set(sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
        file(WRITE ${sources} "// no sources yet\n")
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/mainsystem/systemDLL
                                              ${PROJECT_SOURCE_DIR}/mainsystem/systemDLL/include
                                              ${PROJECT_SOURCE_DIR}/mainsystem)
    target_link_libraries(${name} PUBLIC platform ${ARG_DEPS})
    if(ARG_QT)
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
        target_link_libraries(${name} PRIVATE Qt6::Widgets)
        # Qt's "emit" macro would swallow report::emit; use Q_EMIT, Q_SIGNALS, Q_SLOTS.
        target_compile_definitions(${name} PRIVATE QT_NO_KEYWORDS)
    endif()
endfunction()

# vn_gtest(NAME SOURCES... [LIBS ...]): one GoogleTest program, its cases discovered by CTest.
function(vn_gtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    add_dependencies(${name} vnmedia)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name} PRIVATE VN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               VN_BINARY_DIR="${PROJECT_BINARY_DIR}"
                                               VN_PROJECT_VERSION="${PROJECT_VERSION}"
                                               QT_NO_KEYWORDS) # keeps report::emit usable beside Qt
    include(GoogleTest)
    set(labels unit)
    if(ARG_LABELS)
        set(labels ${ARG_LABELS})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${labels}")
    # The discovered tests' environment is set by a script of its own, run after the
    # discovery's: gtest_discover_tests flattens a list value, which kept only its first item.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake
         "foreach(test IN LISTS ${name}_TESTS)\n"
         "    set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;LSAN_OPTIONS=suppressions=${VN_LSAN_SUPPRESSIONS}\")\n"
         "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
endfunction()

# vn_bench(NAME SOURCES... [LIBS ...]): one Google Benchmark program (built, never run by ctest).
function(vn_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    add_dependencies(${name} vnmedia)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# vn_fuzzer(NAME SOURCES... [LIBS ...] [SEEDS dir]): a libFuzzer target under the fuzz
# preset; elsewhere a plain program that runs the fuzz entry over every seed file, as a test.
function(vn_fuzzer name)
    cmake_parse_arguments(ARG "" "SEEDS" "SOURCES;LIBS" ${ARGN})
    if(VN_FUZZ)
        add_executable(${name} ${ARG_SOURCES})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    else()
        add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/SeedRunner.cpp)
        if(ARG_SEEDS)
            add_test(NAME ${name}.seeds COMMAND ${name} ${ARG_SEEDS})
            set_tests_properties(${name}.seeds PROPERTIES LABELS "unit;fuzz")
        endif()
    endif()
    add_dependencies(${name} vnmedia)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# vn_gtest_folder(NAME [LIBS ...] [LABELS ...]): a test program from every .cpp of the
# calling folder; nothing when the folder has no tests yet.
function(vn_gtest_folder name)
    cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(sources)
        vn_gtest(${name} SOURCES ${sources} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS})
    endif()
endfunction()

# Adds every direct subfolder of the calling folder that has a CMakeLists.txt.
function(vn_add_subfolders)
    file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(child ${children})
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# A shared library from every .cpp of the calling folder (an empty one until code lands).
function(vn_folder_library name kind)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        set(sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
        file(WRITE ${sources} "// no sources yet\n")
    endif()
    add_library(${name} ${kind} ${sources})
endfunction()
