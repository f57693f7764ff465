# Project helpers: every src/ folder is one library, every test file one executable.

set(VZ_WARNINGS -Wall -Wextra -Werror -Wno-error=deprecated-declarations)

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

# vz_add_tests(folder DEPENDS targets... [RESOURCE_LOCK name]): one test executable per *Test.cpp
# of the calling folder. Files named *ConcurrencyTest.cpp carry the ctest label "concurrency",
# *SoakTest.cpp "soak" (long reliability runs), the others the folder's.
function(vz_add_tests folder)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "DEPENDS" ${ARGN})
  # Tests that hold one resource (fixed addresses, a demo simulator) run one at a time.
  set(lock)
  if(ARG_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(test IN LISTS tests)
    get_filename_component(base ${test} NAME_WE)
    set(target ${folder}_${base})
    add_executable(${target} ${test})
    target_compile_options(${target} PRIVATE ${VZ_WARNINGS})
    target_link_libraries(${target} PRIVATE vz_test_support ${ARG_DEPENDS})
    # One label a test: discovered tests take no lists in their properties.
    set(label ${folder})
    if(base MATCHES "ConcurrencyTest$")
      set(label concurrency)
      set_property(GLOBAL APPEND PROPERTY VZ_CONCURRENCY_TESTS ${target})
    elseif(base MATCHES "SoakTest$")
      set(label soak)
    endif()
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      TEST_PREFIX "${folder}."
      PROPERTIES LABELS ${label} ENVIRONMENT QT_QPA_PLATFORM=offscreen ${lock})
  endforeach()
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
