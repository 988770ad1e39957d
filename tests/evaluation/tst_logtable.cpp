/*
 * Tests how log records become table rows and how rows picked in the table are deleted from the
 * log. The cell text links the two: buildLogTable() and logTableCell() produce it, and
 * deleteLogEntry() finds the record by the same texts, without being given a record number. Some
 * tests work on documents in memory; the file tests at the end add the journal, the lock and the
 * writing back. Sections are named by day, counted from 30.12.1899. Record numbers within a day
 * should have no gaps, because a gap can hide the records above it, so a deletion renumbers the
 * later ones.
 */
#include "Fixture.h"
#include "evaluation/LogEditing.h"
#include "evaluation/LogTable.h"
#include "log/LogFileLock.h"
#include "log/LogReader.h"
#include "log/LogWriter.h"
#include "storage/ProfileDocument.h"
#include "storage/TailJournal.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

using namespace tallix;
using namespace tallix::test;

namespace {

using Rows = QList<QStringList>;

EvaluationFormat german(double mwst = 16.0, int decimals = 2)
{
    EvaluationFormat f;
    f.point = QStringLiteral(",");
    f.mwst = mwst;
    f.decimals = decimals;
    return f;
}

// This comma is the decimal sign of the numbers stored in the log, as in 46000,75. It is separate
// from the point in EvaluationFormat, which governs the cells shown.
LogReader readerOf(const QByteArray& bytes)
{
    LogReader reader(QStringLiteral(","));
    reader.loadBytes(bytes);
    return reader;
}

Rows cellsOf(const LogTable& table, const EvaluationFormat& format)
{
    Rows rows;
    for (const LogTableRow& row : table.rows) {
        QStringList cells;
        for (int c = 0; c < LogColumnCount; ++c)
            cells << logTableCell(row, c, format);
        rows << cells;
    }
    return rows;
}

// value(c) gives an empty string past the end of the list, so a short list leaves the remaining
// cells empty.
LogTableCells cellArray(const QStringList& cells)
{
    LogTableCells out;
    for (int c = 0; c < LogColumnCount; ++c)
        out[size_t(c)] = cells.value(c);
    return out;
}

// Cells in column order, used both as expected table rows and as selections to delete. The end
// column is a time without a date: 06:00 plus 36 hours shows as 18:00:00, although that is the
// next day.
const QStringList kNewest = {
    QStringLiteral("11.12.25"),  QStringLiteral("06:00:00"),       QStringLiteral("18:00:00"),
    QStringLiteral("36:00:00"),  QStringLiteral("0,50 Euro"),      QStringLiteral("0,58 Euro"),
    QStringLiteral("Unbekannt"), QStringLiteral("Hans \"HH\" M."), QString()};
const QStringList kMiddle = {
    QStringLiteral("09.12.25"),  QStringLiteral("18:00:00"),  QStringLiteral("18:15:00"),
    QStringLiteral("00:15:00"),  QStringLiteral("2,00 Euro"), QStringLiteral("2,32 Euro"),
    QStringLiteral("Eintrag 2"), QStringLiteral("Nutzer 2"),  QString()};
const QStringList kOldest = {
    QStringLiteral("09.12.25"),  QStringLiteral("12:00:00"),  QStringLiteral("13:30:00"),
    QStringLiteral("01:30:00"),  QStringLiteral("1,00 Euro"), QStringLiteral("1,16 Euro"),
    QStringLiteral("Eintrag 1"), QStringLiteral("Nutzer 1"),  QString()};

// One record of a day in the writer's layout.
QByteArray record(int n, const char* start, const char* duration, const char* cost,
                  const char* user = "Nutzer 1", const char* unit = "Euro")
{
    // Produces seven keys, without a section line or volume keys; callers add those themselves.
    // The key counts checked after deletions follow from this: 14 for two records, 16 if one of
    // them also has RxBytes and TxBytes.
    const QByteArray p = QByteArray::number(n);
    return p + "_Event=Event_Offline\r\n" + p + "_Verbindung=Eintrag 1\r\n" + p + "_User=" + user +
           "\r\n" + p + "_Start=" + start + "\r\n" + p + "_Duration=" + duration + "\r\n" + p +
           "_Cost=" + cost + "\r\n" + p + "_Unit=" + unit + "\r\n";
}

} // namespace

