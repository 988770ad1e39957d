#!/usr/bin/env python3
# Runs a command once with its output to a file and prints its wall time, CPU
# time (user + system) in seconds, to the tenth of a millisecond rather than
# the hundredths /usr/bin/time gives, and its peak resident memory in KB. The
# peak comes from /usr/bin/time, which the command runs under: a child of
# Python would count Python's own pages in it. The figures include that
# small program's own start.
#   measure_run.py OUTPUT_FILE COMMAND...
import os
import sys
import tempfile
import time

with tempfile.NamedTemporaryFile("r") as peak:
    actions = [(os.POSIX_SPAWN_OPEN, 1, sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
    argv = ["/usr/bin/time", "-f", "%M", "-o", peak.name] + sys.argv[2:]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{sys.argv[2]} failed")
    kb = peak.read().split()[-1]
print(f"{wall:.4f} {usage.ru_utime + usage.ru_stime:.4f} {kb}")
