// The data volume of connections: counted on the engine's ticks from the
// back ends' byte counters, kept in the accounts and the configuration, shown
// in the tooltip and written to the log.
#include "dialup/SimulatedNetwork.h"
#include "engine/ChargeEngine.h"
#include "log/LogReader.h"
#include "support/FakeFrontEnd.h"
#include "support/LogRecords.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

namespace {

void write(const QString& path, const QByteArray& text)
{
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    QVERIFY(file.commit());
}

QByteArray counters(quint64 received, quint64 sent)
{
    return "RxBytes=" + QByteArray::number(received) + "\nTxBytes=" + QByteArray::number(sent) +
           "\n";
}

// The simulation's phonebook with Arcor connected and counting.
QByteArray arcor(const QByteArray& keys, bool connected = true)
{
    return "[Entry Arcor]\nAreaCode=0191\nLocalNumber=011\nConnected=" +
           QByteArray(connected ? "1" : "0") + "\n" + keys;
}

struct Rig
{
    QTemporaryDir dir;
    QString simulationFile = dir.filePath("sim.ini");
    SimulatedNetwork simulation{simulationFile};
    VirtualClock clock;
    FakeFrontEnd front;
    ChargeEngine engine{clock, front, &simulation, engineFilesIn(dir.path())};

    explicit Rig(int getOnline)
    {
        engine.setDialUpApi(&simulation);
        engine.settings.GetOnline = getOnline;
        engine.settings.DFUConnect = 0;
        engine.settings.AutoSave = false;
        engine.settings.DNumberWarning = false;
        engine.settings.ShowEndMessage = false;
    }
    void tick(const QByteArray& simulation)
    {
        write(simulationFile, simulation);
        clock.advanceSeconds(1);
        engine.TimerTimer();
    }
    std::vector<LogRecord> records()
    {
        engine.flushLog();
        return logRecordsOf(engine.settings.LogPath);
    }
};

} // namespace

class TestVolume : public QObject
{
    Q_OBJECT

private slots:
    void connectionIsCountedAndLogged();
    void statusModeCountsTheWayOnline();
    void nothingCountedNoVolumeLogged();
    void userChangeSplitsTheVolume();
    void resetRulesClearTheVolume();
    void countersKeptInTheConfiguration();
    void endOfProgramLogsWhatWasCounted();
    void volumeLimitHangsUp_data();
    void volumeLimitHangsUp();
};

void TestVolume::connectionIsCountedAndLogged()
{
    Rig rig(1);
    write(rig.simulationFile, arcor({}, false));
    rig.engine.GetDFUConnect();
    QCOMPARE(rig.engine.connections.count, 1);

    // What the interface counted before the connection was seen is not its.
    rig.tick(arcor(counters(1000, 100)));
    QVERIFY(rig.engine.st.WasOnline);
    QVERIFY(rig.engine.st.LastVolumeKnown);
    QCOMPARE(rig.engine.st.LastVolume.total(), quint64(0));

    rig.tick(arcor(counters(5000, 300)));
    QCOMPARE(rig.engine.st.LastVolume, (ByteVolume{4000, 200}));
    QCOMPARE(rig.engine.users[0].ActualVolume, quint64(4200));
    QCOMPARE(rig.engine.users[0].AllVolume, quint64(4200));
    QVERIFY(rig.front.trayTip.endsWith(QStringLiteral("; Volumen: 4,2 kB (Konto: 4,2 kB)")));

    // The interface went down and came back: counted on from 0.
    rig.tick(arcor(counters(100, 0)));
    // The counters vanish for a while: what was counted stays.
    rig.tick(arcor({}));
    rig.tick(arcor(counters(150, 20)));
    QCOMPARE(rig.engine.st.LastVolume, (ByteVolume{4150, 220}));

    rig.tick(arcor(counters(150, 20), false));
    QVERIFY(!rig.engine.st.WasOnline);
    const std::vector<LogRecord> records = rig.records();
    QCOMPARE(records.size(), size_t(1));
    QCOMPARE(records[0].received, std::optional<quint64>(4150));
    QCOMPARE(records[0].sent, std::optional<quint64>(220));
    QCOMPARE(rig.engine.users[0].AllVolume, quint64(4370));
    // Offline the tooltip has no volume.
    QVERIFY(!rig.front.trayTip.contains(QStringLiteral("Volumen")));
}

