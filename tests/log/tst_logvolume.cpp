/*
 * Checks how the byte counts of a connection travel through a log: how the writer lays them out as
 * keys, what the current reader makes of good and malformed values, and whether legacy::LogReader
 * still gets the same records when the keys are there. Entries are built in memory and written one
 * after another to a file in a temporary directory, except where the reader is given bytes
 * directly. An unknown volume and a volume of 0 are kept apart throughout.
 */
#include "log/LogReader.h"
#include "log/LogWriter.h"
#include "log/legacy/LogReader.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

namespace {

constexpr qint64 D = 37329; // 14 March 2002

// Times are counted in days with the hour as a fraction: at(D, 6) is 37329.25, which a log writes
// as 37329,25.
double at(qint64 day, double hours)
{
    return double(day) + hours / 24.0;
}

LogEntry entry(LogEvent event, double start, double end, double cost,
               std::optional<quint64> received, std::optional<quint64> sent)
{
    LogEntry e;
    e.event = event;
    e.connection = QStringLiteral("Eintrag 1");
    e.user = QStringLiteral("Nutzer 1");
    e.start = start;
    // The end goes in as the moment of writing; the entry has no duration of its own here.
    e.now = end;
    e.cost = cost;
    e.unit = QStringLiteral("Euro");
    e.received = received;
    e.sent = sent;
    return e;
}

// A log of a few days: a connection split by a user change over midnight,
// and connections with and without a known volume.
QList<LogEntry> someRecords(bool withVolume)
{
    // Without volume each count becomes unknown, not 0, so both variants of the log differ in
    // nothing but the counts.
    const auto v = [&](quint64 bytes) {
        return withVolume ? std::optional<quint64>(bytes) : std::nullopt;
    };
    // Day D + 2 stays empty on purpose. The second entry ends after midnight but belongs to D,
    // where it starts, so the third is record 0 of D + 1. Its 99999999999 bytes do not fit in 32
    // bits.
    return {
        entry(LogEvent::Offline, at(D, 8), at(D, 9), 1.5, v(1500000), v(20000)),
        entry(LogEvent::UserChanged, at(D, 23.5), at(D + 1, 0.25), 1.0, v(0), v(0)),
        entry(LogEvent::Offline, at(D + 1, 0.25), at(D + 1, 1), 3.0, v(99999999999), v(1)),
        entry(LogEvent::Offline, at(D + 3, 12), at(D + 3, 12.5), 0.25, std::nullopt, std::nullopt),
    };
}

// Returns the path, or an empty string as soon as one entry cannot be written; callers check for
// that before reading.
QString writeLog(const QTemporaryDir& dir, const QString& name, const QList<LogEntry>& entries)
{
    const QString path = dir.filePath(name);
    for (const LogEntry& e : entries) {
        // The same path is given twice, so each entry goes into the file the one before it left.
        const LogWriteResult result = updateLogFile(path, path, e, QStringLiteral(","));
        if (!result.ok())
            return {};
    }
    return path;
}

} // namespace

class TestLogVolume : public QObject
{
    Q_OBJECT

private slots:
    void volumeKeysFollowTheRecord();
    void readerTakesVolume_data();
    void readerTakesVolume();
    void earlierReaderReadsNewLogsUnchanged();
};

void TestLogVolume::volumeKeysFollowTheRecord()
{
    QTemporaryDir dir;
    const QString path =
        writeLog(dir, QStringLiteral("a.log"),
                 {entry(LogEvent::Offline, at(D, 6), at(D, 18), 1.5, 1234567, 89),
                  entry(LogEvent::Offline, at(D, 19), at(D, 20), 0.5, std::nullopt, std::nullopt)});
    QVERIFY(!path.isEmpty());
    const QList<QByteArray> lines = readBytes(path).split('\n');
    QCOMPARE(lines.value(0), QByteArray("[37329]\r"));
    QCOMPARE(lines.value(1), QByteArray("0_Event=Event_Offline\r"));
    QCOMPARE(lines.value(7), QByteArray("0_Unit=Euro\r"));
    QCOMPARE(lines.value(8), QByteArray("0_RxBytes=1234567\r"));
    QCOMPARE(lines.value(9), QByteArray("0_TxBytes=89\r"));
    // Nothing counted: no volume keys, so no volume of 0 is claimed.
    QCOMPARE(lines.value(10), QByteArray("1_Event=Event_Offline\r"));
    QCOMPARE(lines.value(16), QByteArray("1_Unit=Euro\r"));
    QCOMPARE(lines.value(17), QByteArray("\r"));
}

