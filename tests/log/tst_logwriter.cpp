/*
 * Feeds log entries through updateLogFile() into files in temporary folders and compares the
 * resulting bytes, so the expected text spells out the format down to line ends and digits. The
 * helpers at the top build both sides: the file text from a day number and raw values, and the
 * entries to be written. A table of before, entries and after covers numbering, odd input and how
 * a connection's running cost is split between users. The later tests cover which file gets used,
 * what stays on disk after a failed write, foreign files and additions at the end of the file.
 * Some of them read the log back through LogReader.
 */
#include "common/Formatting.h"
#include "log/LogReader.h"
#include "log/LogWriter.h"
#include "storage/TailJournal.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace tallix;
using namespace tallix::test;

// Makes LogEntry known to Qt's metatype system, so that a QList of entries can be a column of the
// test table and be fetched again. The macro specialises a Qt template and therefore stands
// outside any namespace, ahead of the first use.
Q_DECLARE_METATYPE(LogEntry)

namespace {

// Times are day numbers with the time of day as the fraction, so 37329,25 in the file is 06:00 on
// this day. The expected texts hold the number as a literal; changing D means changing them too.
constexpr qint64 D = 37329; // 14 March 2002

// A day's section is named by its whole day number, without a fraction. The line ends in CR LF
// like the others in the expected text, since the comparison is made byte for byte.
QByteArray section(qint64 day)
{
    return "[" + QByteArray::number(day) + "]\r\n";
}

// The seven lines of a record, values as they stand in the file.
QByteArray record(int n, const char* event, const char* start, const char* duration,
                  const char* cost, const char* user = "Nutzer 1",
                  const char* connection = "Eintrag 1")
{
    // The number in front of each key is what ties the seven lines together; it counts from 0
    // within a day's section. Values are passed as text, so a row can state exact digits or put
    // nonsense such as "x" into a damaged record.
    const QByteArray k = QByteArray::number(n);
    return k + "_Event=Event_" + event + "\r\n" + k + "_Verbindung=" + connection + "\r\n" + k +
           "_User=" + user + "\r\n" + k + "_Start=" + start + "\r\n" + k + "_Duration=" + duration +
           "\r\n" + k + "_Cost=" + cost + "\r\n" + k + "_Unit=Euro\r\n";
}

// The entry carries the end of the stretch and the running cost of the whole connection. The file
// shows derived values instead: the duration is now minus start, and the cost is what remains
// after the parts already logged for the same connection.
LogEntry entry(LogEvent event, double start, double now, double cost,
               const QString& user = QStringLiteral("Nutzer 1"))
{
    LogEntry e;
    e.event = event;
    e.connection = QStringLiteral("Eintrag 1");
    e.user = user;
    e.start = start;
    e.now = now;
    e.cost = cost;
    e.unit = QStringLiteral("Euro");
    return e;
}

LogEntry offline(double start, double now, double cost,
                 const QString& user = QStringLiteral("Nutzer 1"))
{
    return entry(LogEvent::Offline, start, now, cost, user);
}

LogEntry userChanged(double start, double now, double cost,
                     const QString& user = QStringLiteral("Nutzer 1"))
{
    return entry(LogEvent::UserChanged, start, now, cost, user);
}

// Times of the day as exact binary fractions where the text should be short.
double at(qint64 day, double hours)
{
    // Hours may run past 24 to reach the next day: at(D, 30) is 37330.25, 06:00 on the day after
    // D. Multiples of three quarters of an hour are whole 32nds of a day, which a double holds
    // exactly.
    return double(day) + hours / 24.0;
}

} // namespace

// Each test works in its own QTemporaryDir, so no log is handed from one test or table row to the
// next and they can run in any order.
class TestLogWriter : public QObject
{
    Q_OBJECT

private slots:
    void append_data();
    void append();
    void checkLogFile_data();
    void checkLogFile();
    void missingFolderMovesToDefaultOnce();
    void failedWriteKeepsOldFile();
    void subSecondDurationReadsBack();
    void foreignFileIsNeverWrittenOver_data();
    void foreignFileIsNeverWrittenOver();
    void laterDatedLastSectionWritesOnlyTheEnd_data();
    void laterDatedLastSectionWritesOnlyTheEnd();
};

