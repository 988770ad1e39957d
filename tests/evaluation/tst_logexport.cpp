/*
 * Checks how the call log is exported: as CSV, as a BIFF worksheet and in the old plain-text
 * layout. Tests take a table built from the fixture log, or one filled by hand, pass it to an
 * export function and compare the resulting bytes. Worksheets are split into records and compared
 * with records assembled by the helpers. CSV and worksheets are also read back through Python, so
 * that an independent reader has to agree. The tests share helpers and constants but no changing
 * state.
 */
#include "Fixture.h"
#include "common/Windows1252.h"
#include "evaluation/BiffWriter.h"
#include "evaluation/LogExport.h"
#include "log/LogReader.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cstring>

using namespace tallix;
using namespace tallix::test;

namespace {

using Rows = QList<QStringList>;

// Leaves the tax rate and the number of decimals at the struct's defaults. The expected cells
// depend on them: gross 1,16 must show as net 1,00, which means 16 % and two decimals.
EvaluationFormat german()
{
    EvaluationFormat f;
    f.point = QStringLiteral(",");
    return f;
}

// Rows come newest first: row 0 is the entry of 11.12.25, row 1 "Eintrag 2", row 2 "Eintrag 1".
// Tests that change rows by index rely on this. The false keeps the given period instead of
// widening it to the whole file.
LogTable fixtureTable(qint64 begin = kFixtureFirstDay, qint64 end = kFixtureLastDay)
{
    LogReader reader(QStringLiteral(","));
    reader.loadBytes(fixtureLog());
    return buildLogTable(reader, {begin, end, false});
}

const QByteArray kCsvHeader = "\"Datum\",\"Verb.-Start\",\"Verb.-Ende\",\"Dauer\","
                              "\"Kosten (o. MwSt)\",\"Kosten\",\"Einheit\",\"Verbindung\","
                              "\"Benutzer\",\"Volumen (Byte)\"\r\n";

// Runs a Python snippet on a file and returns what it prints as JSON.
QJsonDocument python(const QString& script, const QString& path)
{
    // With -c the script finds path in sys.argv[1]. A failed start, a run longer than 60 seconds
    // or a non-zero exit code gives a null document, so callers check json.isArray() before they
    // compare content.
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning().noquote() << process.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput());
}

// Numbers become text through QString::number, so one comparison covers both kinds of cell. A
// worksheet value of 2.0 turns into "2" and 0.5 into "0.5", with a point whatever the export
// format uses.
Rows rowsOf(const QJsonDocument& json)
{
    Rows rows;
    for (const QJsonValue& row : json.array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << (cell.isDouble() ? QString::number(cell.toDouble()) : cell.toString());
        rows << cells;
    }
    return rows;
}

// The records of a worksheet: code and body.
using Records = QList<QPair<quint16, QByteArray>>;
// Follows the stream by its own lengths: a 16-bit code, a 16-bit body length, then the body, all
// little-endian. The next record starts 4 + length bytes on, so a record with an empty body takes
// four bytes.
Records recordsOf(const QByteArray& bytes)
{
    Records records;
    qsizetype at = 0;
    while (at + 4 <= bytes.size()) {
        const quint16 code = qFromLittleEndian<quint16>(bytes.constData() + at);
        const quint16 length = qFromLittleEndian<quint16>(bytes.constData() + at + 2);
        records.append({code, bytes.mid(at + 4, length)});
        at += 4 + length;
    }
    return records;
}

QByteArray le16(std::initializer_list<quint16> words)
{
    QByteArray out;
    for (const quint16 w : words) {
        out += char(w & 0xFF);
        out += char(w >> 8);
    }
    return out;
}

QPair<quint16, QByteArray> label(quint16 row, quint16 col, const char* attributes,
                                 const QByteArray& text)
{
    // The explicit length 3 is needed because the attributes contain zero bytes. Read as a C
    // string, kCentred would be empty and kLocked one byte long, and the text would start too
    // early.
    return {0x0004, le16({row, col}) + QByteArray(attributes, 3) + char(text.size()) + text};
}

