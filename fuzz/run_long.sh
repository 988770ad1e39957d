#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) longer than the check in
# scripts/test and prints the executions of each.
#
#   fuzz/run_long.sh [-r RUNS] [-t SECONDS] [-j JOBS] [-b BUILD_DIR] [-f WORKERS] [TARGET...]
#
# -r: executions per target (default 1000000); -t: a time limit per target
# as well (0: none); -j: targets run side by side (default 1); -f: libFuzzer's
# fork mode, the target fuzzed in WORKERS child processes at a time that end
# after a while (a target that starts a thread per input otherwise grows
# without end: the address sanitizer keeps every ended thread's records).
# New inputs are kept in BUILD_DIR/fuzz-work/<target>, findings in
# BUILD_DIR/fuzz-findings/. The exit status is 1 when a target found
# something.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=1000000
seconds=0
jobs=1
build=build/fuzz
fork=0
while getopts "r:t:j:b:f:" opt; do
    case $opt in
    r) runs=$OPTARG ;;
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    b) build=$OPTARG ;;
    f) fork=$OPTARG ;;
    *) sed -n '2,15p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_profile fuzz_log fuzz_update fuzz_pppd fuzz_simulation
    fuzz_logwriter fuzz_journal fuzz_deletion fuzz_period fuzz_networkmanager)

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
# In fork mode every crash, timeout and running out of memory still ends the
# run as a finding.
[ "$fork" -gt 0 ] && limits+=(-fork="$fork" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)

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
    if [ "$fork" -gt 0 ]; then # the parent's last status line: "#N: cov: ..."
        executed=$(sed -n 's/^#\([0-9]*\): .*/\1/p' "$findings/$target.log" | tail -1)
    else
        executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$findings/$target.log" | tail -1)
    fi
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
