# Helpers shared by the layer, test, bench and fuzz folders.

# Precompiled headers: the standard library for the layers, and GoogleTest besides for the
# test programs, one per target (the layers above the graphics libraries carry their own
# definitions, so a shared header would be refused). Off by default: each header of a
# sanitizer build takes about 100 MB, some 3 GB a build tree, more than the shared build
# machine's disk allows. Release builds would find g++ 12's library false positives again.
option(PM_PCH "Precompile the standard library and GoogleTest headers" OFF)
set(PM_PCH_STD <algorithm> <atomic> <chrono> <cstdint> <cstring> <functional> <map> <memory>
    <mutex> <string> <string_view> <thread> <unordered_map> <vector>)
function(pm_use_pch target)
  if(PM_PCH)
    target_precompile_headers(${target} PRIVATE ${PM_PCH_STD} ${ARGN})
  endif()
endfunction()

# Unity builds: each target's files compiled in batches, so that the headers and their inline
# code are compiled once a batch instead of once a file (about half the CPU of the sanitizer
# builds). The files below don't build in a batch: the throw hook must stay an object of its
# own (pulled in by name, see pm_hook_throws), the column button styles of the data-aware and
# the multi-column grid share names, Xlib's names clash with ours, and three tests of the frames
# still share file-local names with the other files of their program. A file whose own name
# (give it one in an unnamed namespace) clashes with another file of the same target is
# mended, not listed.
option(PM_UNITY "Compile each target's files in batches" ON)
# Batches of 32 take a quarter less CPU for the layers than batches of 8 (docs/build-time.md);
# 64 makes every target one batch, so no target pays its headers twice. A developer editing
# one file may configure 8 for shorter rebuilds.
set(PM_UNITY_BATCH 64 CACHE STRING "Files in one batch of a unity build")
# A test program's files share most of their headers (the GUI test driver, the fixtures,
# GoogleTest), which cost some 8 s of CPU a batch in a sanitizer build: batches of 32 files
# take a third less CPU for the tests than batches of 8. A developer editing one test file
# may configure 8 for shorter rebuilds; CI and the land checks build with 64 (one batch a
# program), so that a clash of two files' names shows there first.
set(PM_UNITY_TEST_BATCH 64 CACHE STRING "Files in one batch of a test program's unity build")
set(PM_UNITY_ALONE
  src/sys/os/ThrowHook.cpp
  tests/frames/ContextHelpersTest.cpp tests/frames/ModalDialogTest.cpp tests/frames/DefRollTest.cpp
  tests/frames/StyleColorNamesMultiGrid.cpp
  tests/sys/vcl_x11/XPeer.cpp
  src/scriptingeditor/uPmSynSQLSyn.cpp src/scriptingeditor/ScriptingEditorUnits.cpp
  tests/scriptingeditor/BracketHighlightTest.cpp)
