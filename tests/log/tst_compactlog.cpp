// Appending to a log in the writer's own layout copies everything but the
// record's day section as it stands. These tests hold that shortcut to the
// result of reading the whole log, adding the record and rebuilding it.
#include "log/CompactLog.h"
#include "log/LogReader.h"
#include "log/LogWriter.h"
#include "storage/ProfileDocument.h"
#include "storage/TailJournal.h"
#include "support/TestFiles.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <sys/stat.h>

using namespace tallix;
using namespace tallix::test;

namespace {

QByteArray rebuilt(const QByteArray& bytes)
{
    ProfileDocument log;
    log.loadBytes(bytes);
    return log.toBytes(ProfileDocument::Layout::Compact);
}

struct Appended
{
    QByteArray bytes;
    int record = -1;
    float cost = 0;
};

// Two logs hold the same records, read as the evaluation reads them.
bool sameRecords(const QByteArray& a, const QByteArray& b)
{
    LogReader x(QStringLiteral(","));
    LogReader y(QStringLiteral(","));
    x.loadBytes(a);
    y.loadBytes(b);
    if (x.days() != y.days())
        return false;
    for (const qint64 day : x.days()) {
        if (x.recordCount(day) != y.recordCount(day) ||
            x.highestRecordNumber(day) != y.highestRecordNumber(day))
            return false;
        for (int n = 0; n <= x.highestRecordNumber(day); ++n) {
            const std::optional<LogRecord> r = x.record(day, n);
            const std::optional<LogRecord> t = y.record(day, n);
            if (r.has_value() != t.has_value())
                return false;
            if (r && (r->event != t->event || r->connection != t->connection ||
                      r->user != t->user || r->start != t->start || r->duration != t->duration ||
                      r->cost != t->cost || r->unit != t->unit))
                return false;
        }
    }
    return true;
}

// The long way: the whole log read, the record added, the log rebuilt.
Appended appendedTheLongWay(const QByteArray& before, const LogEntry& entry)
{
    ProfileDocument log;
    log.loadBytes(before);
    Appended result;
    result.record = appendLogRecord(log, entry, QStringLiteral(","), &result.cost);
    result.bytes = log.toBytes(ProfileDocument::Layout::Compact);
    return result;
}

const QByteArray kRecord = "0_Event=Event_Offline\r\n0_Cost=1,5\r\n";

ino_t inodeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

class TestCompactLog : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void sections();
    void appendMatchesRebuild();
};

void TestCompactLog::layout_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("compact");

    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("one section") << "[37329]\r\n" + kRecord + "\r\n" << true;
    QTest::newRow("section without keys") << QByteArray("[37329]\r\n\r\n[37330]\r\n\r\n") << true;
    QTest::newRow("empty value") << QByteArray("[37329]\r\n0_User=\r\n\r\n") << true;
    QTest::newRow("blanks inside names and values")
        << QByteArray("[37 329]\r\n0_ User=Nutzer 1\r\n\r\n") << true;
    QTest::newRow("second '=' belongs to the value")
        << QByteArray("[37329]\r\n0_User==a=b\r\n\r\n") << true;
    QTest::newRow("Windows-1252 letters and undefined bytes")
        << QByteArray("[37329]\r\n0_User=M\xfcller \x80\x81\x8d\x9d\r\n\r\n") << true;
    QTest::newRow("same section twice") << "[37329]\r\n" + kRecord + "\r\n[37329]\r\n\r\n" << true;
    QTest::newRow("CR inside a line") << QByteArray("[37329]\r\n0_Us\rer=a\rb\r\n\r\n") << true;

    QTest::newRow("header line of a new file")
        << QByteArray("Tallix - Log-Datei: Erzeugt am 14.03.02 um 18:05:30 Uhr!\r\n") << false;
    QTest::newRow("header line before a section")
        << "Tallix - Log-Datei\r\n[37329]\r\n" + kRecord + "\r\n"
        << false;
    QTest::newRow("comment") << "[37329]\r\n; Notiz\r\n" + kRecord + "\r\n" << false;
    QTest::newRow("blank line inside a section")
        << QByteArray("[37329]\r\n0_Event=Event_Offline\r\n\r\n0_Cost=1,5\r\n\r\n") << false;
    QTest::newRow("two blank lines") << "[37329]\r\n" + kRecord + "\r\n\r\n" << false;
    QTest::newRow("line of blanks") << "[37329]\r\n" + kRecord + " \r\n" << false;
    QTest::newRow("no blank line at the end") << "[37329]\r\n" + kRecord << false;
    QTest::newRow("no line end at the end") << QByteArray("[37329]\r\n0_Cost=1,5") << false;
    QTest::newRow("LF line ends") << QByteArray("[37329]\n0_Cost=1,5\n\n") << false;
    QTest::newRow("one LF line end") << QByteArray("[37329]\r\n0_Cost=1,5\n\r\n") << false;
    QTest::newRow("blank before '='") << QByteArray("[37329]\r\n0_Cost =1,5\r\n\r\n") << false;
    QTest::newRow("blank after '='") << QByteArray("[37329]\r\n0_Cost= 1,5\r\n\r\n") << false;
    QTest::newRow("tab at the end") << QByteArray("[37329]\r\n0_Cost=1,5\t\r\n\r\n") << false;
    QTest::newRow("CR at the end") << QByteArray("[37329]\r\n0_Cost=1,5\r\r\n\r\n") << false;
    QTest::newRow("blank leading the line")
        << QByteArray("[37329]\r\n 0_Cost=1,5\r\n\r\n") << false;
    QTest::newRow("line without '='") << QByteArray("[37329]\r\n0_Cost\r\n\r\n") << false;
    QTest::newRow("line with an empty key") << QByteArray("[37329]\r\n=1,5\r\n\r\n") << false;
    QTest::newRow("blanks inside the brackets") << QByteArray("[ 37329 ]\r\n\r\n") << false;
    QTest::newRow("blank around the brackets") << QByteArray(" [37329]\r\n\r\n") << false;
    QTest::newRow("byte order mark") << "\xef\xbb\xbf[37329]\r\n" + kRecord + "\r\n" << false;
    QTest::newRow("text after the section name") << "[37329] ; Tag\r\n" + kRecord + "\r\n" << false;
    QTest::newRow("second closing bracket") << QByteArray("[37329]]\r\n\r\n") << false;
    QTest::newRow("key line starting with a bracket") << "[37329]\r\n" + kRecord + "[x]=1\r\n\r\n"
                                                      << false;
    QTest::newRow("key line starting with an open bracket only")
        << "[37329]\r\n" + kRecord + "[x=1\r\n\r\n"
        << true;
    QTest::newRow("next header without blank line")
        << "[37329]\r\n" + kRecord + "[37330]\r\n" + kRecord + "\r\n"
        << false;
}

