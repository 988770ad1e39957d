// An append rewrites the log's last section in place behind a journal. These
// tests leave journals as a crash would (whole, cut off, garbled, stale) and
// kill a writing process at random moments: the log must always read back
// as it was before an append or as it is after it.
#include "KillTestEntries.h"
#include "log/CompactLog.h"
#include "log/LogFileLock.h"
#include "log/LogReader.h"
#include "log/LogWriter.h"
#include "storage/ProfileDocument.h"
#include "storage/TailJournal.h"
#include "support/FileSizeLimit.h"
#include "support/KilledChild.h"
#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

namespace {

const QString kPoint = QStringLiteral(",");

// The long way: the whole log read, the record added, the log rebuilt.
QByteArray appendedTheLongWay(const QByteArray& before, const LogEntry& entry)
{
    ProfileDocument log;
    log.loadBytes(before);
    appendLogRecord(log, entry, kPoint);
    return log.toBytes(ProfileDocument::Layout::Compact);
}

// A log of `records` kill-test records, as the writer leaves it.
QByteArray logOf(int records)
{
    ProfileDocument log;
    for (int i = 0; i < records; ++i)
        appendLogRecord(log, killTestEntry(i), kPoint);
    return log.toBytes(ProfileDocument::Layout::Compact);
}

enum class LogState
{
    Before,  // the journal was written, the log not yet touched
    PartWay, // half the new tail is in
    After,   // the tail is in, the journal not yet removed
    Grown,   // a later append went in: the journal is left from before it
};

enum class Replay
{
    ByReader, // the evaluation window loads the log
    ByAppend, // the next record is appended
};

// How many kill-test records the log holds, when they are exactly the first
// ones in their order, each in the section of its day; -1 otherwise.
int leadingRecords(const LogReader& reader)
{
    int next = 0;
    for (const qint64 day : reader.days()) {
        for (const LogRecord& record : reader.records(day)) {
            const LogEntry expected = killTestEntry(next);
            // A record that survived a kill has its own volume or, where
            // it had none, none.
            if (day != qint64(expected.start) || qAbs(record.start - expected.start) > 1e-6 ||
                record.user != expected.user || record.received != expected.received ||
                record.sent != expected.sent) {
                qWarning("record %d of day %lld is not record %d", record.number, day, next);
                return -1;
            }
            ++next;
        }
    }
    return next;
}

// The records of two logs are the same, read as the evaluation reads them.
bool sameRecords(const LogReader& a, const LogReader& b)
{
    if (a.days() != b.days())
        return false;
    for (const qint64 day : a.days()) {
        if (a.recordCount(day) != b.recordCount(day))
            return false;
        for (int n = 0; n < a.recordCount(day); ++n) {
            const std::optional<LogRecord> x = a.record(day, n);
            const std::optional<LogRecord> y = b.record(day, n);
            if (!x || !y || x->start != y->start || x->cost != y->cost || x->user != y->user)
                return false;
        }
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(LogState)
Q_DECLARE_METATYPE(Replay)

class TestLogJournal : public QObject
{
    Q_OBJECT

private slots:
    void replay_data();
    void replay();
    void failedReplayStopsTheAppend();
    void journalTooLargeToReplayIsNotWritten();
    void movedSection_data();
    void movedSection();
    void killedWhileAppending();
    void readersBesideAnAppendingProcess();
    void appendWaitsForAReaderStoppedMidRead();
};

void TestLogJournal::replay_data()
{
    QTest::addColumn<LogState>("state");
    QTest::addColumn<int>("cut");  // bytes taken off the journal's end
    QTest::addColumn<int>("flip"); // a byte changed at this place, -1 none
    QTest::addColumn<Replay>("by");
    QTest::addColumn<bool>("applied");

    // The checksum and header take 40 bytes.
    for (const Replay by : {Replay::ByReader, Replay::ByAppend}) {
        const char* const way = by == Replay::ByReader ? "read: " : "append: ";
        const auto row = [&](const char* name) {
            return &QTest::newRow(qPrintable(QString::fromLatin1(way) + QLatin1String(name)));
        };
        *row("whole journal, log untouched") << LogState::Before << 0 << -1 << by << true;
        *row("whole journal, tail half written") << LogState::PartWay << 0 << -1 << by << true;
        *row("whole journal, tail already in") << LogState::After << 0 << -1 << by << true;
        *row("checksum cut off") << LogState::Before << 8 << -1 << by << false;
        *row("one byte missing") << LogState::Before << 1 << -1 << by << false;
        *row("cut inside the tail") << LogState::Before << 50 << -1 << by << false;
        *row("only part of the header") << LogState::Before << -20 << -1 << by << false;
        *row("empty journal") << LogState::Before << -1 << -1 << by << false;
        *row("byte of the tail garbled") << LogState::Before << 0 << 45 << by << false;
        *row("offset garbled") << LogState::Before << 0 << 9 << by << false;
        *row("magic garbled") << LogState::Before << 0 << 0 << by << false;
        *row("journal older than the log") << LogState::Grown << 0 << -1 << by << false;
    }
}

// A whole journal brings the log to the state after the append, whatever
// part of the tail was in; a cut-off or garbled one, or one that does not
// fit the log, is dropped and the log stays as it is. After an append the
// journal is gone either way; a reader changes nothing.
void TestLogJournal::replay()
{
    QFETCH(LogState, state);
    QFETCH(int, cut);
    QFETCH(int, flip);
    QFETCH(Replay, by);
    QFETCH(bool, applied);

    // Record 21 goes into the last section, that of day 40003, beside 20.
    const QByteArray before = logOf(21);
    const QByteArray after = appendedTheLongWay(before, killTestEntry(21));
    const std::optional<CompactLog> compact = CompactLog::index(before);
    QVERIFY(compact && compact->lastSection());
    const qsizetype offset = compact->lastSection()->begin;
    QVERIFY(after.startsWith(before.first(offset)));
    const QByteArray oldTail = before.sliced(offset);
    const QByteArray newTail = after.sliced(offset);

    QByteArray log;
    switch (state) {
    case LogState::Before:
        log = before;
        break;
    case LogState::PartWay:
        log = before;
        log.replace(offset, newTail.size() / 2, newTail.first(newTail.size() / 2));
        break;
    case LogState::After:
        log = after;
        break;
    case LogState::Grown:
        log = appendedTheLongWay(after, killTestEntry(22));
        break;
    }
    QByteArray journal = tailJournal(offset, oldTail, newTail);
    // -1: nothing left; below -1: that many bytes left.
    journal = cut >= 0 ? journal.first(journal.size() - cut) : journal.first(-cut - 1);
    if (flip >= 0)
        journal[flip] = char(journal[flip] ^ 0x20);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    QVERIFY(writeBytes(path, log));
    QVERIFY(writeBytes(tailJournalPath(path), journal));

    const QByteArray expected = applied ? after : log;
    if (by == Replay::ByReader) {
        // A reader sees the log as the writer will complete it, and leaves
        // log and journal as they are: only the writer replays.
        LogReader reader(kPoint);
        QCOMPARE(reader.load(path), LogReader::Status::Loaded);
        QCOMPARE(reader.recordCount(40003), state == LogState::Grown ? 3 : applied ? 2 : 1);
        LogReader completed(kPoint);
        completed.loadBytes(expected);
        QCOMPARE(reader.days(), completed.days());
        for (const qint64 day : completed.days()) {
            QCOMPARE(reader.recordCount(day), completed.recordCount(day));
            for (int n = 0; n < completed.recordCount(day); ++n)
                QCOMPARE(reader.record(day, n)->start, completed.record(day, n)->start);
        }
        QCOMPARE(readBytes(path), log);
        QCOMPARE(readBytes(tailJournalPath(path)), journal);
    } else {
        const LogWriteResult result = updateLogFile(path, path, killTestEntry(23), kPoint);
        QVERIFY(result.ok());
        QVERIFY(result.inPlace);
        QCOMPARE(readBytes(path), appendedTheLongWay(expected, killTestEntry(23)));
        QVERIFY(!QFile::exists(tailJournalPath(path)));
    }
}

// A whole journal that cannot be applied (the log may not grow) must not be
// overwritten by the next append's own journal: the append is refused as
// one that cannot open the log, and the journal completes the earlier
// append once the log can be written again.
void TestLogJournal::failedReplayStopsTheAppend()
{
    const QByteArray before = logOf(21);
    const QByteArray after = appendedTheLongWay(before, killTestEntry(21));
    const qsizetype offset = CompactLog::index(before)->lastSection()->begin;
    const QByteArray journal = tailJournal(offset, before.sliced(offset), after.sliced(offset));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    QVERIFY(writeBytes(path, before));
    QVERIFY(writeBytes(tailJournalPath(path), journal));
    {
        FileSizeLimit limit(rlim_t(before.size()));
        QVERIFY(limit.ok());
        const LogWriteResult result = updateLogFile(path, path, killTestEntry(22), kPoint);
        QCOMPARE(int(result.status), int(LogWriteResult::Status::NotOpened));
    }
    // The tail may be in part way; the journal still holds all of it.
    QVERIFY(readBytes(path).startsWith(before.first(offset)));
    QCOMPARE(readBytes(tailJournalPath(path)), journal);

    QVERIFY(updateLogFile(path, path, killTestEntry(22), kPoint).ok());
    QCOMPARE(readBytes(path), appendedTheLongWay(after, killTestEntry(22)));
}

// A journal larger than replay takes would be thrown away after a crash,
// the change with it: such a change is refused before anything is written.
void TestLogJournal::journalTooLargeToReplayIsNotWritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    const QByteArray before = logOf(3);
    QVERIFY(writeBytes(path, before));
    const QByteArray huge(65 * 1024 * 1024, 'x');
    QVERIFY(!writeTailDurably(path, before.size(), QByteArrayView(), huge));
    QCOMPARE(readBytes(path), before);
    QVERIFY(!QFile::exists(tailJournalPath(path)));
    // A change of an ordinary size goes in.
    QVERIFY(writeTailDurably(path, before.size(), QByteArrayView(), QByteArray("\r\n")));
    QCOMPARE(readBytes(path), before + "\r\n");
}

// The record's day is not the last section (a later day stands after it):
// the journal carries the day's section moved to the end and its old lines
// turned into comments. Left at any point, the log reads as before or as
// after the move, never with a day twice or none.
void TestLogJournal::movedSection_data()
{
    QTest::addColumn<int>("applied"); // 0 nothing, 1 the comments only, 2 both
    QTest::addColumn<bool>("whole");  // the journal is complete
    QTest::addColumn<Replay>("by");

    for (const Replay by : {Replay::ByReader, Replay::ByAppend}) {
        const QString way =
            by == Replay::ByReader ? QStringLiteral("read: ") : QStringLiteral("append: ");
        QTest::newRow(qPrintable(way + "log untouched")) << 0 << true << by;
        QTest::newRow(qPrintable(way + "comments in, section not")) << 1 << true << by;
        QTest::newRow(qPrintable(way + "all in")) << 2 << true << by;
        QTest::newRow(qPrintable(way + "torn journal")) << 0 << false << by;
    }
}

void TestLogJournal::movedSection()
{
    QFETCH(int, applied);
    QFETCH(bool, whole);
    QFETCH(Replay, by);

    LogEntry later = killTestEntry(0);
    later.start = 44000.5;
    later.now = later.start + 0.1;
    const QByteArray before = appendedTheLongWay(logOf(21), later);
    // Record 21 belongs to day 40003, which no longer stands last.
    const std::optional<CompactLog> compact = CompactLog::index(before);
    QVERIFY(compact);
    const CompactLog::Span old = *compact->section("40003");
    QVERIFY(old.end < before.size());
    const QByteArray oldSection = before.sliced(old.begin, old.end - old.begin);
    const QByteArray longWay = appendedTheLongWay(before, killTestEntry(21));
    const std::optional<CompactLog> grown = CompactLog::index(longWay);
    const CompactLog::Span moved = *grown->section("40003");
    const QByteArray newSection = longWay.sliced(moved.begin, moved.end - moved.begin);
    QByteArray comments = oldSection;
    for (qsizetype at = 0; at < comments.size(); at = comments.indexOf('\n', at) + 1) {
        if (comments[at] != '\r')
            comments[at] = ';';
    }
    QByteArray after = before;
    after.replace(old.begin, comments.size(), comments);
    after += newSection;

    QByteArray log = before;
    if (applied >= 1)
        log.replace(old.begin, comments.size(), comments);
    if (applied == 2)
        log += newSection;
    QByteArray journal =
        tailJournal(before.size(), {}, newSection, TailPatch{old.begin, oldSection, comments});
    if (!whole)
        journal.chop(1);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    QVERIFY(writeBytes(path, log));
    QVERIFY(writeBytes(tailJournalPath(path), journal));

    LogReader expected(kPoint);
    expected.loadBytes(whole ? longWay : before);
    if (by == Replay::ByReader) {
        LogReader reader(kPoint);
        QCOMPARE(reader.load(path), LogReader::Status::Loaded);
        QVERIFY(sameRecords(reader, expected));
        QCOMPARE(reader.recordCount(40003), whole ? 2 : 1);
        QCOMPARE(readBytes(path), log);
    } else {
        const LogWriteResult result = updateLogFile(path, path, killTestEntry(22), kPoint);
        QVERIFY(result.ok());
        QVERIFY(result.inPlace);
        QVERIFY(!QFile::exists(tailJournalPath(path)));
        const QByteArray written = readBytes(path);
        // Only the moved section changes after the replay.
        QVERIFY(
            written.startsWith(whole ? after.chopped(newSection.size()) : before.first(old.begin)));
        LogReader reader(kPoint);
        QCOMPARE(reader.load(path), LogReader::Status::Loaded);
        LogReader completed(kPoint);
        completed.loadBytes(appendedTheLongWay(whole ? longWay : before, killTestEntry(22)));
        QVERIFY(sameRecords(reader, completed));
    }
}

// A process appending records is killed with SIGKILL at random moments and
// started again where the log stands. After every kill the log must be byte
// for byte the log after the last append the child reported, or after the
// one it was busy with: every record written before the kill is there, and
// nothing is torn.
void TestLogJournal::killedWhileAppending()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    // About a year of connections.
    const int start = 2500;
    QVERIFY(writeBytes(path, logOf(start)));

    // states[k - start]: the log after the first k records.
    std::vector<QByteArray> states{logOf(start)};
    const auto state = [&](int k) -> const QByteArray& {
        while (start + int(states.size()) <= k)
            states.push_back(
                appendedTheLongWay(states.back(), killTestEntry(start + int(states.size()) - 1)));
        return states[size_t(k - start)];
    };
    QVERIFY2(states[0].size() > 100000, qPrintable(QString::number(states[0].size())));

    QRandomGenerator random(4011);
    QElapsedTimer clock;
    clock.start();
    int written = start;
    int kills = 0;
    int appendsReported = 0;
    int journalsLeft = 0;
    int killedBusy = 0; // the append in progress had gone in
    while (kills < 200) {
        // Let it report a few appends, then kill it somewhere inside one.
        const KilledChild child =
            killChildAfter(QStringLiteral(LOG_APPEND_CHILD),
                           {path, QString::number(written), QStringLiteral("100000")},
                           random.bounded(2), random.bounded(8000));
        QVERIFY2(child.error.isEmpty(), qPrintable(child.error));
        const QByteArray& out = child.output;
        ++kills;

        int completed = written;
        for (const QByteArray& line : out.split('\n')) {
            if (line.isEmpty())
                continue;
            bool ok = false;
            const int number = line.toInt(&ok);
            QVERIFY2(ok && number == completed, line.constData());
            completed = number + 1;
            ++appendsReported;
        }
        if (QFile::exists(tailJournalPath(path)))
            ++journalsLeft;
        // What the next run's first append does before anything else.
        indexLogFile(path);
        const QByteArray bytes = readBytes(path);
        if (bytes == state(completed + 1)) {
            written = completed + 1;
            ++killedBusy;
        } else {
            if (bytes != state(completed))
                qInfo().noquote() << "after" << completed << "appends:\n" << bytes;
            QCOMPARE(bytes, state(completed));
            written = completed;
        }
        QVERIFY(!QFile::exists(tailJournalPath(path)));
    }
    qInfo("%d kills, %d appends reported, %d records written, %d kills left a journal, %d killed "
          "after the busy append went in, %lld ms",
          kills, appendsReported, written, journalsLeft, killedBusy, clock.elapsed());
    QVERIFY2(written >= start + 50, qPrintable(QString::number(written)));
    QVERIFY2(kills >= 200, qPrintable(QString::number(kills)));
}

// Another process appends records while this one reads the log again and
// again, as `tallix report` in a loop beside the tray program does. Every
// read sees the records appended so far, in order, each once and in its
// day; none is lost, moved or doubled, and the reads never stop an append.
void TestLogJournal::readersBesideAnAppendingProcess()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    const int start = 50;
    const int appends = 400;
    QVERIFY(writeBytes(path, logOf(start)));

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(LOG_APPEND_CHILD),
                {path, QString::number(start), QString::number(appends)});
    QVERIFY(child.waitForStarted());
    int loads = 0;
    int seen = start;
    do {
        LogReader reader(kPoint);
        QCOMPARE(reader.load(path), LogReader::Status::Loaded);
        const int now = leadingRecords(reader);
        QVERIFY2(now >= seen, qPrintable(QStringLiteral("%1 after %2").arg(now).arg(seen)));
        seen = now;
        ++loads;
    } while (child.state() != QProcess::NotRunning && !child.waitForFinished(0));
    QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(120000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    LogReader reader(kPoint);
    QCOMPARE(reader.load(path), LogReader::Status::Loaded);
    QCOMPARE(leadingRecords(reader), start + appends);
    QVERIFY(!QFile::exists(tailJournalPath(path)));
    qInfo("%d reads beside %d appends", loads, appends);
    QVERIFY(loads > 1);
}