void TestLogVolume::readerTakesVolume_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<std::optional<quint64>>("received");
    QTest::addColumn<std::optional<quint64>>("sent");
    using O = std::optional<quint64>;
    QTest::newRow("both") << QByteArray("0_RxBytes=1500000\r\n0_TxBytes=2500\r\n") << O(1500000)
                          << O(2500);
    QTest::newRow("none: unknown, not 0") << QByteArray() << O() << O();
    QTest::newRow("zero") << QByteArray("0_RxBytes=0\r\n0_TxBytes=0\r\n") << O(0) << O(0);
    QTest::newRow("one only") << QByteArray("0_TxBytes=7\r\n") << O() << O(7);
    QTest::newRow("keys in any case, blanks")
        << QByteArray("0_rxbytes = 12\r\n0_TXBYTES=\"13\"\r\n") << O(12) << O(13);
    // A fraction is not rounded to 1: it leaves the volume unknown, just as a word does.
    QTest::newRow("not a whole number")
        << QByteArray("0_RxBytes=1,5\r\n0_TxBytes=viel\r\n") << O() << O();
    // A negative count must not wrap round to a huge unsigned one, and it leaves the other key of
    // the record untouched.
    QTest::newRow("negative") << QByteArray("0_RxBytes=-5\r\n0_TxBytes=5\r\n") << O() << O(5);
    QTest::newRow("first line counts")
        << QByteArray("0_RxBytes=1\r\n0_RxBytes=2\r\n0_TxBytes=3\r\n") << O(1) << O(3);
}

void TestLogVolume::readerTakesVolume()
{
    QFETCH(QByteArray, keys);
    QFETCH(std::optional<quint64>, received);
    QFETCH(std::optional<quint64>, sent);
    const QByteArray log = "[37329]\r\n0_Event=Event_Offline\r\n0_Verbindung=Eintrag 1\r\n"
                           "0_User=Nutzer 1\r\n0_Start=37329,25\r\n0_Duration=0,5\r\n"
                           "0_Cost=1,5\r\n0_Unit=Euro\r\n" +
                           keys + "\r\n";
    LogReader reader(QStringLiteral(","));
    reader.loadBytes(log);
    const std::optional<LogRecord> record = reader.record(D, 0);
    QVERIFY(record);
    QCOMPARE(record->received, received);
    QCOMPARE(record->sent, sent);
    QCOMPARE(record->cost, 1.5);
    QCOMPARE(record->unit, QStringLiteral("Euro"));
    // Holds for each row: a bad volume value costs only the volume, while the seven other keys
    // still make a whole record.
    QVERIFY(!record->damaged);
}

void TestLogVolume::earlierReaderReadsNewLogsUnchanged()
{
    QTemporaryDir dir;
    const QString withVolume = writeLog(dir, QStringLiteral("new.log"), someRecords(true));
    const QString without = writeLog(dir, QStringLiteral("old.log"), someRecords(false));
    QVERIFY(!withVolume.isEmpty());
    QVERIFY(!without.isEmpty());
    QVERIFY(readBytes(withVolume).contains("_RxBytes=99999999999"));

    legacy::LogReader earlierOnNew(QStringLiteral(","));
    legacy::LogReader earlierOnOld(QStringLiteral(","));
    LogReader current(QStringLiteral(","));
    QCOMPARE(earlierOnNew.load(withVolume), legacy::LogReader::Status::Loaded);
    QCOMPARE(earlierOnOld.load(without), legacy::LogReader::Status::Loaded);
    QCOMPARE(current.load(withVolume), LogReader::Status::Loaded);

    QCOMPARE(earlierOnNew.days(), earlierOnOld.days());
    QCOMPARE(earlierOnNew.days(), (std::vector<qint64>{D, D + 1, D + 3}));
    // Counted so that the loops cannot pass by comparing nothing; the four entries written must
    // all come by.
    int records = 0;
    for (const qint64 day : earlierOnOld.days()) {
        QCOMPARE(earlierOnNew.recordCount(day), earlierOnOld.recordCount(day));
        QCOMPARE(earlierOnNew.highestRecordNumber(day), earlierOnOld.highestRecordNumber(day));
        for (int n = 0; n < earlierOnOld.recordCount(day); ++n) {
            const auto a = earlierOnNew.record(day, n);
            const auto b = earlierOnOld.record(day, n);
            const auto c = current.record(day, n);
            QVERIFY(a && b && c);
            // Both earlier results are held against the current reader's record, which also makes
            // them equal to each other.
            for (const auto* r : {&*a, &*b}) {
                QVERIFY(!r->damaged);
                QCOMPARE(r->event, c->event);
                QCOMPARE(r->connection, c->connection);
                QCOMPARE(r->user, c->user);
                QCOMPARE(r->start, c->start);
                QCOMPARE(r->duration, c->duration);
                QCOMPARE(r->cost, c->cost);
                QCOMPARE(r->unit, c->unit);
            }
            ++records;
        }
    }
    QCOMPARE(records, 4);
    // The current reader sees the volume the earlier one passes over.
    QCOMPARE(current.record(D, 0)->received, std::optional<quint64>(1500000));
    QCOMPARE(current.record(D + 1, 0)->received, std::optional<quint64>(99999999999));
    QCOMPARE(current.record(D + 1, 0)->sent, std::optional<quint64>(1));
    // This entry has no counts even in the log with volume, so the reader has to report them as
    // unknown.
    QCOMPARE(current.record(D + 3, 0)->received, std::nullopt);
}

QTEST_GUILESS_MAIN(TestLogVolume)
#include "tst_logvolume.moc"