// Same leading bytes as a text cell, then the eight bytes of the double, low byte first. The
// comparison therefore demands the exact value: 0.5 must come out as 00 00 00 00 00 00 E0 3F.
QPair<quint16, QByteArray> number(quint16 row, quint16 col, const char* attributes, double value)
{
    QByteArray bits(8, '\0');
    quint64 raw;
    std::memcpy(&raw, &value, 8);
    qToLittleEndian(raw, bits.data());
    return {0x0003, le16({row, col}) + QByteArray(attributes, 3) + bits};
}

const char kCentred[] = "\x00\x00\x02";
const char kLocked[] = "\x40\x00\x00";

} // namespace

// Qt Test runs the private slots as tests in the order of declaration. A slot ending in _data
// supplies the rows for the slot named like it without the ending.
class TestLogExport : public QObject
{
    Q_OBJECT

private slots:
    void moneyCellParts_data();
    void moneyCellParts();
    void csvOfEmptyTable();
    void csvOfReversedTable();
    void csvReadsBackThroughPython();
    void worksheetRecordByRecord();
    void worksheetOfEmptyTable();
    void worksheetReadsBackThroughXlrd();
    void worksheetRowLimit_data();
    void worksheetRowLimit();
    void worksheetCellsOutsideTheSheet();
    void oldLayoutWithoutRecords();
    void oldLayoutOfPeriod();
    void textFileIsAnsiWithCrLf();
};

// The first blank divides the cell: the number stands before it and the whole rest is the unit, so
// "Schweizer Franken" stays together. Without a blank both parts are empty, even though "1,16"
// looks like a number.
void TestLogExport::moneyCellParts_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("unit");

    QTest::newRow("euro") << "1,16 Euro"
                          << "1,16"
                          << "Euro";
    QTest::newRow("two words") << "1,16 Schweizer Franken"
                               << "1,16"
                               << "Schweizer Franken";
    QTest::newRow("no unit") << "1,16 "
                             << "1,16"
                             << "";
    QTest::newRow("no blank") << "1,16"
                              << ""
                              << "";
}

void TestLogExport::moneyCellParts()
{
    QFETCH(QString, cell);
    QFETCH(QString, number);
    QFETCH(QString, unit);
    const MoneyCell parts = splitMoneyCell(cell);
    QCOMPARE(parts.number, number);
    QCOMPARE(parts.unit, unit);
}

void TestLogExport::csvOfEmptyTable()
{
    QCOMPARE(logTableCsv(LogTable{}, german()), kCsvHeader);
    // A period without records.
    QCOMPARE(logTableCsv(fixtureTable(46001, 46001), german()), kCsvHeader);
}

// The export has to keep the row order it is given, here oldest first after reverse(). The
// expected text also shows that the money cell is split into amount and unit, quotes inside a name
// are doubled, a missing volume becomes an empty quoted field and the last row ends in CRLF too.
void TestLogExport::csvOfReversedTable()
{
    LogTable table = fixtureTable();
    table.reverse();
    const QByteArray expected =
        kCsvHeader +
        "\"09.12.25\",\"12:00:00\",\"13:30:00\",\"01:30:00\",\"1,00\",\"1,16\",\"Euro\","
        "\"Eintrag 1\",\"Nutzer 1\",\"\"\r\n"
        "\"09.12.25\",\"18:00:00\",\"18:15:00\",\"00:15:00\",\"2,00\",\"2,32\",\"Euro\","
        "\"Eintrag 2\",\"Nutzer 2\",\"\"\r\n"
        "\"11.12.25\",\"06:00:00\",\"18:00:00\",\"36:00:00\",\"0,50\",\"0,58\",\"Euro\","
        "\"Unbekannt\",\"Hans \"\"HH\"\" M.\",\"\"\r\n";
    QCOMPARE(logTableCsv(table, german()), expected);
}