void TestLogWriter::append_data()
{
    // A null array means that no file is written beforehand, which differs from an empty file. The
    // entries of a row go into the same file one after the other, and "after" is the content once
    // the last one is in.
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<QList<LogEntry>>("entries");
    QTest::addColumn<QByteArray>("after");

    const QByteArray blank = "\r\n";

    // The creation line that a new log starts with is not kept when the first record goes in, so
    // the expected file begins directly with the section.
    QTest::newRow("first record ever: header line gone")
        << QByteArray() << QList<LogEntry>{offline(at(D, 6), at(D, 18), 1.5)}
        << section(D) + record(0, "Offline", "37329,25", "0,5", "1,5") + blank;

    // The cost goes through single precision before it is written with 15 significant digits, so
    // 1.23 appears as 1,23000001907349 while 1.5 is exact. The record before is an Offline one, so
    // nothing is taken off the second cost.
    QTest::newRow("two records on one day; cost with float digits")
        << QByteArray()
        << QList<LogEntry>{offline(at(D, 6), at(D, 12), 1.5), offline(at(D, 18), at(D, 21), 1.23)}
        << section(D) + record(0, "Offline", "37329,25", "0,25", "1,5") +
               record(1, "Offline", "37329,75", "0,125", "1,23000001907349") + blank;

    // The start decides the section, not the moment of writing. Both entries end at 37330.25, yet
    // the first starts at 37329.75 and belongs to D, while the second starts at 37330.125 and
    // opens a section for D + 1.
    QTest::newRow("start on the next day, written at the same moment")
        << QByteArray()
        << QList<LogEntry>{offline(at(D, 18), at(D, 30), 1.0), offline(at(D, 27), at(D, 30), 0.5)}
        << section(D) + record(0, "Offline", "37329,75", "0,5", "1") + blank + section(D + 1) +
               record(0, "Offline", "37330,125", "0,125", "0,5") + blank;

    QTest::newRow("header, comments and blank lines of an old file go")
        << "Tallix - Log-Datei: Erzeugt am 14.03.02 um 05:00:00 Uhr!\r\n; note\r\n" + section(D) +
               record(0, "Offline", "37329,25", "0,25", "1,5") + "\r\n\r\n; end\r\n"
        << QList<LogEntry>{offline(at(D, 18), at(D, 21), 0.5)}
        << section(D) + record(0, "Offline", "37329,25", "0,25", "1,5") +
               record(1, "Offline", "37329,75", "0,125", "0,5") + blank;

    // An editor's byte order mark hides nothing: the day behind it keeps its
    // records, and the log is written back without the mark. The second
    // record goes into the file the first one left.
    QTest::newRow("byte order mark")
        << "\xef\xbb\xbf" + section(D) + record(0, "Offline", "37329,25", "0,25", "1,5") + blank
        << QList<LogEntry>{offline(at(D, 18), at(D, 21), 0.5),
                           offline(at(D, 22.5), at(D, 23.25), 2.0)}
        << section(D) + record(0, "Offline", "37329,25", "0,25", "1,5") +
               record(1, "Offline", "37329,75", "0,125", "0,5") +
               record(2, "Offline", "37329,9375", "0,03125", "2") + blank;

    // The text behind the bracket must not keep the section from being recognised as day 37329;
    // otherwise the new record would get number 0 in a second section. The comments are dropped
    // when the file is written.
    QTest::newRow("comment after a section name")
        << "[37328] ; Vortag\r\n" + record(0, "UserChanged", "37328,75", "0,25", "1") + blank +
               "[37329] ; heute\r\n" + record(0, "Offline", "37329,25", "0,25", "1,5") + blank
        << QList<LogEntry>{offline(at(D, 18), at(D, 21), 0.5)}
        << section(D - 1) + record(0, "UserChanged", "37328,75", "0,25", "1") + blank + section(D) +
               record(0, "Offline", "37329,25", "0,25", "1,5") +
               record(1, "Offline", "37329,75", "0,125", "0,5") + blank;

    {
        // Record 1 lost its start key: it is written over in place, the start
        // key goes to the end of the section.
        QByteArray damaged = record(1, "UserChanged", "x", "9", "9", "Alt", "Alt");
        // Without its start key, record 1 counts as free although record 2 follows it. The new
        // entry takes number 1: its six remaining lines get new values where they stand, so the
        // old "9" and "Alt" values are gone, and record 2 is untouched.
        damaged.replace("1_Start=x\r\n", "");
        QTest::newRow("damaged record 1 without start")
            << section(D) + record(0, "Offline", "37329,25", "0,25", "1,5") + damaged +
                   record(2, "Offline", "37329,5", "0,25", "2") + blank
            << QList<LogEntry>{offline(at(D, 21), at(D, 22.5), 0.5)}
            << section(D) + record(0, "Offline", "37329,25", "0,25", "1,5") +
                   "1_Event=Event_Offline\r\n1_Verbindung=Eintrag 1\r\n1_User=Nutzer 1\r\n"
                   "1_Duration=0,0625\r\n1_Cost=0,5\r\n1_Unit=Euro\r\n" +
                   record(2, "Offline", "37329,5", "0,25", "2") + "1_Start=37329,875\r\n" + blank;
    }

    // 23:30 to 00:40 with a user change at 00:10: the second part walks
    // back into the day before and starts at its last record.
    const double t2330 = double(D) + 23.5 / 24;
    // These times are not exact in binary. Starts are rounded to 15 significant digits, and a
    // duration shows the rounding of a difference between two large day numbers: 40 minutes come
    // out as 0,0277777777810115, not 0,0277777777777778.
    const double t0010 = double(D + 1) + 10.0 / 1440;
    const double t0040 = double(D + 1) + 40.0 / 1440;
    // The second entry reports a running cost of 3, of which 1 was logged for the first user on
    // the day before, so 2 is written. The Offline record with cost 4 belongs to an earlier
    // connection and must not be subtracted.
    QTest::newRow("user change after midnight")
        << section(D) + record(0, "Offline", "37329,25", "0,25", "4") + blank
        << QList<LogEntry>{userChanged(t2330, t0010, 1.0),
                           offline(t0010, t0040, 3.0, QStringLiteral("Nutzer 2"))}
        << section(D) + record(0, "Offline", "37329,25", "0,25", "4") +
               record(1, "UserChanged", "37329,9791666667", "0,0277777777810115", "1") + blank +
               section(D + 1) +
               record(0, "Offline", "37330,0069444444", "0,0208333333357587", "2", "Nutzer 2") +
               blank;

    // Here the change falls before midnight, so the second part also starts on D and is filed
    // there, although it ends at 00:40 on the next day. No section for D + 1 may appear. Its cost
    // is again 3 - 1 = 2.
    const double t2350 = double(D) + (23 * 60 + 50) / 1440.0;
    QTest::newRow("user change before midnight")
        << QByteArray()
        << QList<LogEntry>{userChanged(t2330, t2350, 1.0),
                           offline(t2350, t0040, 3.0, QStringLiteral("Nutzer 2"))}
        << section(D) + record(0, "UserChanged", "37329,9791666667", "0,0138888888905058", "1") +
               record(1, "Offline", "37329,9930555556", "0,0347222222262644", "2", "Nutzer 2") +
               blank;

    // The walk ends at the record that ended the connection before; the
    // subtraction runs in single precision (3.3 - 1 - 0.75 is not 1.55).
    QTest::newRow("two user changes in one connection")
        << section(D) + record(0, "UserChanged", "37329,125", "0,0625", "5") +
               record(1, "Offline", "37329,1875", "0,0625", "4") + blank
        << QList<LogEntry>{userChanged(at(D, 6), at(D, 7.5), 1.0),
                           userChanged(at(D, 7.5), at(D, 9), 1.75, QStringLiteral("Nutzer 2")),
                           offline(at(D, 9), at(D, 12), 3.3)}
        << section(D) + record(0, "UserChanged", "37329,125", "0,0625", "5") +
               record(1, "Offline", "37329,1875", "0,0625", "4") +
               record(2, "UserChanged", "37329,25", "0,0625", "1") +
               record(3, "UserChanged", "37329,3125", "0,0625", "0,75", "Nutzer 2") +
               record(4, "Offline", "37329,375", "0,125", "1,54999995231628") + blank;

    // Costs beyond single precision are written as its largest value and
    // never as an infinity that would read back as 0.
    QTest::newRow("running cost beyond single precision")
        << QByteArray() << QList<LogEntry>{offline(at(D, 6), at(D, 12), 1e300)}
        << section(D) + record(0, "Offline", "37329,25", "0,25", "3,40282346638529E38") + blank;
    // A huge amount already in the log is subtracted like any other, and a result below zero is
    // written as 0. The old line keeps its text 1E300, because existing values are carried over
    // and not formatted again.
    QTest::newRow("logged cost beyond single precision")
        << section(D) + record(0, "UserChanged", "37329,125", "0,0625", "1E300") + blank
        << QList<LogEntry>{offline(at(D, 6), at(D, 12), 5.0)}
        << section(D) + record(0, "UserChanged", "37329,125", "0,0625", "1E300") +
               record(1, "Offline", "37329,25", "0,25", "0") + blank;

    // The running cost can be lower than the amount already logged: 1.5 - 2 would be -0.5. The
    // record gets 0, so a negative cost does not enter the log.
    QTest::newRow("running cost below what was logged")
        << QByteArray()
        << QList<LogEntry>{userChanged(at(D, 6), at(D, 9), 2.0), offline(at(D, 9), at(D, 12), 1.5)}
        << section(D) + record(0, "UserChanged", "37329,25", "0,125", "2") +
               record(1, "Offline", "37329,375", "0,125", "0") + blank;

    {
        LogEntry unknown = offline(at(D, 6), at(D, 12), 1.5);
        // With dialUp off, the name in the entry is ignored. The entry still says "Eintrag 1", but
        // the file must show "Unbekannt".
        unknown.dialUp = false;
        QTest::newRow("online state from the system: connection unknown")
            << QByteArray() << QList<LogEntry>{unknown}
            << section(D) +
                   record(0, "Offline", "37329,25", "0,25", "1,5", "Nutzer 1", "Unbekannt") + blank;
    }

    // Half a second is about 5.787E-6 of a day, small enough for the exponent form. The digits
    // after 5,78703 come from subtracting two day numbers near 37329, and 0.01 shows its
    // single-precision value.
    QTest::newRow("sub-second duration in scientific notation")
        << QByteArray() << QList<LogEntry>{offline(at(D, 12), at(D, 12) + 0.5 / 86400, 0.01)}
        << section(D) +
               record(0, "Offline", "37329,5", "5,78703475184739E-6", "0,00999999977648258") +
               blank;

    // Keys in other case are the same keys, for the free number and the walk.
    const QByteArray lower = "0_event=Event_UserChanged\r\n0_verbindung=Eintrag 1\r\n"
                             "0_user=Nutzer 1\r\n0_START=37329,25\r\n0_duration=0,125\r\n"
                             "0_COST=1\r\n0_unit=Euro\r\n";
    // If the case mattered, number 0 would look free and the user change would not be found. As it
    // is, the entry becomes record 1 with cost 3 - 1 = 2, and the lower-case lines stay as they
    // are.
    QTest::newRow("keys in other case")
        << section(D) + lower + blank << QList<LogEntry>{offline(at(D, 9), at(D, 12), 3.0)}
        << section(D) + lower + record(1, "Offline", "37329,375", "0,125", "2") + blank;

    // The walk gives up after 10 earlier days in a row without a user change.
    const auto emptyDays = [&](qint64 from, qint64 to) {
        QByteArray bytes;
        for (qint64 d = from; d <= to; ++d)
            bytes += section(d) + blank;
        return bytes;
    };
    // The sections for D - 8 to D - 1 hold no records but exist, and that is what lets the walk
    // pass through them. The user change in D - 9 is reached, so the cost is 3 - 1 = 2.
    const QByteArray nineDaysBack = section(D - 9) +
                                    record(0, "UserChanged", "37320,75", "0,25", "1") + blank +
                                    emptyDays(D - 8, D - 1);
    QTest::newRow("user change 9 days back is found")
        << nineDaysBack << QList<LogEntry>{offline(at(D, 0), at(D, 6), 3.0)}
        << nineDaysBack + section(D) + record(0, "Offline", "37329", "0,25", "2") + blank;
    // One more empty day than in the row before, which puts the user change at D - 10, beyond the
    // walk's reach. Nothing is subtracted and the full 3 is written; the two rows together pin the
    // limit from both sides.
    const QByteArray tenDaysBack = section(D - 10) +
                                   record(0, "UserChanged", "37319,75", "0,25", "1") + blank +
                                   emptyDays(D - 9, D - 1);
    QTest::newRow("user change 10 days back is not")
        << tenDaysBack << QList<LogEntry>{offline(at(D, 0), at(D, 6), 3.0)}
        << tenDaysBack + section(D) + record(0, "Offline", "37329", "0,25", "3") + blank;
    // There is no section for D - 1 here. Unlike an empty section, a missing one stops the walk,
    // so the user change of D - 2 is not seen and the cost stays 3.
    const QByteArray dayMissing =
        section(D - 2) + record(0, "UserChanged", "37327,75", "0,25", "1") + blank;
    QTest::newRow("a day without a section ends the walk")
        << dayMissing << QList<LogEntry>{offline(at(D, 0), at(D, 6), 3.0)}
        << dayMissing + section(D) + record(0, "Offline", "37329", "0,25", "3") + blank;
}

