#!/usr/bin/python3
"""The program under a Wayland compositor (weston, headless).

  tst_wayland.py TALLIX

Each case starts its own weston with its own runtime folder, its own D-Bus
session bus and the program with a data folder of its own that asks to start
hidden in the tray, on Qt's Wayland platform plugin. What the program shows is
read from its side of the Wayland protocol (WAYLAND_DEBUG): a top-level window
gets its title when it is shown.
- No tray: the cost window and the notice come up; SIGTERM ends it cleanly.
- A StatusNotifierWatcher on the session bus: the icon registers and no window
  is shown; "Activate" shows the cost window; the menu's "Übersichts-Fenster"
  shows the hint window (the cost window went into the tray) or, with that
  hint turned off, the overview; SIGTERM ends it cleanly and saves.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

import dbus
import dbusmock

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from desktop import WAIT, wait_for  # noqa: E402

TALLIX = None
TITLE = re.compile(r'xdg_toplevel@\d+\.set_title\("([^"]*)"\)')



class WaylandCase(dbusmock.DBusTestCase):
    @classmethod
    def setUpClass(cls):
        if not shutil.which("weston"):
            raise AssertionError("weston is not installed (scripts/deps.sh)")
        cls.start_session_bus()
        cls.bus = cls.get_dbus(system_bus=False)

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        runtime = os.path.join(self.dir.name, "run")
        os.mkdir(runtime, 0o700)
        self.env = dict(os.environ)
        for key in ("DISPLAY", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "LC_ALL",
                    "QT_ACCESSIBILITY"):
            self.env.pop(key, None)
        self.env.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY="wayland-tallix",
                        QT_QPA_PLATFORM="wayland", LANG="de_DE.UTF-8", HOME=self.dir.name,
                        XDG_CONFIG_HOME=self.dir.name + "/config")
        self.processes = []
        self.weston_log = open(os.path.join(self.dir.name, "weston.txt"), "w")
        self.start(["weston", "--backend=headless-backend.so", "--use-pixman",
                    "--socket=wayland-tallix", "--width=1280", "--height=800",
                    "--idle-time=0"], stdout=self.weston_log, stderr=subprocess.STDOUT)
        wait_for("weston's socket",
                 lambda: os.path.exists(os.path.join(runtime, "wayland-tallix")))
        self.home = os.path.join(self.dir.name, "daten")
        os.makedirs(self.home)
        with open(os.path.join(self.home, "Tallix.ini"), "w", encoding="cp1252") as ini:
            ini.write("[General]\nShowOnStart=2\nAskUser=0\n"
                      "[Connect 0]\nName=Arcor\nNumber=490191011\n")
        self.simulation = os.path.join(self.dir.name, "netz.ini")
        with open(self.simulation, "w") as sim:
            sim.write("[Internet]\nOnline=0\n[Entry Arcor]\nAreaCode=0191\n"
                      "LocalNumber=011\nConnected=0\n")
        self.log = None

    def tearDown(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(WAIT)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.weston_log.close()
        if self.log:
            self.log.close()
        self.dir.cleanup()

    def start(self, command, **kwargs):
        process = subprocess.Popen(command, env=self.env, **kwargs)
        self.processes.append(process)
        return process

    def start_tallix(self):
        self.log = open(os.path.join(self.dir.name, "stderr.txt"), "w+")
        env = dict(self.env, WAYLAND_DEBUG="1")
        # Under the sanitizers: what libwayland-client keeps at exit is no
        # leak of the program's.
        suppressions = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                    "leaks.supp")
        env["LSAN_OPTIONS"] = ":".join(
            filter(None, [env.get("LSAN_OPTIONS", ""), "suppressions=" + suppressions]))
        process = subprocess.Popen([TALLIX, "--home", self.home, "--simulate", self.simulation],
                                   env=env, stdout=subprocess.DEVNULL, stderr=self.log)
        self.processes.append(process)
        return process

    def stderr_text(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def titles(self):
        """The titles of the top-level windows shown so far, in order."""
        return TITLE.findall(self.stderr_text())

    def on_wayland(self):
        # Bound to the compositor's shell: it runs on Wayland, not on a
        # display it found elsewhere.
        return "xdg_wm_base" in self.stderr_text()

    def end(self, tallix):
        tallix.send_signal(signal.SIGTERM)
        self.assertEqual(tallix.wait(WAIT), 0)
        lines = [line for line in self.stderr_text().splitlines()
                 if not line.startswith("[") and "Kein Infobereich" not in line]
        for line in lines:
            # No crash, no message of the program's own on the way out.
            self.assertNotIn("Tallix:", line)


class NoTray(WaylandCase):
    def test_cost_window_and_notice_then_clean_end(self):
        tallix = self.start_tallix()
        wait_for("the cost window", lambda: "Tallix - Kosten-Fenster" in self.titles())
        wait_for("the notice", lambda: "Tallix - Information" in self.titles())
        self.assertTrue(self.on_wayland())
        self.assertIn("Kein Infobereich", self.stderr_text())
        self.assertIsNone(tallix.poll())
        self.end(tallix)


class StatusNotifierHost(WaylandCase):
    def setUp(self):
        super().setUp()
        watcher = self.spawn_server(
            "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
            "org.kde.StatusNotifierWatcher", system_bus=False, stdout=subprocess.DEVNULL)
        self.processes.append(watcher)
        obj = self.bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
        self.mock = dbus.Interface(obj, dbusmock.MOCK_IFACE)
        self.mock.AddMethod("", "RegisterStatusNotifierItem", "s", "", "")
        self.mock.AddMethod("", "RegisterStatusNotifierHost", "s", "", "")
        self.mock.AddProperties("", {"IsStatusNotifierHostRegistered": dbus.Boolean(True),
                                     "ProtocolVersion": dbus.Int32(0),
                                     "RegisteredStatusNotifierItems":
                                         dbus.Array([], signature="s")})

    def registered_item(self):
        def registered():
            for call in self.mock.GetCalls():
                if call[1] == "RegisterStatusNotifierItem":
                    return str(call[2][0])
            return None

        service = wait_for("the item to register", registered)
        item = self.bus.get_object(service, "/StatusNotifierItem")
        properties = dbus.Interface(item, dbus.PROPERTIES_IFACE)
        values = wait_for("the item's properties",
                          lambda: properties.GetAll("org.kde.StatusNotifierItem"))
        return service, item, values

    def click(self, service, values, label):
        menu = dbus.Interface(self.bus.get_object(service, values["Menu"]),
                              "com.canonical.dbusmenu")
        menu.AboutToShow(0)
        _, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"))

        def find(node):
            if str(node[1].get("label", "")).replace("_", "") == label:
                return int(node[0])
            for child in node[2]:
                found = find(child)
                if found is not None:
                    return found
            return None

        entry = find(layout)
        self.assertIsNotNone(entry, label)
        menu.Event(dbus.Int32(entry), "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0))

    def test_activate_shows_cost_window_and_hint_on_hiding_it(self):
        tallix = self.start_tallix()
        service, item, values = self.registered_item()
        self.assertTrue(self.on_wayland())
        # Hidden in the tray as asked: no window, no notice.
        self.assertEqual(self.titles(), [])
        self.assertNotIn("Kein Infobereich", self.stderr_text())

        dbus.Interface(item, "org.kde.StatusNotifierItem").Activate(dbus.Int32(0),
                                                                   dbus.Int32(0))
        wait_for("the cost window after Activate",
                 lambda: "Tallix - Kosten-Fenster" in self.titles())
        # The overview takes the cost window's place; the cost window going
        # into the tray brings the hint that says where it went.
        self.click(service, values, "Übersichts-Fenster")
        wait_for("the hint", lambda: "Tallix - Info" in self.titles())
        self.assertIsNone(tallix.poll())
        self.end(tallix)

    def test_overview_from_the_menu(self):
        with open(os.path.join(self.home, "Tallix.ini"), "a", encoding="cp1252") as ini:
            ini.write("[Hint]\nShowNoHint0=1\n")
        tallix = self.start_tallix()
        service, _, values = self.registered_item()
        self.click(service, values, "Übersichts-Fenster")
        wait_for("the overview", lambda: "Tallix - Kleines Kosten-Fenster" in self.titles())
        self.assertIsNone(tallix.poll())
        self.end(tallix)
        with open(os.path.join(self.home, "Tallix.ini"), encoding="cp1252") as ini:
            self.assertIn("[Log-Datei]", ini.read())


if __name__ == "__main__":
    TALLIX = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
