// Prices besides time: begun blocks of volume, a fee and a minimum per
// connection, a pass for each calendar day of use. Driven through the
// simulation file as the back ends report volume, with hand-computed costs.
#include "dialup/SimulatedNetwork.h"
#include "engine/ChargeEngine.h"
#include "engine/SettingRanges.h"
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

QByteArray online(quint64 bytes)
{
    // Most of it received, a little sent: a block counts both.
    const quint64 sent = bytes / 10;
    return "[Internet]\nOnline=1\nRxBytes=" + QByteArray::number(bytes - sent) +
           "\nTxBytes=" + QByteArray::number(sent) + "\n";
}

const QByteArray offline = "[Internet]\nOnline=0\n";

// One step of a connection: seconds since the step before, then the
// interface's byte count.
struct Step
{
    int seconds;
    quint64 bytes;
};

struct Rig
{
    QTemporaryDir dir;
    QString simulationFile = dir.filePath("sim.ini");
    SimulatedNetwork simulation{simulationFile};
    VirtualClock clock;
    FakeFrontEnd front;
    std::unique_ptr<ChargeEngine> engine;

    explicit Rig(const VolumeTariff& tariff = {}, double ratePerMinute = 0,
                 QDateTime start = QDateTime(QDate(2024, 3, 6), QTime(12, 0)))
        : clock(start)
    {
        makeEngine();
        ChargeEngine& e = *engine;
        e.connections.count = 1;
        ConnectEntry& entry = e.connections.entries[0];
        entry.Name = QStringLiteral("Mobil");
        entry.weekday.Hour = {24, 24, 24, 24, 24};
        entry.weekday.HourCost = {ratePerMinute, 0, 0, 0, 0};
        entry.weekday.TimeIndex = 2; // every begun minute
        entry.volume = tariff;
    }
    void makeEngine()
    {
        engine.reset();
        engine =
            std::make_unique<ChargeEngine>(clock, front, &simulation, engineFilesIn(dir.path()));
        engine->setDialUpApi(&simulation);
        Settings& s = engine->settings;
        s.GetOnline = 0;
        s.DFUConnect = 0;
        s.AutoSave = false;
        s.DNumberWarning = false;
        s.ShowEndMessage = false;
        s.LimitMessage = false;
        s.LimitShowCost = false;
        s.LogPath = dir.filePath("Tallix.log");
    }
    void tick(const QByteArray& simulationText, int seconds = 1)
    {
        write(simulationFile, simulationText);
        clock.advanceSeconds(seconds);
        engine->TimerTimer();
    }
    void run(const QList<Step>& steps)
    {
        for (const Step& step : steps)
            tick(online(step.bytes), step.seconds);
    }
    std::vector<LogRecord> records()
    {
        engine->flushLog();
        return logRecordsOf(engine->settings.LogPath);
    }
    // The total counter: the adjustable one may be cleared by the day or by
    // the connection.
    double accountCost() const { return engine->users[0].AllCost; }
};

VolumeTariff blocks(double cents, int kb)
{
    VolumeTariff t;
    t.VolumeCost = cents;
    t.VolumeBlock = kb;
    return t;
}

VolumeTariff dayPass(double cents, quint64 includedKb, double centsBeyond = 0, int blockKb = 1000)
{
    VolumeTariff t = blocks(centsBeyond, blockKb);
    t.DayPass = cents;
    t.DayPassVolume = includedKb;
    return t;
}

const QByteArray kDialUpEntry = "[Entry Mobil]\nAreaCode=0191\nLocalNumber=011\nConnected=";

// The simulation's phonebook entry, connected or not, with its byte count.
QByteArray dialled(bool connected, quint64 bytes = 0)
{
    return kDialUpEntry + (connected ? "1" : "0") + "\nRxBytes=" + QByteArray::number(bytes) +
           "\nTxBytes=0\n";
}

// Dial-up mode with the simulation's entry taken over and given `tariff`
// (no time charged); returns the entry.
ConnectEntry& dialUpEntry(Rig& rig, const VolumeTariff& tariff)
{
    rig.engine->settings.GetOnline = 1;
    write(rig.simulationFile, dialled(false));
    rig.engine->connections.count = 0;
    rig.engine->GetDFUConnect();
    rig.front.messages.clear(); // the question about the new entry
    const int slot = std::max(0, rig.engine->SearchName(QStringLiteral("Mobil")));
    ConnectEntry& entry = rig.engine->connections.entries[static_cast<std::size_t>(slot)];
    entry.volume = tariff;
    return entry;
}

