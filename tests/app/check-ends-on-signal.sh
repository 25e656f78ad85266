#!/bin/sh
# check-ends-on-signal.sh ZOLMARK MAKE_DEMO_DATA WITH_WINDOW_MANAGER
# The editor, just started on a fresh copy of the demo data and used by
# nobody, ends with status 0 on SIGTERM (as at a logout) within 30 s: nothing
# but the signal comes to its event loop.  It runs on an X server of its own
# with a window manager.  Without xvfb-run or xdotool there is nothing to
# check (exit 77: skipped).
set -u
program=$1
writer=$2
withwm=$3
command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$writer" "$work/demo" >/dev/null || { echo "the demo data was not written" >&2; exit 1; }
mkdir -p "$work/config" "$work/data"
cat > "$work/run.sh" <<RUN
#!/bin/sh
cd "$work/demo" || exit 1
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=dummy \
    GSETTINGS_BACKEND=memory LP_NUM_THREADS=2 "$program" >"$work/output" 2>&1 &
pid=\$!
if ! timeout 60 xdotool search --sync --onlyvisible --name "Zolmark" >/dev/null; then
    echo "the editor showed no window within a minute" >&2
    kill -9 \$pid
    exit 1
fi
kill -TERM \$pid
waited=0
while kill -0 \$pid 2>/dev/null; do
    if [ \$waited -ge 300 ]; then
        echo "the editor did not end within 30 s of SIGTERM" >&2
        kill -9 \$pid
        exit 1
    fi
    sleep 0.1
    waited=\$((waited + 1))
done
wait \$pid
status=\$?
[ \$status -eq 0 ] || { echo "the editor ended with status \$status" >&2; cat "$work/output" >&2; exit 1; }
exit 0
RUN
chmod +x "$work/run.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$withwm" "$work/run.sh"