// Runs one row of the table: writes the old file if there is one, adds the entries in order, then
// compares the whole file. The order matters, because each number and cost depends on the records
// already in the file.
void TestLogWriter::append()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<LogEntry>, entries);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    const QString fallback = dir.filePath(QStringLiteral("fallback.LOG"));
    // isNull() and not isEmpty(): an empty array would stand for an existing file without content.
    if (!before.isNull())
        QVERIFY(writeBytes(path, before));

    for (const LogEntry& e : entries) {
        const LogWriteResult result = updateLogFile(path, fallback, e, QStringLiteral(","));
        QVERIFY(result.ok());
        QCOMPARE(result.check.path, path);
        QVERIFY(!result.check.movedToDefault);
        // Step 9 is also what a failed save reports in failedWriteKeepsOldFile(), so the step does
        // not show success by itself; ok() is checked as well.
        QCOMPARE(result.step, 9);
    }
    const QByteArray written = readBytes(path);
    // QCOMPARE shortens long byte arrays in its message, so both texts are printed in full first.
    if (written != after) {
        qInfo().noquote() << "written:\n" << written << "\nexpected:\n" << after;
    }
    QCOMPARE(written, after);
    QVERIFY(!QFile::exists(fallback));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary left behind
}

void TestLogWriter::checkLogFile_data()
{
    QTest::addColumn<QString>("path"); // relative to a temporary folder
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("defaultExisting");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("movedToDefault");

    using S = LogFileCheck::Status;
    QTest::newRow("file there") << "Tallix.LOG" << true << false << int(S::Existed) << false;
    QTest::newRow("file missing") << "Tallix.LOG" << false << false << int(S::Created) << false;
    // It is the missing folder, not the missing file, that sends the log to the default path. In
    // the row before, the folder exists and the file is simply created where it was asked for.
    QTest::newRow("folder missing")
        << "gone/Tallix.LOG" << false << false << int(S::Created) << true;
    QTest::newRow("folder missing, default there")
        << "gone/Tallix.LOG" << false << true << int(S::Existed) << true;
    QTest::newRow("no folder at all") << "" << false << false << int(S::Created) << true;
    // The folder around "sub" exists, so there is no move to the default, but no file can be
    // created under a name that a folder already has.
    QTest::newRow("path is a folder") << "sub" << false << false << int(S::NotCreated) << false;
}

