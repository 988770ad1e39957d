#!/usr/bin/env bash
# The file thread on a long log, by one fresh process per run: the start
# (looking at the log for the appends to come) and three appends of records
# on DAY (default: today), beside the yardsticks cp, grep -c and Python's
# configparser over the same file. The generated log runs from 2002 for
# decades, so its last section lies after today: the records of today land
# in a day that is not the last one. BEFORE=path/to/bench_log_append of an
# earlier build gives its figures in the same run. Medians of RUNS runs;
# wall time, CPU time, peak memory (measure_run.py) and the bytes read and
# written (/proc/self/io).
#   bench/compare_append.sh [BUILD_DIR] [RECORDS...]
set -euo pipefail

build=${1:-build-release}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000)
runs=${RUNS:-3}
before=${BEFORE:-}
tool="$build/bin/bench_log_append"
[ -x "$tool" ] || { echo "no $tool: build the target bench_log_append" >&2; exit 1; }
[ -z "$before" ] || [ -x "$before" ] || { echo "no $before" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "no /usr/bin/time (apt-get install time)" >&2; exit 1; }
# Today's day number: days since 30 December 1899.
day=${DAY:-$(python3 -c "import datetime; print((datetime.date.today() - datetime.date(1899, 12, 30)).days)")}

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
    "$tool" --generate "$n" "$log" >"$work/generated"
    bytes=$(stat -c %s "$log")
    echo
    echo "== $n records, $bytes bytes, $(cat "$work/generated"); records on day $day;" \
        "load $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
    names=(start-new append-new)
    commands=("$tool --start LOG" "$tool --append LOG $day 3")
    if [ -n "$before" ]; then
        names+=(start-before append-before)
        commands+=("$before --start LOG" "$before --append LOG $day 3")
    fi
    names+=(cp grep python)
    commands+=("cp LOG $work/copy" "grep -c _Event= LOG" "python")
    rm -f "$work"/*.runs
    for ((i = 0; i < runs; i++)); do
        for ((c = 0; c < ${#names[@]}; c++)); do
            # Every run on the log as generated: an append changes it.
            cp "$log" "$work/run.LOG"
            rm -f "$work/copy"
            cat "$work/run.LOG" >/dev/null
            if [ "${names[$c]}" = python ]; then
                set -- python3 -c "$python_read" "$work/run.LOG"
            else
                # shellcheck disable=SC2086
                set -- ${commands[$c]//LOG/$work/run.LOG}
            fi
            echo "$(python3 "$here/measure_run.py" "$work/out" "$@") $(head -c 120 "$work/out" |
                tr '\n' ' ')" >>"$work/${names[$c]}.runs"
        done
    done
    printf '%-16s %8s %8s %9s  %s\n' what "wall s" "cpu s" "peak MiB" "output (last run)"
    for name in "${names[@]}"; do
        f="$work/$name.runs"
        printf '%-16s %8.4f %8.4f %9.1f  %s\n' "$name" "$(cut -d' ' -f1 "$f" | median)" \
            "$(cut -d' ' -f2 "$f" | median)" \
            "$(echo "$(cut -d' ' -f3 "$f" | median) / 1024" | bc -l)" "$(tail -n 1 "$f" | cut -d' ' -f4-)"
    done
done
