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
# Under the sanitizers (TarnixSanitize.cmake: everything at -Og) they are
# compiled unoptimised, a sixth less time than at -Og, against the
# libraries at -Og.
function(tarnix_test_optimisation target)
  if(TARNIX_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  else()
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)
  endif()
endfunction()

# tarnix_unity(<target>): the target's files compiled in batches of up to
# sixteen files of one folder, one compiler run each: most of a file's time is
# its headers (the standard library, Qt, GoogleTest, our own) and the
# templates they instantiate, done once per batch instead of once per file
# (two batches of eight test files took 61 s, the sixteen together 46 s). A batch never mixes folders, so a change to
# one area's header recompiles that area's batches and no other's. Names in a
# file's anonymous namespace therefore must not clash with another file's of
# the same folder. Off (-DTARNIX_UNITY=OFF) when working on one file: a change
# then compiles that file alone. Call it after the target has all its files.
# TARNIX_UNITY_BATCH sets the batch's size: the clang check, which only
# parses, takes a whole folder at once.
option(TARNIX_UNITY "Compile the libraries and test programs in batches of files" ON)
set(TARNIX_UNITY_BATCH 16 CACHE STRING "Files of one folder compiled in one compiler run")
function(tarnix_unity target)
  if(NOT TARNIX_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    if(NOT source MATCHES "\\.(cpp|c)$")
      continue()
    endif()
    get_filename_component(folder ${source} ABSOLUTE)
    get_filename_component(folder ${folder} DIRECTORY)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT DEFINED files_${key})
      set(files_${key} 0)
    endif()
    math(EXPR batch "${files_${key}} / ${TARNIX_UNITY_BATCH}")
    math(EXPR files_${key} "${files_${key}} + 1")
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP "${key}_${batch}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # g++ warns when a type outside the anonymous namespace holds one inside
  # it, a mistake only in a header; in a batch every file but the first
  # reads as a header.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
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
# name value...] [HEAVY filter processors...]): one test program of every
# *_test.cpp in the current folder, its cases registered with CTest under the
# label and with the further test properties given. The cases each HEAVY
# GoogleTest filter names ("LongSpeech.*:Flood.*") keep that many processors
# busy, and ctest counts them so against its parallel level; the filters
# name no case twice.
function(tarnix_tests name label)
  cmake_parse_arguments(ARG "" "" "SEES;LINK;PROPERTIES;HEAVY" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  add_executable(${name} ${sources})
  tarnix_view(${name} ${ARG_SEES})
  tarnix_unity(${name})
  target_compile_options(${name} PRIVATE ${TARNIX_WARNINGS})
  tarnix_test_optimisation(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} tarnix_test_support GTest::gmock tarnix_test_main)
  set(heavy)
  while(ARG_HEAVY)
    list(POP_FRONT ARG_HEAVY filter processors)
    gtest_discover_tests(${name} TEST_FILTER ${filter}
      PROPERTIES LABELS ${label} ${ARG_PROPERTIES} PROCESSORS ${processors} DISCOVERY_TIMEOUT 60)
    list(APPEND heavy ${filter})
  endwhile()
  if(heavy)
    list(JOIN heavy ":" heavy)
    gtest_discover_tests(${name} TEST_FILTER "-${heavy}" PROPERTIES LABELS ${label} ${ARG_PROPERTIES} DISCOVERY_TIMEOUT 60)
  else()
    gtest_discover_tests(${name} PROPERTIES LABELS ${label} ${ARG_PROPERTIES} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
