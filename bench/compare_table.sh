#!/usr/bin/env bash
# Loading the log table of the evaluation window by one fresh process (file
# read, every record in the table, totals), beside Python's configparser
# parsing the same file. Medians of RUNS runs; wall time, CPU time and peak
# memory from /usr/bin/time.
#   bench/compare_table.sh [BUILD_DIR] [RECORDS...]
set -euo pipefail

build=${1:-build-release}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000)
runs=${RUNS:-5}
table="$build/bin/bench_log_table"
generator="$build/bin/bench_read_log"
for tool in "$table" "$generator"; do
    [ -x "$tool" ] || { echo "no $tool: build bench_log_table and bench_read_log" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "no /usr/bin/time (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python_read='
import configparser, sys
c = configparser.RawConfigParser(strict=False)
c.read(sys.argv[1], encoding="cp1252")
print(sum(1 for s in c.sections() for k in c[s] if k.endswith("_event")))'

measure() {
    local out
    out=$( { /usr/bin/time -f '%e %U %S %M' "$@" >"$work/out"; } 2>&1 | tail -n 1)
    set -- $out
    echo "$1 $(echo "$2 + $3" | bc) $4 $(head -c 40 "$work/out" | tr -d '\n')"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

row() { # name, command...
    local name=$1
    shift
    : >"$work/runs"
    for ((i = 0; i < runs; i++)); do
        measure "$@" >>"$work/runs"
    done
    local wall cpu mem count
    wall=$(cut -d' ' -f1 "$work/runs" | median)
    cpu=$(cut -d' ' -f2 "$work/runs" | median)
    mem=$(cut -d' ' -f3 "$work/runs" | median)
    count=$(tail -n 1 "$work/runs" | cut -d' ' -f4)
    printf '%-28s %9.3f %9.3f %9.1f %9s  (%d runs)\n' "$name" "$wall" "$cpu" \
        "$(echo "$mem / 1024" | bc -l)" "$count" "$(wc -l <"$work/runs")"
}

for n in "${sizes[@]}"; do
    log="$work/Tallix-$n.LOG"
    "$generator" --generate "$n" "$log" >/dev/null
    bytes=$(stat -c %s "$log")
    cat "$log" >/dev/null
    echo
    echo "== $n records, $bytes bytes"
    printf '%-28s %9s %9s %9s %9s\n' what "wall s" "cpu s" "peak MiB" output
    row "log table (read + build)" "$table" --load "$log"
    row "python3 configparser" /usr/bin/python3 -c "$python_read" "$log"
done
