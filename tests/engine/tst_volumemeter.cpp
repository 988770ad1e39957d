/*
 * Feeds series of interface byte counter readings to a VolumeMeter and checks the totals it
 * arrives at. A table row holds the readings in order, an empty optional where no counters could
 * be had, then the expected received and sent bytes and whether the meter counts as known. One
 * test takes such a row through a fresh meter and also sums what the single takes return; the
 * other restarts a meter already in use.
 */
#include "engine/VolumeMeter.h"

#include <QTest>

using namespace tallix;

// The test table keeps its cells as QVariant, so the list's element type must be declared to the
// meta-type system.
Q_DECLARE_METATYPE(std::optional<tallix::ByteCounters>)

class TestVolumeMeter : public QObject
{
    Q_OBJECT

private slots:
    void counting_data();
    void counting();
    void restartForgetsTheLastReading();
};

namespace {
using Reading = std::optional<ByteCounters>;
using Readings = QList<Reading>;
Reading at(const char* source, quint64 received, quint64 sent)
{
    return ByteCounters{QLatin1String(source), received, sent};
}
constexpr quint64 kMax = ~quint64(0);
} // namespace

void TestVolumeMeter::counting_data()
{
    QTest::addColumn<Readings>("readings");
    QTest::addColumn<quint64>("received");
    QTest::addColumn<quint64>("sent");
    QTest::addColumn<bool>("known");

    QTest::newRow("nothing read") << Readings{} << quint64(0) << quint64(0) << false;
    QTest::newRow("no counters at all")
        << Readings{std::nullopt, std::nullopt} << quint64(0) << quint64(0) << false;
    // Known turns true with the first real reading, though nothing is counted yet.
    QTest::newRow("first reading is the start")
        << Readings{at("ppp0", 5000, 700)} << quint64(0) << quint64(0) << true;
    QTest::newRow("growth is counted")
        << Readings{at("ppp0", 5000, 700), at("ppp0", 6000, 750), at("ppp0", 9000, 800)}
        << quint64(4000) << quint64(100) << true;
    QTest::newRow("reset counts on from 0")
        << Readings{at("ppp0", 5000, 700), at("ppp0", 8000, 900), at("ppp0", 100, 10),
                    at("ppp0", 300, 20)}
        << quint64(3000 + 100 + 200) << quint64(200 + 10 + 10) << true;
    // Each direction is judged by itself: received fell, so its 40 count from 0, while sent adds
    // 900 - 700.
    QTest::newRow("one counter resets, the other grows")
        << Readings{at("ppp0", 5000, 700), at("ppp0", 40, 900)} << quint64(40) << quint64(200)
        << true;
    // A wrap is taken like a reset: 500 is counted, without the 296 bytes up to 2^32.
    QTest::newRow("32-bit counter wraps")
        << Readings{at("eth0", 4294967000u, 0), at("eth0", 500, 0)} << quint64(500) << quint64(0)
        << true;
    // An unchanged counter is no reset: sent stays at kMax and adds 0.
    QTest::newRow("64-bit counter at its end")
        << Readings{at("eth0", kMax - 10, kMax), at("eth0", kMax, kMax)} << quint64(10)
        << quint64(0) << true;
    QTest::newRow("vanish keeps what was counted")
        << Readings{at("ppp0", 0, 0), at("ppp0", 1000, 100), std::nullopt, std::nullopt}
        << quint64(1000) << quint64(100) << true;
    // The last reading outlives the gap, so 1500 - 1000 is added to the 1000 before it.
    QTest::newRow("same source back, went on counting")
        << Readings{at("ppp0", 0, 0), at("ppp0", 1000, 100), std::nullopt, at("ppp0", 1500, 150)}
        << quint64(1500) << quint64(150) << true;
    QTest::newRow("same source back, started again")
        << Readings{at("ppp0", 0, 0), at("ppp0", 1000, 100), std::nullopt, at("ppp0", 30, 3)}
        << quint64(1030) << quint64(103) << true;
    // 900000 is above eth0's 1000 but is no growth; only wlan0's later 1000 is added.
    QTest::newRow("another source counts from its first reading")
        << Readings{at("eth0", 0, 0), at("eth0", 1000, 100), at("wlan0", 900000, 90000),
                    at("wlan0", 901000, 90100)}
        << quint64(2000) << quint64(200) << true;
}

void TestVolumeMeter::counting()
{
    QFETCH(Readings, readings);
    QFETCH(quint64, received);
    QFETCH(quint64, sent);
    QFETCH(bool, known);
    VolumeMeter meter;
    meter.restart();
    ByteVolume added;
    for (const Reading& reading : readings)
        added += meter.take(reading);
    QCOMPARE(meter.counted().received, received);
    QCOMPARE(meter.counted().sent, sent);
    QCOMPARE(meter.known(), known);
    // What the readings added is what was counted: nothing lost on the way.
    QCOMPARE(added, meter.counted());
}

void TestVolumeMeter::restartForgetsTheLastReading()
{
    VolumeMeter meter;
    meter.take(at("ppp0", 0, 0));
    meter.take(at("ppp0", 100, 10));
    QCOMPARE(meter.counted().total(), quint64(110));
    meter.restart();
    QVERIFY(!meter.known());
    QCOMPARE(meter.counted().total(), quint64(0));
    // The new connection's first reading is its start, even from the same
    // interface.
    meter.take(at("ppp0", 500, 50));
    // Measured against the reading before the restart, this would be 440.
    QCOMPARE(meter.counted().total(), quint64(0));
    meter.take(at("ppp0", 600, 60));
    QCOMPARE(meter.counted().total(), quint64(110));
}

QTEST_GUILESS_MAIN(TestVolumeMeter)
#include "tst_volumemeter.moc"