void TestVolume::statusModeCountsTheWayOnline()
{
    Rig rig(0);
    rig.tick("[Internet]\nOnline=1\n" + counters(2000000, 1000));
    QVERIFY(rig.engine.st.WasOnline);
    rig.tick("[Internet]\nOnline=1\n" + counters(3500000, 2000));
    QCOMPARE(rig.engine.st.LastVolume, (ByteVolume{1500000, 1000}));
    QVERIFY(rig.front.trayTip.contains(QStringLiteral("; Volumen: 1,5 MB")));
    rig.tick("[Internet]\nOnline=0\n" + counters(3500000, 2000));
    const std::vector<LogRecord> records = rig.records();
    QCOMPARE(records.size(), size_t(1));
    QCOMPARE(records[0].received, std::optional<quint64>(1500000));
    QCOMPARE(records[0].sent, std::optional<quint64>(1000));

    // The next connection counts from its own start.
    rig.tick("[Internet]\nOnline=1\n" + counters(4000000, 3000));
    QCOMPARE(rig.engine.st.LastVolume.total(), quint64(0));
    rig.tick("[Internet]\nOnline=1\n" + counters(4000010, 3000));
    QCOMPARE(rig.engine.st.LastVolume.total(), quint64(10));
}

void TestVolume::nothingCountedNoVolumeLogged()
{
    Rig rig(0);
    rig.tick("[Internet]\nOnline=1\n");
    rig.tick("[Internet]\nOnline=1\n");
    QVERIFY(!rig.engine.st.LastVolumeKnown);
    QVERIFY(!rig.front.trayTip.contains(QStringLiteral("Volumen")));
    rig.tick("[Internet]\nOnline=0\n");
    const std::vector<LogRecord> records = rig.records();
    QCOMPARE(records.size(), size_t(1));
    QCOMPARE(records[0].received, std::nullopt);
    QCOMPARE(records[0].sent, std::nullopt);
    QVERIFY(!readBytes(rig.engine.settings.LogPath).contains("Bytes"));
}

void TestVolume::userChangeSplitsTheVolume()
{
    Rig rig(0);
    const auto online = [](quint64 rx, quint64 tx) {
        return "[Internet]\nOnline=1\n" + counters(rx, tx);
    };
    rig.tick(online(0, 0));
    rig.tick(online(700, 70));
    rig.engine.ChangeActiveUser(1);
    rig.tick(online(1000, 100));
    rig.tick(online(1500, 110));
    rig.tick("[Internet]\nOnline=0\n");
    const std::vector<LogRecord> records = rig.records();
    QCOMPARE(records.size(), size_t(2));
    QCOMPARE(records[0].event, QStringLiteral("Event_UserChanged"));
    QCOMPARE(records[0].received, std::optional<quint64>(700));
    QCOMPARE(records[0].sent, std::optional<quint64>(70));
    QCOMPARE(records[1].received, std::optional<quint64>(800));
    QCOMPARE(records[1].sent, std::optional<quint64>(40));
    QCOMPARE(rig.engine.users[0].AllVolume, quint64(770));
    QCOMPARE(rig.engine.users[1].AllVolume, quint64(840));
    QCOMPARE(rig.engine.st.LastVolume, (ByteVolume{1500, 110}));
}

void TestVolume::resetRulesClearTheVolume()
{
    Rig rig(0);
    rig.tick("[Internet]\nOnline=1\n" + counters(0, 0));
    rig.tick("[Internet]\nOnline=1\n" + counters(900, 100));
    QCOMPARE(rig.engine.users[0].ActualVolume, quint64(1000));
    rig.engine.BUserClick(0);
    QCOMPARE(rig.engine.users[0].ActualVolume, quint64(0));
    QCOMPARE(rig.engine.users[0].AllVolume, quint64(1000));
    rig.tick("[Internet]\nOnline=1\n" + counters(1000, 100));
    QCOMPARE(rig.engine.users[0].ActualVolume, quint64(100));
    QCOMPARE(rig.engine.users[0].AllVolume, quint64(1100));
    rig.engine.BDeleteAllClick();
    QCOMPARE(rig.engine.users[0].AllVolume, quint64(0));
    QCOMPARE(rig.engine.users[0].ActualVolume, quint64(100));

    // Cleared before every connection, as the money and time counters.
    rig.engine.settings.DeleteDayCounter = 3;
    rig.tick("[Internet]\nOnline=0\n");
    rig.tick("[Internet]\nOnline=1\n" + counters(5000, 0));
    QCOMPARE(rig.engine.users[0].ActualVolume, quint64(0));
    rig.tick("[Internet]\nOnline=1\n" + counters(5001, 0));
    QCOMPARE(rig.engine.users[0].ActualVolume, quint64(1));
}