class TestLogTable : public QObject
{
    Q_OBJECT

private slots:
    void fixtureTable();
    void netCost_data();
    void netCost();
    void reversingTwiceRestores();
    void period_data();
    void period();
    void countsDownFromHighestNumber();
    void totals_data();
    void totals();
    void dateCell_data();
    void dateCell();

    void deleteOnlyRecordOfDay();
    void deleteOneOfTwoIdentical();
    void deleteMovesLaterRecordsDown();
    void deleteKeepsTheVolumeWithItsRecord();
    void volumeColumn();
    void deleteMatchesSixCells_data();
    void deleteMatchesSixCells();
    void deleteEmptyRowDeletesNothing();
    void deleteFileAtomicallyAndOnce();
    void deleteFromMissingFile();
    void deleteWaitsForAnUnappliedJournal();
    void deleteWaitsForAppendInFlight();
};

void TestLogTable::fixtureTable()
{
    const LogReader log = readerOf(fixtureLog());
    const LogTable table = buildLogTable(log, {kFixtureFirstDay, kFixtureLastDay, false});
    // Newest day first, within a day the highest number first; the damaged
    // section "[4600l]" is passed over.
    QCOMPARE(cellsOf(table, german()), (Rows{kNewest, kMiddle, kOldest}));
    QCOMPARE(table.entryCount, 3);
    // The total adds up the gross amounts. The duration is kept in days: 0.0625 + 0.0104 + 1.5 is
    // about 1.5729, and times 24 that makes 37.75 hours.
    QCOMPARE(table.totalCost, 1.16 + 2.32 + 0.58);
    QCOMPARE(formatDuration(table.totalDuration), QStringLiteral("37:45:00"));
    QVERIFY(table.complete);
}

// Net is gross divided by 1 + rate / 100: 1,16 at 16 % gives 1,00 and 2,38 at 19 % gives 2,00.
// Without decimals, 11,6 gives net 10 and is itself shown as 12. With no unit the blank after the
// amount stays, and splitting the cell later depends on that blank.
void TestLogTable::netCost_data()
{
    QTest::addColumn<double>("mwst");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QByteArray>("cost");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("gross");

    QTest::newRow("16 %") << 16.0 << 2 << QByteArray("1,16") << "Euro"
                          << "1,00 Euro"
                          << "1,16 Euro";
    QTest::newRow("19 %") << 19.0 << 2 << QByteArray("2,38") << "Euro"
                          << "2,00 Euro"
                          << "2,38 Euro";
    QTest::newRow("no tax") << 0.0 << 3 << QByteArray("0,125") << "Euro"
                            << "0,125 Euro"
                            << "0,125 Euro";
    QTest::newRow("no decimals") << 16.0 << 0 << QByteArray("11,6") << "DM"
                                 << "10 DM"
                                 << "12 DM";
    QTest::newRow("two-word unit") << 16.0 << 2 << QByteArray("1,16") << "Schweizer Franken"
                                   << "1,00 Schweizer Franken"
                                   << "1,16 Schweizer Franken";
    QTest::newRow("no unit") << 16.0 << 2 << QByteArray("1,16") << ""
                             << "1,00 "
                             << "1,16 ";
}

