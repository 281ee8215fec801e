#!/usr/bin/env bash
# tarnwick.exe under wine, driven as an operator drives it: xdotool clicks and types, the log
# boxes come back through the clipboard, and a separate Windows program shows the window of known
# pixels that is read (columns alternating red and blue, 200 x 150). Then the system-wide keys,
# pressed with that window in front, once as they are and once with a key that another program
# holds; a probe program reads the button, the tooltip and the clipboard as Windows has them.
#   wine_end_to_end.sh WINE_RUN PREFIX tarnwick.exe fixture.exe probe.exe
set -euo pipefail

wine_run=$1
prefix=$2
tarnwick=$3
fixture=$4
probe=$5
[ -n "${DISPLAY:-}" ] || { echo "DISPLAY is not set" >&2; exit 2; }

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  WINEPREFIX=$(realpath -m "$prefix") wineserver -w 2>/dev/null || true
}
trap cleanup EXIT

# shellcheck source=operator_session.sh
source "$(dirname "$0")/operator_session.sh"

"$wine_run" --prefix "$prefix" "$fixture" &
pids+=($!)
fixture_window=$(window_of Fixture)
"$wine_run" --prefix "$prefix" "$tarnwick" &
tarnwick_pid=$!
pids+=("$tarnwick_pid")
tarnwick_window=$(window_of Tarnwick)

operator_session

# The system-wide keys. wine (8.0) keeps hot keys in its own server and grabs nothing on the X
# server, so a key reaches tarnwick.exe while a window of a Windows program has the keyboard
# focus, as the fixture has here; with a native X window focused it does not (measured below).
probe() { "$wine_run" --prefix "$prefix" "$probe" "$@" 2>/dev/null || true; }
pair() { echo "IfVisual:$1,$2\r\nIfVisualForcingSizing:$1,200,150,$2"; }  # as the probe writes it
at_50_100=$(pair 50,100 "0000000000000000""2""444444444444444")
at_20_30=$(pair 20,30 "00000000000000000""444444444444")
at_120_40=$(pair 120,40 "00000000000000000""444444444444444")

# Waits for the probe's $1 to show $2.
probe_shows() { poll_until "$wait_budget" probe_is "$1" "$2"; }
probe_is() { [ "$(probe "$1")" = "$2" ]; }

# Presses Ctrl+Shift+F11 until the clipboard holds $1; says how long it took.
copied() {
  local start
  start=$(date +%s%N)
  poll_until "$wait_budget" copies "$1" || return 1
  copied_ms=$((($(date +%s%N) - start) / 1000000))
}
copies() {
  xdotool key ctrl+shift+F11
  [ "$(probe clipboard)" = "$1" ]
}

point_at() { xdotool mousemove --window "$fixture_window" "$1" "$2"; sleep 0.2; }

# Start/Stop with the fixture in front: the button's text follows, and so do the ticks.
xdotool windowactivate --sync "$fixture_window"
point_at 50 100
[ "$(probe button)" = Start ] || fail "the session should have left the timer stopped"
xdotool key ctrl+shift+F10
probe_shows button Stop || fail "Ctrl+Shift+F10 did not start the timer"
xdotool key ctrl+shift+F10
probe_shows button Start || fail "Ctrl+Shift+F10 did not stop the timer"

# Read now while stopped, then nothing more until Start; the ticks then read the new spot.
xdotool key ctrl+shift+F9
copied "$at_50_100" || fail "Ctrl+Shift+F9 while stopped: not the reading at 50,100: $(probe clipboard)"
stopped_ms=$copied_ms
point_at 20 30
sleep "$past_a_tick"
# The last reading is still the one read now: a mark first, so that the copy is seen to come.
printf stopped | xclip -i -selection clipboard
probe_shows clipboard stopped || fail "the clipboard did not take the text from X"
copied "$at_50_100" || fail "a reading was logged while stopped: $(probe clipboard)"
xdotool key ctrl+shift+F10
probe_shows button Stop || fail "Ctrl+Shift+F10 did not start the timer again"
copied "$at_20_30" || fail "the ticks did not resume after Ctrl+Shift+F10"

