// The engine's dial-up handling on the real back ends: pppd on a fixture tree
// and the simulation file.
#include "dialup/PppdDialUp.h"
#include "dialup/SimulatedNetwork.h"
#include "engine/ChargeEngine.h"
#include "support/FakeFrontEnd.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace tallix;
using namespace tallix::test;

namespace {

void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    file.commit();
}

// A process as the kernel lists it, with the children list of its own.
void process(const QString& proc, qint64 pid, const QByteArray& name, qint64 parent,
             const QList<QByteArray>& arguments)
{
    const QByteArray stat = QByteArray::number(pid) + " (" + name + ") S " +
                            QByteArray::number(parent) +
                            " 1 1 0 -1 4194560 0 0 0 0 0 0 0 0 "
                            "20 0 1 0 4242 1000 10 0\n";
    write(proc + QStringLiteral("/%1/stat").arg(pid), stat);
    write(proc + QStringLiteral("/%1/cmdline").arg(pid), arguments.join('\0') + '\0');
    const QByteArray me = QByteArray::number(::getuid());
    write(proc + QStringLiteral("/%1/status").arg(pid),
          "Uid:\t" + me + '\t' + me + '\t' + me + '\t' + me + '\n');
    write(proc + QStringLiteral("/%1/task/%1/children").arg(pid), {});
}

void pppdProcess(const QString& proc, qint64 pid, const QList<QByteArray>& arguments)
{
    process(proc, pid, "pppd", 1, arguments);
}

// pppd's interface and its pid file: the link is up.
void linkUp(const QDir& tree, const QString& interface, qint64 pppd)
{
    tree.mkpath("net/" + interface);
    write(tree.filePath("run/" + interface + ".pid"), QByteArray::number(pppd) + '\n');
}

// pppd on a fixture tree, nothing read from the machine's own folders.
PppdPaths fixturePaths(const QTemporaryDir& tree)
{
    PppdPaths paths;
    paths.peers = tree.filePath("peers");
    paths.chatscripts = tree.filePath("chatscripts");
    paths.proc = tree.filePath("proc");
    paths.options = tree.filePath("options");
    paths.net = tree.filePath("net");
    paths.run = {tree.filePath("run")};
    paths.locks = {tree.filePath("lock")};
    QDir(tree.path()).mkpath("proc");
    return paths;
}

int secondsOf(double d)
{
    return qRound(d * 86400);
}

struct Rig
{
    QTemporaryDir dir;
    VirtualClock clock;
    FakeFrontEnd front;
    ChargeEngine engine{clock, front, nullptr, engineFilesIn(dir.path())};

    explicit Rig(DialUpApi* api)
    {
        engine.setDialUpApi(api);
        engine.settings.GetOnline = 1;
        engine.settings.DFUConnect = 0;
        engine.settings.AutoSave = false;
    }
    ConnectEntry& entry(int i) { return engine.connections.entries[static_cast<std::size_t>(i)]; }
};

} // namespace

class TestDialUpBackends : public QObject
{
    Q_OBJECT

private slots:
    void pppdPhonebookAndConnections();
    void pppdNumbersInEveryFormFindTheEntry();
    void pppdIdlingOnDemandIsNotCharged();
    void simulatedConnectionsAndHangUp();
};