qint64 cents(double amount)
{
    return qRound64(amount * 100);
}

} // namespace

Q_DECLARE_METATYPE(VolumeTariff)
Q_DECLARE_METATYPE(QList<Step>)

class TestVolumeCharges : public QObject
{
    Q_OBJECT

private slots:
    void connectionCost_data();
    void connectionCost();
    void blocksChargedAtTheirBeginning();
    void passOverMidnight();
    void secondConnectionOfTheDay();
    void passKeptInTheConfiguration();
    void configurationKeys();
    void passPaidWhileTheDialogIsOpen();
    void tariffChangedWhileOnline();
    void passUsedUpHangsUp();
    void passUsedUpAtTheStart();
    void passDayFromTheChargingStart();
    void clockPutBackOverMidnight();
    void chargedToTheUserChosenAtTheStart_data();
    void chargedToTheUserChosenAtTheStart();
    void shutdownWhileOnlineSettlesTheMinimum();
    void userChangeKeepsTheMinimumWhole();
};

void TestVolumeCharges::connectionCost_data()
{
    QTest::addColumn<VolumeTariff>("tariff");
    QTest::addColumn<double>("ratePerMinute"); // Cent, every begun minute
    QTest::addColumn<QList<Step>>("steps");    // the first reading counts from
    QTest::addColumn<double>("cost");          // Euro

    // 1, 1, 1 and 2 begun blocks of 1 MB at 10 Cent.
    QTest::newRow("begun megabytes")
        << blocks(10, 1000) << 0.0 << QList<Step>{{1, 5000}, {1, 5001}, {1, 1005000}, {1, 1005001}}
        << 0.20;
    QTest::newRow("nothing went through")
        << blocks(10, 1000) << 0.0 << QList<Step>{{1, 5000}, {30, 5000}} << 0.0;
    QTest::newRow("10 KB blocks") << blocks(0.5, 10) << 0.0
                                  << QList<Step>{{1, 0}, {1, 10000}, {1, 10001}, {1, 95000}}
                                  << 0.05; // 10 blocks at 0.5 Cent
    // Time and volume add up: minutes 1, 2 and 3 begun (2 Cent each), 3 MB.
    QTest::newRow("time and volume")
        << blocks(10, 1000) << 2.0 << QList<Step>{{1, 0}, {60, 1500000}, {70, 2500000}} << 0.36;
    // 10 Cent fee, 5 Cent minimum: 2 Cent of time make up 3 Cent to 5.
    VolumeTariff feeAndMinimum;
    feeAndMinimum.ConnectFee = 10;
    feeAndMinimum.MinimumCost = 5;
    QTest::newRow("fee plus minimum")
        << feeAndMinimum << 1.0 << QList<Step>{{1, 0}, {89, 0}} << 0.15;
    // Seven begun minutes are more than the minimum.
    QTest::newRow("minimum passed")
        << feeAndMinimum << 1.0 << QList<Step>{{1, 0}, {389, 0}} << 0.17;
    // The minimum counts volume as well as time: 6 blocks of 1 Cent.
    VolumeTariff minimumByVolume = blocks(1, 100);
    minimumByVolume.MinimumCost = 5;
    QTest::newRow("minimum reached by volume")
        << minimumByVolume << 0.0 << QList<Step>{{1, 0}, {1, 550000}} << 0.06;
    // 99 Cent a day with 1 MB; beyond it 5 Cent per begun 100 KB.
    QTest::newRow("pass and blocks beyond")
        << dayPass(99, 1000, 5, 100) << 0.0
        << QList<Step>{{1, 0}, {1, 900000}, {1, 1000000}, {1, 1000001}, {1, 1250000}} << 1.14;
    QTest::newRow("pass, nothing beyond")
        << dayPass(50, 1000) << 0.0 << QList<Step>{{1, 0}, {1, 5000000}} << 0.50;
    // A pass that includes nothing: every block is beyond it.
    QTest::newRow("pass including nothing")
        << dayPass(20, 0, 1, 1) << 0.0 << QList<Step>{{1, 0}, {1, 2500}} << 0.23;
    // A block size of a hand-edited file that is none: no volume charged.
    QTest::newRow("no such block size")
        << blocks(10, 7) << 0.0 << QList<Step>{{1, 0}, {1, 900000}} << 0.0;
}

