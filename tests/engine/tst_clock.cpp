#include "common/DayNumber.h"
#include "engine/Clock.h"

#include <QDateTime>
#include <QTest>
#include <ctime>

using namespace tallix;

class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void systemClockIsLocalTime_data();
    void systemClockIsLocalTime();
};

// The clock reads the zone once per second and does the rest itself; it
// must still give the local wall-clock time of any zone, those with half
// and quarter hours and those east and west of UTC.
void TestClock::systemClockIsLocalTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
    QTest::newRow("Newfoundland, -3:30 or -2:30") << QByteArray("America/St_Johns");
    QTest::newRow("Kathmandu, +5:45") << QByteArray("Asia/Kathmandu");
    QTest::newRow("Kiritimati, +14") << QByteArray("Pacific/Kiritimati");
    QTest::newRow("Pago Pago, -11") << QByteArray("Pacific/Pago_Pago");
}

void TestClock::systemClockIsLocalTime()
{
    QFETCH(QByteArray, zone);
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    for (int i = 0; i < 3; ++i) {
        SystemClock clock; // a new one reads the zone afresh
        const double earlier = dayNumberFrom(QDateTime::currentDateTime());
        const double now = clock.now();
        const double again = clock.now(); // from the remembered offset
        const double later = dayNumberFrom(QDateTime::currentDateTime());
        QVERIFY2(earlier <= now && now <= later && now <= again && again <= later,
                 qPrintable(QStringLiteral("%1 <= %2 <= %3 <= %4")
                                .arg(earlier, 0, 'f', 10)
                                .arg(now, 0, 'f', 10)
                                .arg(again, 0, 'f', 10)
                                .arg(later, 0, 'f', 10)));
        QTest::qWait(400); // into another second now and then
    }
    if (before.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    tzset();
}

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
