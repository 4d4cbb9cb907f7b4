#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A new user's first start of an installed Pellory, worked from the keyboard
# on the X server that xvfb-run provides: Welcome to Pellory, Start a New
# Register, the New Register window, and the sign-in into the new register,
# left by Exit. (The register's windows are tested in the program's own
# tests.)
#
#   first-start.sh PROGRAM LOG
set -euo pipefail
program=$1
log=$2
export QT_QPA_PLATFORM=xcb
unset XDG_CONFIG_HOME
"$program" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# The window of that title, once it is on the screen, with the keyboard's
# focus. A search that meets a window closing under it fails; it is tried
# again, for two minutes at the most.
window() {
  local id= tries=0
  while [ -z "$id" ]; do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || id=
    if [ -z "$id" ]; then
      tries=$((tries + 1))
      [ "$tries" -lt 240 ] || { echo "no window \"$1\"" >&2; exit 1; }
      kill -0 "$pid" 2>/dev/null || { echo "the program ended before \"$1\"" >&2; exit 1; }
      sleep 0.5
    fi
  done
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  sleep 0.5
}
keys() { xdotool key --delay 60 "$@"; }
text() { xdotool type --delay 60 "$1"; }

window "Welcome to Pellory"
keys Return                                  # Start a New Register, the first choice

window "New Register"                        # the focus is in Organisation
text "Northgate Works"
keys Tab
text "Sesame 12"
keys Tab
text "Sesame 12"
keys Return                                  # Create

# Passwords are in use now: the new register opens through the sign-in.
window "Pellory User Password"
keys alt+e                                   # Exit ends the program
timeout 60 tail --pid="$pid" -f /dev/null
wait "$pid"
