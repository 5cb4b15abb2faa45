# Helpers shared by every folder's CMakeLists.txt.

# Adds the CMakeLists.txt of each immediate subfolder that has one.
function(scene_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# scene_library(NAME SOURCES ... DEPS ...): a static library whose headers are reached
# from the repository root (#include "object_model/archive/archive.h").
function(scene_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    # Header-only until its first source file arrives.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# scene_test(NAME SOURCES ... DEPS ... [GL]): one GoogleTest binary, registered with CTest.
# GL marks binaries that create GL contexts: their tests carry the CTest label "gl".
function(scene_test name)
  if(NOT BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "GL" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} scene_test_main GTest::gtest GTest::gmock)
  include(GoogleTest)
  # Mesa's shader cache in the home folder is left out: a warm cache makes LeakSanitizer's exit scan of GL
  # processes crash, so every run must be independent of it.
  set(test_properties ENVIRONMENT MESA_SHADER_CACHE_DISABLE=true)
  if(ARG_GL)
    list(APPEND test_properties LABELS gl)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${test_properties})
endfunction()

# scene_bench(NAME SOURCES ... DEPS ...): a Google Benchmark program (built, not run by CI).
function(scene_bench name)
  if(NOT BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