void TestDialUpBackends::pppdPhonebookAndConnections()
{
    QTemporaryDir tree;
    const QString peers = tree.filePath("peers");
    const QString proc = tree.filePath("proc");
    write(peers + "/arcor", "connect \"chat '' ATDT0191011 CONNECT ''\"\n");
    write(peers + "/arcor-zwei", "connect \"chat '' ATDT0191011 CONNECT ''\"\n");
    write(peers + "/umbenannt", "connect \"chat '' ATDT0192070\"\n");
    write(peers + "/arcor~", "connect \"chat '' ATDT0999\"\n"); // an editor's backup
    PppdDialUp pppd(fixturePaths(tree));
    Rig rig(&pppd);
    // The fixture's pids are not this machine's: nothing may be hung up.
    rig.engine.settings.DNumberWarning = false;
    rig.engine.connections.entries[0] = rig.engine.PhonebookEntry("Alter Name", "490192070");
    rig.engine.connections.count = 1;

    rig.engine.GetDFUConnect();
    // The renamed entry keeps its old name; of two entries dialling the same
    // number only the first is taken.
    QCOMPARE(rig.engine.connections.count, 2);
    QCOMPARE(rig.entry(0).Name, QStringLiteral("Alter Name"));
    QCOMPARE(rig.entry(1).Name, QStringLiteral("arcor"));
    QCOMPARE(rig.entry(1).Number, QStringLiteral("490191011"));

    // The second entry's connection is charged to the first entry's tariffs.
    pppdProcess(proc, 300, {"/usr/sbin/pppd", "call", "arcor-zwei"});
    linkUp(tree.path(), "ppp0", 300);
    rig.engine.TimerTimer();
    QVERIFY(rig.engine.st.WasOnline);
    QCOMPARE(rig.engine.st.CurrentConnect, 1);

    // The process ends: offline at the next tick.
    QDir(proc + "/300").removeRecursively();
    rig.engine.TimerTimer();
    QVERIFY(!rig.engine.st.WasOnline);

    // A pppd started without a peer file: a new entry named by the list.
    pppdProcess(proc, 301, {"/usr/sbin/pppd", "/dev/ttyS0", "connect", "chat '' ATDT0190555"});
    linkUp(tree.path(), "ppp1", 301);
    rig.engine.TimerTimer();
    QVERIFY(rig.engine.st.WasOnline);
    QCOMPARE(rig.engine.connections.count, 3);
    QCOMPARE(rig.entry(2).Name, QStringLiteral("Unbekannte Verbindung (1)"));
    QCOMPARE(rig.entry(2).Number, QStringLiteral("490190555"));
    QCOMPARE(rig.engine.st.CurrentConnect, 2);
}

// A phonebook entry that dials nationally and a pppd started by hand that
// dials the same number internationally, behind an outside line: one entry,
// and the dialer protection finds "0190" in it.
void TestDialUpBackends::pppdNumbersInEveryFormFindTheEntry()
{
    QTemporaryDir tree;
    write(tree.filePath("peers/arcor"), "connect \"chat '' ATDT0301234567\"\n");
    write(tree.filePath("peers/premium"), "connect \"chat '' ATDT0190123456\"\n");
    PppdDialUp pppd(fixturePaths(tree));
    Rig rig(&pppd);
    rig.engine.settings.DNumberWarning = false; // ask, and the fake answers No
    rig.engine.GetDFUConnect();
    QCOMPARE(rig.engine.connections.count, 2);
    QCOMPARE(rig.entry(1).Name, QStringLiteral("premium"));
    QCOMPARE(rig.entry(1).Number, QStringLiteral("490190123456"));

    pppdProcess(tree.filePath("proc"), 300,
                {"pppd", "/dev/ttyS0", "connect", "chat '' 'ATDT0W+49 190 123456'"});
    linkUp(tree.path(), "ppp0", 300);
    rig.front.messages.clear();
    rig.engine.TimerTimer();
    QVERIFY(rig.engine.st.WasOnline);
    QCOMPARE(rig.engine.connections.count, 2);
    QCOMPARE(rig.engine.st.CurrentConnect, 1);
    QVERIFY(!rig.front.messages.isEmpty());
    QCOMPARE(rig.front.messages[0].title,
             QStringLiteral("Tallix - Dialer-Schutz (Rufnummern-Warner)"));
    QVERIFY(rig.front.messages[0].text.contains(QStringLiteral("Ziffernfolge \"0190\"")));
}

