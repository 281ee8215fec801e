#!/usr/bin/env bash
# Runs a command against an X server of its own: Xvfb on a free display (it picks the number
# itself), optionally with openbox as window manager. Both are stopped when the command ends. The
# one starter of X servers for the tests: the C++ suites run it too (support/x11/x_server.cpp).
#   with_x_server.sh [--wm] [--screen WxHxD] [--xvfb-arg ARG]... [--] command [args...]
set -euo pipefail

wm=0
screen=1280x1024x24
xvfb_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --wm) wm=1; shift ;;
    --screen) screen=$2; shift 2 ;;
    --xvfb-arg) xvfb_args+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--wm] [--screen WxHxD] [--xvfb-arg ARG]... command..." >&2; exit 2; }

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
# A black root that is never reset, so that what lies off every window is known.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -br -noreset ${xvfb_args[@]+"${xvfb_args[@]}"} \
  3>"$workdir/displayfd" >"$workdir/xvfb.log" 2>&1 &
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
  ready=0
  for _ in $(seq 200); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      ready=1
      break
    fi
    sleep 0.05
  done
  if [ "$ready" = 0 ]; then
    echo "openbox did not start:" >&2
    cat "$workdir/openbox.log" >&2
    exit 1
  fi
fi

set +e
"$@"
status=$?
set -e
exit "$status"
