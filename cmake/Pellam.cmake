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
  set_property(GLOBAL APPEND PROPERTY PM_LAYERS ${target})
endfunction()

# pm_add_test_program(<name> <folder> DEPS <targets>... [THREADED])
# One GoogleTest program per folder of tests/. THREADED programs are also built
# and run under ThreadSanitizer.
function(pm_add_test_program name folder)
  cmake_parse_arguments(ARG "THREADED" "" "DEPS" ${ARGN})
  if(PM_THREADED_ONLY AND NOT ARG_THREADED)
    return()
  endif()
  file(GLOB _sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE pm_test_support ${ARG_DEPS})
  pm_use_pch(${name} <gtest/gtest.h> <gmock/gmock.h>)
  set(_labels unit)
  if(ARG_THREADED)
    list(APPEND _labels threaded)
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  # Headless even on a desktop: the module chooses X11 where $DISPLAY is set, and a dialog
  # there would wait for a person. Tests wanting X11 ask for it.
  set_tests_properties(${name} PROPERTIES LABELS "${_labels}" TIMEOUT 900
    ENVIRONMENT "PM_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;PM_BINARY_DIR=${PROJECT_BINARY_DIR};PELLAM_GUI_BACKEND=headless")
endfunction()

# pm_hook_throws(<target>): every throw of the code linked into the target first passes
# the exception tracking (src/sys/os/ThrowHook.cpp); the hook is pulled in by name.
function(pm_hook_throws target)
  target_link_options(${target} PRIVATE -Wl,--wrap=__cxa_throw -Wl,--undefined=__wrap___cxa_throw)
endfunction()