# Read now while running, and the clipboard as other X programs see it.
point_at 120 40
xdotool key ctrl+shift+F9
copied "$at_120_40" || fail "Ctrl+Shift+F9 while running: not the reading at 120,40"
running_ms=$copied_ms
echo "read now to the pair on the clipboard: $stopped_ms ms stopped, $running_ms ms running" \
  "(including the Ctrl+Shift+F11 and probe round trips)"
[ "$(xclip -o -selection clipboard | tr -d '\r')" = "$(printf '%b' "${at_120_40//\\r/}")" ] ||
  fail "the X clipboard does not hold the pair: $(xclip -o -selection clipboard)"
# The pair as it was copied, pasted whole into tarnwick.exe --check, matches the window in front.
checked=$("$wine_run" --prefix "$prefix" "$tarnwick" --check "$(xclip -o -selection clipboard)" \
  2>&1 | tr -d '\r') || true
[ "$checked" = match ] || fail "the copied pair did not match the window it was read from: $checked"

# Inside tarnwick.exe, with the focus in its log box, Ctrl+Shift+C copies the same way.
xdotool key ctrl+shift+F10
probe_shows button Start || fail "Ctrl+Shift+F10 did not stop the timer"
printf before | xclip -i -selection clipboard
probe_shows clipboard before || fail "the clipboard did not take the text from X"
xdotool windowactivate --sync "$tarnwick_window"
click "$tarnwick_window" "${text_signs[@]}"
xdotool key ctrl+shift+c
probe_shows clipboard "$at_120_40" || fail "Ctrl+Shift+C did not copy the last reading"

# Measured, not required: with a native X window in front, does a key reach tarnwick.exe?
xev -name native -geometry 200x200+900+100 >/dev/null 2>&1 &
pids+=($!)
native_window=$(window_of native)
xdotool windowactivate --sync "$native_window"
xdotool key ctrl+shift+F10
sleep "$no_effect_span"
if [ "$(probe button)" = Start ]; then
  echo "wine: with a native X window focused, Ctrl+Shift+F10 does not reach tarnwick.exe"
else
  echo "wine: with a native X window focused, Ctrl+Shift+F10 reaches tarnwick.exe"
  xdotool key ctrl+shift+F10
fi

# Measured, not required: a key held down. Windows sends one WM_HOTKEY for a key registered
# with MOD_NOREPEAT, as tarnwick.exe registers them.
xdotool windowactivate --sync "$tarnwick_window"
click "$tarnwick_window" "${text_signs[@]}"
xdotool key --clearmodifiers ctrl+a BackSpace
xdotool windowactivate --sync "$fixture_window"
point_at 50 100
xdotool keydown ctrl+shift+F9
sleep "$key_hold"
xdotool keyup ctrl+shift+F9
held=$(copy_log "$tarnwick_window" "${text_signs[@]}" | grep -c '^IfVisual:' || true)
echo "wine: Ctrl+Shift+F9 held for $key_hold s logged $held reading(s)"

# The cross window, dragged over the fixture while the fixture is read, moves clear before the
# next reading; the fixture keeps the foreground.
geometry_of() {
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  echo "$X $Y $WIDTH $HEIGHT"
}
cross_meets_fixture() {
  local fx fy fw fh cx cy cw ch
  read -r fx fy fw fh < <(geometry_of "$fixture_window")
  read -r cx cy cw ch < <(geometry_of "$cross_window")
  [ "$fx" -lt $((cx + cw)) ] && [ "$cx" -lt $((fx + fw)) ] &&
    [ "$fy" -lt $((cy + ch)) ] && [ "$cy" -lt $((fy + fh)) ]
}
xdotool windowactivate --sync "$fixture_window"
point_at 50 100
if [ "$(probe button)" = Start ]; then
  xdotool key ctrl+shift+F10
  probe_shows button Stop || fail "Ctrl+Shift+F10 did not start the timer for the cross window"
fi
# A suggestion opens the cross window for itself, so it may be open already.
if ! xdotool search --onlyvisible --name '^Tarnwick - Cross$' >/dev/null; then
  xdotool key ctrl+shift+F8
fi
cross_window=$(window_of "Tarnwick - Cross")
read -r fx fy _ _ < <(geometry_of "$fixture_window")
xdotool windowmove "$cross_window" $((fx - 20)) $((fy - 20))
poll_until "$wait_budget" cross_meets_fixture ||
  fail "the cross window could not be put over the fixture"
cross_clear_of_fixture() { ! cross_meets_fixture; }
poll_until "$wait_budget" cross_clear_of_fixture ||
  fail "the cross window stayed over the fixture that is read"
[ "$(xdotool getactivewindow)" = "$fixture_window" ] || fail "moving the cross window took the foreground"
# Dragged by its title bar, which openbox draws: wine hands the focus that the cross window
# refuses to the main window, and the fixture must have it back, still the window read.
eval "$(xdotool getwindowgeometry --shell "$cross_window" | grep -E '^(X|Y)=')"
xdotool mousemove $((X + 60)) $((Y - 8)) mousedown 1
xdotool mousemove $((X + 40)) $((Y + 2)) mousemove $((X + 20)) $((Y + 12)) mouseup 1
fixture_in_front() { [ "$(xdotool getactivewindow)" = "$fixture_window" ]; }
poll_until "$wait_budget" fixture_in_front ||
  fail "dragging the cross window took the foreground from the window read"
point_at 50 100
copied "$at_50_100" ||
  fail "after a drag of the cross window, not the fixture's reading: $(probe clipboard)"
xdotool key ctrl+shift+F8

# Another program holds Ctrl+Shift+F10 before tarnwick.exe starts.
kill "$tarnwick_pid"
wait "$tarnwick_pid" 2>/dev/null || true
holder_output=$(mktemp)
"$wine_run" --prefix "$prefix" "$probe" hold F10 >"$holder_output" 2>/dev/null &
pids+=($!)
poll_until "$wait_budget" test -s "$holder_output" || true
[ "$(cat "$holder_output")" = held ] || fail "the holder could not take Ctrl+Shift+F10: $(cat "$holder_output")"
rm -f "$holder_output"
"$wine_run" --prefix "$prefix" "$tarnwick" &
pids+=($!)
tarnwick_window=$(window_of Tarnwick)
probe_shows button Stop || fail "tarnwick.exe started again without its running timer"
click "$tarnwick_window" "${label_mouse[@]}"
xdotool windowactivate --sync "$fixture_window"
point_at 50 100
xdotool key ctrl+shift+F10
sleep "$no_effect_span"
[ "$(probe button)" = Stop ] || fail "Ctrl+Shift+F10 reached tarnwick.exe although another program holds it"
point_at 20 30
copied "$at_20_30" || fail "with Ctrl+Shift+F10 held elsewhere: the ticks or Ctrl+Shift+F11 stopped"
click "$tarnwick_window" "${command_stop[@]}"
probe_shows button Start || fail "a click on the button did not stop the timer"
xdotool windowactivate --sync "$fixture_window"
point_at 120 40
xdotool key ctrl+shift+F9
copied "$at_120_40" || fail "with Ctrl+Shift+F10 held elsewhere: Ctrl+Shift+F9 did not read"

# The tooltip of the button, shown with the mouse resting on it, marks the key.
xdotool windowactivate --sync "$tarnwick_window"
xdotool mousemove --sync --window "$tarnwick_window" 600 550
xdotool mousemove --window "$tarnwick_window" 601 551
tooltip='Ctrl+Shift+F9: leer ahora\r\nCtrl+Shift+F10: Start / Stop (no disponible: la usa otro programa)\r\nCtrl+Shift+F11: copiar la última lectura\r\nCtrl+Shift+F8: abrir / cerrar Tarnwick - Cross\r\nCtrl+Shift+F7: sugerir un punto'
probe_shows tooltip "$tooltip" || fail "the tooltip is not the one with the mark: $(probe tooltip)"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "tarnwick.exe end to end: ok"
