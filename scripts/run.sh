#!/usr/bin/env bash
# Installs what is missing, builds the Linux program and starts it. Its own build folder and no
# tests or benchmarks, so that it needs only what the program needs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTARNWICK_BUILD_TESTS=OFF -DTARNWICK_BUILD_BENCH=OFF >/dev/null
cmake --build build/run --target tarnwick
exec build/run/src/app/tarnwick "$@"
