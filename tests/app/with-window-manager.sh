#!/bin/sh
# Runs the command on the X server of $DISPLAY with a window manager beside it
# (when one is installed), as on a desktop: windows get their frames and the
# keyboard follows the window that is shown or raised.
if command -v openbox >/dev/null 2>&1; then
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    sleep 0.5
fi
"$@"
code=$?
[ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
exit $code
