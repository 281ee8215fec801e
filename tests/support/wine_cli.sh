#!/usr/bin/env bash
# tarnwick.exe and tarnwick.com with a command, started by wine from a Unix shell as a script
# there starts them, and through wine's cmd: the lines they print for a separate Windows
# program's window (columns alternating red and blue, 200 x 150) and their exit statuses; and
# tarnwick.com as a batch file runs it, typed without its extension.
#   wine_cli.sh WINE_RUN PREFIX tarnwick.exe tarnwick.com fixture.exe
set -euo pipefail

wine_run=$1
prefix=$2
programs=("$3" "$4")
fixture=$5
[ -n "${DISPLAY:-}" ] || { echo "DISPLAY is not set" >&2; exit 2; }

workdir=$(mktemp -d)
fixture_pid=""
cleanup() {
  [ -z "$fixture_pid" ] || kill "$fixture_pid" 2>/dev/null || true
  WINEPREFIX=$(realpath -m "$prefix") wineserver -w 2>/dev/null || true
  rm -rf "$workdir"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Runs a program; its exit status, standard output and error land in $workdir. Its standard
# input is $stdin, empty unless set.
stdin=/dev/null
run() {
  set +e
  "$wine_run" --prefix "$prefix" "$@" <"$stdin" >"$workdir/out" 2>"$workdir/err"
  echo $? >"$workdir/status"
  set -e
}
# expect STATUS OUT ERR: what the last run gave, the texts with CR LF line ends.
expect() {
  local what="$1 / $2 / $3"
  [ "$(cat "$workdir/status")" = "$1" ] ||
    fail "$what: exit status $(cat "$workdir/status")"
  [ "$(cat "$workdir/out")" = "$(printf '%b' "$2")" ] ||
    fail "$what: standard output $(od -c "$workdir/out" | head -n 20)"
  [ "$(cat "$workdir/err")" = "$(printf '%b' "$3")" ] ||
    fail "$what: standard error $(od -c "$workdir/err" | head -n 20)"
}

"$wine_run" --prefix "$prefix" "$fixture" >"$workdir/fixture" 2>/dev/null &
fixture_pid=$!
for _ in $(seq 300); do
  [ -s "$workdir/fixture" ] && break
  sleep 0.1
done
window=$(head -n 1 "$workdir/fixture" | tr -d '\r')
[[ "$window" =~ ^0x[0-9A-F]+$ ]] || { echo "the fixture gave no window handle" >&2; exit 1; }

# At (50, 100): column 50 is one colour; along row 100 from column 18 the first group sees two
# changes, every later one four.
signs="0000000000000000""2""444444444444444"
first="IfVisual:50,100,$signs"
second="IfVisualForcingSizing:50,100,200,150,$signs"

for tarnwick in "${programs[@]}"; do
  run "$tarnwick" --read --window "$window" --at 50,100
  expect 0 "$first\r\n$second\r\n" ""
  run "$tarnwick" --check "$second" --window "$window"
  expect 0 "match\r\n" ""
  run "$tarnwick" --check "IfVisualForcingSizing:50,100,320,240,$signs" --window "$window"
  expect 1 "no match: client size: rule 320 x 240, window 200 x 150\r\n" ""
  run "$tarnwick" --check "IfVisual:50,100,${signs%4}3" --window "$window"
  expect 1 "no match: sign 32 of 32 (scan along row 100, group 16: columns 77 to 80): rule 3, window 4\r\n" ""
  # The pair as it is copied and pasted, and a rule book from a file and from standard input.
  run "$tarnwick" --check "$first"$'\r\n'"$second"$'\r\n' --window "$window"
  expect 0 "match\r\n" ""
  book="$workdir/rules.txt"
  printf '# the fixture\r\nStriped = %s\r\nOther size = %s\r\n\r\n%s\r\n' \
    "$first" "IfVisualForcingSizing:50,100,320,240,$signs" "$second" >"$book"
  book_exe=$(WINEPREFIX=$(realpath -m "$prefix") WINEDEBUG=-all winepath -w "$book")
  run "$tarnwick" --match "$book_exe" --window "$window"
  expect 0 "2\tStriped\t$first\r\n5\t\t$second\r\n" ""
  stdin=$book run "$tarnwick" --match - --window "$window"
  expect 0 "2\tStriped\t$first\r\n5\t\t$second\r\n" ""
  run "$tarnwick" --match "no-such-rules-$$.txt" --window "$window"
  expect 2 "" "tarnwick: the rule book \"no-such-rules-$$.txt\" does not exist\r\n"

  run "$tarnwick" --read --window 0x7FFF0000
  expect 1 "" "tarnwick: window 0x7FFF0000 does not exist or is not shown\r\n"
  run "$tarnwick" --read --at 50
  expect 2 "" "tarnwick: --at \"50\": expected X,Y, two whole numbers separated by a comma (see tarnwick --help)\r\n"

  # Through cmd, which passes its own handles on and gives back the exit status.
  windows_path=$(WINEPREFIX=$(realpath -m "$prefix") WINEDEBUG=-all winepath -w "$tarnwick")
  run cmd /c "$windows_path" --read --window "$window" --at 50,100
  expect 0 "$first\r\n$second\r\n" ""
  run cmd /c "$windows_path" --check "IfVisual:50,100,0" --window "$window"
  expect 1 "no match: the rule has 1 sign, the window's 200 x 150 client area gives 32\r\n" ""
  run cmd /c "$windows_path" --check
  expect 2 "" "tarnwick: --check needs LINE (see tarnwick --help)\r\n"
done

# A batch file gets each status in %ERRORLEVEL% with no "start /wait": cmd waits for a console
# program. Typed without an extension, "tarnwick" is the .com.
folder=$(WINEPREFIX=$(realpath -m "$prefix") WINEDEBUG=-all winepath -w "$(dirname "${programs[1]}")")
batch="$workdir/read.bat"
printf '@echo off\r\ncd /d "%s"\r\n' "$folder" >"$batch"
printf 'tarnwick --read --window %s --at 50,100\r\necho status %%ERRORLEVEL%%\r\n' "$window" >>"$batch"
printf 'tarnwick --check IfVisual:50,100,0 --window %s\r\necho status %%ERRORLEVEL%%\r\n' \
  "$window" >>"$batch"
printf 'tarnwick --at\r\necho status %%ERRORLEVEL%%\r\nexit /b 0\r\n' >>"$batch"
run cmd /c "$(WINEPREFIX=$(realpath -m "$prefix") WINEDEBUG=-all winepath -w "$batch")"
expect 0 "$first\r\n$second\r\nstatus 0\r\nno match: the rule has 1 sign, the window's 200 x 150 client area gives 32\r\nstatus 1\r\nstatus 2\r\n" \
  "tarnwick: --at needs X,Y (see tarnwick --help)\r\n"

# With a Spanish interface language the console program's help and a refused command line speak
# Spanish; what it prints for scripts stays as it is.
LC_ALL=es_ES.UTF-8 LANGUAGE= run "${programs[1]}" --read --colour
expect 2 "" "tarnwick: opción desconocida \"--colour\" (véase tarnwick --help)\r\n"
LC_ALL=es_ES.UTF-8 LANGUAGE= run "${programs[1]}" --help
[ "$(head -n 1 "$workdir/out")" = $'Uso:\r' ] || fail "--help in Spanish: $(head -n 3 "$workdir/out")"
LC_ALL=es_ES.UTF-8 LANGUAGE= run "${programs[1]}" --read --window "$window" --at 50,100
expect 0 "$first\r\n$second\r\n" ""

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "tarnwick.exe and tarnwick.com from the command line under wine: ok"