void TestVolumeCharges::connectionCost()
{
    QFETCH(VolumeTariff, tariff);
    QFETCH(double, ratePerMinute);
    QFETCH(QList<Step>, steps);
    QFETCH(double, cost);

    Rig rig(tariff, ratePerMinute);
    rig.run(steps);
    QVERIFY(rig.engine->st.WasOnline);
    rig.tick(offline);
    QVERIFY(!rig.engine->st.WasOnline);

    QCOMPARE(qRound64(rig.engine->st.LastCost * 1e6), qRound64(cost * 1e6));
    QCOMPARE(qRound64(rig.accountCost() * 1e6), qRound64(cost * 1e6));
    QCOMPARE(qRound64(rig.engine->users[0].ActualCost * 1e6), qRound64(cost * 1e6));
    const std::vector<LogRecord> records = rig.records();
    QCOMPARE(records.size(), size_t(1));
    QCOMPARE(qRound64(records[0].cost * 1e4), qRound64(cost * 1e4));
}

void TestVolumeCharges::blocksChargedAtTheirBeginning()
{
    // The running cost, the counters and the tooltip have each block the
    // moment its first byte is counted, several at once when one tick
    // crosses several boundaries.
    Rig rig(blocks(3, 100));
    rig.tick(online(0));
    QCOMPARE(rig.accountCost(), 0.0);
    rig.tick(online(1));
    QCOMPARE(qRound64(rig.accountCost() * 100), 3);
    rig.tick(online(100000));
    QCOMPARE(qRound64(rig.accountCost() * 100), 3);
    rig.tick(online(430000));
    QCOMPARE(qRound64(rig.accountCost() * 100), 15);
    QCOMPARE(qRound64(rig.engine->st.LastCost * 100), 15);
    QVERIFY2(rig.front.trayTip.contains(QRegularExpression(QStringLiteral("Kosten: 0[.,]15 Euro"))),
             qPrintable(rig.front.trayTip));
    // Counters that went down (the interface came back) count on: the
    // connection's volume only grows, so do its blocks.
    rig.tick(online(1000));
    rig.tick(online(80000));
    QCOMPARE(qRound64(rig.accountCost() * 100), 18); // 509,000 bytes: 6 blocks
}

void TestVolumeCharges::passOverMidnight()
{
    // 1 Euro a day with 1 MB, 10 Cent per begun MB beyond it.
    Rig rig(dayPass(100, 1000, 10), 0, QDateTime(QDate(2024, 3, 6), QTime(23, 58)));
    rig.tick(online(0));
    QCOMPARE(qRound64(rig.accountCost() * 100), 100);
    rig.tick(online(1500000), 30); // 0.5 MB beyond: one block
    QCOMPARE(qRound64(rig.accountCost() * 100), 110);
    // The first tick of the next day pays its pass, and the day has its
    // megabyte again.
    rig.tick(online(1500000), 89);
    QCOMPARE(rig.clock.now() >= dayNumberFrom(QDateTime(QDate(2024, 3, 7), QTime(0, 0))), true);
    QCOMPARE(qRound64(rig.accountCost() * 100), 210);
    rig.tick(online(2400000));
    QCOMPARE(qRound64(rig.accountCost() * 100), 210);
    rig.tick(online(2600000));
    QCOMPARE(qRound64(rig.accountCost() * 100), 220);
    rig.tick(offline);
    QCOMPARE(qRound64(rig.engine->st.LastCost * 100), 220);
    const ConnectEntry& entry = rig.engine->connections.entries[0];
    QCOMPARE(entry.pass.day, int(dayNumberFrom(QDateTime(QDate(2024, 3, 7), QTime(0, 0)))));
    QCOMPARE(entry.pass.bytes, quint64(1100000));
    QCOMPARE(entry.pass.paid, quint64(1000000));
}

void TestVolumeCharges::secondConnectionOfTheDay()
{
    // The day's pass and its volume are shared by its connections.
    Rig rig(dayPass(100, 1000, 10));
    rig.run({{1, 0}, {1, 800000}});
    rig.tick(offline);
    QCOMPARE(qRound64(rig.engine->st.LastCost * 100), 100);
    rig.run({{600, 5000000}, {1, 5500000}});
    QCOMPARE(qRound64(rig.engine->st.LastCost * 100), 10); // 0.3 MB beyond
    rig.tick(offline);
    QCOMPARE(qRound64(rig.accountCost() * 100), 110);
    // The next day pays again.
    rig.clock.advanceSeconds(86400);
    rig.run({{1, 0}, {1, 10}});
    QCOMPARE(qRound64(rig.engine->st.LastCost * 100), 100);
    QCOMPARE(qRound64(rig.accountCost() * 100), 210);
}

