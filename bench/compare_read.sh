#!/usr/bin/env bash
# Full read of a connection log by one fresh process, beside the floors and
# the old way: the program's reader, the reader built on the profile
# document, `grep -c '_Event='` and Python's configparser over the same file.
# Medians of RUNS runs (one run for anything slower than 10 s); wall time,
# CPU time (user + system) and peak memory from /usr/bin/time.
#   bench/compare_read.sh [BUILD_DIR] [RECORDS...]
set -euo pipefail

build=${1:-build-release}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
runs=${RUNS:-5}
reader="$build/bin/bench_read_log"
[ -x "$reader" ] || { echo "no $reader: build the target bench_read_log" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "no /usr/bin/time (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python_read='
import configparser, sys
c = configparser.RawConfigParser(strict=False)
c.read(sys.argv[1], encoding="cp1252")
print(sum(1 for s in c.sections() for k in c[s] if k.endswith("_event")))'

# One line per run: wall seconds, CPU seconds, peak KB, output.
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
        # A slow command is measured once.
        if awk '{exit !($1 > 10)}' "$work/runs"; then break; fi
    done
    local wall cpu mem count
    wall=$(cut -d' ' -f1 "$work/runs" | median)
    cpu=$(cut -d' ' -f2 "$work/runs" | median)
    mem=$(cut -d' ' -f3 "$work/runs" | median)
    count=$(tail -n 1 "$work/runs" | cut -d' ' -f4)
    printf '%-28s %9.3f %9.3f %9.1f %9s  (%d runs)\n' "$name" "$wall" "$cpu" \
        "$(echo "$mem / 1024" | bc -l)" "$count" "$(wc -l <"$work/runs")"
    echo "$name $wall $cpu $mem" >>"$work/table"
}

for n in "${sizes[@]}"; do
    log="$work/Tallix-$n.LOG"
    "$reader" --generate "$n" "$log" >/dev/null
    bytes=$(stat -c %s "$log")
    cat "$log" >/dev/null # from the page cache from now on
    echo
    echo "== $n records, $bytes bytes ($(echo "$bytes / 1048576" | bc -l | cut -c1-6) MiB)"
    printf '%-28s %9s %9s %9s %9s\n' what "wall s" "cpu s" "peak MiB" output
    : >"$work/table"
    row "one-pass reader (new)" "$reader" "$log"
    row "profile document (before)" "$reader" --reference "$log"
    row "grep -c _Event=" grep -c '_Event=' "$log"
    row "python3 configparser" python3 -c "$python_read" "$log"
    awk -v bytes="$bytes" '
        {wall[$1" "$2]=$(NF-2); cpu[$1" "$2]=$(NF-1); mem[$1" "$2]=$NF}
        END {
            n = "one-pass reader"; o = "profile document"; g = "grep -c"; p = "python3 configparser"
            printf "new against before: %.1f x faster (wall), %.1f x (cpu); peak %.2f x the file\n",
                wall[o] / wall[n], cpu[o] / (cpu[n] > 0 ? cpu[n] : 0.01), mem[n] * 1024 / bytes
            printf "before: %.2f x the file\n", mem[o] * 1024 / bytes
            printf "configparser / new: %.1f x (wall), %.1f x (cpu); before: %.1f x (wall)\n",
                wall[p] / wall[n], cpu[p] / (cpu[n] > 0 ? cpu[n] : 0.01), wall[p] / wall[o]
            printf "new / grep -c: %.1f x (wall), %.1f x (cpu); before: %.1f x (wall)\n",
                wall[n] / wall[g], cpu[n] / (cpu[g] > 0 ? cpu[g] : 0.01), wall[o] / wall[g]
        }' "$work/table"
done
