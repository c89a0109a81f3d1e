# One way to declare our own libraries and test suites, so every layer gets
# the same warnings and every test folder the same registration.

# g++ 12 reports std::variant and std::optional members built inside braced
# lists as maybe uninitialized at -O3 (a known false positive); code written
# around it would be noise, so that one warning is off.
set(TARNIX_WARNINGS -Wall -Wextra -Werror $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)

# tarnix_library(<name> FOLDERS dirs... [LINK libs...]): a static library of
# every .cpp in the folders.
function(tarnix_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;LINK" ${ARGN})
  list(TRANSFORM ARG_FOLDERS APPEND /*.cpp OUTPUT_VARIABLE patterns)
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${TARNIX_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
endfunction()

# tarnix_tests(<name> <label> [LINK libs...]): one test program of every
# *_test.cpp in the current folder, its cases registered with CTest under the
# label.
function(tarnix_tests name label)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${TARNIX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} tarnix_test_support GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
endfunction()
