"""What the tests that run the program on a desktop share: waiting for an
event with a generous limit, and an X server of the test's own."""
import os
import subprocess
import time

WAIT = 60  # seconds; generous for a busy machine


def wait_for(what, condition, timeout=WAIT):
    """The first true value of condition(), asked until `timeout` seconds."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    raise AssertionError("timed out waiting for " + what)


def start_xvfb():
    """An Xvfb of 1280 x 800 on a free display: (process, display number)."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
        pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as pipe:
        number = pipe.readline().strip()
    return xvfb, number