void TestLogTable::netCost()
{
    QFETCH(double, mwst);
    QFETCH(int, decimals);
    QFETCH(QByteArray, cost);
    QFETCH(QString, unit);
    QFETCH(QString, net);
    QFETCH(QString, gross);
    QByteArray bytes = "[46000]\r\n" + record(0, "46000,5", "0,01", cost.constData());
    // The key is removed altogether, so this row covers a record that has no unit key, not one
    // with an empty value.
    if (unit.isEmpty())
        bytes.replace("0_Unit=Euro\r\n", "");
    else
        bytes.replace("0_Unit=Euro", "0_Unit=" + unit.toLatin1());
    const LogTable table = buildLogTable(readerOf(bytes), {46000, 46000, false});
    QCOMPARE(table.rows.size(), size_t(1));
    QCOMPARE(logTableCell(table.rows[0], ColNetCost, german(mwst, decimals)), net);
    QCOMPARE(logTableCell(table.rows[0], ColCost, german(mwst, decimals)), gross);
}

void TestLogTable::reversingTwiceRestores()
{
    LogTable table = buildLogTable(readerOf(fixtureLog()), {kFixtureFirstDay, kFixtureLastDay});
    table.reverse();
    QCOMPARE(cellsOf(table, german()), (Rows{kOldest, kMiddle, kNewest}));
    table.reverse();
    QCOMPARE(cellsOf(table, german()), (Rows{kNewest, kMiddle, kOldest}));
}

// complete says whether the period takes in the file's days, not whether rows were found: 46000 to
// 46001 shows two rows but misses day 46002. A wider period keeps its own limits. With all set,
// the given 46001 is ignored and the limits become the file's first and last day.
void TestLogTable::period_data()
{
    QTest::addColumn<qint64>("begin");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<bool>("all");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<qint64>("usedBegin");
    QTest::addColumn<qint64>("usedEnd");

    QTest::newRow("whole file") << 46000LL << 46002LL << false << Rows{kNewest, kMiddle, kOldest}
                                << true << 46000LL << 46002LL;
    QTest::newRow("wider") << 45000LL << 47000LL << false << Rows{kNewest, kMiddle, kOldest} << true
                           << 45000LL << 47000LL;
    QTest::newRow("last day only")
        << 46001LL << 46002LL << false << Rows{kNewest} << false << 46001LL << 46002LL;
    QTest::newRow("first day only")
        << 46000LL << 46001LL << false << Rows{kMiddle, kOldest} << false << 46000LL << 46001LL;
    QTest::newRow("a day without records")
        << 46001LL << 46001LL << false << Rows{} << false << 46001LL << 46001LL;
    QTest::newRow("all: the file's first to last day")
        << 46001LL << 46001LL << true << Rows{kNewest, kMiddle, kOldest} << true << 46000LL
        << 46002LL;
}

void TestLogTable::period()
{
    QFETCH(qint64, begin);
    QFETCH(qint64, end);
    QFETCH(bool, all);
    QFETCH(Rows, rows);
    QFETCH(bool, complete);
    QFETCH(qint64, usedBegin);
    QFETCH(qint64, usedEnd);
    LogProgress progress;
    const LogTable table = buildLogTable(readerOf(fixtureLog()), {begin, end, all}, &progress);
    QCOMPARE(cellsOf(table, german()), rows);
    QCOMPARE(table.entryCount, int(rows.size()));
    QCOMPARE(table.complete, complete);
    QCOMPARE(table.beginDay, usedBegin);
    QCOMPARE(table.endDay, usedEnd);
    // The maximum counts the file's day sections whatever the period, so it is 2 even when no row
    // is found. The damaged section does not count.
    QCOMPARE(progress.maximum.load(), 2); // the two day sections
}