void TestLogWriter::checkLogFile()
{
    QFETCH(QString, path);
    QFETCH(bool, existing);
    QFETCH(bool, defaultExisting);
    QFETCH(int, status);
    QFETCH(bool, movedToDefault);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Gives the row "path is a folder" something to point to. "gone" is deliberately not created.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // An empty path stands for a bare file name without a folder. It would resolve against the
    // working directory of the test, so the check further down makes sure that nothing was created
    // there.
    const QString logPath = path.isEmpty() ? QStringLiteral("Tallix.LOG") : dir.filePath(path);
    const QString defaultPath = dir.filePath(QStringLiteral("default.LOG"));
    const QByteArray old = "[37329]\r\n0_Event=Event_Offline\r\n\r\n";
    if (existing)
        QVERIFY(writeBytes(logPath, old));
    if (defaultExisting)
        QVERIFY(writeBytes(defaultPath, old));

    // The time is passed in and not taken from the clock, so the creation line can be compared
    // literally: 18 hours plus 330 seconds gives 18:05:30.
    const double now = at(D, 18) + (5 * 60 + 30) / 86400.0; // 18:05:30
    // The qualification is needed: inside this class the plain name would find the test method of
    // the same name, which takes no arguments.
    const LogFileCheck check = tallix::checkLogFile(logPath, defaultPath, now);
    QCOMPARE(int(check.status), status);
    QCOMPARE(check.movedToDefault, movedToDefault);
    QCOMPARE(check.path, movedToDefault ? defaultPath : logPath);
    QVERIFY(!QFile::exists(QStringLiteral("Tallix.LOG"))); // never beside the test

    switch (check.status) {
    case LogFileCheck::Status::Existed:
        QCOMPARE(readBytes(check.path), old);
        break;
    case LogFileCheck::Status::Created:
        QCOMPARE(readBytes(check.path),
                 QByteArray("Tallix - Log-Datei: Erzeugt am 14.03.2002 um 18:05:30 Uhr!\r\n"));
        break;
    case LogFileCheck::Status::NotCreated:
        QVERIFY(!QFileInfo(check.path).isFile());
        break;
    }
}

