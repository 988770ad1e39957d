#!/usr/bin/python3
"""The cost window as a screen reader reads it, over the accessibility bus.

  tst_atspi.py TALLIX

Starts its own Xvfb and its own D-Bus session bus, which starts
at-spi2-core's bus launcher, then the program with a data folder of its own and
accessibility switched on. Walks the cost window's accessible tree through
pyatspi, as Orca does, and fails on a control or picture without a name, or
on two controls that share one.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from desktop import WAIT, start_xvfb, wait_for  # noqa: E402

TALLIX = None
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"  # started by the session bus
WINDOW_TITLE = "Tallix - Kosten-Fenster"



class CostWindowOverAtSpi(unittest.TestCase):
    def setUp(self):
        for tool in ("Xvfb", "dbus-daemon", BUS_LAUNCHER):
            if not shutil.which(tool):
                self.fail(tool + " is not installed")
        self.dir = tempfile.TemporaryDirectory()
        self.processes = []

        xvfb, number = start_xvfb()
        self.processes.append(xvfb)
        self.assertTrue(number, "Xvfb gave no display")

        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, text=True)
        self.processes.append(bus)
        address = bus.stdout.readline().strip()
        self.assertTrue(address, "no session bus")

        # Exactly one accessibility bus: the session bus starts at-spi2-core's
        # launcher when its address is first asked for; pyatspi is given that
        # address, and the program asks the session bus for it as Qt does. A
        # launcher of the test's own beside the one the bus starts made two
        # buses, and the program and pyatspi could each end up on another.
        runtime = os.path.join(self.dir.name, "runtime")
        os.mkdir(runtime, 0o700)
        os.environ.update(DISPLAY=":" + number, DBUS_SESSION_BUS_ADDRESS=address,
                          XDG_RUNTIME_DIR=runtime)
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        self.env = dict(os.environ)
        a11y_address = wait_for("the accessibility bus", self.a11y_bus_address)
        os.environ["AT_SPI_BUS_ADDRESS"] = a11y_address
        self.env.update(QT_QPA_PLATFORM="xcb", LANG="de_DE.UTF-8", HOME=self.dir.name,
                        XDG_CONFIG_HOME=self.dir.name + "/config",
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        for key in ("QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "WAYLAND_DISPLAY", "LC_ALL"):
            self.env.pop(key, None)

        self.home = os.path.join(self.dir.name, "daten")
        os.makedirs(self.home)
        with open(os.path.join(self.home, "Tallix.ini"), "w", encoding="cp1252") as ini:
            ini.write("[General]\nShowOnStart=0\nAskUser=0\n"
                      "[User 0]\nName=Anna\n[User 1]\nName=Ben\n"
                      "[Connect 0]\nName=Arcor\nNumber=490191011\n")
        self.simulation = os.path.join(self.dir.name, "netz.ini")
        with open(self.simulation, "w") as sim:
            sim.write("[Internet]\nOnline=0\n[Entry Arcor]\nAreaCode=0191\n"
                      "LocalNumber=011\nConnected=0\n")

    def tearDown(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(WAIT)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.dir.cleanup()

    def start(self, command, **kwargs):
        process = subprocess.Popen(command, env=self.env, **kwargs)
        self.processes.append(process)
        return process

    def a11y_bus_address(self):
        answer = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True, text=True)
        found = re.search(r'string "(unix:[^"]+)"', answer.stdout)
        return found.group(1) if answer.returncode == 0 and found else None

    def test_every_control_of_the_cost_window_is_named(self):
        # Without a tray the program shows the cost window at start.
        errors = open(os.path.join(self.dir.name, "tallix.err"), "w+")
        self.addCleanup(errors.close)
        tallix = self.start([TALLIX, "--home", self.home, "--simulate", self.simulation],
                            stdout=subprocess.DEVNULL, stderr=errors)
        import pyatspi

        def cost_window():
            desktop = pyatspi.Registry.getDesktop(0)
            for app in desktop:
                if app is None:
                    continue
                try:
                    if app.get_process_id() != tallix.pid:
                        continue
                    for window in app:
                        if window is not None and window.name == WINDOW_TITLE:
                            return window
                except Exception:  # an application going away while asked
                    continue
            return None

        try:
            window = wait_for("the cost window on the accessibility bus", cost_window)
        except AssertionError:
            seen_apps = []
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None:
                    seen_apps.append("%s (%s): %s" % (app.name, app.get_process_id(),
                                                      [w.name for w in app if w is not None]))
            errors.seek(0)
            raise AssertionError("no cost window; on the bus: %s; the program %s; it said: %s"
                                 % (seen_apps, "runs" if tallix.poll() is None else
                                    "ended with %s" % tallix.returncode, errors.read()))
        controls = {
            pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
            pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
            pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON,
            pyatspi.ROLE_SLIDER, pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE,
            pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_PROGRESS_BAR,
            pyatspi.ROLE_IMAGE, pyatspi.ROLE_ICON, pyatspi.ROLE_CHART,
        }
        findings, names, seen = [], {}, 0

        def walk(node, groups=(), depth=0):
            nonlocal seen
            if node is None or depth > 40:
                return
            states = node.getState()
            if not states.contains(pyatspi.STATE_SHOWING):
                return
            role = node.getRole()
            given = (node.name or "").strip()
            if role in controls:
                seen += 1
                # A label's colon is read along; a name of nothing but one is
                # none, and neither is the title of the group the control lies
                # in, which Qt falls back to.
                name = given.rstrip(":").strip()
                what = "%s (%s)" % (node.getRoleName(), node.description or "")
                if not name or given in groups:
                    findings.append("%s has no name ('%s')" % (what, given))
                elif name in names:
                    findings.append("%s shares the name '%s'" % (what, name))
                names[name] = role
            if role in (pyatspi.ROLE_PANEL, pyatspi.ROLE_GROUPING) and given:
                groups = groups + (given,)
            for i in range(node.childCount):
                walk(node.getChildAtIndex(i), groups, depth + 1)

        walk(window)
        # The fifteen counters and four clear buttons at least were read.
        self.assertGreaterEqual(seen, 19, "only %d controls on the bus: %s" % (seen, names))
        self.assertEqual(findings, [], "\n".join(findings))
        self.assertTrue(any("Anna" in name for name in names), names)
        self.assertIsNone(tallix.poll())


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: tst_atspi.py TALLIX")
    TALLIX = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