void TestLogTable::countsDownFromHighestNumber()
{
    // Record 1 lacks its event key: the table starts at the highest number
    // found stepping up from 1 (0 here) ... and a missing record 0 does not
    // hide the ones above it.
    const QByteArray gap =
        "[46000]\r\n" + record(0, "46000,1", "0,01", "1") +
        record(1, "46000,2", "0,01", "2").replace("1_Event=Event_Offline\r\n", "") +
        record(2, "46000,3", "0,01", "3");
    // Counting up stops at once because record 1 has no event key. The highest number stays 0, and
    // record 2 is not shown although it is intact.
    LogTable table = buildLogTable(readerOf(gap), {46000, 46000});
    QCOMPARE(table.rows.size(), size_t(1));
    QCOMPARE(table.rows[0].record, 0);

    const QByteArray noZero =
        "[46000]\r\n" + record(0, "46000,1", "0,01", "1").replace("0_Event=Event_Offline\r\n", "") +
        record(1, "46000,2", "0,01", "2") + record(2, "46000,3", "0,01", "3");
    table = buildLogTable(readerOf(noZero), {46000, 46000});
    // Here counting up reaches 2; on the way down, records 2 and 1 are taken and 0 is passed over.
    QCOMPARE(table.rows.size(), size_t(2));
    QCOMPARE(table.rows[0].record, 2);
    QCOMPARE(table.rows[1].record, 1);
}

void TestLogTable::totals_data()
{
    QTest::addColumn<double>("begin");
    QTest::addColumn<double>("end");
    QTest::addColumn<int>("entries");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("cost");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("one day") << 46000.0 << 46000.0 << 0 << 0.0 << 0.0
                             << QStringList{"Zeitraum: 1 Tage", "Verbindungen: 0",
                                            "Dauer (insges.): 00:00:00", "Kosten (insges.): 0,00"};
    // Computed on the date-time values: begin with its time of day.
    QTest::newRow("begin with time")
        << 45971.75 << 46000.0 << 3 << 1.5729166666666667 << 4.06
        << QStringList{"Zeitraum: 29 Tage", "Verbindungen: 3", "Dauer (insges.): 37:45:00",
                       "Kosten (insges.): 4,06"};
}

void TestLogTable::totals()
{
    QFETCH(double, begin);
    QFETCH(double, end);
    QFETCH(int, entries);
    QFETCH(double, duration);
    QFETCH(double, cost);
    QFETCH(QStringList, lines);
    QCOMPARE(logTotals(begin, end, entries, duration, cost, german()).lines(), lines);
    // The empty totals are a case of their own, with zero days and plain zeros. logTotals()
    // formats zero sums in full, as 00:00:00 and 0,00.
    QCOMPARE(emptyLogTotals().lines(), (QStringList{"Zeitraum: 0 Tage", "Verbindungen: 0",
                                                    "Dauer (insges.): 0", "Kosten (insges.): 0"}));
}

// Two-digit years change century between 50 and 51, and four-digit years are accepted as well.
// 31.02.25 has the right shape but is no date; it yields no day and does not slide into March. The
// -1 stands for the empty optional.
void TestLogTable::dateCell_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<qint64>("day");

    QTest::newRow("2025") << "09.12.25" << 46000LL;
    QTest::newRow("50 is 2050") << "01.01.50"
                                << qint64(QDate(1899, 12, 30).daysTo(QDate(2050, 1, 1)));
    QTest::newRow("51 is 1951") << "01.01.51"
                                << qint64(QDate(1899, 12, 30).daysTo(QDate(1951, 1, 1)));
    QTest::newRow("four digits") << "14.03.2002" << 37329LL;
    QTest::newRow("empty") << "" << -1LL;
    QTest::newRow("not a date") << "31.02.25" << -1LL;
    QTest::newRow("garbage") << "a.b.c" << -1LL;
}

void TestLogTable::dateCell()
{
    QFETCH(QString, cell);
    QFETCH(qint64, day);
    QCOMPARE(dayOfDateCell(cell).value_or(-1), day);
}

void TestLogTable::deleteOnlyRecordOfDay()
{
    ProfileDocument log;
    log.loadBytes(fixtureLog());
    const DeletedLogEntry gone = deleteLogEntry(log, cellArray(kNewest), german());
    QVERIFY(gone.deleted);
    QCOMPARE(gone.day, 46002);
    QCOMPARE(gone.cost, 0.58);
    QCOMPARE(gone.duration, 1.5);
    QVERIFY(!log.hasSection(QStringLiteral("46002")));
    QVERIFY(log.hasSection(QStringLiteral("46000")));
    QCOMPARE(log.keys(QStringLiteral("46000")).size(), 14);
}