void TestLogWriter::missingFolderMovesToDefaultOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString defaultPath = dir.filePath(QStringLiteral("Tallix.LOG"));

    // The folder "gone" does not exist, so the first call has to create the default file and
    // report the move together with the path it used.
    const LogWriteResult first = updateLogFile(dir.filePath(QStringLiteral("gone/Tallix.LOG")),
                                               defaultPath, offline(at(D, 6), at(D, 9), 1.0));
    QVERIFY(first.ok());
    QVERIFY(first.check.movedToDefault);
    QCOMPARE(first.check.path, defaultPath);

    // The engine keeps the new path; the next record goes there quietly.
    const LogWriteResult second =
        updateLogFile(first.check.path, defaultPath, offline(at(D, 12), at(D, 15), 2.0));
    QVERIFY(second.ok());
    QVERIFY(!second.check.movedToDefault);
    // Number 1 shows that the second record joined the first in the same section, as numbers start
    // at 0.
    QCOMPARE(second.record, 1);
    QCOMPARE(LogReader().load(defaultPath), LogReader::Status::Loaded);
    LogReader reader;
    reader.load(defaultPath);
    QCOMPARE(reader.recordCount(D), 2);
}

void TestLogWriter::failedWriteKeepsOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    QByteArray old;
    // The sections run from D to D + 49, but their records all carry the same start. That is
    // enough here, as the old file matters only for its size and for being kept byte for byte.
    for (int day = 0; day < 50; ++day)
        old += section(D + day) + record(0, "Offline", "37329,25", "0,25", "1,5") + "\r\n";
    QVERIFY(writeBytes(path, old));

    LogWriteResult result;
    {
        // Room for less than the old file: the rewrite cannot complete.
        FileSizeLimit limit(rlim_t(old.size() / 2));
        QVERIFY(limit.ok());
        result = updateLogFile(path, dir.filePath(QStringLiteral("default.LOG")),
                               offline(at(D + 60, 6), at(D + 60, 9), 1.0));
    }
    QCOMPARE(int(result.status), int(LogWriteResult::Status::NotSaved));
    QCOMPARE(result.step, 9);
    QCOMPARE(readBytes(path), old);
    // The folder must hold the log alone: neither a half-written temporary nor the default file
    // may remain, since a failed save is not a reason to switch paths.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Tallix.LOG")});

    // The next record, with room again, goes in as usual.
    const LogWriteResult next = updateLogFile(path, dir.filePath(QStringLiteral("default.LOG")),
                                              offline(at(D + 60, 6), at(D + 60, 9), 1.0));
    QVERIFY(next.ok());
    QVERIFY(readBytes(path).startsWith(old));
}

