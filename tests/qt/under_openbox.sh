#!/bin/sh
# Runs a command under openbox, the window manager, on the current X display; openbox ends with
# the command. Skips (77) where openbox is not installed.
# Usage: under_openbox.sh COMMAND...
if ! command -v openbox >/dev/null; then
    echo "[  SKIPPED ] openbox is not installed (scripts/install-deps test installs it)"
    exit 77
fi
# What openbox says is shown only when it does not start.
said=$(mktemp)
trap 'rm -f "$said"' EXIT
# The manager is running once it names its check window on the root window. openbox was seen,
# once in many runs, to end at once on a display xvfb-run had just given out, beside other tests
# starting displays of their own: it is started again then, twice at most, half a second apart.
# Only the manager's start is tried again, never the command.
for attempt in 1 2 3; do
    openbox >"$said" 2>&1 &
    wm=$!
    tries=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
        tries=$((tries + 1))
        if [ $tries -gt 1500 ] || ! kill -0 $wm 2>/dev/null; then
            break
        fi
        sleep 0.02
    done
    if kill -0 $wm 2>/dev/null && [ $tries -le 1500 ]; then
        break
    fi
    kill $wm 2>/dev/null
    wait $wm 2>/dev/null
    if [ $attempt -eq 3 ]; then
        echo "openbox did not start on $DISPLAY; it said:" >&2
        cat "$said" >&2
        exit 1
    fi
    sleep 0.5
done
"$@"
status=$?
kill $wm 2>/dev/null
wait $wm 2>/dev/null
exit $status
