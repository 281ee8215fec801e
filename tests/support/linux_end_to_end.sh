#!/usr/bin/env bash
# The Linux program driven as an operator drives it, by the same session as tarnwick.exe under
# wine: xdotool clicks and types, the log boxes come back through the clipboard, and a separate
# X program shows the window of known pixels that is read.
#   linux_end_to_end.sh tarnwick x11_fixture_window
set -euo pipefail

tarnwick=$1
fixture=$2
[ -n "${DISPLAY:-}" ] || { echo "DISPLAY is not set" >&2; exit 2; }

workdir=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$workdir"
}
trap cleanup EXIT

# shellcheck source=operator_session.sh
source "$(dirname "$0")/operator_session.sh"

# The fixture keeps its window until its input closes: a pipe held open by a sleeper of ours.
mkfifo "$workdir/fixture-input"
sleep infinity >"$workdir/fixture-input" &
pids+=($!)
"$fixture" 200 150 columns <"$workdir/fixture-input" >/dev/null &
pids+=($!)
fixture_window=$(window_of "tarnwick fixture")
"$tarnwick" &
tarnwick_pid=$!
pids+=("$tarnwick_pid")
tarnwick_window=$(window_of Tarnwick)

operator_session

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "tarnwick end to end: ok"
