# The operator session of both end-to-end runs (the Linux program and tarnwick.exe under wine),
# sourced by each: the helpers that drive a window with xdotool and read its logs back through the
# clipboard, and the session itself, run by operator_session once the caller has started the
# programs (each on its own launcher) and set tarnwick_window, tarnwick_pid and fixture_window.
# The fixture shows 200 x 150 pixels of columns alternating red and blue.

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# shellcheck source=poll_until.sh
source "$(dirname "${BASH_SOURCE[0]}")/poll_until.sh"

# The operator window's timer ticks every 2 s (in tenths of a second here, as sleep takes them
# below). A pause that shows nothing is logged lasts a quarter tick longer than a tick, so that a
# tick falls inside it; a key acts at once, so half a tick without its effect means none; a key is
# held for less than a tick, so that no tick's reading mixes with what the key does.
tick_tenths=20
tenths() { printf '%d.%d' $(($1 / 10)) $(($1 % 10)); }
past_a_tick=$(tenths $((tick_tenths * 5 / 4)))
# shellcheck disable=SC2034  # the keys' part of the wine run uses these two
no_effect_span=$(tenths $((tick_tenths / 2)))
# shellcheck disable=SC2034
key_hold=$(tenths $((tick_tenths * 3 / 4)))

window_of() {  # the X window of a top-level titled exactly $1
  xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1
}

# Not --sync: xdotool would wait for a motion that never comes when the pointer is there already.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.2; }

# The whole text of the log box at ($2, $3), with plain line feeds. The timer must be stopped.
# The clipboard is given a mark first and polled until the copy replaces it.
copy_log() {
  local mark="tarnwick test: nothing copied yet" copied
  xdotool windowactivate --sync "$1"
  click "$1" "$2" "$3"
  printf '%s' "$mark" | xclip -i -selection clipboard
  xdotool key --clearmodifiers ctrl+a ctrl+c
  poll_until "$wait_budget" clipboard_replaces "$mark" || copied=""
  printf '%s\n' "$copied" | tr -d '\r'
}

# Sets copied to the clipboard's text; true when that is not $1.
clipboard_replaces() {
  copied=$(xclip -o -selection clipboard 2>/dev/null || true)
  [ "$copied" != "$1" ]
}

