#!/usr/bin/env bash
# Runs a command under a private X server (Xvfb) with a real window manager (openbox) on a free
# display, and takes both down afterwards. The command's exit status is returned.
# Usage: scripts/with-x.sh command [args...]
set -euo pipefail

work=$(mktemp -d)
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null && wait "$x_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the pipe once it accepts clients.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/displayfd" \
  >"$work/xvfb.log" 2>&1 &
x_pid=$!
read -r -t 30 number <"$work/displayfd" || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$number"

# A window manager with its own home, so no user configuration leaks in: its stock configuration
# less its key bindings, so that every key a test types reaches the window under test.
mkdir -p "$work/home/.config/openbox"
"$(dirname "$0")/openbox-config.sh" without-keys >"$work/home/.config/openbox/rc.xml"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" openbox --sm-disable >"$work/wm.log" 2>&1 &
wm_pid=$!
# The manager announces itself through _NET_SUPPORTING_WM_CHECK on the root window.
for _ in $(seq 1 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wm_pid" 2>/dev/null || { echo "openbox ended:"; cat "$work/wm.log"; exit 1; }
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { echo "openbox did not start"; exit 1; }

set +e
"$@"
status=$?
set -e
# A failure that involves the window manager is easier to read with its state and what it said.
if [ "$status" -ne 0 ]; then
  echo "with-x: exit status $status; the window manager, openbox:" >&2
  ps -o pid=,stat=,time=,wchan:32= -p "$wm_pid" >&2 || echo "  no longer running" >&2
  sed 's/^/  /' "$work/wm.log" >&2
fi
exit $status
