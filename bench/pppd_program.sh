#!/usr/bin/env bash
# The whole program's share of a core while it watches pppd and no link is
# up, with PROCESSES processes in the table (sleepers started for the run):
# its threads' time on a CPU (schedstat, to the nanosecond) over SECONDS,
# after a warm-up, its wake-ups a second (context switches) and its peak
# memory. BEFORE=path/to/tallix of an earlier build gives its figures in the
# same run; IDLE=path/to/bench_idle_qt those of a Qt program that only wakes
# once a second, the yardstick of what waking alone costs on the machine.
# Needs pppd installed (the program refuses the mode without it).
#   bench/pppd_program.sh path/to/tallix [SECONDS] [PROCESSES]
set -euo pipefail

tallix=$1
seconds=${2:-60}
processes=${3:-500}
before=${BEFORE:-}
idle=${IDLE:-}
command -v pppd >/dev/null || [ -x /usr/sbin/pppd ] || { echo "pppd is not installed" >&2; exit 1; }

work=$(mktemp -d)
sleepers=()
cleanup() {
    [ ${#sleepers[@]} -eq 0 ] || kill "${sleepers[@]}" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

running=$(ls -d /proc/[0-9]* | wc -l)
for ((i = running; i < processes; i++)); do
    sleep 100000 &
    sleepers+=($!)
done

# Nanoseconds on a CPU and context switches, over all threads of a process.
usage() {
    local ns=0 switches=0 task
    for task in /proc/"$1"/task/*; do
        read -r run _ _ <"$task/schedstat"
        ns=$((ns + run))
        switches=$((switches + $(awk '/^(non)?voluntary_ctxt_switches/ {s += $2} END {print s}' \
            "$task/status")))
    done
    echo "$ns $switches"
}

measure() {
    local name=$1 binary=$2 home="$work/$1"
    mkdir -p "$home"
    printf '[General]\r\nShowOnStart=0\r\nAskUser=0\r\n' >"$home/Tallix.ini"
    if [ "$name" = idle ]; then
        QT_QPA_PLATFORM=offscreen "$binary" >/dev/null 2>&1 &
    else
        # A first run takes the phonebook in (its questions are answered on
        # quitting); the measured run then asks nothing.
        QT_QPA_PLATFORM=offscreen LANG=de_DE.UTF-8 timeout -s TERM 10 "$binary" --home "$home" \
            --dialup pppd >/dev/null 2>&1 || true
        QT_QPA_PLATFORM=offscreen LANG=de_DE.UTF-8 "$binary" --home "$home" --dialup pppd \
            >/dev/null 2>&1 &
    fi
    local pid=$!
    sleep 10 # start-up and the first listings
    read -r ns0 sw0 < <(usage "$pid")
    sleep "$seconds"
    read -r ns1 sw1 < <(usage "$pid")
    local peak
    peak=$(awk '/^VmHWM/ {print $2}' /proc/"$pid"/status)
    kill -TERM "$pid"
    wait "$pid" || true
    awk -v n="$name" -v ns=$((ns1 - ns0)) -v sw=$((sw1 - sw0)) -v s="$seconds" -v p="$peak" \
        -v procs="$(ls -d /proc/[0-9]* | wc -l)" 'BEGIN {
        printf "%-7s %d processes: %.4f %% of a core, %.2f wake-ups/s, peak %d KB\n",
            n, procs, ns / (s * 1e9) * 100, sw / s, p }'
}

[ -z "$idle" ] || measure idle "$idle"
[ -z "$before" ] || measure before "$before"
measure after "$tallix"
