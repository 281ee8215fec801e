#!/usr/bin/env bash
# Installs what is missing, builds the Linux program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run
cmake --preset default -DTARNWICK_BUILD_TESTS=OFF >/dev/null
cmake --build --preset default --target tarnwick
exec build/default/src/app/tarnwick "$@"