void TestLogTable::deleteOneOfTwoIdentical()
{
    // Two identical records with another between them: the lower number
    // goes, the others move down.
    const QByteArray bytes = "[46000]\r\n" + record(0, "46000,5", "0,01", "1") +
                             record(1, "46000,6", "0,01", "2", "Nutzer 2") +
                             record(2, "46000,5", "0,01", "1");
    ProfileDocument log;
    log.loadBytes(bytes);
    LogTable table = buildLogTable(readerOf(bytes), {46000, 46000});
    QCOMPARE(table.rows.size(), size_t(3));
    QCOMPARE(table.rows[0].record, 2); // the upper one of the pair is shown first
    LogTableCells cells;
    for (int c = 0; c < LogColumnCount; ++c)
        cells[size_t(c)] = logTableCell(table.rows[0], c, german());
    // The cells were taken from record 2, yet record 0 is deleted: the texts fit both, and the
    // lower number wins. Old record 1 becomes 0 and old record 2 becomes 1, so the starts now read
    // 46000,6 and 46000,5.
    const DeletedLogEntry gone = deleteLogEntry(log, cells, german());
    QVERIFY(gone.deleted);
    QCOMPARE(gone.record, 0);
    const QString s = QStringLiteral("46000");
    QCOMPARE(log.readString(s, "0_User"), QStringLiteral("Nutzer 2"));
    QCOMPARE(log.readString(s, "0_Start"), QStringLiteral("46000,6"));
    QCOMPARE(log.readString(s, "1_Start"), QStringLiteral("46000,5"));
    QVERIFY(!log.hasKey(s, "2_Event"));
    QCOMPARE(log.keys(s).size(), 14);
}

// Moving a record down must also carry over which keys it lacks. Old record 1 has no volume and
// takes number 0; if just its existing keys were copied, it would inherit 0_RxBytes=111 from the
// deleted record. Old record 2 becomes 1 with its volume, which makes 7 + 9 = 16 keys.
void TestLogTable::deleteKeepsTheVolumeWithItsRecord()
{
    // Record 0 and 2 carry a volume, record 1 (older) none.
    const QByteArray bytes =
        "[46000]\r\n" + record(0, "46000,5", "0,01", "1") + "0_RxBytes=111\r\n0_TxBytes=11\r\n" +
        record(1, "46000,6", "0,01", "2", "Nutzer 2") + record(2, "46000,7", "0,01", "3") +
        "2_RxBytes=333\r\n2_TxBytes=33\r\n";
    ProfileDocument log;
    log.loadBytes(bytes);
    const LogTable table = buildLogTable(readerOf(bytes), {46000, 46000});
    QCOMPARE(table.rows.size(), size_t(3));
    QCOMPARE(table.rows[2].record, 0);
    LogTableCells cells;
    for (int c = 0; c < LogColumnCount; ++c)
        cells[size_t(c)] = logTableCell(table.rows[2], c, german());
    QVERIFY(deleteLogEntry(log, cells, german()).deleted);
    const QString s = QStringLiteral("46000");
    // The record without a volume stays without one; the other keeps its.
    QCOMPARE(log.readString(s, "0_User"), QStringLiteral("Nutzer 2"));
    QVERIFY(!log.hasKey(s, "0_RxBytes"));
    QVERIFY(!log.hasKey(s, "0_TxBytes"));
    QCOMPARE(log.readString(s, "1_RxBytes"), QStringLiteral("333"));
    QCOMPARE(log.readString(s, "1_TxBytes"), QStringLiteral("33"));
    QVERIFY(!log.hasKey(s, "2_RxBytes"));
    QVERIFY(!log.hasKey(s, "2_TxBytes"));
    QCOMPARE(log.keys(s).size(), 16);
}

