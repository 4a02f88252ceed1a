#!/usr/bin/env bash
# Opens the window on the desktop; without a display it starts a virtual one so `make run`
# still shows the program (for instance to take a screenshot).
set -euo pipefail
program="$1"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program"
fi
echo "No display found: running under a virtual X display (xvfb-run)." >&2
exec xvfb-run -a -s "-screen 0 1280x800x24" "$program"
