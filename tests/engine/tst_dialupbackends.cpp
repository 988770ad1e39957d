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

// A pppd process as the kernel lists it.
void pppdProcess(const QString& proc, qint64 pid, const QList<QByteArray>& arguments)
{
    const QByteArray stat = QByteArray::number(pid) +
                            " (pppd) S 1 1 1 0 -1 4194560 0 0 0 0 0 0 0 0 "
                            "20 0 1 0 4242 1000 10 0\n";
    write(proc + QStringLiteral("/%1/stat").arg(pid), stat);
    write(proc + QStringLiteral("/%1/cmdline").arg(pid), arguments.join('\0') + '\0');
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
    void simulatedConnectionsAndHangUp();
};

void TestDialUpBackends::pppdPhonebookAndConnections()
{
    QTemporaryDir tree;
    const QString peers = tree.filePath("peers");
    const QString proc = tree.filePath("proc");
    QDir().mkpath(proc);
    write(peers + "/arcor", "connect \"chat '' ATDT0191011 CONNECT ''\"\n");
    write(peers + "/arcor-zwei", "connect \"chat '' ATDT0191011 CONNECT ''\"\n");
    write(peers + "/umbenannt", "connect \"chat '' ATDT0192070\"\n");
    write(peers + "/arcor~", "connect \"chat '' ATDT0999\"\n"); // an editor's backup
    PppdDialUp pppd(PppdPaths{peers, tree.filePath("chatscripts"), proc});
    Rig rig(&pppd);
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
    rig.engine.TimerTimer();
    QVERIFY(rig.engine.st.WasOnline);
    QCOMPARE(rig.engine.st.CurrentConnect, 1);

    // The process ends: offline at the next tick.
    QDir(proc + "/300").removeRecursively();
    rig.engine.TimerTimer();
    QVERIFY(!rig.engine.st.WasOnline);

    // A pppd started without a peer file: a new entry named by the list.
    pppdProcess(proc, 301, {"/usr/sbin/pppd", "/dev/ttyS0", "connect", "chat '' ATDT0190555"});
    rig.engine.TimerTimer();
    QVERIFY(rig.engine.st.WasOnline);
    QCOMPARE(rig.engine.connections.count, 3);
    QCOMPARE(rig.entry(2).Name, QStringLiteral("Unbekannte Verbindung (1)"));
    QCOMPARE(rig.entry(2).Number, QStringLiteral("0190555"));
    QCOMPARE(rig.engine.st.CurrentConnect, 2);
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