// pppd with "demand" keeps its interface while it waits for traffic: no
// connection. Charged is the time from dialling until the line is down.
void TestDialUpBackends::pppdIdlingOnDemandIsNotCharged()
{
    QTemporaryDir tree;
    const QString proc = tree.filePath("proc");
    write(tree.filePath("peers/arcor"),
          "/dev/ttyS0\nconnect \"chat -f /etc/chatscripts/arcor\"\ndemand\nidle 120\n");
    write(tree.filePath("chatscripts/arcor"), "'' ATZ\nOK ATDT0301234567\nCONNECT ''\n");
    write(tree.filePath("options"), "lock\n");
    PppdDialUp pppd(fixturePaths(tree));
    Rig rig(&pppd);
    rig.engine.GetDFUConnect();
    QCOMPARE(rig.engine.connections.count, 1);
    ConnectEntry& arcor = rig.entry(0);
    arcor.weekday.HourCost[0] = 60; // a Cent a second
    arcor.weekday.TimeIndex = 0;
    const auto tickAfter = [&](int seconds) {
        rig.clock.advanceSeconds(seconds);
        rig.engine.TimerTimer();
    };

    pppdProcess(proc, 300, {"/usr/sbin/pppd", "call", "arcor"});
    linkUp(tree.path(), "ppp0", 300);
    tickAfter(1);
    tickAfter(30);
    QVERIFY(!rig.engine.st.WasOnline);

    // Traffic: pppd runs chat, then holds the modem's lock while the line is up.
    process(proc, 301, "chat", 300, {"chat", "-f", "/etc/chatscripts/arcor"});
    write(proc + "/300/task/300/children", "301 ");
    tickAfter(1);
    QVERIFY(rig.engine.st.WasOnline);
    QDir(proc + "/301").removeRecursively();
    write(proc + "/300/task/300/children", {});
    write(tree.filePath("lock/LCK..ttyS0"), "       300\n");
    tickAfter(10);
    QVERIFY(rig.engine.st.WasOnline);
    tickAfter(10);

    // Idle again: the line is down, the interface stays.
    QFile::remove(tree.filePath("lock/LCK..ttyS0"));
    tickAfter(1);
    QVERIFY(!rig.engine.st.WasOnline);
    QCOMPARE(secondsOf(rig.engine.st.LastDuration), 21);
    // 21 s from the dialling on; every begun second costs a Cent.
    QVERIFY(std::abs(rig.engine.st.LastCost - 0.22) < 1e-9);
    tickAfter(60);
    QVERIFY(!rig.engine.st.WasOnline);
    QVERIFY(std::abs(rig.engine.users[0].ActualCost - 0.22) < 1e-9);
}

void TestDialUpBackends::simulatedConnectionsAndHangUp()
{
    QTemporaryDir tree;
    const QString file = tree.filePath("sim.ini");
    const QByteArray phonebook = "[Entry Arcor]\nCountryCode=49\nAreaCode=0191\nLocalNumber=011\n"
                                 "[Entry Arcor 2]\nAreaCode=0191\nLocalNumber=011\n"
                                 "[Entry Kaputt]\nPropertiesError=87\n";
    write(file, phonebook);
    SimulatedNetwork simulation(file);
    Rig rig(&simulation);
    rig.engine.settings.DNumberWarning = true;
    rig.engine.GetDFUConnect();
    QCOMPARE(rig.engine.connections.count, 1);
    QCOMPARE(rig.entry(0).Name, QStringLiteral("Arcor"));

    // A call without phonebook entry, seen again later under the same entry.
    write(file, phonebook + "[Call 0190123]\nConnected=1\n");
    rig.engine.TimerTimer();
    QCOMPARE(rig.engine.connections.count, 2);
    QCOMPARE(rig.entry(1).Name, QStringLiteral("Unbekannte Verbindung (1)"));
    QCOMPARE(rig.engine.st.CurrentConnect, 1);
    // Its number holds "0190": hung up at once, and the file says so.
    QVERIFY(readBytes(file).contains("[Call 0190123]\nConnected=0"));
    rig.engine.TimerTimer();
    QVERIFY(!rig.engine.st.WasOnline);

    write(file, phonebook + "[Call 0190123]\nConnected=1\n");
    rig.engine.settings.NoDialer = true;
    rig.engine.TimerTimer();
    QVERIFY(rig.engine.st.WasOnline);
    QCOMPARE(rig.engine.connections.count, 2);
    QCOMPARE(rig.engine.st.CurrentConnect, 1);

    // A hang-up by the program: the next tick is offline.
    QVERIFY(rig.engine.EndConnection());
    rig.engine.TimerTimer();
    QVERIFY(!rig.engine.st.WasOnline);
}

QTEST_GUILESS_MAIN(TestDialUpBackends)
#include "tst_dialupbackends.moc"
