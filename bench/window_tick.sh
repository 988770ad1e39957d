#!/bin/sh
# Instructions per online tick of the cost window, hidden and shown, and
# per step of its scrolling status. BEFORE=path/to/bench_window_tick of an
# earlier build gives its figures in the same run.
# usage: window_tick.sh path/to/bench_window_tick [ticks]
set -e
bin=$1
ticks=${2:-20}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
measure() {
    rm -f "$out"/cg.*
    valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/cg.%p" \
        "$1" --ticks "$ticks" >/dev/null 2>"$out/log"
    for f in "$out"/cg.*; do
        part=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
        ir=$(sed -n 's/^totals: \([0-9]*\).*/\1/p' "$f")
        [ -n "$part" ] && [ -n "$ir" ] && echo "$2$part: $((ir / ticks)) instructions each"
    done
    return 0
}
[ -z "${BEFORE:-}" ] || measure "$BEFORE" "before, "
measure "$bin" ""