// Received and sent are added: 1150000 + 50000 = 1200000 bytes show as 1,2 MB, with a megabyte of
// 1000000 bytes. Two stored zeros are a known volume and show as 0 B, while a record with RxBytes
// alone gets an empty cell.
void TestLogTable::volumeColumn()
{
    const QByteArray bytes = "[46000]\r\n" + record(0, "46000,5", "0,01", "1") +
                             "0_RxBytes=1150000\r\n0_TxBytes=50000\r\n" +
                             record(1, "46000,6", "0,01", "2") + "1_RxBytes=0\r\n1_TxBytes=0\r\n" +
                             record(2, "46000,7", "0,01", "3") + "2_RxBytes=5\r\n";
    const LogTable table = buildLogTable(readerOf(bytes), {46000, 46000});
    QCOMPARE(logTableHeaders()[ColVolume], QStringLiteral("Volumen"));
    QCOMPARE(table.rows.size(), size_t(3));
    // Newest first; half a volume is none.
    QCOMPARE(logTableCell(table.rows[0], ColVolume, german()), QString());
    QCOMPARE(logTableCell(table.rows[1], ColVolume, german()), QStringLiteral("0 B"));
    QCOMPARE(logTableCell(table.rows[2], ColVolume, german()), QStringLiteral("1,2 MB"));
}

void TestLogTable::deleteMovesLaterRecordsDown()
{
    ProfileDocument log;
    log.loadBytes(fixtureLog());
    const DeletedLogEntry gone = deleteLogEntry(log, cellArray(kOldest), german());
    QVERIFY(gone.deleted);
    QCOMPARE(gone.record, 0);
    const QString s = QStringLiteral("46000");
    // Old record 1 now stands under prefix 0 with its keys in the same order, and no key with the
    // prefix 1 is left over. Its event text, Event_UserChanged, has moved along with it.
    QCOMPARE(log.keys(s), (QStringList{"0_Event", "0_Verbindung", "0_User", "0_Start", "0_Duration",
                                       "0_Cost", "0_Unit"}));
    QCOMPARE(log.readString(s, "0_Event"), QStringLiteral("Event_UserChanged"));
    QCOMPARE(log.readString(s, "0_Verbindung"), QStringLiteral("Eintrag 2"));
    QCOMPARE(log.readString(s, "0_Cost"), QStringLiteral("2,32"));
    // What is left reads as the table showed it.
    const LogTable table = buildLogTable(LogReader(log, QStringLiteral(",")), {46000, 46002});
    QCOMPARE(cellsOf(table, german()), (Rows{kNewest, kMiddle}));
}

// Each row changes at most one cell of the oldest entry. The date picks the day by value, so
// 09.12.2025 works like 09.12.25. Within the day, start, end, duration, gross cost with unit,
// connection and user must fit. Upper and lower case do not matter for the user, and the net cost
// is ignored.
void TestLogTable::deleteMatchesSixCells_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("deleted");

    QTest::newRow("all as shown") << -1 << QString() << true;
    QTest::newRow("user in other case") << int(ColUser) << "NUTZER 1" << true;
    QTest::newRow("net cost is not compared") << int(ColNetCost) << "9,99 Euro" << true;
    QTest::newRow("another date of the same day") << int(ColDate) << "09.12.2025" << true;
    QTest::newRow("another day") << int(ColDate) << "10.12.25" << false;
    QTest::newRow("start") << int(ColStart) << "12:00:01" << false;
    QTest::newRow("end") << int(ColEnd) << "13:30:01" << false;
    QTest::newRow("duration") << int(ColDuration) << "01:30:01" << false;
    QTest::newRow("cost") << int(ColCost) << "1,17 Euro" << false;
    QTest::newRow("unit") << int(ColCost) << "1,16 DM" << false;
    QTest::newRow("connection") << int(ColConnection) << "Eintrag 2" << false;
    QTest::newRow("user") << int(ColUser) << "Nutzer 2" << false;
}