void TestLogExport::csvReadsBackThroughPython()
{
    LogTable table = fixtureTable();
    // A two-word unit, a comma and an umlaut in names.
    table.rows[1].unit = QStringLiteral("Schweizer Franken");
    table.rows[2].user = QStringLiteral("Müller, Jörg");
    // A volume, in bytes whatever the table shows.
    table.rows[1].received = 99999999999;
    // Received and sent are added: 99999999999 + 1 gives 100000000000, which does not fit into 32
    // bits and must appear unrounded.
    table.rows[1].sent = 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.csv"));
    QVERIFY(writeBytes(path, logTableCsv(table, german())));
    const QJsonDocument json =
        python(QStringLiteral("import csv, json, sys\n"
                              "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
                              "    print(json.dumps(list(csv.reader(f))))\n"),
               path);
    QVERIFY2(json.isArray(), "Python's csv module did not read the file");
    const Rows expected{
        {"Datum", "Verb.-Start", "Verb.-Ende", "Dauer", "Kosten (o. MwSt)", "Kosten", "Einheit",
         "Verbindung", "Benutzer", "Volumen (Byte)"},
        {"11.12.25", "06:00:00", "18:00:00", "36:00:00", "0,50", "0,58", "Euro", "Unbekannt",
         "Hans \"HH\" M.", ""},
        {"09.12.25", "18:00:00", "18:15:00", "00:15:00", "2,00", "2,32", "Schweizer Franken",
         "Eintrag 2", "Nutzer 2", "100000000000"},
        {"09.12.25", "12:00:00", "13:30:00", "01:30:00", "1,00", "1,16", "Euro", "Eintrag 1",
         "Müller, Jörg", ""},
    };
    QCOMPARE(rowsOf(json), expected);
}

// Fixes the whole byte stream for a single entry, including record order and cell positions. The
// entry has no volume, and its row has no record for column 9: an empty volume is left out and not
// written as an empty label.
void TestLogExport::worksheetRecordByRecord()
{
    const LogTable table = fixtureTable(kFixtureLastDay, kFixtureLastDay);
    QCOMPARE(table.rows.size(), size_t(1));
    const QStringList totals{"Zeitraum: 1 Tage", "Verbindungen: 1", "Dauer (insges.): 36:00:00",
                             "Kosten (insges.): 0,58"};
    const Records records = recordsOf(logTableWorksheet(table, totals, german()));
    const Records expected{
        {0x0809, le16({0, 0x0010, 0})},
        {0x0042, le16({0x8001})}, // CODEPAGE: Windows-1252
        {0x0000, le16({0, 1000, 0, 100})},
        label(0, 0, kCentred, "Datum"),
        label(0, 1, kCentred, "Verb.-Start"),
        label(0, 2, kCentred, "Verb.-Ende"),
        label(0, 3, kCentred, "Dauer"),
        label(0, 4, kCentred, "Kosten (o. MwSt)"),
        label(0, 5, kCentred, "Kosten"),
        label(0, 6, kCentred, "Einheit"),
        label(0, 7, kCentred, "Verbindung"),
        label(0, 8, kCentred, "Benutzer"),
        label(0, 9, kCentred, "Volumen (Byte)"),
        label(1, 0, kCentred, "11.12.25"),
        label(1, 1, kCentred, "06:00:00"),
        label(1, 2, kCentred, "18:00:00"),
        label(1, 3, kCentred, "36:00:00"),
        number(1, 4, kCentred, 0.5),
        number(1, 5, kCentred, 0.58),
        label(1, 6, kCentred, "Euro"),
        label(1, 7, kCentred, "Unbekannt"),
        label(1, 8, kCentred, "Hans \"HH\" M."),
        // Row 3 of the sheet stays empty.
        label(3, 0, kLocked, "Zusammenfassung:"),
        label(4, 0, kLocked, "Zeitraum: 1 Tage"),
        label(5, 0, kLocked, "Verbindungen: 1"),
        label(6, 0, kLocked, "Dauer (insges.): 36:00:00"),
        label(7, 0, kLocked, "Kosten (insges.): 0,58"),
        {0x000A, {}},
    };
    // Sizes first: QCOMPARE leaves the function on failure, which keeps records[i] in range below.
    // Hex makes a differing body readable.
    QCOMPARE(records.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(records[i].first, expected[i].first);
        QCOMPARE(records[i].second.toHex(' '), expected[i].second.toHex(' '));
    }
}