// Writes a half-second connection and reads it back, which fails if the reader does not understand
// the exponent form that such a short duration gets.
void TestLogWriter::subSecondDurationReadsBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    const double start = at(D, 12);
    const double now = start + 0.5 / 86400;
    QVERIFY(updateLogFile(path, path, offline(start, now, 0.01)).ok());

    LogReader reader;
    QCOMPARE(reader.load(path), LogReader::Status::Loaded);
    const std::optional<LogRecord> r = reader.record(D, 0);
    QVERIFY(r);
    QVERIFY(!r->damaged);
    // The text carries 15 significant digits, so the duration is compared with a tolerance. The
    // cost is expected as the single-precision value nearest to 0.01, about 0.00999999977648258.
    QVERIFY(qFuzzyCompare(r->duration, now - start));
    QCOMPARE(r->start, start);
    QCOMPARE(r->cost, double(0.01f));
}

// The log path can name any file (an update file sets it). A file that holds
// no day section and more than a new log's header and comments is not a log:
// it is never written over. What a log may hold around its days stays a log.
void TestLogWriter::foreignFileIsNeverWrittenOver_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("foreign");
    QTest::newRow("a letter") << QByteArray("Liebe Anna,\r\nbis bald!\r\n") << true;
    QTest::newRow("the configuration")
        << QByteArray("; Tallix\r\n[General]\r\nAskUser=1\r\n\r\n[User 0]\r\nName=A\r\n") << true;
    QTest::newRow("keys without a section") << QByteArray("0_Cost=1,5\r\n") << true;
    // The whole name between the brackets must be a day number; digits at its start do not make
    // the section a day.
    QTest::newRow("a section named like no day") << QByteArray("[37329a]\r\n") << true;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("blank lines") << QByteArray("\r\n \r\n") << false;
    QTest::newRow("a new log's header")
        << QByteArray("Tallix - Log-Datei: Erzeugt am 14.03.2002 um 18:05:30 Uhr!\r\n") << false;
    QTest::newRow("header, mark and comments")
        << QByteArray("\xef\xbb\xbfTallix - Log-Datei: Erzeugt am 14.03.2002 um 18:05:30 Uhr!\r\n"
                      "; meine Notiz\r\n")
        << false;
    // One real day section is enough for the file to count as a log, even with loose text and an
    // unrelated section before it.
    QTest::newRow("a day among other things")
        << QByteArray("Notizen\r\n[Notiz]\r\nx=1\r\n") + section(D - 1) +
               record(0, "Offline", "37328,25", "0,25", "1")
        << false;
}

