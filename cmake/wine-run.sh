#!/usr/bin/env bash
# Runs a Windows program under wine, in a 32-bit wine prefix of its own that is made on first use
# and reused afterwards. Needs an X display (tests/support/with_x_server.sh gives one).
#   wine-run.sh [--prefix DIR] program.exe [args...]
set -euo pipefail

prefix=${WINEPREFIX:-}
if [ "${1:-}" = --prefix ]; then
  prefix=$2
  shift 2
fi
[ -n "$prefix" ] || { echo "wine-run.sh: no wine prefix given (--prefix DIR)" >&2; exit 2; }
[ $# -gt 0 ] || { echo "usage: $0 [--prefix DIR] program.exe [args...]" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] ||
  { echo "wine-run.sh: DISPLAY is not set; run under tests/support/with_x_server.sh" >&2; exit 2; }
command -v wine >/dev/null || { echo "wine-run.sh: wine is not installed" >&2; exit 2; }

prefix=$(realpath -m "$prefix")  # wine takes absolute prefixes only
export WINEPREFIX=$prefix
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="

mkdir -p "$(dirname "$prefix")"
# Tests run in parallel; the first one makes the prefix while the others wait for it.
(
  flock 9
  if [ ! -f "$prefix/.tarnwick-ready" ]; then
    rm -rf "$prefix"
    wineboot --init >/dev/null 2>&1
    wineserver -w
    touch "$prefix/.tarnwick-ready"
  fi
) 9>"$prefix.lock"

exec wine "$@"
