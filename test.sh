#!/usr/bin/env bash
# Sets up, builds the sanitized test tree in build-test/ and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_BENCH=ON \
  -DCMAKE_CXX_FLAGS="-O1 -g" -DCMAKE_C_FLAGS="-O1 -g" >/dev/null
cmake --build build-test -j "$jobs"
# Without Mesa's shader cache: a warm one crashes LeakSanitizer's exit scan.
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true
cd build-test
ctest --output-on-failure -j "$jobs" --timeout 600