void TestVolumeCharges::passKeptInTheConfiguration()
{
    Rig rig(dayPass(100, 1000, 10));
    rig.run({{1, 0}, {1, 1200000}});
    rig.tick(offline);
    QVERIFY(rig.engine->SaveFile());
    QCOMPARE(qRound64(rig.accountCost() * 100), 110);

    // The program starts again later that day: no second pass, and the
    // megabyte is used up.
    rig.makeEngine();
    QVERIFY(rig.engine->OpenFile());
    const ConnectEntry& entry = rig.engine->connections.entries[0];
    QCOMPARE(entry.volume, dayPass(100, 1000, 10));
    QCOMPARE(entry.pass.bytes, quint64(1200000));
    rig.run({{60, 0}, {1, 900000}});
    QCOMPARE(qRound64(rig.engine->st.LastCost * 100), 10);
    QCOMPARE(qRound64(rig.accountCost() * 100), 120);
}

void TestVolumeCharges::configurationKeys()
{
    Rig rig;
    const EngineFiles files = engineFilesIn(rig.dir.path());
    // A section of time rates alone is written as before: no new keys.
    QVERIFY(rig.engine->SaveFile());
    const QByteArray plain = readBytes(files.configFile);
    QVERIFY(plain.contains("[Connect 0]"));
    for (const char* key : {"VolumeCost", "ConnectFee", "DayPass"})
        QVERIFY2(!plain.contains(key), key);

    // Values out of range are brought into it; a block size that is none
    // is kept (and charges nothing), the pass state of a day no calendar
    // has is dropped.
    writeProfile(files.configFile,
                 quietConfiguration("[Connect]\nDFUEntries=1\n[Connect 0]\nName=Mobil\n"
                                    "VolumeCost=-5\nVolumeBlock=7\nConnectFee=1e300\n"
                                    "MinimumCost=abc\nDayPass=3\nDayPassVolume=x\n"
                                    "DayPassOver=1\nDayPassDay=99999999\nDayPassBytes=5\n"));
    rig.makeEngine();
    QVERIFY(rig.engine->OpenFile());
    const ConnectEntry& entry = rig.engine->connections.entries[0];
    QCOMPARE(entry.volume.VolumeCost, 0.0);
    QCOMPARE(entry.volume.VolumeBlock, 7);
    QCOMPARE(entry.volume.blockBytes(), quint64(0));
    QCOMPARE(entry.volume.ConnectFee, ranges::kMaxRate);
    QCOMPARE(entry.volume.MinimumCost, 0.0);
    QCOMPARE(entry.volume.DayPass, 3.0);
    QCOMPARE(entry.volume.DayPassVolume, quint64(0));
    QCOMPARE(entry.volume.DayPassOver, 1);
    QCOMPARE(entry.pass, DayPassUse{});
}

void TestVolumeCharges::passPaidWhileTheDialogIsOpen()
{
    // The settings dialog's OK hands back its copy of the entry; the pass a
    // tick paid meanwhile stays paid.
    Rig rig(dayPass(100, 1000), 0, QDateTime(QDate(2024, 3, 6), QTime(23, 59, 50)));
    rig.tick(online(0));
    rig.engine->BeginWorkingCopy();
    rig.tick(online(10), 20);
    QCOMPARE(qRound64(rig.accountCost() * 100), 200);
    rig.engine->tempConnections.entries[0].volume.VolumeCost = 1; // edited meanwhile
    rig.engine->TakeWorkingCopy(false);
    QCOMPARE(rig.engine->connections.entries[0].volume.VolumeCost, 1.0);
    rig.tick(online(20));
    QCOMPARE(qRound64(rig.accountCost() * 100), 200);
}

