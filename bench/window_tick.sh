#!/bin/sh
# Instructions per online tick of the cost window, hidden and shown.
# usage: window_tick.sh path/to/bench_window_tick [ticks]
set -e
bin=$1
ticks=${2:-20}
out=$(mktemp -d)
valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/cg.%p" \
    "$bin" --ticks "$ticks" >/dev/null 2>"$out/log"
for f in "$out"/cg.*; do
    part=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
    ir=$(sed -n 's/^totals: \([0-9]*\).*/\1/p' "$f")
    [ -n "$part" ] && [ -n "$ir" ] && echo "$part: $((ir / ticks)) instructions per tick"
done
rm -rf "$out"