void TestLogExport::worksheetOfEmptyTable()
{
    const QStringList totals = emptyLogTotals().lines();
    const Records records = recordsOf(logTableWorksheet(LogTable{}, totals, german()));
    // BOF, CODEPAGE, DIMENSIONS, ten headers, five summary lines from sheet
    // row 3, EOF.
    QCOMPARE(records.size(), 3 + 10 + 5 + 1);
    // Row numbers in records start at 0, so sheet row 3 is row 2 here. Three leading records and
    // ten headers put the first summary line at index 13 and the last at 17.
    QCOMPARE(records[13], label(2, 0, kLocked, "Zusammenfassung:"));
    QCOMPARE(records[17], label(6, 0, kLocked, "Kosten (insges.): 0"));
}

// Money and volume must arrive in xlrd as numbers, while the summary lines are text and keep the
// decimal comma. The volume 1500 is the sum of 1200 received and 300 sent.
void TestLogExport::worksheetReadsBackThroughXlrd()
{
    LogTable table = fixtureTable();
    table.rows[0].user = QStringLiteral("Jörg");
    table.rows[1].unit = QStringLiteral("Schweizer Franken");
    // The typographic quotes and the euro sign exist in Windows-1252 but not in Latin-1, so this
    // name catches a conversion to the wrong one.
    table.rows[2].connection = QStringLiteral("Anbieter „Süd“ 5 €");
    table.rows[1].received = 1200;
    table.rows[1].sent = 300;
    const LogTotals totals =
        logTotals(46000, 46002, table.entryCount, table.totalDuration, table.totalCost, german());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.xls"));
    QVERIFY(writeBytes(path, logTableWorksheet(table, totals.lines(), german())));
    // xlrd is a required test dependency (scripts/deps.sh): without it this fails.
    // No encoding given: xlrd takes the sheet's CODEPAGE record (without
    // one it reads ASCII and fails on the first umlaut).
    const QJsonDocument json =
        python(QStringLiteral("import json, sys, xlrd\n"
                              "book = xlrd.open_workbook(sys.argv[1])\n"
                              "sheet = book.sheet_by_index(0)\n"
                              "rows = []\n"
                              "for r in range(sheet.nrows):\n"
                              "    row = []\n"
                              "    for c in range(sheet.ncols):\n"
                              "        cell = sheet.cell(r, c)\n"
                              "        if cell.ctype == xlrd.XL_CELL_NUMBER:\n"
                              "            row.append(cell.value)\n"
                              "        elif cell.ctype == xlrd.XL_CELL_TEXT:\n"
                              "            row.append(cell.value)\n"
                              "        else:\n"
                              "            row.append('<empty>')\n"
                              "    while row and row[-1] == '<empty>':\n"
                              "        row.pop()\n"
                              "    rows.append(row)\n"
                              "print(json.dumps(rows))\n"),
               path);
    QVERIFY2(json.isArray(), "xlrd did not read the worksheet (is python3-xlrd installed?)");
    // The script strips empty cells from the end of a row. Rows without a volume therefore have
    // nine cells, and the blank line before the summary is an empty list.
    const Rows expected{
        {"Datum", "Verb.-Start", "Verb.-Ende", "Dauer", "Kosten (o. MwSt)", "Kosten", "Einheit",
         "Verbindung", "Benutzer", "Volumen (Byte)"},
        {"11.12.25", "06:00:00", "18:00:00", "36:00:00", "0.5", "0.58", "Euro", "Unbekannt",
         "Jörg"},
        {"09.12.25", "18:00:00", "18:15:00", "00:15:00", "2", "2.32", "Schweizer Franken",
         "Eintrag 2", "Nutzer 2", "1500"},
        {"09.12.25", "12:00:00", "13:30:00", "01:30:00", "1", "1.16", "Euro", "Anbieter „Süd“ 5 €",
         "Nutzer 1"},
        {},
        {"Zusammenfassung:"},
        {"Zeitraum: 3 Tage"},
        {"Verbindungen: 3"},
        {"Dauer (insges.): 37:45:00"},
        {"Kosten (insges.): 4,06"},
    };
    QCOMPARE(rowsOf(json), expected);
}