void TestLogWriter::foreignFileIsNeverWrittenOver()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, foreign);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Brief.txt"));
    const QString fallback = dir.filePath(QStringLiteral("Tallix.LOG"));
    QVERIFY(writeBytes(path, before));
    // Checks the classification by itself first, then its effect through updateLogFile(). A
    // failure here points at the recognition, a later one at the writing.
    QCOMPARE(isForeignToLog(before), foreign);

    const LogWriteResult result =
        updateLogFile(path, fallback, offline(at(D, 6), at(D, 12), 1.5), QStringLiteral(","));
    if (foreign) {
        QCOMPARE(result.status, LogWriteResult::Status::NotALog);
        QCOMPARE(readBytes(path), before);
    } else {
        QVERIFY(result.ok());
        // Looks for the new section and record only, because the rows leave different content
        // around them.
        QVERIFY(
            readBytes(path).contains(section(D) + record(0, "Offline", "37329,25", "0,25", "1,5")));
    }
    // A refused file does not divert the record to the default path either; the caller learns of
    // it through the status.
    QVERIFY(!QFile::exists(fallback));
}

// A section dated later than the record's day stands last (the clock was
// wrong once). The record's day keeps being written at the end of the file:
// its section moves there, its old lines become comments of the same
// length, and nothing else of the file is written. Every reader still sees
// each record once, in its day.
void TestLogWriter::laterDatedLastSectionWritesOnlyTheEnd_data()
{
    QTest::addColumn<qint64>("day"); // of the new record
    QTest::addColumn<int>("number"); // it gets
    QTest::addColumn<bool>("moves"); // the day's section goes to the end

    // Day D + 1 already holds records 0 and 1, so the new one gets number 2. The number must carry
    // on although the section moves behind the one for D + 4000.
    QTest::newRow("day in the middle") << D + 1 << 2 << true;
    QTest::newRow("first day") << D << 1 << true;
    // A day without a section has no lines to move. Its section is simply added after the
    // later-dated one, which leaves the days out of order in the file.
    QTest::newRow("new day before the later one") << D + 2 << 0 << false;
    QTest::newRow("the later day itself") << D + 4000 << 1 << false;
}

