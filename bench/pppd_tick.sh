#!/bin/sh
# Time and files opened per offline tick of the pppd back end: the time from
# a run of its own, the files from a shorter run under strace.
# usage: pppd_tick.sh path/to/bench_pppd_tick [bench arguments]
set -e
bin=$1
shift
"$bin" --ticks 200 "$@"
trace=$(mktemp)
strace -f -e trace=open,openat,access -o "$trace" "$bin" --ticks 20 "$@" >/dev/null
opened=$(sed -n '/tallix-bench-measured-ticks-begin/,/tallix-bench-measured-ticks-end/p' "$trace" |
    grep -c 'open' || true)
echo "files opened per tick: $(echo "scale=1; $opened / 20" | bc)"
rm -f "$trace"
