// The engine's own timer drives these tests, and the windows a tick opens run
// a real nested event loop, as a modal message box does. Every tick moves the
// virtual clock one second on, so time is counted in ticks.
#include "common/DayNumber.h"
#include "engine/ChargeEngine.h"
#include "log/LogReader.h"
#include "support/FakeDialUp.h"
#include "support/FakeFrontEnd.h"
#include "support/LogRecords.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace tallix;
using namespace tallix::test;

namespace {

constexpr int kTickMs = 5;
constexpr int kGiveUpMs = 120000;

// Waits that serve events run the event loop for as many ticks as the wait
// has seconds.
class TickingClock : public VirtualClock
{
public:
    std::function<int()> ticks;
    void waitServingEvents(int milliseconds) override
    {
        const int until = ticks() + milliseconds / 1000;
        QElapsedTimer waited;
        waited.start();
        while (ticks() < until && waited.elapsed() < kGiveUpMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
};

struct Rig
{
    TickingClock clock;
    FakeFrontEnd front;
    FakeProbe probe;
    FakeDialUp dialUp;
    QTemporaryDir dir;
    ChargeEngine engine{clock, front, &probe, engineFilesIn(dir.path())};
    int ticks = 0;
    // Called after every tick with the tick's number.
    std::function<void(int)> afterTick;
    // Decides when an open message box is closed; called after every tick
    // while one is open.
    std::function<bool(const MessageBox&)> closeBox;
    int boxesOpen = 0;
    int ticksInsideBoxes = 0;

    Rig()
    {
        clock.ticks = [this] { return ticks; };
        engine.setDialUpApi(&dialUp);
        engine.ResetToDefaults();
        dialUp.addEntry(QStringLiteral("Arcor"), QStringLiteral("0191"), QStringLiteral("011"));
        engine.connections.entries[0].Name = QStringLiteral("Arcor");
        engine.connections.entries[0].Number = QStringLiteral("490191011");
        engine.connections.count = 1;
        TariffTable& day = engine.connections.entries[0].weekday;
        day.Hour = {24, 24, 24, 24, 24};
        day.HourCost = {60.0, 0, 0, 0, 0}; // one Cent a second
        day.TimeIndex = 0;
        engine.settings.AutoSave = false;
        engine.settings.GetOnline = 0;
        engine.settings.DFUConnect = 0;
        engine.settings.AskUser = 0;
        engine.st.timerPeriodMs = kTickMs;

        installBoxes();
    }

    // Runs the main loop with the engine's timer until `done` holds.
    bool runUntil(const std::function<bool()>& done)
    {
        engine.startTicking();
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < kGiveUpMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return done();
    }

    std::vector<LogRecord> logRecords() const { return logRecordsOf(engine.settings.LogPath); }

private:
    // Message boxes run their own event loop until `closeBox` says so.
    void installBoxes()
    {
        front.onUpdateLabels = [this] {
            if (boxesOpen > 0)
                ++ticksInsideBoxes;
            const int n = ticks++;
            clock.advanceSeconds(1);
            if (afterTick)
                afterTick(n);
            if (m_loopSlot != nullptr && closeBox && closeBox(*m_boxSlot))
                m_loopSlot->quit();
        };
        front.answer = [this](const MessageBox& box) {
            QEventLoop loop;
            QEventLoop* outerLoop = m_loopSlot;
            const MessageBox* outerBox = m_boxSlot;
            m_loopSlot = &loop;
            m_boxSlot = &box;
            ++boxesOpen;
            QTimer::singleShot(kGiveUpMs, &loop, &QEventLoop::quit);
            loop.exec();
            --boxesOpen;
            m_loopSlot = outerLoop;
            m_boxSlot = outerBox;
            return MessageAnswer::Ok;
        };
    }

    QEventLoop* m_loopSlot = nullptr;
    const MessageBox* m_boxSlot = nullptr;
};

int seconds(double d)
{
    return static_cast<int>(roundedMilliseconds(d) / 1000);
}

bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

} // namespace

class TestNestedTicks : public QObject
{
    Q_OBJECT

private slots:
    void limitBoxLeftOpen_data();
    void limitBoxLeftOpen();
    void connectionBeginsDuringSummary();
    void lineDropsWhileUserIsAsked();
};

// Online at one Cent a second with a money limit of 0,03: the limit box comes
// up and the line drops a tick later (or Tallix hangs up at once and tells
// so); the box then stays open a long while. The connection ends when the line
// dropped and costs what that time costs.
void TestNestedTicks::limitBoxLeftOpen_data()
{
    QTest::addColumn<bool>("hangUp");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("longest"); // seconds
    QTest::newRow("message") << false << QStringLiteral("Tallix - Geldbetrag überschritten") << 7;
    // The wait after the hang-up does not count: the line was down at once.
    QTest::newRow("hang-up") << true << QStringLiteral("Tallix - Verbindung getrennt") << 3;
}

void TestNestedTicks::limitBoxLeftOpen()
{
    QFETCH(bool, hangUp);
    QFETCH(QString, title);
    QFETCH(int, longest);
    Rig rig;
    rig.engine.settings.LimitIndex = 0;
    rig.engine.settings.LimitMessage = !hangUp;
    rig.engine.settings.LimitShowCost = false;
    rig.engine.settings.LimitDisconnect = hangUp;
    rig.engine.settings.LimitDisconnectTime = 0;
    rig.engine.settings.GetOnline = hangUp ? 1 : 0;
    rig.engine.users[0].Limit = 0.03;
    rig.engine.UpdateLimitTimes();

    int boxOpenedAt = -1;
    int endedAt = -1;
    rig.afterTick = [&](int n) {
        if (rig.boxesOpen > 0 && boxOpenedAt < 0)
            boxOpenedAt = n;
        if (boxOpenedAt >= 0 && n == boxOpenedAt + 1)
            rig.probe.online = false;
        if (!rig.engine.st.WasOnline && endedAt < 0 && n > 0)
            endedAt = n;
    };
    // The box stays open for twenty ticks, until after the connection ended.
    rig.closeBox = [&](const MessageBox&) { return endedAt >= 0 && rig.ticksInsideBoxes >= 20; };

    rig.probe.online = true;
    rig.dialUp.dial(QStringLiteral("Arcor"));
    QVERIFY(rig.runUntil([&] { return endedAt >= 0 && rig.boxesOpen == 0; }));
    QVERIFY2(rig.ticksInsideBoxes >= 20, "the ticks stopped while the box was open");
    QCOMPARE(rig.front.titles(), QStringList{title});
    QCOMPARE(rig.dialUp.hungUp.size(), hangUp ? 1 : 0);

    const int secs = seconds(rig.engine.st.LastDuration);
    QVERIFY2(secs >= 2 && secs <= longest, qPrintable(QString::number(secs)));
    // One Cent for the first second at once, one for every second after.
    QVERIFY(near(rig.engine.st.LastCost, 0.01 * (1 + secs)));
    QVERIFY(near(rig.engine.users[0].ActualCost, rig.engine.st.LastCost));

    const auto records = rig.logRecords();
    QCOMPARE(records.size(), std::size_t(1));
    QCOMPARE(seconds(records[0].duration), secs);
    QVERIFY(std::abs(records[0].cost - rig.engine.st.LastCost) < 1e-6);
}

// The summary box of one connection is open when the next one begins: that
// one is dated and charged from the tick that saw it, not from the moment the
// box is closed.
void TestNestedTicks::connectionBeginsDuringSummary()
{
    Rig rig;
    rig.engine.settings.ShowEndMessage = true;
    int summaryAt = -1;
    double secondBegan = 0;
    rig.afterTick = [&](int n) {
        if (n == 3)
            rig.probe.online = false;
        if (rig.boxesOpen > 0 && summaryAt < 0)
            summaryAt = n;
        if (summaryAt >= 0 && n == summaryAt + 2)
            rig.probe.online = true;
        if (secondBegan == 0 && rig.probe.online && rig.engine.st.WasOnline && summaryAt >= 0)
            secondBegan = rig.engine.st.StartTime;
    };
    rig.closeBox = [&](const MessageBox&) {
        return secondBegan != 0 && rig.ticks > summaryAt + 12;
    };

    rig.probe.online = true;
    QVERIFY(rig.runUntil([&] { return secondBegan != 0 && rig.boxesOpen == 0; }));
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Verbindung beendet")});
    QVERIFY(rig.engine.st.WasOnline);
    // Still the start the nested tick gave it, after the outer tick ended.
    QCOMPARE(rig.engine.st.StartTime, secondBegan);
    QCOMPARE(rig.engine.st.LastStart, secondBegan);
    const int running = seconds(rig.clock.now() - secondBegan);
    QVERIFY2(running >= 10, qPrintable(QString::number(running)));
    const double at = rig.clock.now();
    rig.engine.TimerTimer();
    QVERIFY(near(rig.engine.st.LastCost, 0.01 * (1 + seconds(at - secondBegan))));
}

// The line drops while the question for the user is still open: the
// connection is over, nothing is charged to it afterwards.
void TestNestedTicks::lineDropsWhileUserIsAsked()
{
    Rig rig;
    rig.engine.settings.AskUser = 2;
    int askedAt = -1;
    bool asking = false;
    QEventLoop* question = nullptr;
    rig.front.onSelector = [&] {
        asking = true;
        askedAt = rig.ticks;
        QEventLoop loop;
        question = &loop;
        QTimer::singleShot(kGiveUpMs, &loop, &QEventLoop::quit);
        loop.exec();
        question = nullptr;
        asking = false;
    };
    int ticksAsking = 0;
    rig.afterTick = [&](int n) {
        if (!asking)
            return;
        ++ticksAsking;
        if (n == askedAt + 2)
            rig.probe.online = false;
        if (n == askedAt + 6 && question != nullptr)
            question->quit();
    };
    rig.probe.online = true;
    QVERIFY(rig.runUntil([&] { return askedAt >= 0 && !asking; }));
    QVERIFY2(ticksAsking >= 6, "the ticks stopped while the question was open");
    QVERIFY(!rig.engine.st.WasOnline);
    QCOMPARE(rig.engine.st.StartTime, 0.0);
    // The ended connection keeps its record; the outer tick charged nothing
    // after it.
    const auto records = rig.logRecords();
    QCOMPARE(records.size(), std::size_t(1));
    QVERIFY(std::abs(records[0].cost - rig.engine.st.LastCost) < 1e-6);
    QVERIFY(near(rig.engine.users[0].AllCost, rig.engine.st.LastCost));
}

QTEST_GUILESS_MAIN(TestNestedTicks)
#include "tst_nestedticks.moc"