// The seven rows are the header, the blank line, the summary heading and four totals: 16377 + 7 =
// 16384.
void TestLogExport::worksheetRowLimit_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("written");
    // 16,377 entries and the seven rows around them fill row 16,384.
    QTest::newRow("last row filled") << 16377 << true;
    QTest::newRow("one row beyond") << 16378 << false;
    // Row 65,536 would wrap to row 0 and overwrite the header.
    QTest::newRow("beyond 16-bit rows") << 98465 << false;
}

// The limit has to agree in worksheetHolds(), in the message for the user and in
// logTableWorksheet(), which returns an empty array for too many entries and not a shortened
// sheet.
void TestLogExport::worksheetRowLimit()
{
    QFETCH(int, entries);
    QFETCH(bool, written);
    LogTable table;
    LogTableRow row;
    row.day = kFixtureFirstDay;
    row.start = kFixtureFirstDay + 0.5;
    row.duration = 1.0 / 24;
    row.cost = 1.5;
    row.unit = QStringLiteral("Euro");
    row.connection = QStringLiteral("Eintrag 1");
    row.user = QStringLiteral("Nutzer 1");
    // The table is filled by hand, so entryCount must be set along with the rows.
    table.rows.assign(size_t(entries), row);
    table.entryCount = entries;
    QCOMPARE(worksheetHolds(entries), written);
    QCOMPARE(worksheetMaxEntries(), 16377);
    const QStringList totals{"Zeitraum: 1 Tage", "Verbindungen: n", "Dauer (insges.): 01:00:00",
                             "Kosten (insges.): 1,50"};
    const QByteArray sheet = logTableWorksheet(table, totals, german());
    if (!written) {
        QVERIFY(sheet.isEmpty());
        QVERIFY(worksheetTooSmallText(entries).contains(QStringLiteral("16.384 Zeilen")));
        QVERIFY(worksheetTooSmallText(entries).contains(QStringLiteral("16.377 Einträge")));
        return;
    }
    // The last row is the last a reader of the format takes, and xlrd
    // (which refuses a file with a row more) reads all of them.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.xls"));
    QVERIFY(writeBytes(path, sheet));
    const QJsonDocument json =
        python(QStringLiteral("import json, sys, xlrd\n"
                              "sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                              "print(json.dumps([sheet.nrows, sheet.cell_value(0, 0), "
                              "sheet.cell_value(1, 8), sheet.cell_value(sheet.nrows - 1, 0)]))\n"),
               path);
    QVERIFY2(json.isArray(), "xlrd did not read the worksheet");
    // nrows is a count, but cell_value() numbers rows from 0: the last total is read from row
    // 16383.
    QCOMPARE(json.array().at(0).toInt(), 16384);
    QCOMPARE(json.array().at(1).toString(), QStringLiteral("Datum"));
    QCOMPARE(json.array().at(2).toString(), QStringLiteral("Nutzer 1"));
    QCOMPARE(json.array().at(3).toString(), QStringLiteral("Kosten (insges.): 1,50"));
}

void TestLogExport::worksheetCellsOutsideTheSheet()
{
    BiffWriter sheet;
    // The cell functions take the column first, then the row, both counted from 1. Column 256 and
    // row kMaxRows still belong to the sheet.
    sheet.addStrCell(1, 1, BiffWriter::acCenter, QStringLiteral("oben"));
    sheet.addStrCell(256, BiffWriter::kMaxRows, 0, QStringLiteral("letzte Zelle"));
    QVERIFY(sheet.fits());
    const QByteArray inside = sheet.bytes();
    // Row 65,537 would be written as row 0: such cells are left out and the
    // sheet says so.
    sheet.addStrCell(1, 65537, BiffWriter::acCenter, QStringLiteral("unten"));
    sheet.addDoubleCell(1, BiffWriter::kMaxRows + 1, 0, 1.0);
    sheet.addDoubleCell(257, 1, 0, 1.0);
    // Of the three cells just added, two lie below the last row and one right of the last column.
    // None may leave a partial record in the bytes.
    QVERIFY(!sheet.fits());
    QCOMPARE(sheet.bytes(), inside);
}

void TestLogExport::oldLayoutWithoutRecords()
{
    LogReader reader(QStringLiteral(","));
    reader.loadBytes(fixtureLog());
    LogProgress progress;
    const OldLog old = buildOldLog(reader, 46003, 46010, german(), &progress);
    QCOMPARE(old.lines,
             (QStringList{" ", " ", "    Gesamt:", "=================", "Verbindungen: 0",
                          "Kosten:       0,00", "Dauer:        00:00:00"}));
    QCOMPARE(old.entries, 0);
    // The maximum is the difference 46010 - 46003 = 7, as in the "7 Tage" below. The position ends
    // at 8, the number of days with both ends included.
    QCOMPARE(progress.maximum.load(), 7);
    QCOMPARE(progress.position.load(), 8);
    QCOMPARE(oldLogPeriod(46003, 46010), QStringLiteral("(Zeitraum: 7 Tage)"));
}

// The old layout runs from the oldest entry to the newest, the reverse of the table. It states the
// end with its own date: 36 hours after 11.12. 06:00 is 12.12. 18:00. The sums are 1,16 + 2,32 +
// 0,58 = 4,06 and 1:30 + 0:15 + 36:00 = 37:45.
void TestLogExport::oldLayoutOfPeriod()
{
    LogReader reader(QStringLiteral(","));
    reader.loadBytes(fixtureLog());
    const OldLog old = buildOldLog(reader, 46000, 46002, german());
    const QString rule(68, QLatin1Char('='));
    const QStringList expected{
        "Verbindung gestartet am 09.12.2025 um 12:00:00 Uhr.",
        "Aktiver Benutzer: Nutzer 1",
        "Dauer: 01:30:00 ; Kosten: 1,16 Euro (incl. MwSt.)",
        "Verbindung beendet am 09.12.2025 um 13:30:00 Uhr.",
        rule,
        "Verbindung gestartet am 09.12.2025 um 18:00:00 Uhr.",
        "Aktiver Benutzer: Nutzer 2",
        "Dauer: 00:15:00 ; Kosten: 2,32 Euro (incl. MwSt.)",
        "Verbindung beendet am 09.12.2025 um 18:15:00 Uhr.",
        rule,
        "Verbindung gestartet am 11.12.2025 um 06:00:00 Uhr.",
        "Aktiver Benutzer: Hans \"HH\" M.",
        "Dauer: 36:00:00 ; Kosten: 0,58 Euro (incl. MwSt.)",
        "Verbindung beendet am 12.12.2025 um 18:00:00 Uhr.",
        rule,
        " ",
        " ",
        "    Gesamt:",
        "=================",
        "Verbindungen: 3",
        "Kosten:       4,06",
        "Dauer:        37:45:00",
    };
    QCOMPARE(old.lines, expected);
}

// Each line gets its own CRLF, so the null string yields an empty line. The expected literal is
// broken after \xDF because a hex escape would swallow the following e as another digit.
void TestLogExport::textFileIsAnsiWithCrLf()
{
    QCOMPARE(textFileBytes({QStringLiteral("Grüße"), QString()}), QByteArray("Gr\xFC\xDF"
                                                                             "e\r\n\r\n"));
}

QTEST_GUILESS_MAIN(TestLogExport)
#include "tst_logexport.moc"
