#!/usr/bin/env bash
# Builds the fuzzing harnesses with clang into their own folder and runs each
# for SECONDS, a few at a time, under AddressSanitizer, UndefinedBehaviorSanitizer
# and leak detection:
#
#   fuzz/run-all.sh SECONDS [harness ...]
#
# FUZZ_JOBS (default 4) harnesses run at once, one process each.  The build
# goes to FUZZ_BUILD (default build-fuzz/); each harness keeps its corpus in
# FUZZ_BUILD/corpus/<harness> (seeded from fuzz_seeds on the first run) and
# leaves what it finds in FUZZ_BUILD/findings/<harness>/ with its log.
# Besides the harnesses' own cap on single requests (FuzzAllocationLimit), any
# single malloc above the harness's malloc limit and a process above 2 GiB
# count as findings.  The exit status is 1 when any harness found something.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${FUZZ_BUILD:-$ROOT/build-fuzz}"
JOBS="${FUZZ_JOBS:-4}"
SECONDS_EACH="${1:?usage: fuzz/run-all.sh SECONDS [harness ...]}"
shift

# harness  max_len  malloc_limit_mb  (the longest input, the largest single malloc)
HARNESSES=(
    "string 4096 16" "bitset 4096 16" "stringarray 8192 16" "unpack 65536 64" "explode 65536 64"
    "implode 65536 64"
    "zpk 65536 64" "gamedb 32768 32"
    "level 200000 256" "tileset 16384 32"
    "mesh 65536 64" "skeleton 65536 64" "skin 16384 32" "bonebox 16384 32" "model 65536 64"
    "effect 65536 64" "atlas 4096 16"
    "wave 65536 64" "tga 65536 64" "dds 65536 128" "material 4096 16" "profile 65536 64"
    "preset 8192 32" "tilesetdoc 16384 64" "gamedbdoc 65536 128" "leveldoc 200000 512"
)

CC="${CC:-clang}" CXX="${CXX:-clang++}" cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZOLMARK_BUILD_FUZZ=ON -DZOLMARK_SANITIZE=ON -DZOLMARK_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --parallel "$JOBS" --target zolmark_fuzz >/dev/null

SEEDS="$BUILD/seeds"
rm -rf "$SEEDS"
ASAN_OPTIONS=detect_leaks=0 "$BUILD/fuzz/fuzz_seeds" "$SEEDS"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:allocator_may_return_null=1:handle_abort=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

run_one() {
    local name="$1" maxlen="$2" mallocmb="$3"
    local corpus="$BUILD/corpus/$name" findings="$BUILD/findings/$name"
    mkdir -p "$corpus" "$findings"
    [ -d "$SEEDS/$name" ] && cp -n "$SEEDS/$name"/* "$corpus"/ 2>/dev/null || true
    local status=0
    "$BUILD/fuzz/fuzz_$name" "$corpus" -max_total_time="$SECONDS_EACH" -max_len="$maxlen" \
        -rss_limit_mb=2048 -malloc_limit_mb="$mallocmb" -timeout=10 -detect_leaks=1 \
        -print_final_stats=1 -artifact_prefix="$findings/" >"$findings/log.txt" 2>&1 || status=$?
    local found
    found=$(find "$findings" -maxdepth 1 -type f ! -name log.txt | wc -l)
    local stats
    stats=$(grep -E '^stat::number_of_executed_units' "$findings/log.txt" | awk '{print $2}' || true)
    printf '%-12s %6ss  %10s runs  %s\n' "$name" "$SECONDS_EACH" "${stats:-?}" \
        "$([ "$status" -eq 0 ] && [ "$found" -eq 0 ] && echo ok || echo "FOUND (see $findings)")"
    [ "$status" -eq 0 ] && [ "$found" -eq 0 ]
}

wanted=("$@")
failed=0
running=0
for entry in "${HARNESSES[@]}"; do
    read -r name maxlen mallocmb <<<"$entry"
    if [ ${#wanted[@]} -gt 0 ] && [[ ! " ${wanted[*]} " == *" $name "* ]]; then
        continue
    fi
    run_one "$name" "$maxlen" "$mallocmb" &
    running=$((running + 1))
    if [ "$running" -ge "$JOBS" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
exit "$failed"
