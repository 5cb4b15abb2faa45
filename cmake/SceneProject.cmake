# Helpers shared by every folder's CMakeLists.txt.

# A clean build compiles the sources of each library as a few unity files (CMake's unity
# builds: one compiler run parses the shared headers and instantiates the shared templates once for several
# files) and takes the standard headers, GoogleTest and Google Benchmark from precompiled headers, one of each
# kind built once and reused by every target. -DSCENE_UNITY_BUILD=OFF and -DSCENE_PRECOMPILED_HEADERS=OFF
# compile each file on its own (e.g. to check that a file includes what it uses). In a batch the file-local
# names (anonymous namespaces, statics) of a library's sources share one scope: a source whose local names
# clash with another's is listed with SKIP_UNITY_BUILD_INCLUSION in its folder's CMakeLists.txt (or its names
# made distinct); so is a source whose static initializers act when it is linked, since a batch is one object
# of the static library and links whole. Test binaries and benches compile file by file, so their files may
# repeat local names freely.
option(SCENE_UNITY_BUILD "Compile the sources of a target as unity batches" ON)
option(SCENE_PRECOMPILED_HEADERS "Reuse precompiled standard, GoogleTest and Google Benchmark headers" ON)
set(SCENE_UNITY_BATCH 8 CACHE STRING "Sources compiled together in one unity batch")
set(SCENE_TEST_COMPILE_OPTIONS "" CACHE STRING "Compile options of the test binaries' own sources")

# The standard headers most sources include; the precompiled header of every target starts with them.
set(SCENE_PCH_STD <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <map> <memory> <string>
  <utility> <vector>)

# scene_fast_build(TARGET KIND): puts TARGET in unity batches and gives it the precompiled header of its KIND
# (lib, test or bench), built once by the first target of that kind and reused by the others.
function(scene_fast_build target kind)
  if(SCENE_UNITY_BUILD AND kind STREQUAL "lib")
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${SCENE_UNITY_BATCH})
  endif()
  if(NOT SCENE_PRECOMPILED_HEADERS)
    return()
  endif()
  set(headers ${SCENE_PCH_STD})
  if(kind STREQUAL "test")
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
  elseif(kind STREQUAL "bench")
    list(APPEND headers <benchmark/benchmark.h>)
  endif()
  # The headers are C++ headers, and CMake would precompile them for C sources too: a target with C sources
  # goes without.
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.c$")
  if(sources)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY SCENE_PCH_OWNER_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${headers})
    set_property(GLOBAL PROPERTY SCENE_PCH_OWNER_${kind} ${target})
  endif()
endfunction()

# scene_add_folder(DIR [BINARY_DIR]): adds a folder of the tree once (a family line may name a folder of
# the player core, which is already in the build).
function(scene_add_folder dir)
  get_filename_component(source ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_property(added GLOBAL PROPERTY SCENE_ADDED_FOLDERS)
  if(source IN_LIST added)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY SCENE_ADDED_FOLDERS ${source})
  add_subdirectory(${source} ${ARGN})
endfunction()

# scene_family(FOLDER TARGET ENTRY): a scene-object family, one line of families.cmake. FOLDER is added
# to the build, TARGET is the family's library and ENTRY its `const SceneFamily` (player/document/family.h).
function(scene_family folder target entry)
  scene_add_folder(${folder})
  set_property(GLOBAL APPEND PROPERTY SCENE_FAMILY_TARGETS ${target})
  set_property(GLOBAL APPEND PROPERTY SCENE_FAMILY_ENTRIES ${entry})
endfunction()

# scene_families_target(): the `scene_families` library, generated from the families listed so far: their
# entries in building order and the start-up calls that run them. The application links it.
function(scene_families_target)
  get_property(targets GLOBAL PROPERTY SCENE_FAMILY_TARGETS)
  get_property(entries GLOBAL PROPERTY SCENE_FAMILY_ENTRIES)
  set(SCENE_FAMILY_DECLARATIONS "")
  set(SCENE_FAMILY_POINTERS "")
  foreach(entry IN LISTS entries)
    string(APPEND SCENE_FAMILY_DECLARATIONS "extern const SceneFamily ${entry};\n")
    string(APPEND SCENE_FAMILY_POINTERS "    &${entry},\n")
  endforeach()
  set(generated ${PROJECT_BINARY_DIR}/generated/scene_families.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/scene_families.cpp.in ${generated} @ONLY)
  scene_library(scene_families SOURCES ${generated} DEPS player_document ${targets})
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
  scene_fast_build(${name} lib)
endfunction()

# scene_test(NAME SOURCES ... DEPS ... [GL] [TESTS_PER_SHARD N]): one GoogleTest binary, registered with
# CTest as shards: each shard is one process that runs every Kth test of the binary (GoogleTest's own
# sharding), so a process starts and a GL driver loads once per shard rather than once per test, while
# `ctest -j` still spreads a binary over the cores. The shard count follows the binary's test count when
# CTest starts (TESTS_PER_SHARD tests a shard; GL binaries default to 16, others run in one process).
# GL marks binaries that create GL contexts: their shards carry the CTest label "gl". Every shard writes
# its results as XML under test-results/, which scripts/test-times.sh reads.
function(scene_test name)
  if(NOT BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "GL" "TESTS_PER_SHARD" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} scene_test_main GTest::gtest GTest::gmock)
  # Options for the test binaries' own sources only (test.sh: -O0): the code under test keeps the tree's
  # optimisation, while the tests' bodies, mostly GoogleTest's macros, compile in half the time without it.
  target_compile_options(${name} PRIVATE ${SCENE_TEST_COMPILE_OPTIONS})
  scene_fast_build(${name} test)
  if(NOT ARG_TESTS_PER_SHARD)
    if(ARG_GL)
      set(ARG_TESTS_PER_SHARD 16)
    else()
      set(ARG_TESTS_PER_SHARD 100000)
    endif()
  endif()
  set(label cpu)
  if(ARG_GL)
    set(label gl)
  endif()
  set(SCENE_TEST_NAME ${name})
  set(SCENE_TEST_PROGRAM $<TARGET_FILE:${name}>)
  set(SCENE_TEST_PER_SHARD ${ARG_TESTS_PER_SHARD})
  set(SCENE_TEST_LABEL ${label})
  set(SCENE_TEST_RESULTS ${PROJECT_BINARY_DIR}/test-results)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_shards.cmake)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/test_shards.cmake.in ${include_file}.in @ONLY)
  file(GENERATE OUTPUT ${include_file} INPUT ${include_file}.in)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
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
  scene_fast_build(${name} bench)
endfunction()