void TestVolume::countersKeptInTheConfiguration()
{
    QTemporaryDir dir;
    VirtualClock clock;
    FakeFrontEnd front;
    const EngineFiles files = engineFilesIn(dir.path());
    {
        ChargeEngine engine(clock, front, nullptr, files);
        engine.users[0].ActualVolume = 1234567890123ULL;
        engine.users[0].AllVolume = ~quint64(0);
        engine.users[2].AllVolume = 5;
        QVERIFY(engine.SaveFile());
    }
    const QByteArray saved = readBytes(files.configFile);
    QVERIFY(saved.contains("ActualVolume=1234567890123"));
    {
        ChargeEngine engine(clock, front, nullptr, files);
        QVERIFY(engine.OpenFile());
        QCOMPARE(engine.users[0].ActualVolume, quint64(1234567890123ULL));
        QCOMPARE(engine.users[0].AllVolume, ~quint64(0));
        QCOMPARE(engine.users[1].AllVolume, quint64(0));
        QCOMPARE(engine.users[2].AllVolume, quint64(5));
    }
    // A file from before the volume counters, or with a damaged one, reads
    // as it did: money and time as stored, no volume.
    writeProfile(files.configFile, quietConfiguration("[User 0]\nName=Anna\nAllCost=2,5\n"
                                                      "AllVolume=viel\n"));
    ChargeEngine engine(clock, front, nullptr, files);
    QVERIFY(engine.OpenFile());
    QCOMPARE(engine.users[0].Name, QStringLiteral("Anna"));
    QCOMPARE(engine.users[0].AllCost, 2.5);
    QCOMPARE(engine.users[0].AllVolume, quint64(0));
    QCOMPARE(engine.users[0].ActualVolume, quint64(0));
}

void TestVolume::endOfProgramLogsWhatWasCounted()
{
    // The program is ended (a signal to end, or the session) during a
    // connection: its record has what was counted up to the last tick.
    Rig rig(0);
    rig.tick("[Internet]\nOnline=1\n" + counters(10, 10));
    rig.tick("[Internet]\nOnline=1\n" + counters(2010, 510));
    write(rig.simulationFile, "[Internet]\nOnline=1\n" + counters(9999, 9999));
    rig.engine.RunShutdown();
    const std::vector<LogRecord> records = rig.records();
    QCOMPARE(records.size(), size_t(1));
    QCOMPARE(records[0].received, std::optional<quint64>(2000));
    QCOMPARE(records[0].sent, std::optional<quint64>(500));
    // And the configuration written at the end holds the account's volume.
    QVERIFY(readBytes(rig.engine.files().configFile).contains("AllVolume=2500"));
}

// A dial-up connection whose counters grow tick by tick past the active
// account's volume limit (or all users'): hung up once, after the countdown
// or at once, and the next ticks find it offline.
void TestVolume::volumeLimitHangsUp_data()
{
    QTest::addColumn<bool>("allUsers");
    QTest::addColumn<int>("countdownSeconds");
    QTest::newRow("account, countdown") << false << 10;
    QTest::newRow("account, at once") << false << 0;
    QTest::newRow("all users, countdown") << true << 10;
    QTest::newRow("all users, at once") << true << 0;
}

void TestVolume::volumeLimitHangsUp()
{
    QFETCH(bool, allUsers);
    QFETCH(int, countdownSeconds);
    Rig rig(1);
    Settings& s = rig.engine.settings;
    s.LimitDisconnect = true;
    s.LimitDisconnectTime = countdownSeconds;
    s.LimitShowCost = false;
    s.LimitMessage = true;
    // A money limit far away: the volume limit applies beside it.
    s.LimitIndex = 0;
    rig.engine.users[0].Limit = 1000;
    if (allUsers) {
        // Passed only together with what another account counted before.
        s.AllUserVolumeLimit = 15000;
        rig.engine.users[1].ActualVolume = 3000;
    } else {
        rig.engine.users[0].VolumeLimit = 13000;
    }
    // As the countdown's dialog does when it runs out.
    rig.front.onCountdown = [&] { rig.engine.EndConnection(); };
    write(rig.simulationFile, arcor({}, false));
    rig.engine.GetDFUConnect();

    // The connection stays up until Tallix hangs it up.
    quint64 received = 0;
    int ticksUp = 0;
    bool up = true;
    for (int tick = 0; tick < 8; ++tick) {
        ticksUp += up ? 1 : 0;
        rig.tick(arcor(counters(received, received / 10), up));
        up = up && !readBytes(rig.simulationFile).contains("Connected=0");
        received += 4000;
    }
    // 0, 4400, 8800, 13200 bytes: the limit passes on the fourth tick.
    QCOMPARE(ticksUp, 4);
    QVERIFY(!rig.engine.st.WasOnline);
    QVERIFY(readBytes(rig.simulationFile).contains("Connected=0"));
    QCOMPARE(rig.engine.users[0].ActualVolume, quint64(13200));
    QCOMPARE(rig.front.countdowns, countdownSeconds ? 1 : 0);
    QStringList expected;
    if (!countdownSeconds)
        expected << QStringLiteral("Tallix - Verbindung getrennt");
    expected << QStringLiteral("Tallix - Volumen überschritten");
    // (The new entry's question about its tariff came first.)
    QCOMPARE(rig.front.titles().filter(QRegularExpression(QStringLiteral("Volumen|getrennt"))),
             expected);
    const std::vector<LogRecord> records = rig.records();
    QCOMPARE(records.size(), size_t(1));
    QCOMPARE(records[0].received, std::optional<quint64>(12000));
}

QTEST_GUILESS_MAIN(TestVolume)
#include "tst_volume.moc"