// Exactly the files a rebuild leaves byte for byte as they are count as
// compact; only for those may the rest of the file be copied.
void TestCompactLog::layout()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, compact);

    QCOMPARE(rebuilt(bytes) == bytes, compact);
    QCOMPARE(CompactLog::index(bytes).has_value(), compact);
}

void TestCompactLog::sections()
{
    const QByteArray first = "[37329]\r\n" + kRecord + "\r\n";
    const QByteArray empty = "[37330]\r\n\r\n";
    const QByteArray again = "[37329]\r\n0_Event=Event_UserChanged\r\n\r\n";
    const QByteArray bytes = first + empty + again;

    const std::optional<CompactLog> log = CompactLog::index(bytes);
    QVERIFY(log);
    QCOMPARE(log->size(), bytes.size());

    // The first of two sections of one name, as every lookup in a profile.
    const std::optional<CompactLog::Span> day = log->section("37329");
    QVERIFY(day);
    QCOMPARE(log->bytes(*day), QByteArrayView(first));
    const std::optional<CompactLog::Span> next = log->section("37330");
    QVERIFY(next);
    QCOMPARE(next->begin, first.size());
    QCOMPARE(log->bytes(*next), QByteArrayView(empty));
    QVERIFY(!log->section("37331"));
    QVERIFY(!log->section("3732"));
}

