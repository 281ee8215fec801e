#!/usr/bin/env bash
# Installs what is missing, builds every platform and runs every test. The X11 tests start their
# own Xvfb (and window manager) on a free display and stop it again.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

# The layering and formatting fences first: they take a second, and a build takes a minute.
scripts/check-fences.sh --self-test
scripts/check-fences.sh
# The message catalogs compile, and translate every text the sources hand to the lookup; and
# every text a person reads is handed to it.
scripts/check-catalogs.sh
scripts/check-messages.sh --self-test
scripts/check-messages.sh

for preset in default sanitize; do
  cmake --preset "$preset" -DTARNWICK_WERROR=ON
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

# The Windows build, cross-compiled; its tests run under wine on an Xvfb of their own with
# openbox, which brings windows to the foreground at once. Waiting for the wine prefixes' servers
# to end lets wine's own processes go before the display does.
cmake --preset windows -DTARNWICK_WERROR=ON
cmake --build --preset windows
# Starting the wine session once before the tests spares each of them waiting for the others'.
tests/support/with_x_server.sh --wm sh -c 'cmake/wine-run.sh --prefix build/windows/wine cmd /c exit
  ctest --preset windows; status=$?
  for prefix in build/windows/wine build/windows/wine-8bit build/windows/wine-8bit-window; do
    WINEPREFIX="$PWD/$prefix" wineserver -w
  done
  exit $status'

# The text forms under libFuzzer for a bounded time: no crash, no undefined behaviour.
cmake --preset fuzz -DTARNWICK_WERROR=ON
cmake --build --preset fuzz
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
build/fuzz/tests/ui_texts_fuzz -max_total_time=30 -artifact_prefix=build/fuzz/ "$corpus"