void TestLogTable::deleteMatchesSixCells()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, deleted);
    QStringList cells = kOldest;
    if (column >= 0)
        cells[column] = text;
    ProfileDocument log;
    log.loadBytes(fixtureLog());
    // Both snapshots use the same layout, so a difference can come from the deletion alone. A
    // selection that does not match must leave the document as it was.
    const QByteArray before = log.toBytes(ProfileDocument::Layout::Compact);
    QCOMPARE(deleteLogEntry(log, cellArray(cells), german()).deleted, deleted);
    QCOMPARE(log.toBytes(ProfileDocument::Layout::Compact) == before, !deleted);
}

void TestLogTable::deleteEmptyRowDeletesNothing()
{
    ProfileDocument log;
    log.loadBytes(fixtureLog());
    const QByteArray before = log.toBytes();
    // An empty date cell names no day, so there is no section to search. A selection that includes
    // the table's empty last row depends on this.
    QVERIFY(!deleteLogEntry(log, LogTableCells{}, german()).deleted);
    QCOMPARE(log.toBytes(), before);
}

void TestLogTable::deleteFileAtomicallyAndOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    QVERIFY(writeBytes(path, fixtureLog()));
    std::vector<int> done;
    // A selection over two entries and the empty last row.
    const LogDeletion result =
        deleteLogEntries(path, {cellArray(kNewest), cellArray(kOldest), LogTableCells{}}, german(),
                         [&](int n) { done.push_back(n); });
    QCOMPARE(result.status, LogDeletion::Status::Done);
    // There is one result per selected row, in the order of the selection, even for the row that
    // matched nothing. The callback likewise counts rows dealt with, not entries deleted.
    QCOMPARE(result.entries.size(), size_t(3));
    QVERIFY(result.entries[0].deleted);
    QVERIFY(result.entries[1].deleted);
    QVERIFY(!result.entries[2].deleted);
    QCOMPARE(done, (std::vector<int>{1, 2, 3}));
    // Written back in the log's own layout: the header line and the
    // damaged section's neighbours as the writer would leave them.
    QCOMPARE(readBytes(path), QByteArray("[46000]\r\n"
                                         "0_Event=Event_UserChanged\r\n"
                                         "0_Verbindung=Eintrag 2\r\n"
                                         "0_User=Nutzer 2\r\n"
                                         "0_Start=46000,75\r\n"
                                         "0_Duration=0,0104166666666667\r\n"
                                         "0_Cost=2,32\r\n"
                                         "0_Unit=Euro\r\n"
                                         "\r\n"
                                         "[4600l]\r\n"
                                         "0_Event=Event_Offline\r\n"
                                         "0_Start=46001,5\r\n"
                                         "0_Cost=9,99\r\n"
                                         "\r\n"));
    // The log must be alone in its folder afterwards, with no temporary file or journal left under
    // a visible name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Tallix.LOG")});

    // Nothing matched: the file is not touched.
    QVERIFY(writeBytes(path, fixtureLog()));
    const QByteArray original = readBytes(path);
    // Done means that the run was completed, not that something was deleted; the single entries
    // tell that.
    const LogDeletion none = deleteLogEntries(path, {LogTableCells{}}, german());
    QCOMPARE(none.status, LogDeletion::Status::Done);
    QCOMPARE(readBytes(path), original);
}

void TestLogTable::deleteFromMissingFile()
{
    QTemporaryDir dir;
    const LogDeletion result =
        deleteLogEntries(dir.filePath(QStringLiteral("none.LOG")), {cellArray(kNewest)}, german());
    QCOMPARE(result.status, LogDeletion::Status::NotOpened);
    // Without an opened log there are no entries at all, so the status has to be checked before
    // entries is indexed.
    QVERIFY(result.entries.empty());
}