void TestVolumeCharges::tariffChangedWhileOnline()
{
    // From 1 Cent per KB to 10 Cent per MB in the settings dialog while
    // online: what was paid stays paid, the bytes beyond it are charged by
    // the new blocks from there.
    Rig rig(blocks(1, 1));
    rig.run({{1, 0}, {1, 2500}});
    QCOMPARE(qRound64(rig.accountCost() * 100), 3);
    rig.engine->BeginWorkingCopy();
    rig.engine->tempConnections.entries[0].volume = blocks(10, 1000);
    rig.engine->TakeWorkingCopy(false);
    rig.run({{1, 3000}});
    QCOMPARE(qRound64(rig.accountCost() * 100), 3);
    rig.run({{1, 3001}, {1, 1003000}});
    QCOMPARE(qRound64(rig.accountCost() * 100), 13);
    rig.run({{1, 1003001}});
    QCOMPARE(qRound64(rig.accountCost() * 100), 23);

    // A pass taken away while online: what it covered is not charged again.
    Rig withPass(dayPass(100, 1000, 10));
    withPass.run({{1, 0}, {1, 500000}});
    withPass.engine->BeginWorkingCopy();
    withPass.engine->tempConnections.entries[0].volume = blocks(10, 1000);
    withPass.engine->TakeWorkingCopy(false);
    withPass.run({{1, 500000}});
    QCOMPARE(cents(withPass.accountCost()), 100);
    withPass.run({{1, 500001}});
    QCOMPARE(cents(withPass.accountCost()), 110);
}

void TestVolumeCharges::passUsedUpHangsUp()
{
    // A pass whose volume ends the connection: the countdown of a limit
    // opens once, whatever the limits' own setting says, and the user is
    // told why.
    Rig rig;
    VolumeTariff tariff = dayPass(150, 100);
    tariff.DayPassOver = 1;
    dialUpEntry(rig, tariff);
    Settings& s = rig.engine->settings;
    s.LimitDisconnect = false;
    s.LimitDisconnectTime = 10;
    s.LimitMessage = true;

    rig.tick(dialled(true, 0));
    QVERIFY(rig.engine->st.WasOnline);
    rig.tick(dialled(true, 100000)); // all of it, not beyond
    QCOMPARE(rig.front.countdowns, 0);
    rig.tick(dialled(true, 100001));
    QCOMPARE(rig.front.countdowns, 1);
    QCOMPARE(rig.front.messages.size(), 1);
    QCOMPARE(rig.front.messages[0].title, QStringLiteral("Tallix - Tagesvolumen verbraucht"));
    QVERIFY(rig.front.messages[0].text.contains(QStringLiteral("100 kB")));
    rig.tick(dialled(true, 300000));
    QCOMPARE(rig.front.countdowns, 1);
    // Nothing is charged beyond the pass.
    QCOMPARE(cents(rig.accountCost()), 150);

    // The countdown was cancelled and the connection goes on over midnight:
    // the next day has its volume again, and its end is told again.
    rig.clock.set(QDateTime(QDate(2024, 3, 7), QTime(0, 0, 1)));
    rig.tick(dialled(true, 300000));
    QCOMPARE(cents(rig.accountCost()), 300);
    rig.tick(dialled(true, 400000));
    QCOMPARE(rig.front.countdowns, 1);
    rig.tick(dialled(true, 400001));
    QCOMPARE(rig.front.countdowns, 2);
}

void TestVolumeCharges::passUsedUpAtTheStart()
{
    // The day's volume was used up by an earlier connection: the next one
    // is hung up at once (no countdown), the line goes down while the box
    // says so, and the record has all the connection was charged.
    Rig rig;
    VolumeTariff tariff = dayPass(150, 100);
    tariff.DayPassOver = 1;
    tariff.ConnectFee = 10;
    ConnectEntry& entry = dialUpEntry(rig, tariff);
    entry.pass = DayPassUse{int(dayNumberFrom(QDate(2024, 3, 6))), 200000, 0};
    Settings& s = rig.engine->settings;
    s.LimitDisconnect = false;
    s.LimitDisconnectTime = 0;
    s.LimitMessage = false;
    rig.front.answer = [&](const MessageBox& box) {
        if (box.title == QStringLiteral("Tallix - Verbindung getrennt"))
            rig.tick(dialled(false));
        return MessageAnswer::Ok;
    };
    rig.tick(dialled(true));
    rig.tick(dialled(false));
    QVERIFY(!rig.engine->st.WasOnline);
    const std::vector<LogRecord> records = rig.records();
    QCOMPARE(records.size(), size_t(1));
    QCOMPARE(qRound64(records[0].cost * 100), 10);
    QCOMPARE(cents(rig.accountCost()), 10);
}

void TestVolumeCharges::passDayFromTheChargingStart()
{
    // Dialled at 23:59:55, charged from ten seconds later: the pass is the
    // next day's, paid once, also when midnight passes on the wall clock.
    Rig rig({}, 0, QDateTime(QDate(2024, 3, 6), QTime(23, 59, 55)));
    dialUpEntry(rig, dayPass(100, 1000));
    rig.engine->settings.DFUConnect = 10;
    rig.tick(dialled(true), 0);
    for (int i = 0; i < 15; ++i)
        rig.tick(dialled(true));
    QCOMPARE(cents(rig.accountCost()), 100);
}

