#!/usr/bin/env bash
# Full read of a connection log by one fresh process, beside the floors and
# the old ways: the program's reader, optionally an earlier build of it
# (BEFORE=path/to/bench_read_log), the reader built on the profile document,
# `grep -c '_Event='`, `cp` and Python's configparser over the same file.
# The commands take turns, run after run, so that the load of a shared
# machine falls on all of them alike; medians of RUNS runs (anything slower
# than 10 s runs once). Wall time, CPU time (user + system) and peak memory
# from measure_run.py; the load average before and after.
#   bench/compare_read.sh [BUILD_DIR] [RECORDS...]
# The profile-document reader and configparser are slow: they run only up
# to SLOW_MAX records (default 100000).
set -euo pipefail

build=${1:-build-release}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
runs=${RUNS:-5}
slowMax=${SLOW_MAX:-100000}
before=${BEFORE:-}
reader="$build/bin/bench_read_log"
[ -x "$reader" ] || { echo "no $reader: build the target bench_read_log" >&2; exit 1; }
[ -z "$before" ] || [ -x "$before" ] || { echo "no $before" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "no /usr/bin/time (apt-get install time)" >&2; exit 1; }

here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python_read='
import configparser, sys
c = configparser.RawConfigParser(strict=False)
c.read(sys.argv[1], encoding="cp1252")
print(sum(1 for s in c.sections() for k in c[s] if k.endswith("_event")))'

# Appends one line to the file of its row: wall seconds, CPU seconds, peak
# KB, output. grep writes to a file: with /dev/null it would stop at the
# first match.
measure() { # row, command...
    local row=$1
    shift
    echo "$(python3 "$here/measure_run.py" "$work/out" "$@") $(head -c 40 "$work/out" |
        tr -d '\n')" >>"$work/$row.runs"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

load() { cut -d' ' -f1-3 /proc/loadavg; }

for n in "${sizes[@]}"; do
    log="$work/Tallix-$n.LOG"
    "$reader" --generate "$n" "$log" >/dev/null
    bytes=$(stat -c %s "$log")
    cat "$log" >/dev/null # from the page cache from now on
    echo
    echo "== $n records, $bytes bytes ($(echo "$bytes / 1048576" | bc -l | cut -c1-6) MiB)," \
        "load before $(load), $(nproc) cores"

    names=(new)
    commands=("$reader $log")
    if [ -n "$before" ]; then
        names+=(before)
        commands+=("$before $log")
    fi
    names+=(grep cp)
    commands+=("grep -c _Event= $log" "cp $log $work/copy")
    if [ "$n" -le "$slowMax" ]; then
        names+=(document python)
        commands+=("$reader --reference $log" "python3 -c \$python_read $log")
    fi
    rm -f "$work"/*.runs
    for ((i = 0; i < runs; i++)); do
        for ((c = 0; c < ${#names[@]}; c++)); do
            name=${names[$c]}
            # A slow command is measured once.
            if [ -s "$work/$name.runs" ] && awk '{exit !($1 > 10)}' "$work/$name.runs"; then
                continue
            fi
            if [ "$name" = python ]; then
                measure "$name" python3 -c "$python_read" "$log"
            else
                # shellcheck disable=SC2086
                measure "$name" ${commands[$c]}
            fi
            rm -f "$work/copy"
        done
    done

    declare -A label=([new]="one-pass reader (this build)" [before]="one-pass reader (BEFORE)"
        [grep]="grep -c _Event=" [cp]="cp" [document]="profile document reader"
        [python]="python3 configparser")
    printf '%-30s %8s %8s %9s %9s\n' what "wall s" "cpu s" "peak MiB" output
    : >"$work/table"
    for name in "${names[@]}"; do
        f="$work/$name.runs"
        wall=$(cut -d' ' -f1 "$f" | median)
        cpu=$(cut -d' ' -f2 "$f" | median)
        mem=$(cut -d' ' -f3 "$f" | median)
        count=$(tail -n 1 "$f" | cut -d' ' -f4)
        printf '%-30s %8.4f %8.4f %9.1f %9s  (%d runs)\n' "${label[$name]}" "$wall" "$cpu" \
            "$(echo "$mem / 1024" | bc -l)" "$count" "$(wc -l <"$f")"
        echo "$name $wall $cpu $mem" >>"$work/table"
    done
    echo "load after $(load)"
    awk -v bytes="$bytes" '
        {wall[$1] = $2; cpu[$1] = ($3 > 0 ? $3 : 0.005); mem[$1] = $4}
        function ratio(what, a, b) {
            if ((a in wall) && (b in wall))
                printf "%-26s %6.1f x wall  %6.1f x cpu\n", what, wall[a] / wall[b], cpu[a] / cpu[b]
        }
        END {
            ratio("new / grep -c", "new", "grep")
            ratio("new / cp", "new", "cp")
            ratio("before / grep -c", "before", "grep")
            ratio("before / new", "before", "new")
            ratio("document reader / new", "document", "new")
            ratio("configparser / new", "python", "new")
            printf "peak memory of new: %.2f x the file", mem["new"] * 1024 / bytes
            if ("before" in mem)
                printf "; before: %.2f x", mem["before"] * 1024 / bytes
            printf "\n"
        }' "$work/table"
done