# pm_unity(<target>): batches the target's files, less those of PM_UNITY_ALONE. Call it in
# the folder that made the target, after its last sources.
function(pm_unity target)
  cmake_parse_arguments(ARG "" "BATCH" "" ${ARGN})
  if(NOT PM_UNITY)
    return()
  endif()
  if(NOT ARG_BATCH)
    set(ARG_BATCH ${PM_UNITY_BATCH})
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ARG_BATCH})
  # A test fixture in an unnamed namespace of a batched file is not a fault.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  get_target_property(_sources ${target} SOURCES)
  foreach(_f ${_sources})
    cmake_path(ABSOLUTE_PATH _f BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE _abs)
    cmake_path(RELATIVE_PATH _abs BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _rel)
    if(_rel IN_LIST PM_UNITY_ALONE)
      set_source_files_properties(${_f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# pm_add_layer(<target> <folder> [RECURSE] [EXCLUDE <regex>] [DEPS <targets>...] [LIBS <system libs>...])
# One static library per folder; its sources are every .cpp of the folder (and of its
# subfolders with RECURSE), less the files whose path matches EXCLUDE.
function(pm_add_layer target folder)
  cmake_parse_arguments(ARG "RECURSE" "EXCLUDE" "DEPS;LIBS" ${ARGN})
  set(_glob GLOB)
  if(ARG_RECURSE)
    set(_glob GLOB_RECURSE)
  endif()
  file(${_glob} _sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  file(${_glob} _headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  if(ARG_EXCLUDE)
    list(FILTER _sources EXCLUDE REGEX "${ARG_EXCLUDE}")
    list(FILTER _headers EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  add_library(${target} STATIC ${_sources} ${_headers})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${ARG_LIBS})
  pm_use_pch(${target})
  pm_unity(${target})
  set_property(GLOBAL APPEND PROPERTY PM_LAYERS ${target})
endfunction()

# Each test case registered with ctest besides its program (listed from the program after
# each link, about a second a program under the sanitizers).
option(PM_TEST_CASES "Register every test case with ctest, besides the whole programs" ON)
include(GoogleTest)

# The test programs' own files without the address sanitizer's use-after-scope checks: a
# sixth less compile time of the tests, which are over half of the sanitizer tree's
# (docs/build-time.md). The layers keep them; the tests' own code loses them, and so does the
# inline code of our headers wherever the linker keeps a test file's copy.
option(PM_TEST_USE_AFTER_SCOPE "Check use after scope in the test programs' own files too" OFF)
# Likewise the undefined-behaviour checks: a third less compile time of the tests. The layers
# keep every check; what the tests' own code does is not the product.
option(PM_TEST_UBSAN "Check undefined behaviour in the test programs' own files too" OFF)

# pm_test_code(<target>): the two trades above, for a target of code that only tests or fuzzes
# the layers (test programs, their support libraries, the fuzz targets).
function(pm_test_code target)
  if(PM_SANITIZE MATCHES "address" AND NOT PM_TEST_USE_AFTER_SCOPE)
    target_compile_options(${target} PRIVATE -fno-sanitize-address-use-after-scope)
  endif()
  if(PM_SANITIZE MATCHES "undefined" AND NOT PM_TEST_UBSAN)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()

# pm_add_test_program(<name> <folder> DEPS <targets>... [THREADED [THREADED_FILES <files>...]])
# One GoogleTest program per folder of tests/. THREADED programs are also built and run
# under ThreadSanitizer: with THREADED_FILES only those test files (and the folder's files
# that hold no tests: fixtures, fakes) go into that build. Under ctest the address sanitizer
# build checks the list: a test of another file that starts a thread fails its program.
function(pm_add_test_program name folder)
  cmake_parse_arguments(ARG "THREADED" "" "DEPS;THREADED_FILES" ${ARGN})
  if(PM_THREADED_ONLY AND NOT ARG_THREADED)
    return()
  endif()
  file(GLOB _sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(PM_THREADED_ONLY AND ARG_THREADED_FILES)
    set(_kept)
    foreach(_f ${_sources})
      get_filename_component(_n ${_f} NAME)
      file(STRINGS ${_f} _tests REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(" LIMIT_COUNT 1)
      if(_n IN_LIST ARG_THREADED_FILES OR NOT _tests)
        list(APPEND _kept ${_f})
      endif()
    endforeach()
    set(_sources ${_kept})
  endif()
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE pm_test_support ${ARG_DEPS})
  pm_test_code(${name})
  pm_use_pch(${name} <gtest/gtest.h> <gmock/gmock.h>)
  pm_unity(${name} BATCH ${PM_UNITY_TEST_BATCH})
  set(_labels unit)
  # The leak checker's suppressions (tests/lsan.supp) reach a program and each case run alone.
  set(_lsan "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  set(_env "PM_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;PM_BINARY_DIR=${PROJECT_BINARY_DIR};PELLAM_GUI_BACKEND=headless;${_lsan}")
  if(ARG_THREADED)
    list(APPEND _labels threaded)
    if(ARG_THREADED_FILES AND NOT PM_THREADED_ONLY)
      list(JOIN ARG_THREADED_FILES "," _files)
      list(APPEND _env "PM_TSAN_TEST_FILES=${_files}")
    endif()
  endif()
  # The whole program in one process, as CI runs it (`ctest -L program`): the cases share
  # their fixtures' costly set-ups (the driver's test loads the module once for all its
  # export checks), which one process per case would pay again each time.
  list(APPEND _labels program)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  # Headless even on a desktop: the module chooses X11 where $DISPLAY is set, and a dialog
  # there would wait for a person. Tests wanting X11 ask for it.
  set_tests_properties(${name} PROPERTIES LABELS "${_labels}" TIMEOUT 900 ENVIRONMENT "${_env}")
  # And each case alone, named "<program>.<suite>.<case>", for `ctest -L case -R Name`. The
  # list is read from the program after each link; the program's main supplies what the
  # environment above gives (the headless backend, the data and build folders). Not in the
  # ThreadSanitizer tree, which runs whole programs only.
  if(PM_TEST_CASES AND NOT PM_THREADED_ONLY)
    gtest_discover_tests(${name} TEST_PREFIX "${name}." WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
                         DISCOVERY_TIMEOUT 120 PROPERTIES LABELS case TIMEOUT 900 ENVIRONMENT "${_lsan}")
  endif()
endfunction()

# pm_hook_throws(<target>): every throw of the code linked into the target first passes
# the exception tracking (src/sys/os/ThrowHook.cpp); the hook is pulled in by name.
function(pm_hook_throws target)
  target_link_options(${target} PRIVATE -Wl,--wrap=__cxa_throw -Wl,--undefined=__wrap___cxa_throw)
endfunction()
