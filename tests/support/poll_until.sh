# The one way the session scripts wait for something to show: a condition asked again and again
# until it holds, so that a wait takes as long as the thing takes and no longer. Sourced.

# How long a wait may take before the script gives up: generous, since it ends as soon as the
# condition holds and only a failing run ever spends it.
wait_budget=30

# poll_until SECONDS COMMAND [ARGUMENT...]: runs COMMAND (in this shell, so a function may set
# variables) every tenth of a second until it succeeds; fails once SECONDS have passed without.
poll_until() {
  local deadline=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
