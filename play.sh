#!/usr/bin/env bash
# Sets up, builds the Release tree in build/ and plays PROJECT (or the embedded project).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF >/dev/null
cmake --build build
for player in build/player build/bin/player; do
  if [ -f "$player" ] && [ -x "$player" ]; then
    exec "$player" "$@"
  fi
done
echo "Built; the player itself is not part of the build yet."
