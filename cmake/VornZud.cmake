# Project helpers: every src/ folder is one library, the tests of a folder a few programs.

set(VZ_WARNINGS -Wall -Wextra -Werror -Wno-error=deprecated-declarations)
# Flags of the test programs alone. The sanitizer run compiles their own code unoptimised: it is
# checked as closely and builds in half the time, while the code under test keeps its optimisation.
set(VZ_TEST_FLAGS "" CACHE STRING "Compile flags of the test programs' own sources")
separate_arguments(VZ_TEST_FLAGS)
# In a unity build every source is an included file, and gcc then takes each class that holds a
# type of its file's anonymous namespace for one defined in a header.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND VZ_WARNINGS -Wno-subobject-linkage)
endif()

# vz_add_library(name [DEPENDS targets...]): a library of all sources of the calling folder.
function(vz_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VZ_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY VZ_LIBRARIES ${name})
endfunction()

# vz_add_tests(folder DEPENDS targets... [RESOURCE_LOCK name]): the *Test.cpp files of the calling
# folder in up to three test programs, one a label: files named *ConcurrencyTest.cpp carry the
# ctest label "concurrency", *SoakTest.cpp "soak" (long reliability runs), the others the folder's.
# Each test keeps its name "folder.Suite.Case". Sets VZ_TEST_TARGETS in the caller to the programs.
function(vz_add_tests folder)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "DEPENDS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  set(plain)
  set(concurrency)
  set(soak)
  foreach(test IN LISTS tests)
    if(test MATCHES "ConcurrencyTest\\.cpp$")
      list(APPEND concurrency ${test})
    elseif(test MATCHES "SoakTest\\.cpp$")
      list(APPEND soak ${test})
    else()
      list(APPEND plain ${test})
    endif()
  endforeach()
  set(targets)
  foreach(kind plain concurrency soak)
    if(NOT ${kind})
      continue()
    endif()
    set(label ${kind})
    set(target ${folder}_${kind}_tests)
    if(kind STREQUAL "plain")
      set(label ${folder})
      set(target ${folder}_tests)
    endif()
    vz_add_test_program(${target} ${folder} ${label} "${${kind}}" "${ARG_RESOURCE_LOCK}" ${ARG_DEPENDS})
    list(APPEND targets ${target})
  endforeach()
  set(VZ_TEST_TARGETS ${targets} PARENT_SCOPE)
endfunction()

function(vz_add_test_program target folder label sources lock)
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${VZ_WARNINGS} ${VZ_TEST_FLAGS})
  target_link_libraries(${target} PRIVATE vz_test_support ${ARGN})
  if(label STREQUAL "concurrency")
    set_property(GLOBAL APPEND PROPERTY VZ_CONCURRENCY_TESTS ${target})
  endif()
  if(label STREQUAL "soak")
    set_property(GLOBAL APPEND PROPERTY VZ_SOAK_TESTS ${target})
  else()
    set_property(GLOBAL APPEND PROPERTY VZ_SUITE_TESTS ${target})
  endif()
  # Tests that hold one resource (fixed addresses, a demo simulator) run one at a time; they start
  # first, so that the others fill the remaining cores around their chain instead of after it.
  set(properties LABELS ${label} ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  if(lock)
    list(APPEND properties RESOURCE_LOCK ${lock} COST 1000)
  endif()
  # One label a program: discovered tests take no lists in their properties. Listing the tests
  # starts a QApplication, which a slow machine under the sanitizer takes its time over.
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 300
    TEST_PREFIX "${folder}."
    PROPERTIES ${properties})
endfunction()

# vz_add_fuzzer(name SOURCES files... DEPENDS targets...): a libFuzzer target, built by the fuzz preset.
function(vz_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  if(NOT VZ_FUZZ)
    return()
  endif()
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY VZ_FUZZERS fuzz_${name})
  if(NOT TARGET vz_fuzzers)
    add_custom_target(vz_fuzzers)
  endif()
  add_dependencies(vz_fuzzers fuzz_${name})
endfunction()