void TestVolumeCharges::clockPutBackOverMidnight()
{
    // The clock was two minutes fast; put right after midnight, it passes
    // midnight a second time: the day is paid already, its volume counts on.
    Rig rig(dayPass(100, 1000, 10), 0, QDateTime(QDate(2024, 3, 6), QTime(23, 59, 30)));
    rig.tick(online(0), 0);
    rig.tick(online(600000), 60);
    QCOMPARE(cents(rig.accountCost()), 200);
    rig.clock.shiftWallClock(-120);
    rig.tick(online(900000));
    rig.tick(online(1200000), 120);
    QCOMPARE(cents(rig.accountCost()), 210); // 1.2 MB that day: one block
}

void TestVolumeCharges::chargedToTheUserChosenAtTheStart_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("resetRule");
    QTest::addColumn<bool>("lineDrops"); // while the question is open

    QTest::newRow("another user") << 1 << 1 << false;
    QTest::newRow("the same user, counter cleared each connection") << 0 << 3 << false;
    QTest::newRow("line gone before the answer") << 1 << 1 << true;
}

void TestVolumeCharges::chargedToTheUserChosenAtTheStart()
{
    // Whom a connection is charged to is asked at its start; the ticks go on
    // behind the question. Its fee, pass and blocks are the chosen user's,
    // charged once, in the adjustable counter too.
    QFETCH(int, chosen);
    QFETCH(int, resetRule);
    QFETCH(bool, lineDrops);

    VolumeTariff tariff = dayPass(100, 1000, 10);
    tariff.ConnectFee = 20;
    Rig rig(tariff);
    rig.engine->settings.AskUser = 2;
    rig.engine->settings.DeleteDayCounter = resetRule;
    rig.front.onSelector = [&] {
        rig.tick(online(0));
        rig.tick(online(1500000)); // beyond the pass while asked
        if (lineDrops)
            rig.tick(offline);
        else
            rig.engine->SelectorOk(chosen);
    };
    rig.tick(online(0));
    if (!lineDrops)
        rig.tick(offline);
    QVERIFY(!rig.engine->st.WasOnline);
    const int charged = lineDrops ? 0 : chosen;
    for (int user = 0; user < 2; ++user) {
        const qint64 expected = user == charged ? 130 : 0;
        QCOMPARE(cents(rig.engine->users[static_cast<std::size_t>(user)].AllCost), expected);
        QCOMPARE(cents(rig.engine->users[static_cast<std::size_t>(user)].ActualCost), expected);
    }
    const std::vector<LogRecord> records = rig.records();
    QCOMPARE(records.size(), size_t(1));
    QCOMPARE(qRound64(records[0].cost * 100), 130);
}

void TestVolumeCharges::shutdownWhileOnlineSettlesTheMinimum()
{
    // The program ends while online: the connection ends for the counters
    // and the log, with its minimum.
    VolumeTariff tariff;
    tariff.MinimumCost = 50;
    Rig rig(tariff, 1.0);
    rig.run({{1, 0}, {5, 0}});
    rig.engine->RunShutdown();
    QCOMPARE(cents(rig.accountCost()), 50);
    const std::vector<LogRecord> records = rig.records();
    QCOMPARE(records.size(), size_t(1));
    QCOMPARE(qRound64(records[0].cost * 100), 50);
}

void TestVolumeCharges::userChangeKeepsTheMinimumWhole()
{
    // The minimum is the connection's, whoever it is charged to: the part
    // after a change of user does not start a minimum of its own.
    VolumeTariff tariff;
    tariff.MinimumCost = 50;
    Rig rig(tariff, 10.0);
    rig.run({{1, 0}, {30, 0}});
    rig.engine->ChangeActiveUser(1);
    rig.run({{100, 0}});
    rig.tick(offline);
    // Minutes 1..3 begun: 30 Cent, brought up to 50 on the account that
    // ended it.
    QCOMPARE(qRound64(rig.engine->st.LastCost * 100), 50);
    QCOMPARE(qRound64((rig.engine->users[0].AllCost + rig.engine->users[1].AllCost) * 100), 50);
}

QTEST_GUILESS_MAIN(TestVolumeCharges)
#include "tst_volumecharges.moc"
