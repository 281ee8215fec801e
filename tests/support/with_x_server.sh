#!/usr/bin/env bash
# Runs a command against an X server of its own: Xvfb on a free display (it picks the number
# itself), optionally with openbox as window manager. Both are stopped when the command ends.
#   with_x_server.sh [--wm] [--screen WxHxD] [--] command [args...]
set -euo pipefail

wm=0
screen=1280x1024x24
while [ $# -gt 0 ]; do
  case "$1" in
    --wm) wm=1; shift ;;
    --screen) screen=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--wm] [--screen WxHxD] command..." >&2; exit 2; }

workdir=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  [ -z "$wm_pid" ] || wait "$wm_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$workdir"
}
trap cleanup EXIT

mkfifo "$workdir/displayfd"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$workdir/displayfd" \
  >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! read -r -t 20 display <"$workdir/displayfd"; then
  echo "Xvfb did not start:" >&2
  cat "$workdir/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"

if [ "$wm" = 1 ]; then
  openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
  wm_pid=$!
  # Ready once it has claimed the screen's window-manager selection.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi

set +e
"$@"
status=$?
set -e
exit "$status"
