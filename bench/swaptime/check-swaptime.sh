#!/bin/sh
# check-swaptime.sh LIBSWAPTIME GL_PROGRAM
# The swap timestamps work on a GL program on the X server of $DISPLAY: with
# SWAPTIME_EXIT_AFTER=1 the program ends with status 0 after its first swap,
# and the file holds its "load" line and one "swap" line, in that order.
# Without an X server there is nothing to check (exit 77: skipped).
set -u
library=$1
program=$2
[ -n "${DISPLAY:-}" ] || exit 77
stamps=$(mktemp)
trap 'rm -f "$stamps"' EXIT
timeout 60 env LD_PRELOAD="$library" SWAPTIME_FILE="$stamps" SWAPTIME_EXIT_AFTER=1 "$program" >/dev/null 2>&1
status=$?
if [ $status -ne 0 ]; then
    echo "$program ended with status $status" >&2
    exit 1
fi
awk '
    $1 == "load" { loads++; load = $3 }
    $1 == "swap" { swaps++; swap = $3 }
    END {
        if (loads != 1 || swaps != 1) { printf "%d load and %d swap lines\n", loads, swaps > "/dev/stderr"; exit 1 }
        if (swap < load) { print "the swap is stamped before the load" > "/dev/stderr"; exit 1 }
    }' "$stamps" || { cat "$stamps" >&2; exit 1; }
