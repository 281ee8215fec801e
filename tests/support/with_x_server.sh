#!/usr/bin/env bash
# Runs a command against an X server of its own: Xvfb on a free display (it picks the number
# itself), optionally with a window manager (--wm: openbox; --wm-name: openbox, twm, icewm or
# fluxbox). Both are stopped when the command ends. The one starter of X servers for the tests:
# the C++ suites run it too (support/x11/x_server.cpp).
#   with_x_server.sh [--wm | --wm-name NAME] [--screen WxHxD] [--xvfb-arg ARG]... [--] command...
set -euo pipefail

wm=""
screen=1280x1024x24
xvfb_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --wm) wm=openbox; shift ;;
    --wm-name) wm=$2; shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    --xvfb-arg) xvfb_args+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--wm | --wm-name NAME] [--screen WxHxD] [--xvfb-arg ARG]... command..." >&2; exit 2; }

workdir=$(mktemp -d)
xvfb_pid=""
wm_pid=""
# Asks a process of ours to end and, should it not within five seconds (fluxbox may not), makes it.
stop() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 100); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  [ -z "$wm_pid" ] || stop "$wm_pid"
  [ -z "$xvfb_pid" ] || stop "$xvfb_pid"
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

case "$wm" in
  "") ;;
  openbox | icewm | fluxbox)
    if [ "$wm" = openbox ]; then
      openbox --sm-disable >"$workdir/wm.log" 2>&1 &
    else
      # With a home of their own, so that no settings of the machine's user change what they do.
      # fluxbox's wallpaper helper, finding no program to set one with, would say so in a window
      # of its own, which the manager then activates: a helper that does nothing stands in.
      mkdir -p "$workdir/home/bin"
      printf '#!/bin/sh\nexit 0\n' >"$workdir/home/bin/fbsetbg"
      chmod +x "$workdir/home/bin/fbsetbg"
      HOME="$workdir/home" PATH="$workdir/home/bin:$PATH" "$wm" >"$workdir/wm.log" 2>&1 &
    fi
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
      echo "$wm did not start:" >&2
      cat "$workdir/wm.log" >&2
      exit 1
    fi
    ;;
  twm)
    # With a home of its own, as above. It names itself nowhere on the root: the C++ suites wait until it manages a window. It
    # would otherwise have each new window placed by hand, and it gives up on fonts that the
    # server lacks.
    mkdir "$workdir/home"
    printf '%s\n' RandomPlacement 'UsePPosition "on"' 'TitleFont "fixed"' 'ResizeFont "fixed"' \
      'MenuFont "fixed"' 'IconFont "fixed"' 'IconManagerFont "fixed"' >"$workdir/home/.twmrc"
    HOME="$workdir/home" twm >"$workdir/wm.log" 2>&1 &
    wm_pid=$!
    ;;
  *) echo "$0: unknown window manager $wm" >&2; exit 2 ;;
esac

set +e
"$@"
status=$?
set -e
exit "$status"
