#!/bin/sh
# Runs a command under openbox, the window manager, on the current X display; openbox ends with
# the command. Skips (77) where openbox is not installed.
# Usage: under_openbox.sh COMMAND...
if ! command -v openbox >/dev/null; then
    echo "[  SKIPPED ] openbox is not installed (scripts/install-deps test installs it)"
    exit 77
fi
openbox >/dev/null 2>&1 &
wm=$!
# The manager is running once it names its check window on the root window.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    if [ $tries -gt 1500 ] || ! kill -0 $wm 2>/dev/null; then
        echo "openbox did not start" >&2
        kill $wm 2>/dev/null
        exit 1
    fi
    sleep 0.02
done
"$@"
status=$?
kill $wm 2>/dev/null
wait $wm 2>/dev/null
exit $status
