/*
 * Checks how damage in a log is counted and put into words. Small helpers build logs with chosen
 * defects; a LogReader loads them, and findLogDamage gets that reader with the same bytes, or
 * findLogDamageInFile gets it with the path. The result holds four counts: damaged records,
 * records behind a gap in the numbering, records outside the day sections and lines without an
 * equals sign. The last test starts from such counts and checks the German texts made of them.
 */
#include "evaluation/LogDamage.h"
#include "log/LogReader.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

namespace {

constexpr qint64 kDay = 46000; // 09.12.2025

// A record of seven keys; `skip` leaves the key with that suffix out.
QByteArray record(int n, const char* skip = "", const char* cost = "1,5")
{
    QByteArray out;
    const QByteArray number = QByteArray::number(n);
    const std::pair<const char*, QByteArray> keys[] = {{"_Event", "Event_Offline"},
                                                       {"_Verbindung", "Eintrag 1"},
                                                       {"_User", "Nutzer 1"},
                                                       {"_Start", "46000,5"},
                                                       {"_Duration", "0,01"},
                                                       {"_Cost", cost},
                                                       {"_Unit", "Euro"}};
    for (const auto& [suffix, value] : keys) {
        // The default, an empty suffix, matches none of the keys, so the record is written whole.
        if (qstrcmp(suffix, skip) != 0)
            out += number + suffix + '=' + value + "\r\n";
    }
    return out;
}

QByteArray section(qint64 day)
{
    return '[' + QByteArray::number(day) + "]\r\n";
}

const QByteArray kHeader = "Tallix - Log-Datei: Erzeugt am 09.12.2025 um 10:00:00 Uhr!\r\n";

} // namespace

class TestLogDamage : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
    void period_data();
    void period();
    void fileReadsAsBytes();
    void texts();
};

void TestLogDamage::kinds_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("damaged");
    QTest::addColumn<int>("behindGap");
    QTest::addColumn<int>("outsideDays");
    QTest::addColumn<int>("withoutEquals");

    const QByteArray day = section(kDay);
    QTest::newRow("whole records, header, comment and empty lines")
        << kHeader + day + record(0) + "; a comment\r\n\r\n" + record(1) << 0 << 0 << 0 << 0;
    QTest::newRow("no file") << QByteArray() << 0 << 0 << 0 << 0;
    QTest::newRow("a cost that does not read")
        << day + record(0) + record(1, "", "zwei") << 1 << 0 << 0 << 0;
    QTest::newRow("a missing connection and a missing duration")
        << day + record(0, "_Verbindung") + record(1, "_Duration") << 2 << 0 << 0 << 0;
    QTest::newRow("gap after record 1, record 0 there")
        << day + record(0) + record(1) + record(3) + record(4) << 0 << 2 << 0 << 0;
    QTest::newRow("record 0 missing") << day + record(1) + record(2) << 0 << 2 << 0 << 0;
    // Record 1 lacks its cost and has no record 0 before it, so it enters both counts; record 2 is
    // whole and enters the second one alone.
    QTest::newRow("a damaged record the table shows without record 0")
        << day + record(1, "_Cost") + record(2) << 1 << 2 << 0 << 0;
    // What counts is the records behind the gap, here one, and not the numbers missing in between.
    QTest::newRow("a record far beyond the others")
        << day + record(0) + record(100000) << 0 << 1 << 0 << 0;
    // Record 0 has just its event and is damaged for want of the other keys. Record 2 is expected
    // as behind the gap alone.
    QTest::newRow("keys in any case, blanks before =")
        << day + "0_EVENT =Event_Offline\r\n2_event= x\r\n"
        << 1 << 1 << 0 << 0;
    // The second name ends in the letter l and not the digit 1, so both its records count as
    // outside the days, whole as they are.
    QTest::newRow("section name not a day number")
        << section(kDay) + record(0) + "[4600l]\r\n" + record(0) + record(1) << 0 << 0 << 2 << 0;
    // The repeated section is not joined to the first one: its record 1 would continue the
    // numbering there, yet it counts as outside the days.
    QTest::newRow("second section of a day")
        << section(kDay) + record(0) + section(kDay + 1) + record(0) + section(kDay) + record(1)
        << 0 << 0 << 1 << 0;
    // The three are the cost line, irgendwas and kaputt, the last one in a section that is no day.
    // The header and the section names have no equals sign either but do not count.
    QTest::newRow("lines without =")
        << kHeader + day + record(0) + "0_Cost 1,5\r\nirgendwas\r\n" + "[text]\r\nkaputt\r\n"
        << 0 << 0 << 0 << 3;
    // An equals sign alone makes no record: a=b has no number in front, so nothing is counted as
    // outside the days.
    QTest::newRow("empty non-day section") << day + record(0) + "[Notizen]\r\na=b\r\n"
                                           << 0 << 0 << 0 << 0;
    // The mark must not become part of the section name, or the records would no longer belong to
    // a day.
    QTest::newRow("byte order mark, LF line ends")
        << QByteArray("\xEF\xBB\xBF") + "[46000]\n0_Event=Event_Offline\n2_Event=x\n"
        << 1 << 1 << 0 << 0;
}