// Years of use in fast motion: connections with user changes across
// midnight, records of earlier days, and a log edited by hand now and then
// (lost keys, sections twice, comments, blanks around "="). Every append must
// give the records, record number and cost of the long way. An append to the
// last day, or to a new one, of a log in the writer's layout changes the
// file in place (same file, no journal left); a record of an earlier day
// moves that day's section to the end, leaving its old lines as comments.
// An append that writes the file anew gives the long way's bytes.
void TestCompactLog::appendMatchesRebuild()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    QVERIFY(writeBytes(path, "Tallix - Log-Datei: Erzeugt am 14.03.02 um 18:05:30 Uhr!\r\n"));

    QRandomGenerator random(37329);
    const auto hours = [&](int most) { return (random.bounded(most * 60) + 1) / 1440.0; };
    double clock = 37329.3;
    int compactAppends = 0;
    int rebuiltAppends = 0;
    int inPlaceAppends = 0;
    int movedAppends = 0;      // the day's section moved to the end
    int inPlaceAfterEdits = 0; // the first append after a hand edit
    bool edited = false;

    const auto append = [&](const LogEntry& entry) {
        const QByteArray before = readBytes(path);
        const Appended expected = appendedTheLongWay(before, entry);
        const std::optional<CompactLog> compact = CompactLog::index(before);
        if (compact)
            ++compactAppends;
        const QByteArray day = QByteArray::number(qint64(std::trunc(entry.start)));
        const std::optional<CompactLog::Span> first =
            compact ? compact->section(day) : std::nullopt;
        const ino_t inode = inodeOf(path);
        const LogWriteResult result = updateLogFile(path, path, entry, QStringLiteral(","));
        QVERIFY(result.ok());
        // The record's day last or new in a log of the writer's layout: only
        // the end is written, as ever.
        if (compact && (!first || first->end == before.size()))
            QVERIFY(result.inPlace);
        QCOMPARE(inodeOf(path) == inode, result.inPlace);
        QVERIFY(!QFile::exists(tailJournalPath(path)));
        QCOMPARE(result.record, expected.record);
        QCOMPARE(result.cost, expected.cost);
        const QByteArray after = readBytes(path);
        // Whichever way it went, the log reads as the long way's.
        QVERIFY(sameRecords(after, expected.bytes));
        if (!result.inPlace) {
            ++rebuiltAppends;
            if (after != expected.bytes)
                qInfo().noquote() << "before:\n" << before << "\nafter:\n" << after;
            QCOMPARE(after, expected.bytes);
            edited = false;
            return;
        }
        if (edited)
            ++inPlaceAfterEdits;
        edited = false;
        // The day's section stands last; what comes before it was there
        // before, or is the file as it was with the day's old lines turned
        // into comments.
        const qsizetype last = after.lastIndexOf("\r\n\r\n[") + 4;
        QVERIFY(after.sliced(last).startsWith("[" + day + "]\r\n"));
        const QByteArray kept = after.first(last);
        if (before.startsWith(kept)) {
            ++inPlaceAppends;
            return;
        }
        ++movedAppends;
        QCOMPARE(kept.size(), before.size());
        const qsizetype from = before.indexOf("\n[" + day + "]\r\n") + 1;
        QVERIFY(from > 0);
        for (qsizetype i = 0; i < before.size(); ++i) {
            if (kept[i] != before[i]) {
                QVERIFY(i >= from && kept[i] == ';' && before[i - 1] == '\n');
                QVERIFY(before.indexOf("\r\n\r\n", from) > i);
            }
        }
    };

    // Hand edits of the file between two appends.
    const auto edit = [&] {
        QByteArray bytes = readBytes(path);
        switch (random.bounded(6)) {
        case 0: { // a record loses its start key
            const qsizetype at =
                bytes.indexOf("_Start=", random.bounded(qMax<qsizetype>(1, bytes.size() / 2)));
            if (at > 0) {
                const qsizetype begin = bytes.lastIndexOf('\n', at) + 1;
                bytes.remove(begin, bytes.indexOf('\n', at) + 1 - begin);
            }
            break;
        }
        case 1: // a second section for the last day, with a user change
            bytes += "[" + QByteArray::number(qint64(clock)) +
                     "]\r\n0_Event=Event_UserChanged\r\n0_Cost=0,5\r\n\r\n";
            break;
        case 2:
            bytes.insert(bytes.indexOf('\n') + 1, "; Notiz\r\n");
            break;
        case 3:
            bytes.replace(bytes.lastIndexOf("_Cost="), 6, "_Cost = ");
            break;
        case 4: // keys in other case
            bytes.replace(bytes.lastIndexOf("_Event="), 7, "_EVENT=");
            break;
        case 5: // a blank line lost at the end
            bytes.chop(2);
            break;
        }
        QVERIFY(writeBytes(path, bytes));
        edited = true;
    };

    for (int connection = 0; connection < 150; ++connection) {
        if (random.bounded(10) == 0) {
            edit();
            if (QTest::currentTestFailed())
                return;
        }
        // Some parts of a connection by user changes, parts up to 20 hours
        // so that the walk back crosses days.
        double cost = 0;
        const int changes = random.bounded(4);
        for (int part = 0; part <= changes; ++part) {
            const double end = clock + hours(part < changes ? 20 : 3);
            cost += random.bounded(300) / 100.0;
            LogEntry entry;
            entry.event = part < changes ? LogEvent::UserChanged : LogEvent::Offline;
            entry.connection = QStringLiteral("Eintrag %1").arg(random.bounded(3) + 1);
            entry.user = QStringLiteral("Nutzer %1").arg(part + 1);
            entry.start = clock;
            entry.now = end;
            entry.cost = cost;
            entry.unit = QStringLiteral("Euro");
            append(entry);
            if (QTest::currentTestFailed())
                return;
            clock = end;
        }
        if (random.bounded(15) == 0) {
            // A record dated days back: its section lies inside the file.
            LogEntry late;
            late.start = clock - 1 - hours(72);
            late.now = clock;
            late.cost = 1.25;
            late.user = QStringLiteral("Nutzer 3");
            late.unit = QStringLiteral("Euro");
            append(late);
            if (QTest::currentTestFailed())
                return;
        }
        clock += hours(random.bounded(2) == 0 ? 4 : 60);
    }
    // Both ways were taken often enough to mean something.
    qInfo("%d appends to logs in the layout, %d in place, %d moved, %d written anew",
          compactAppends, inPlaceAppends, movedAppends, rebuiltAppends);
    // Only hand edits near the end, or a day twice, send an append the long
    // way now.
    QVERIFY2(rebuiltAppends > 2, qPrintable(QString::number(rebuiltAppends)));
    QVERIFY2(inPlaceAppends > 150, qPrintable(QString::number(inPlaceAppends)));
    QVERIFY2(movedAppends > 3, qPrintable(QString::number(movedAppends)));
    QVERIFY2(inPlaceAfterEdits > 3, qPrintable(QString::number(inPlaceAfterEdits)));
}

QTEST_GUILESS_MAIN(TestCompactLog)
#include "tst_compactlog.moc"