# Every reading in the log ($1) is the fixture's pair of lines ($2, $3) or one of the operator
# window itself, which is in the foreground while it is clicked; at least one is the fixture's.
expect_readings() {
  local log=$1 first=$2 second=$3 own=$4 fixture_readings=0 line next
  local -a lines
  mapfile -t lines < <(grep -v '^$' <<<"$log")
  if [ $((${#lines[@]} % 2)) -ne 0 ]; then
    fail "odd number of lines in the log: $log"
    return
  fi
  for ((i = 0; i < ${#lines[@]}; i += 2)); do
    line=${lines[i]}
    next=${lines[i + 1]}
    if [ "$line" = "$first" ] && [ "$next" = "$second" ]; then
      fixture_readings=$((fixture_readings + 1))
    elif [[ ! "$line" =~ ^IfVisual: ]] ||
         [[ ! "$next" =~ ^IfVisualForcingSizing:-?[0-9]+,-?[0-9]+,$own,[/0-4]*$ ]]; then
      fail "unexpected reading: $line / $next"
    fi
  done
  [ "$fixture_readings" -ge 1 ] || fail "no reading of the fixture in: $log"
}

# Waits until the operator window has its size on the screen, and sets own to "W,H".
wait_for_own_size() {
  poll_until "$wait_budget" own_size_is 661,578 ||
    fail "the operator window's client area is $own, not 661 x 578"
}
own_size_is() {
  own=$(xdotool getwindowgeometry "$tarnwick_window" |
    sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1,\2/p')
  [ "$own" = "$1" ]
}

# Elements at 96 dpi, in the operator window's client pixels.
label_mouse=(56 16)
label_fixed=(168 16)
text_signs=(300 250)
text_x=(148 81)
text_y=(268 81)
text_signs2=(300 250)
command_stop=(604 556)

# With the fixture in front, waits until the last reading, as Ctrl+Shift+F11 copies it, is the
# pair of lines $1 and $2.
read_fixture_as() {
  xdotool windowactivate --sync "$fixture_window"
  poll_until "$wait_budget" last_reading_is "$1" "$2" ||
    fail "the fixture was not read as $1 / $2 but: $(xclip -o -selection clipboard 2>/dev/null)"
}
last_reading_is() {
  xdotool key ctrl+shift+F11
  [ "$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r')" = "$1"$'\n'"$2" ]
}

# With the fixture in front, lets a tick go by: for when nothing may be logged.
read_fixture_for_a_tick() {
  xdotool windowactivate --sync "$fixture_window"
  sleep "$past_a_tick"
}

# A reading by mouse, Stop, a preset reading, a blank Y, the mouse page again, Start once more
# for a reading at another spot, and a suggested point; it ends stopped, on the mouse page.
operator_session() {
  wait_for_own_size

  # Mouse mode at (50, 100): column 50 is one colour; along row 100 from column 18 the first group
  # sees two changes, every later one four.
  signs="0000000000000000""2""444444444444444"
  click "$tarnwick_window" "${label_mouse[@]}"
  xdotool mousemove --window "$fixture_window" 50 100
  read_fixture_as "IfVisual:50,100,$signs" "IfVisualForcingSizing:50,100,200,150,$signs"
  click "$tarnwick_window" "${command_stop[@]}"
  mouse_log=$(copy_log "$tarnwick_window" "${text_signs[@]}")
  expect_readings "$mouse_log" "IfVisual:50,100,$signs" \
    "IfVisualForcingSizing:50,100,200,150,$signs" "$own"

  # Stopped: nothing more is logged.
  read_fixture_for_a_tick
  [ "$(copy_log "$tarnwick_window" "${text_signs[@]}")" = "$mouse_log" ] ||
    fail "a reading was logged while stopped"

  # Preset mode at (120, 40): row 40 from column 88, a multiple of 4, then four changes per group.
  signs="00000000000000000""444444444444444"
  click "$tarnwick_window" "${command_stop[@]}"
  click "$tarnwick_window" "${label_fixed[@]}"
  click "$tarnwick_window" "${text_x[@]}"
  xdotool type 120
  click "$tarnwick_window" "${text_y[@]}"
  xdotool type 40
  read_fixture_as "IfVisual:120,40,$signs" "IfVisualForcingSizing:120,40,200,150,$signs"
  click "$tarnwick_window" "${command_stop[@]}"
  preset_log=$(copy_log "$tarnwick_window" "${text_signs2[@]}")
  expect_readings "$preset_log" "IfVisual:120,40,$signs" \
    "IfVisualForcingSizing:120,40,200,150,$signs" "$own"

  # A blank Y reads nothing.
  click "$tarnwick_window" "${text_y[@]}"
  xdotool key --clearmodifiers ctrl+a BackSpace
  click "$tarnwick_window" "${command_stop[@]}"
  read_fixture_for_a_tick
  click "$tarnwick_window" "${command_stop[@]}"
  [ "$(copy_log "$tarnwick_window" "${text_signs2[@]}")" = "$preset_log" ] ||
    fail "a reading was logged with Y blank"

  # The mouse page kept its log.
  click "$tarnwick_window" "${label_mouse[@]}"
  [ "$(copy_log "$tarnwick_window" "${text_signs[@]}")" = "$mouse_log" ] ||
    fail "the mouse log changed in preset mode"

  # Back on the mouse page the log goes on from where it was; the preset log stays.
  click "$tarnwick_window" "${command_stop[@]}"
  xdotool mousemove --window "$fixture_window" 20 30
  signs="00000000000000000""444444444444"
  read_fixture_as "IfVisual:20,30,$signs" "IfVisualForcingSizing:20,30,200,150,$signs"
  click "$tarnwick_window" "${command_stop[@]}"
  mouse_log_again=$(copy_log "$tarnwick_window" "${text_signs[@]}")
  [[ "$mouse_log_again" == "$mouse_log"* ]] ||
    fail "the mouse log did not go on from where it was: $mouse_log_again"
  expect_readings "${mouse_log_again:${#mouse_log}}" "IfVisual:20,30,$signs" \
    "IfVisualForcingSizing:20,30,200,150,$signs" "$own"
  click "$tarnwick_window" "${label_fixed[@]}"
  [ "$(copy_log "$tarnwick_window" "${text_signs2[@]}")" = "$preset_log" ] ||
    fail "the preset log changed in mouse mode"
  click "$tarnwick_window" "${label_mouse[@]}"

  # Ctrl+Shift+F7 with the fixture in front suggests its best point: on columns alternating at
  # every pixel the most signs above 0 are along a row whose scan starts just past a multiple of
  # 4, and the nearest such point is (33, 32). The preset page then reads there.
  signs="0000000000000000""3""444444444444444"
  click "$tarnwick_window" "${command_stop[@]}"
  xdotool windowactivate --sync "$fixture_window"
  xdotool key ctrl+shift+F7
  read_fixture_as "IfVisual:33,32,$signs" "IfVisualForcingSizing:33,32,200,150,$signs"
  click "$tarnwick_window" "${command_stop[@]}"
  suggested=$(copy_log "$tarnwick_window" "${text_signs2[@]}")
  [[ "$suggested" == "$preset_log"* ]] || fail "the preset log did not go on: $suggested"
  expect_readings "${suggested:${#preset_log}}" "IfVisual:33,32,$signs" \
    "IfVisualForcingSizing:33,32,200,150,$signs" "$own"
  click "$tarnwick_window" "${label_mouse[@]}"
  kill -0 "$tarnwick_pid" 2>/dev/null || fail "the program ended during the session"
}