void TestLogDamage::kinds()
{
    QFETCH(QByteArray, log);
    QFETCH(int, damaged);
    QFETCH(int, behindGap);
    QFETCH(int, outsideDays);
    QFETCH(int, withoutEquals);
    LogReader reader(QStringLiteral(","));
    reader.loadBytes(log);
    const LogDamage damage = findLogDamage(reader, log);
    QCOMPARE(damage.damagedRecords, damaged);
    QCOMPARE(damage.recordsBehindGap, behindGap);
    QCOMPARE(damage.recordsOutsideDays, outsideDays);
    QCOMPARE(damage.linesWithoutEquals, withoutEquals);
    // any() has to agree with the four counts, so one kind of damage is enough.
    QCOMPARE(damage.any(), damaged + behindGap + outsideDays + withoutEquals > 0);
}

void TestLogDamage::period_data()
{
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<int>("damaged");
    QTest::addColumn<int>("behindGap");
    // Sections that are no day and lines without "=" count for any period.
    QTest::newRow("all days") << -kAllDays << kAllDays << 2 << 2;
    // The first day has the record without its user; the second has the cost that does not read
    // and records 2 and 3 behind the missing 1. Together they give the 1 + 1 and 0 + 2 of the row
    // for all days.
    QTest::newRow("first day") << kDay << kDay << 1 << 0;
    QTest::newRow("second day") << kDay + 1 << kDay + 1 << 1 << 2;
    QTest::newRow("no day of the log") << kDay + 5 << kDay + 9 << 0 << 0;
}

void TestLogDamage::period()
{
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(int, damaged);
    QFETCH(int, behindGap);
    const QByteArray log = section(kDay) + record(0, "_User") + "[x]\r\n" + record(0) +
                           "ohne Gleichheitszeichen\r\n" + section(kDay + 1) + record(0, "", "?") +
                           record(2) + record(3);
    LogReader reader(QStringLiteral(","));
    reader.loadBytes(log);
    const LogDamage damage = findLogDamage(reader, log, first, last);
    QCOMPARE(damage.damagedRecords, damaged);
    QCOMPARE(damage.recordsBehindGap, behindGap);
    QCOMPARE(damage.recordsOutsideDays, 1);
    QCOMPARE(damage.linesWithoutEquals, 1);
}

void TestLogDamage::fileReadsAsBytes()
{
    // Record 0 lacks its unit, record 2 follows a gap, kaputt has no equals sign, and the records
    // in [4600l] and in the repeated day section make two outside the days.
    const QByteArray log = kHeader + section(kDay) + record(0, "_Unit") + record(2) +
                           "[4600l]\r\n" + record(0) + "kaputt\r\n" + section(kDay) + record(0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    QVERIFY(writeBytes(path, log));
    LogReader reader(QStringLiteral(","));
    QCOMPARE(reader.load(path), LogReader::Status::Loaded);
    const LogDamage fromFile = findLogDamageInFile(reader, path);
    QCOMPARE(fromFile.damagedRecords, 1);
    QCOMPARE(fromFile.recordsBehindGap, 1);
    QCOMPARE(fromFile.recordsOutsideDays, 2);
    QCOMPARE(fromFile.linesWithoutEquals, 1);
    // A missing file: nothing to report.
    QVERIFY(!findLogDamageInFile(LogReader(), dir.filePath(QStringLiteral("fehlt.LOG"))).any());
}

void TestLogDamage::texts()
{
    QCOMPARE(logDamageNote(LogDamage{}), QString());
    LogDamage one;
    // A count of 1 takes the singular, and the three kinds at 0 are left out of the sentence.
    one.recordsBehindGap = 1;
    QCOMPARE(logDamageNote(one),
             QStringLiteral("Hinweis: Die Log-Datei ist beschädigt: 1 Eintrag hinter einer Lücke "
                            "in der Nummerierung, den Grafiken und Statistik nicht zählen."));
    LogDamage all;
    // Four different numbers, so a count that ends up in the wrong part shows.
    all.damagedRecords = 7;
    all.recordsBehindGap = 3;
    all.recordsOutsideDays = 2;
    all.linesWithoutEquals = 4;
    const QStringList parts = logDamageParts(all);
    QCOMPARE(parts.size(), 4);
    QVERIFY(parts[0].startsWith(QStringLiteral("7 Einträge mit fehlenden oder unlesbaren")));
    QVERIFY(parts[1].startsWith(QStringLiteral("3 Einträge hinter einer Lücke")));
    QVERIFY(parts[2].startsWith(QStringLiteral("2 Einträge in Abschnitten")));
    QCOMPARE(parts[3], QStringLiteral("4 Zeilen ohne „=“, die übergangen werden"));
    // The window and the command line say the same.
    const QString message = logDamageMessage(all);
    const QString note = logDamageNote(all);
    // The message gives each part a line of its own with a full stop; the note just has to contain
    // the same words.
    for (const QString& part : parts) {
        QVERIFY(message.contains(QStringLiteral("\n- ") + part + QLatin1Char('.')));
        QVERIFY(note.contains(part));
    }
}

QTEST_GUILESS_MAIN(TestLogDamage)
#include "tst_logdamage.moc"