// An append cut short left its journal, and it cannot be applied now (the
// disk is full): the deletion writes nothing, and the journal's record is
// still there once it can be applied.
void TestLogTable::deleteWaitsForAnUnappliedJournal()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    const QByteArray before = fixtureLog();
    QVERIFY(writeBytes(path, before));
    const QByteArray appended("[46002]\r\n0_Event=Event_Offline\r\n0_Start=46002,5\r\n"
                              "0_Cost=1,5\r\n\r\n");
    const QByteArray journal = tailJournal(before.size(), QByteArrayView(), appended);
    QVERIFY(writeBytes(tailJournalPath(path), journal));
    {
        // The cap equals the log's present size, which leaves no room for the journal's tail. The
        // braces lift it again before the second attempt, which has to succeed.
        FileSizeLimit limit(rlim_t(before.size()));
        QVERIFY(limit.ok());
        const LogDeletion result = deleteLogEntries(path, {cellArray(kNewest)}, german());
        QCOMPARE(result.status, LogDeletion::Status::NotOpened);
    }
    // Both files must be unchanged. Deleting without the journal would shorten the log beneath a
    // journal made for its old length, and the appended record could no longer be put in place.
    QCOMPARE(readBytes(path), before);
    QCOMPARE(readBytes(tailJournalPath(path)), journal);

    const LogDeletion result = deleteLogEntries(path, {cellArray(kNewest)}, german());
    QCOMPARE(result.status, LogDeletion::Status::Done);
    QVERIFY(result.entries[0].deleted);
    // The journal is applied first and the entry is deleted from the result. Both records belong
    // to day 46002, and the appended one remains as record 0 of that section.
    QVERIFY(readBytes(path).endsWith(appended));
    QVERIFY(!QFile::exists(tailJournalPath(path)));
}

// Records are appended on another thread of the program while the log
// table deletes: a deletion begun during an append waits for it and writes
// back a file that still holds the appended record.
void TestLogTable::deleteWaitsForAppendInFlight()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    QVERIFY(writeBytes(path, fixtureLog()));
    const QByteArray original = readBytes(path);

    // Taken before the thread starts, so that the deletion cannot get ahead of the append.
    std::unique_lock append(logFileMutex());
    LogDeletion deletion;
    // Atomic because this thread reads it while the other may be writing it. deletion needs no
    // such protection, as it is read after join().
    std::atomic<bool> done = false;
    std::thread table([&] {
        deletion = deleteLogEntries(path, {cellArray(kNewest)}, german());
        done = true;
    });
    // The pause gives a deletion that did not wait enough time to finish and change the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The findings are stored now and checked after join(). A failing QVERIFY returns at once, and
    // destroying a std::thread that is still joinable ends the program through std::terminate.
    const bool waited = !done;
    const QByteArray meanwhile = readBytes(path);
    // The append, as the engine's file thread makes it while holding the log.
    LogEntry entry;
    entry.connection = QStringLiteral("Eintrag 3");
    entry.user = QStringLiteral("Nutzer 3");
    entry.start = 46005.5;
    entry.now = 46005.75;
    entry.cost = 1.5;
    entry.unit = QStringLiteral("Euro");
    const LogWriteResult appended = updateLogFile(path, path, entry, QStringLiteral(","));
    // The lock has to be released before join(): the deletion is waiting for it and would never
    // finish.
    append.unlock();
    table.join();

    QVERIFY(waited);
    QCOMPARE(meanwhile, original);
    QVERIFY(appended.ok());
    QCOMPARE(deletion.status, LogDeletion::Status::Done);
    QVERIFY(deletion.entries.at(0).deleted);
    // Both changes must be in the file. A deletion that had read the log before the append would
    // have written it back without section 46005.
    const QByteArray after = readBytes(path);
    QVERIFY(after.contains("[46005]\r\n0_Event=Event_Offline\r\n0_Verbindung=Eintrag 3\r\n"));
    QVERIFY(!after.contains("Hans"));
}

QTEST_GUILESS_MAIN(TestLogTable)
#include "tst_logtable.moc"
