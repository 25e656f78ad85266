#!/bin/sh
# check-start-libraries.sh ZOLMARK
# Fails when the editor links a library its start does not need: the sound
# library and the sound servers' clients it brings are loaded when the first
# sound device starts, not with the program.
set -u
program=$1
libraries=$(ldd "$program") || { echo "ldd cannot read $program" >&2; exit 1; }
if ! echo "$libraries" | grep -q 'libwx_'; then
    echo "the check finds no toolkit library in $program: ldd's list is not understood" >&2
    exit 1
fi
if echo "$libraries" | grep -E 'libSDL2|libpulse|libasound|libsndfile'; then
    echo "$program links the libraries above at its start" >&2
    exit 1
fi
exit 0
