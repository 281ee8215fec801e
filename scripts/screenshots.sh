#!/usr/bin/env bash
# Draws the pictures in docs/ from the current build: the Linux program under an Xvfb of its own
# with openbox, reading a fixture window of known pixels as an operator does, and tarnwick.exe
# under wine the same way. Run it after building the default preset (and the windows preset for
# the Windows picture, which is left as it is without that build); it installs nothing.
#   scripts/screenshots.sh            all pictures
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${TARNWICK_SCREENSHOTS_DISPLAY:-}" ]; then
  exec env TARNWICK_SCREENSHOTS_DISPLAY=1 tests/support/with_x_server.sh --wm --screen 1280x1024x24 \
    "$0" "$@"
fi

linux=build/default
windows=build/windows
for tool in xdotool xwd xwdtopnm pnmtopng; do
  command -v "$tool" >/dev/null || { echo "screenshots.sh: $tool is missing" >&2; exit 2; }
done
[ -x "$linux/src/app/tarnwick" ] && [ -x "$linux/tests/x11_fixture_window" ] ||
  { echo "screenshots.sh: build the default preset first" >&2; exit 2; }

workdir=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$workdir"
}
trap cleanup EXIT

# shellcheck source=../tests/support/operator_session.sh
source tests/support/operator_session.sh

# The client area of window $1 as docs/$2.
shoot() {
  xwd -silent -id "$1" | xwdtopnm 2>/dev/null | pnmtopng >"docs/$2"
  echo "docs/$2"
}

keys() { xdotool key --clearmodifiers "$@"; }

# Two ticks and a little more: the newest reading is of the window in front.
two_ticks() { sleep 4.5; }

# The fixture (stripes of red, green, blue and white) keeps its window while its input is open.
mkfifo "$workdir/fixture-input"
sleep infinity >"$workdir/fixture-input" &
pids+=($!)
"$linux/tests/x11_fixture_window" 200 150 <"$workdir/fixture-input" >/dev/null &
pids+=($!)
fixture_window=$(window_of "tarnwick fixture")
xdotool windowmove --sync "$fixture_window" 40 300

"$linux/src/app/tarnwick" &
pids+=($!)
tarnwick_window=$(window_of Tarnwick)
xdotool windowmove --sync "$tarnwick_window" 320 40
wait_for_own_size
# The first tick writes the twips per pixel; then the timer waits while the pages are set up, so
# that every reading logged is one of the fixture. The keys leave the fixture in front.
sleep 2.5
keys ctrl+shift+F10

# By mouse, at (50, 100) of the fixture.
click "$tarnwick_window" "${label_mouse[@]}"
xdotool windowactivate --sync "$fixture_window"
xdotool mousemove --window "$fixture_window" 50 100
keys ctrl+shift+F10
two_ticks
shoot "$tarnwick_window" mouse-mode.png
keys ctrl+shift+F10

# At a point typed in, (120, 40).
click "$tarnwick_window" "${label_fixed[@]}"
click "$tarnwick_window" "${text_x[@]}"
xdotool type 120
click "$tarnwick_window" "${text_y[@]}"
xdotool type 40
xdotool windowactivate --sync "$fixture_window"
keys ctrl+shift+F10
two_ticks
shoot "$tarnwick_window" preset-mode.png
keys ctrl+shift+F10

# The cross window of a reading 10 pixels in from the fixture's left edge: the row runs off the
# client area, which the cross hatches and warns of.
click "$tarnwick_window" "${text_x[@]}"
keys ctrl+a
xdotool type 10
click "$tarnwick_window" "${text_y[@]}"
keys ctrl+a
xdotool type 75
xdotool windowactivate --sync "$fixture_window"
keys ctrl+shift+F10
two_ticks
keys ctrl+shift+F10 ctrl+shift+F8
cross_window=$(window_of "Tarnwick - Cross")
sleep 1
shoot "$cross_window" cross-window.png

# tarnwick.exe under wine, reading by mouse a Windows program's window (columns alternating red
# and blue), in a wine prefix of this script's own.
if [ -f "$windows/src/app/tarnwick.exe" ] && [ -f "$windows/tests/win32_fixture_window.exe" ] &&
   command -v wine >/dev/null; then
  kill "${pids[@]}" 2>/dev/null || true
  prefix=build/screenshots/wine
  cmake/wine-run.sh --prefix "$prefix" "$windows/tests/win32_fixture_window.exe" >/dev/null &
  pids+=($!)
  fixture_window=$(window_of Fixture)
  xdotool windowmove --sync "$fixture_window" 40 300
  cmake/wine-run.sh --prefix "$prefix" "$windows/src/app/tarnwick.exe" &
  pids+=($!)
  tarnwick_window=$(window_of Tarnwick)
  xdotool windowmove --sync "$tarnwick_window" 320 40
  wait_for_own_size
  sleep 2.5
  click "$tarnwick_window" "${label_mouse[@]}"
  xdotool windowactivate --sync "$fixture_window"
  xdotool mousemove --window "$fixture_window" 50 100
  two_ticks
  shoot "$tarnwick_window" windows-window.png
  kill "${pids[@]}" 2>/dev/null || true
  WINEPREFIX=$(realpath -m "$prefix") wineserver -w
fi
