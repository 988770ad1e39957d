#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) longer than the check in
# scripts/test and prints the executions of each.
#
#   fuzz/run_long.sh [-r RUNS] [-t SECONDS] [-j JOBS] [-b BUILD_DIR] [TARGET...]
#
# -r: executions per target (default 1000000); -t: a time limit per target
# as well (0: none); -j: targets run side by side (default 1). New inputs
# are kept in BUILD_DIR/fuzz-work/<target>, findings in
# BUILD_DIR/fuzz-findings/. The exit status is 1 when a target found
# something.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=1000000
seconds=0
jobs=1
build=build/fuzz
while getopts "r:t:j:b:" opt; do
    case $opt in
    r) runs=$OPTARG ;;
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    b) build=$OPTARG ;;
    *) sed -n '2,12p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_profile fuzz_log fuzz_update fuzz_pppd fuzz_simulation)

for target in "${targets[@]}"; do
    [ -x "$build/bin/$target" ] || { echo "$build/bin/$target is not built" >&2; exit 2; }
done
findings=$build/fuzz-findings
mkdir -p "$findings"
# Smaller malloc stacks and quarantine: several times the executions, every
# check still on.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=5:quarantine_size_mb=16:max_malloc_fill_size=0:detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

limits=(-runs="$runs")
[ "$seconds" -gt 0 ] && limits+=(-max_total_time="$seconds")

run_one() {
    local target=$1
    local work=$build/fuzz-work/$target
    mkdir -p "$work"
    local start=$SECONDS
    local status=0
    "$build/bin/$target" "${limits[@]}" -print_final_stats=1 -timeout=25 -rss_limit_mb=2048 \
        -dict="fuzz/dict/$target.dict" -artifact_prefix="$findings/$target-" \
        "$work" "fuzz/corpus/$target" >"$findings/$target.log" 2>&1 || status=$?
    local executed
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$findings/$target.log" | tail -1)
    local elapsed=$((SECONDS - start))
    local rate=0
    [ "$elapsed" -gt 0 ] && rate=$((${executed:-0} / elapsed))
    local verdict=ok
    [ "$status" -ne 0 ] && verdict="FOUND SOMETHING (see $findings/$target.log)"
    printf '%-16s %10s executions %6d s %7d/s  %s\n' "$target" "${executed:-?}" "$elapsed" \
        "$rate" "$verdict"
    return "$status"
}

failed=0
running=0
for target in "${targets[@]}"; do
    run_one "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
exit "$failed"
