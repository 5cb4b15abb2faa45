#!/usr/bin/env bash
# Sets up, builds the sanitized test tree in build-test/ and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc)
# clang compiles the sanitized tree in far less time than gcc, and lld links it faster; line tables are all
# the sanitizers' reports need (the Debug flags are set too, or their -g would bring the full debug info). The
# test binaries' own sources compile without optimisation, the code they test with it.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_BENCH=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
  -DCMAKE_CXX_FLAGS=-O1 -DCMAKE_C_FLAGS=-O1 \
  -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only \
  -DSCENE_TEST_COMPILE_OPTIONS=-O0 >/dev/null
cmake --build build-test -j "$jobs"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
cd build-test
rm -rf test-results
# Each test binary runs as a few shard processes (cmake/SceneProject.cmake); scripts/test-times.sh shows
# where the time went.
ctest --output-on-failure -j "$jobs" --timeout 300
