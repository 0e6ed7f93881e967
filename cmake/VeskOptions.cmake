# Compiler flags shared by every target of the project.
add_library(vesk_options INTERFACE)
target_compile_options(vesk_options INTERFACE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
# GCC 12 reports false -Wrestrict and -Wmaybe-uninitialized errors inside libstdc++'s
# std::string at -O2/-O3 (GCC bug 105329); they point into the library, not our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(vesk_options INTERFACE -Wno-restrict -Wno-maybe-uninitialized)
endif()
if(VESK_WERROR)
  target_compile_options(vesk_options INTERFACE -Werror)
endif()
if(VESK_SANITIZE)
  target_compile_options(vesk_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(vesk_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(vesk_options INTERFACE ${PROJECT_SOURCE_DIR}/src)

# The shared genuine test archives live outside the repository, in the folder
# VESK_TESTDATA_DIR (with ace/ inside). Without it the tests that need them are
# skipped; with VESK_REQUIRE_TESTDATA=ON (CI) they fail instead.
set(VESK_TESTDATA_DIR "${PROJECT_SOURCE_DIR}/../shared/testdata" CACHE PATH "Folder of the shared test archives")
option(VESK_REQUIRE_TESTDATA "Fail, rather than skip, the tests that need the shared test archives when they are missing" OFF)
if(VESK_REQUIRE_TESTDATA AND NOT IS_DIRECTORY "${VESK_TESTDATA_DIR}/ace")
  message(WARNING "VESK_REQUIRE_TESTDATA is on but ${VESK_TESTDATA_DIR}/ace does not exist: the tests that need it will fail")
endif()
if(VESK_REQUIRE_TESTDATA)
  set(vesk_require_testdata 1)
else()
  set(vesk_require_testdata 0)
endif()

# vesk_add_test(NAME [SHARED_ARCHIVES] SOURCES sources... LIBS libs...) builds a GoogleTest
# program and registers it with CTest. SHARED_ARCHIVES gives the program the folder of the
# shared test archives (tests/lib/testdata.h refuses to compile without it), and lists it in
# shared-archive-tests/ of the build folder, for the run with the archives hidden
# (scripts/test-without-testdata).
# Only the archive-only build may go without GoogleTest (a cross build before its
# third-party libraries exist); it then builds the programs without their tests.
if(VESK_ARCHIVE_ONLY)
  find_package(GTest)
  if(NOT GTest_FOUND)
    message(STATUS "GoogleTest not found: the tests are left out")
  endif()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
function(vesk_add_test name)
  if(NOT GTest_FOUND)
    return()
  endif()
  cmake_parse_arguments(T "SHARED_ARCHIVES" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE vesk_options vesk_platform vesk_test_lib GTest::gtest GTest::gtest_main ${T_LIBS})
  target_compile_definitions(${name} PRIVATE VESK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(T_SHARED_ARCHIVES)
    target_compile_definitions(${name} PRIVATE
      VESK_TESTDATA_DIR="${VESK_TESTDATA_DIR}"
      VESK_REQUIRE_TESTDATA=${vesk_require_testdata})
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/shared-archive-tests/${name}.path CONTENT "$<TARGET_FILE:${name}>\n")
  endif()
  if(CMAKE_CROSSCOMPILING)
    # Under the emulator (Wine) every process start costs a good part of a second of
    # processor time: a test program is one test, all its cases run in one process
    # (its output names the case that failed).
    # A program that Wine lost on the way (its server ended) can end with status 0
    # having run nothing: a pass is GoogleTest's own closing line.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "\\[  PASSED  \\]"
                                            FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]" ${T_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${T_PROPERTIES})
  endif()
endfunction()