void TestLogWriter::laterDatedLastSectionWritesOnlyTheEnd()
{
    QFETCH(qint64, day);
    QFETCH(int, number);
    QFETCH(bool, moves);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    const QByteArray first = section(D) + record(0, "Offline", "37329,25", "0,25", "1,5") + "\r\n";
    const QByteArray middle = section(D + 1) + record(0, "Offline", "37330,25", "0,25", "1") +
                              record(1, "Offline", "37330,5", "0,125", "2") + "\r\n";
    const QByteArray later =
        section(D + 4000) + record(0, "Offline", "41329,5", "0,125", "3") + "\r\n";
    const QByteArray before = first + middle + later;
    QVERIFY(writeBytes(path, before));
    // Identifies the file on disk. Replacing the log by a new file under the same name would give
    // another inode, while writing into the existing one keeps it.
    const auto inode = [&] {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_ino) : -1;
    };
    const qint64 fileId = inode();

    const QString fallback = dir.filePath(QStringLiteral("fallback.LOG"));
    // Twice: the second record of the day finds its section last.
    QByteArray expected = before;
    for (int i = 0; i < 2; ++i) {
        const double start = double(day) + (12 + i) / 24.0;
        const LogWriteResult result = updateLogFile(
            path, fallback, offline(start, start + 1.0 / 48, 0.5), QStringLiteral(","));
        QVERIFY(result.ok());
        QVERIFY(result.inPlace);
        QCOMPARE(result.record, number + i);
        const QByteArray after = readBytes(path);
        QCOMPARE(inode(), fileId); // never written anew
        const QString point = QStringLiteral(",");
        // The duration is formed by the same addition and subtraction as in the call, so it
        // carries the same rounding; formatting 1.0 / 48 directly could give other last digits.
        // The temporary strings live until the whole expression is done, by which time record()
        // has copied their text.
        const QByteArray added =
            record(number + i, "Offline", formatGeneral(start, point).toLatin1().constData(),
                   formatGeneral(1.0 / 48 + start - start, point).toLatin1().constData(), "0,5");
        if (i == 0 && moves) {
            // The day's old lines stay where they were, as comments, and the
            // section follows the later one with the record added.
            const QByteArray& old = day == D ? first : middle;
            QByteArray comments = old;
            // Visits the start of each line and replaces its first character, so "[37330]" becomes
            // ";37330]" and the length stays the same. Blank lines start with CR and are left
            // alone. The loop ends because the text ends in a line feed; otherwise indexOf() would
            // give -1 and start over at 0.
            for (qsizetype at = 0; at < comments.size(); at = comments.indexOf('\n', at) + 1) {
                if (comments[at] != '\r')
                    comments[at] = ';';
            }
            // The offset found in "before" is valid because nothing has been changed in the
            // expected text yet on the first pass.
            expected.replace(before.indexOf(old), old.size(), comments);
            // chopped(2) takes off the blank line that closes the old section, so the new record
            // follows the others directly and the blank line comes after it.
            expected += old.chopped(2) + added + "\r\n";
        } else if (i == 0 && day == D + 2) {
            expected += section(day) + added + "\r\n";
        } else {
            // The day's section is the last one: the file grows by the record.
            expected.chop(2);
            expected += added + "\r\n";
        }
        QCOMPARE(after, expected);
        // The journal that belongs to a write at the end must be gone once the write is complete.
        QVERIFY(!QFile::exists(tailJournalPath(path)));

        LogReader reader(QStringLiteral(","));
        QCOMPARE(reader.load(path), LogReader::Status::Loaded);
        const std::vector<qint64> days = reader.days();
        // Only the row for D + 2 adds a day to the three in the file. A moved section must not
        // count twice, which it would if its old lines were still read.
        QCOMPARE(days.size(), size_t(day == D + 2 ? 4 : 3));
        int records = 0;
        for (const qint64 d : days) {
            // Numbers start at 0, so the highest plus one equals the count only if the day has no
            // gap.
            QCOMPARE(reader.highestRecordNumber(d) + 1, reader.recordCount(d));
            records += reader.recordCount(d);
        }
        // The file starts with four records: one in D, two in D + 1 and one in D + 4000. Each pass
        // adds one.
        QCOMPARE(records, 4 + 1 + i);
        const std::optional<LogRecord> r = reader.record(day, number + i);
        QVERIFY(r);
        QCOMPARE(r->start, start);
        QCOMPARE(r->cost, 0.5);
    }
}

QTEST_GUILESS_MAIN(TestLogWriter)
#include "tst_logwriter.moc"
