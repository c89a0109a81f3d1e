# One way to declare our own libraries and test suites, so every layer gets
# the same warnings and every test folder the same registration.

# g++ 12 reports std::variant and std::optional members built inside braced
# lists as maybe uninitialized at -O3 (a known false positive); code written
# around it would be noise, so that one warning is off.
set(TARNIX_WARNINGS -Wall -Wextra -Werror $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)

# tarnix_view(<target> <layer>...): the one include folder a target sees.
# A plain layer name ("store") shows that folder of src/ whole, internal
# headers included: a layer's own code and its tests. "store:public" shows
# only its headers outside internal/: what another layer may use. A header
# of a layer left out does not resolve, so a forbidden include fails to
# compile.
function(tarnix_view target)
  set(view ${CMAKE_BINARY_DIR}/include_views/${target})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  foreach(entry ${ARGN})
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 layer)
    set(source ${PROJECT_SOURCE_DIR}/src/${layer})
    if(entry STREQUAL layer)
      file(CREATE_LINK ${source} ${view}/${layer} SYMBOLIC)
    else()
      file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*.h)
      foreach(header ${headers})
        if(NOT header MATCHES "^internal/")
          get_filename_component(folder ${view}/${layer}/${header} DIRECTORY)
          file(MAKE_DIRECTORY ${folder})
          file(CREATE_LINK ${source}/${header} ${view}/${layer}/${header} SYMBOLIC)
        endif()
      endforeach()
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${view})
endfunction()

# Tests, their support and their helpers are compiled at -O1: half the time
# of -O3, and what they exercise is the engine's libraries, built at -O3.
function(tarnix_test_optimisation target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)
endfunction()

# tarnix_unity_tests(<target>): the test files of a program compiled in
# batches of eight, one compiler run each: most of a test file's time is its
# headers (GoogleTest, the standard library, our fixtures), parsed once per
# batch instead of once per file. Helpers in a test file's anonymous
# namespace therefore need names no other file of the program uses. Off
# (-DTARNIX_UNITY_TESTS=OFF) when working on one test file: a change then
# compiles that file alone.
option(TARNIX_UNITY_TESTS "Compile the test programs that allow it in batches of files" ON)
function(tarnix_unity_tests target)
  if(TARNIX_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# tarnix_library(<name> FOLDERS dirs... SEES layers... [LINK libs...]
# [PRIVATE_LINK libs...]): a static library of every .cpp in the folders,
# seeing the layers named (see tarnix_view).
function(tarnix_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;SEES;LINK;PRIVATE_LINK" ${ARGN})
  list(TRANSFORM ARG_FOLDERS APPEND /*.cpp OUTPUT_VARIABLE patterns)
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  add_library(${name} STATIC ${sources})
  tarnix_view(${name} ${ARG_SEES})
  target_compile_options(${name} PRIVATE ${TARNIX_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE_LINK})
endfunction()

# tarnix_tests(<name> <label> SEES layers... [LINK libs...] [PROPERTIES
# name value...]): one test program of every *_test.cpp in the current
# folder, its cases registered with CTest under the label and with the
# further test properties given.
function(tarnix_tests name label)
  cmake_parse_arguments(ARG "" "" "SEES;LINK;PROPERTIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  add_executable(${name} ${sources})
  tarnix_view(${name} ${ARG_SEES})
  target_compile_options(${name} PRIVATE ${TARNIX_WARNINGS})
  tarnix_test_optimisation(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} tarnix_test_support GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} PROPERTIES LABELS ${label} ${ARG_PROPERTIES} DISCOVERY_TIMEOUT 60)
endfunction()
