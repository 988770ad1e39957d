#!/usr/bin/env bash
# Deleting one record from a long log, and exporting all of it as CSV and in
# the old text layout, by one fresh process per run: this build's way
# ("new") beside the way before it, kept in bench_log_edit ("old": the whole
# log as a profile document, exports built whole before they are written),
# and the yardsticks cp, grep -c and Python's configparser over the same
# file. Medians of RUNS runs; wall time, CPU time and peak memory from
# measure_run.py.
#   bench/compare_edit.sh [BUILD_DIR] [RECORDS...]
set -euo pipefail

build=${1:-build-release}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000)
runs=${RUNS:-3}
tool="$build/bin/bench_log_edit"
generator="$build/bin/bench_log_append"
for t in "$tool" "$generator"; do
    [ -x "$t" ] || { echo "no $t: build bench_log_edit and bench_log_append" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "no /usr/bin/time (apt-get install time)" >&2; exit 1; }

here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python_read='
import configparser, sys
c = configparser.RawConfigParser(strict=False)
c.read(sys.argv[1], encoding="cp1252")
print(sum(1 for s in c.sections() for k in c[s] if k.endswith("_event")))'

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for n in "${sizes[@]}"; do
    log="$work/Tallix-$n.LOG"
    "$generator" --generate "$n" "$log" >/dev/null
    bytes=$(stat -c %s "$log")
    echo
    echo "== $n records, $bytes bytes; load $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
    names=(delete-old delete-new csv-old csv-new text-old text-new cp grep python)
    rm -f "$work"/*.runs
    for ((i = 0; i < runs; i++)); do
        for name in "${names[@]}"; do
            cp "$log" "$work/run.LOG"
            rm -f "$work/export"
            cat "$work/run.LOG" >/dev/null
            case $name in
            delete-*) set -- "$tool" --delete "${name#delete-}" "$work/run.LOG" ;;
            csv-*) set -- "$tool" --csv "${name#csv-}" "$work/run.LOG" "$work/export" ;;
            text-*) set -- "$tool" --text "${name#text-}" "$work/run.LOG" "$work/export" ;;
            cp) set -- cp "$work/run.LOG" "$work/export" ;;
            grep) set -- grep -c _Event= "$work/run.LOG" ;;
            python) set -- python3 -c "$python_read" "$work/run.LOG" ;;
            esac
            echo "$(python3 "$here/measure_run.py" "$work/out" "$@") $(head -c 60 "$work/out" |
                tr '\n' ' ')" >>"$work/$name.runs"
        done
    done
    printf '%-12s %8s %8s %9s  %s\n' what "wall s" "cpu s" "peak MiB" output
    for name in "${names[@]}"; do
        f="$work/$name.runs"
        printf '%-12s %8.4f %8.4f %9.1f  %s\n' "$name" "$(cut -d' ' -f1 "$f" | median)" \
            "$(cut -d' ' -f2 "$f" | median)" \
            "$(echo "$(cut -d' ' -f3 "$f" | median) / 1024" | bc -l)" "$(tail -n 1 "$f" | cut -d' ' -f4-)"
    done
done
