#!/usr/bin/python3
"""The tray icon on a real X server and through a StatusNotifierItem host.

  tst_tray.py TALLIX

Each case starts its own Xvfb and its own D-Bus session bus, and the program
with a data folder of its own that asks to start hidden in the tray.
- No tray at start: the cost window comes up and the program says so; a tray
  host (trayer) started later gets the icon.
- A StatusNotifierWatcher (python-dbusmock) on the session bus: the item
  registers with it, its menu carries the tray menu's entries, and
  "Activate" brings up the cost window.
- With the window hidden in the tray, a connection by a tariff of volume and
  a fee: the tooltip follows the growing counters, the log has the sum.
"""
import configparser
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import dbus
import dbusmock

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from desktop import WAIT, start_xvfb, wait_for  # noqa: E402

TALLIX = None
WINDOW_TITLE = "Tallix - Kosten-Fenster"


class TrayCase(dbusmock.DBusTestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("Xvfb", "xwininfo"):
            if not shutil.which(tool):
                raise AssertionError(tool + " is not installed")
        cls.start_session_bus()
        cls.bus = cls.get_dbus(system_bus=False)

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.xvfb, number = start_xvfb()
        self.assertTrue(number, "Xvfb gave no display")
        self.env = dict(os.environ)
        self.env.update(DISPLAY=":" + number, QT_QPA_PLATFORM="xcb", LANG="de_DE.UTF-8",
                        HOME=self.dir.name, XDG_CONFIG_HOME=self.dir.name + "/config")
        for key in ("QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "WAYLAND_DISPLAY", "LC_ALL"):
            self.env.pop(key, None)
        self.home = os.path.join(self.dir.name, "daten")
        os.makedirs(self.home)
        with open(os.path.join(self.home, "Tallix.ini"), "w", encoding="cp1252") as ini:
            # Hidden in the tray, no questions, the simulated entry known.
            ini.write("[General]\nShowOnStart=2\nAskUser=0\n"
                      "[Connect 0]\nName=Arcor\nNumber=490191011\n")
        self.simulation = os.path.join(self.dir.name, "netz.ini")
        with open(self.simulation, "w") as sim:
            sim.write("[Internet]\nOnline=0\n[Entry Arcor]\nAreaCode=0191\n"
                      "LocalNumber=011\nConnected=0\n")
        self.processes = []

    def tearDown(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(WAIT)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.xvfb.terminate()
        self.xvfb.wait()
        if getattr(self, "log", None):
            self.log.close()
        self.dir.cleanup()

    def start(self, command, **kwargs):
        process = subprocess.Popen(command, env=self.env, **kwargs)
        self.processes.append(process)
        return process

    def start_tallix(self):
        self.log = open(os.path.join(self.dir.name, "stderr.txt"), "w+")
        # Under the sanitizers: what Qt's D-Bus menu of the tray icon keeps at
        # exit is no leak of the program's.
        suppressions = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                    "leaks.supp")
        env = dict(self.env)
        env["LSAN_OPTIONS"] = ":".join(
            filter(None, [env.get("LSAN_OPTIONS", ""), "suppressions=" + suppressions]))
        process = subprocess.Popen([TALLIX, "--home", self.home, "--simulate", self.simulation],
                                   env=env, stdout=subprocess.DEVNULL, stderr=self.log)
        self.processes.append(process)
        return process

    def x(self, *args):
        return subprocess.run(["xwininfo", *args], env=self.env, capture_output=True,
                              text=True).stdout

    def cost_window_viewable(self):
        out = self.x("-name", WINDOW_TITLE)
        return "Map State: IsViewable" in out

    def stderr_text(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()


class NoTrayThenTrayHost(TrayCase):
    def test_window_without_tray_icon_docks_later(self):
        if not shutil.which("trayer"):
            self.fail("trayer is not installed")
        tallix = self.start_tallix()
        wait_for("the cost window without a tray", self.cost_window_viewable)
        self.assertIn("Kein Infobereich", wait_for("the notice on standard error",
                                                   self.stderr_text))
        wait_for("the notice window", lambda: "Tallix - Information" in self.x("-root", "-tree"))
        self.assertIsNone(tallix.poll())

        self.start(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def docked():
            # The icon's window is reparented into trayer's panel.
            tree = self.x("-root", "-tree")
            lines = tree.splitlines()
            for i, line in enumerate(lines):
                if '"panel"' in line or '("trayer"' in line:
                    indent = len(line) - len(line.lstrip())
                    for child in lines[i + 1:]:
                        if len(child) - len(child.lstrip()) <= indent:
                            break
                        if '"tallix"' in child.lower() or '("tallix"' in child:
                            return True
            return False

        wait_for("the icon docked in trayer", docked)
        # The notice goes once the tray is there; the program keeps running.
        wait_for("the notice to close",
                 lambda: "Tallix - Information" not in self.x("-root", "-tree"))
        self.assertIsNone(tallix.poll())


class StatusNotifierHost(TrayCase):
    def setUp(self):
        super().setUp()
        self.watcher_process = self.spawn_server(
            "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
            "org.kde.StatusNotifierWatcher", system_bus=False, stdout=subprocess.DEVNULL)
        self.processes.append(self.watcher_process)
        watcher = self.bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
        self.mock = dbus.Interface(watcher, dbusmock.MOCK_IFACE)
        self.mock.AddMethod("", "RegisterStatusNotifierItem", "s", "", "")
        self.mock.AddMethod("", "RegisterStatusNotifierHost", "s", "", "")
        self.mock.AddProperties("", {"IsStatusNotifierHostRegistered": dbus.Boolean(True),
                                     "ProtocolVersion": dbus.Int32(0),
                                     "RegisteredStatusNotifierItems":
                                         dbus.Array([], signature="s")})

    def registered_service(self):
        for call in self.mock.GetCalls():
            if call[1] == "RegisterStatusNotifierItem":
                return str(call[2][0])
        return None

    def test_item_registers_with_menu_and_activates(self):
        self.start_tallix()

        service = wait_for("the item to register", self.registered_service)
        path = "/StatusNotifierItem"
        item = self.bus.get_object(service, path)
        properties = dbus.Interface(item, dbus.PROPERTIES_IFACE)

        def counters_in_tooltip():
            values = properties.GetAll("org.kde.StatusNotifierItem")
            tip = str(values["ToolTip"][2]) + str(values["ToolTip"][3])
            return values if "Benutzer:" in tip else None

        values = wait_for("the counters in the tooltip", counters_in_tooltip)

        menu = dbus.Interface(self.bus.get_object(service, values["Menu"]),
                              "com.canonical.dbusmenu")
        menu.AboutToShow(0)

        def labels(node):
            found = []
            props = node[1]
            if "label" in props:
                found.append(str(props["label"]).replace("_", ""))
            for child in node[2]:
                found += labels(child)
            return found

        _, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"))
        entries = labels(layout)
        for german in ("Kosten-Fenster", "Übersichts-Fenster", "Aktiver Benutzer",
                       "Einstellungen...", "Log-Datei auswerten...", "Hilfe", "Über Tallix",
                       "Programm beenden"):
            self.assertIn(german, entries)

        self.assertFalse(self.cost_window_viewable())
        dbus.Interface(item, "org.kde.StatusNotifierItem").Activate(dbus.Int32(0),
                                                                   dbus.Int32(0))
        wait_for("the cost window after Activate", self.cost_window_viewable)

    def test_volume_tariff_charged_while_hidden(self):
        with open(os.path.join(self.home, "Tallix.ini"), "w", encoding="cp1252") as ini:
            # 20 Cent a connection and 10 Cent a begun MB; no time charged.
            ini.write("[General]\nShowOnStart=2\nAskUser=0\nShowEndMessage=0\n"
                      "[Intern]\nGetOnline=0\nDFUConnect=0\nAutoSave=0\n"
                      "[Connect 0]\nName=Mobil\nTimeIndex=2\nHourCost 0=0\n"
                      "ConnectFee=20\nVolumeCost=10\nVolumeBlock=1000\n")

        def network(online, received=0):
            text = "[Internet]\nOnline=%d\nRxBytes=%d\nTxBytes=0\n" % (online, received)
            with open(self.simulation + ".new", "w") as sim:
                sim.write(text)
            os.replace(self.simulation + ".new", self.simulation)

        network(0)
        tallix = self.start_tallix()

        service = wait_for("the item to register", self.registered_service)
        properties = dbus.Interface(self.bus.get_object(service, "/StatusNotifierItem"),
                                    dbus.PROPERTIES_IFACE)

        def tooltip_with(*parts):
            def check():
                values = properties.GetAll("org.kde.StatusNotifierItem")
                tip = str(values["ToolTip"][2]) + " " + str(values["ToolTip"][3])
                return tip if all(part in tip for part in parts) else None
            return check

        # Each step waits for the tick that read it: the fee at once, the
        # blocks as their first bytes are counted.
        network(1, 0)
        wait_for("the fee", tooltip_with("Kosten: 0,20 Euro", "Volumen: 0 B"))
        network(1, 1000001)
        wait_for("two begun blocks", tooltip_with("Kosten: 0,40 Euro", "Volumen: 1 MB"))
        network(1, 2500001)
        wait_for("three begun blocks", tooltip_with("Kosten: 0,50 Euro", "Volumen: 2,5 MB"))
        network(0)
        wait_for("the end of the connection", lambda: not tooltip_with("Volumen")())
        self.assertFalse(self.cost_window_viewable())
        tallix.terminate()
        self.assertEqual(tallix.wait(WAIT), 0, self.stderr_text())

        with open(os.path.join(self.home, "Tallix.LOG"), encoding="cp1252") as log:
            record = dict(line.strip().split("=", 1) for line in log if "=" in line)
        self.assertEqual(record["0_Event"], "Event_Offline")
        self.assertEqual(record["0_RxBytes"], "2500001")
        self.assertAlmostEqual(float(record["0_Cost"].replace(",", ".")), 0.5)
        self.assertNotIn("1_Event", record)
        saved = configparser.ConfigParser(interpolation=None, strict=False)
        saved.optionxform = str
        saved.read(os.path.join(self.home, "Tallix.ini"), encoding="cp1252")
        self.assertAlmostEqual(float(saved["User 0"]["AllCost"].replace(",", ".")), 0.5)
        self.assertEqual(saved["User 0"]["AllVolume"], "2500001")
        self.assertEqual(saved["Connect 0"]["ConnectFee"], "20")


if __name__ == "__main__":
    TALLIX = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