// A reader stopped in the middle of its read (Ctrl-Z, a slow scheduler)
// holds its share of the lock: the appends of another process wait for it
// instead of going in under its feet, and all of them go in once it goes on.
void TestLogJournal::appendWaitsForAReaderStoppedMidRead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    const int start = 50;
    QVERIFY(writeBytes(path, logOf(start)));

    auto stoppedReader = std::make_unique<LogFileLock>(path, LogFileLock::Mode::Read);
    QVERIFY(stoppedReader->locked());
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(LOG_APPEND_CHILD), {path, QString::number(start), "5"});
    QVERIFY(child.waitForStarted());
    // Nothing may happen while the reader is stopped.
    QVERIFY(!child.waitForReadyRead(1000));
    QCOMPARE(readBytes(path), logOf(start));
    QVERIFY(!QFile::exists(tailJournalPath(path)));
    // A second reader shares the lock with the stopped one.
    LogReader other(kPoint);
    QCOMPARE(other.load(path), LogReader::Status::Loaded);
    QCOMPARE(leadingRecords(other), start);

    stoppedReader.reset(); // it goes on and finishes
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardOutput().count('\n'), 5);
    LogReader reader(kPoint);
    QCOMPARE(reader.load(path), LogReader::Status::Loaded);
    QCOMPARE(leadingRecords(reader), start + 5);
}

QTEST_GUILESS_MAIN(TestLogJournal)
#include "tst_logjournal.moc"
