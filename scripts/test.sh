#!/usr/bin/env bash
# Installs what is missing, builds every platform and runs every test. The X11 tests start their
# own Xvfb (and window manager) on a free display and stop it again.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

for preset in default sanitize; do
  cmake --preset "$preset" -DTARNWICK_WERROR=ON
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

# The text forms under libFuzzer for a bounded time: no crash, no undefined behaviour.
cmake --preset fuzz -DTARNWICK_WERROR=ON
cmake --build --preset fuzz
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
build/fuzz/tests/ui_texts_fuzz -max_total_time=30 -artifact_prefix=build/fuzz/ "$corpus"
