// `tallix report` and `tallix export` run as a script runs them: a data
// folder with a configuration and a log, the program as a process.
#include "common/DayNumber.h"
#include "evaluation/LogBuilder.h"
#include "evaluation/LogExport.h"
#include "evaluation/LogTable.h"
#include "log/LogReader.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace tallix;
using namespace tallix::test;

namespace {

// One expected line of a report: the first column as the table shows it
// and as programs get it, then count (-1: no such column), seconds, cost.
struct Expected
{
    // The text report starts its line with this, colon included for weekdays and sums. The CSV and
    // JSON reports carry the key instead, so one entry serves all three formats.
    QString text;
    // Empty for the line of sums, which has no key. report() then compares with the JSON's "total"
    // and skips the entry for CSV.
    QString key;
    int count;
    // Whole seconds. report() turns them into "hh:mm:ss" for the text and compares them as a plain
    // number elsewhere.
    qint64 seconds;
    double cost;
};

} // namespace

// Lets a whole list of expected lines be one column of a test table. The macro specialises a Qt
// template, so it has to stand outside the namespaces.
Q_DECLARE_METATYPE(QList<Expected>)

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each row of its data, so every
    // row starts with a fresh folder, configuration and log.
    void init();
    void report_data();
    void report();
    void emptyPeriod_data();
    void emptyPeriod();
    void badUsage_data();
    void badUsage();
    void exportBytes_data();
    void exportBytes();
    void longExportsWrittenInPieces();
    void whichLog_data();
    void whichLog();
    void logThatIsNoFile_data();
    void logThatIsNoFile();
    void damagedRecordsAreNoted();
    void durationsAgree_data();
    void durationsAgree();
    void worksheetTooLarge();
    void currentMonthByDefault();
    void needsNoDisplay();
    void volumeAgreesWithTheLog_data();
    void volumeAgreesWithTheLog();

private:
    // What one run of the program left behind, with the two output channels kept apart: the tests
    // check that results go to one and messages to the other.
    struct Run
    {
        // Stays -1 when the program did not start or did not end in time. The tests expect 0, 1 or
        // 2, so such a run fails their first comparison of the exit code.
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    // Starts the program and waits for its end, so whatever it wrote to the data folder can be
    // checked as soon as this returns. Tests that need another environment hand one in; the others
    // pass on their own.
    static Run run(const QStringList& args,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("TALLIX_BIN_DIR") + "/tallix", args);
        // False after a minute and also when the program could not be started. Leaving here
        // destroys the QProcess, which kills a program that still hangs, so none outlives the
        // test.
        if (!p.waitForFinished(60000))
            return {};
        return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
    }
    // The day number as whole days. Tests add the time of day as a fraction, for example + 0.5 for
    // noon and + 0.25 for six in the morning.
    static qint64 day(int y, int m, int d) { return qint64(dayNumberFrom(QDate(y, m, d))); }
    // A file that cannot be opened gives the same empty result as an empty one. Comparing with
    // known contents therefore also shows that the file is there.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces the whole file. It is flushed and closed when the QFile goes out of scope, so a
    // program started afterwards reads the full contents.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Fields of a CSV line, quotes inside a field doubled.
    static QStringList csvFields(const QString& line)
    {
        // Goes through the line once, remembering whether it is inside quotes, where commas belong
        // to the field. The line "Anbieter, ""A""",1800 gives the two fields Anbieter, "A" and
        // 1800.
        QStringList fields;
        QString field;
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (quoted) {
                // This has to be asked before the closing quote below: a quote followed by another
                // one is a character of the field, and the second one is skipped. Asked the other
                // way round, the first quote would end the field.
                if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    field += c;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                fields << field;
                field.clear();
            } else {
                field += c;
            }
        }
        // No comma follows the last field, so it is added here. A line ending in a comma thereby
        // gets an empty last field, which is how a missing volume in the last column arrives.
        fields << field;
        return fields;
    }

    // Shared by all tests of the run and deleted with the test object. Each row of data works in a
    // folder of its own below it.
    QTemporaryDir m_dir;
    // The data folder of the current row, passed to the program as --home.
    QString m_home;
    QString m_log;
    // The bytes written by init(), kept so that a test can show that the program left the
    // configuration as it was.
    QByteArray m_config;
    // Kept for the same comparison with the log, and as the starting point for tests that damage
    // or enlarge it.
    QByteArray m_logBytes;
};

void TestReport::init()
{
    QVERIFY(m_dir.isValid());
    // The folder is named after the test and its row: the row "user text" of report() works in
    // "report-user_text". A test without data has no tag and uses its function name alone.
    m_home = m_dir.filePath(
        QString::fromLatin1(QTest::currentDataTag()).isEmpty()
            ? QTest::currentTestFunction()
            : QStringLiteral("%1-%2").arg(QTest::currentTestFunction(), QTest::currentDataTag()));
    m_home.replace(' ', '_');
    QVERIFY(QDir().mkpath(m_home));
    // The log lies where LogPath says, not at the default place; the money
    // pattern has three decimals and the unit is not the default.
    m_log = m_home + "/logs/connections.log";
    QVERIFY(QDir().mkpath(m_home + "/logs"));
    // The money settings differ from plain values so that a report ignoring the configuration
    // shows up: 1.73 has to appear as "1,730 Mark". configuredFormat() repeats Round and MWST for
    // the exports and must be changed along with them.
    m_config = "[General]\r\nLogPath=" + m_log.toUtf8() +
               "\r\n[Anzeige]\r\nRound=3\r\n[Log-Datei]\r\nMWST=19\r\n"
               "[Bezeichnungen]\r\nEinheit=Mark\r\n";
    write(m_home + "/Tallix.ini", m_config);
    LogBuilder log;
    // Friday 4 and Sunday 6 December 2026, and one record just outside.
    log.add(day(2026, 11, 30) + 0.5, 10 * kMinute, 9.0, "Nutzer 1", "Anbieter B");
    // The comma and the quotes in this name force CSV output to quote the field and double the
    // quotes inside it.
    log.add(day(2026, 12, 4) + 0.5, 30 * kMinute, 1.23, "Nutzer 1", "Anbieter, \"A\"");
    log.add(day(2026, 12, 4) + 0.75, 15 * kMinute, 0.5, "Nutzer 2", "Anbieter B");
    // With this record December holds 30 + 15 + 60 minutes = 6300 s at 1.23 + 0.5 + 2.0 = 3.73.
    // Nutzer 1 has 90 minutes = 5400 s at 3.23 of that. The expected rows are built on these sums.
    log.add(day(2026, 12, 6) + 0.25, 60 * kMinute, 2.0, "Nutzer 1", "Anbieter B");
    // This record and the one of 30 November lie directly on either side of December. If a limit
    // of the period were off by a day, their costs of 7.0 or 9.0 would show in the sums.
    log.add(day(2027, 1, 1) + 0.25, 5 * kMinute, 7.0, "Nutzer 3", "Anbieter B");
    m_logBytes = log.bytes();
    write(m_log, m_logBytes);
}

void TestReport::report_data()
{
    QTest::addColumn<QString>("by");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("keyName");
    // The lines to look for, not necessarily all of them: by weekday, six of the ten rows are
    // named.
    QTest::addColumn<QList<Expected>>("rows");
    // Rows of the report without a separate line of sums. By weekday these are seven days, the two
    // groups and "Gesamt", which makes ten.
    QTest::addColumn<int>("rowCount");

    const QList<Expected> users{{"Nutzer 1", "Nutzer 1", -1, 5400, 3.23},
                                {"Nutzer 2", "Nutzer 2", -1, 900, 0.5},
                                {"Summe:", "", -1, 6300, 3.73}};
    const QList<Expected> providers{{"Anbieter, \"A\"", "Anbieter, \"A\"", -1, 1800, 1.23},
                                    {"Anbieter B", "Anbieter B", -1, 4500, 2.5},
                                    {"Summe:", "", -1, 6300, 3.73}};
    const QList<Expected> days{{"04.12.2026", "2026-12-04", 2, 2700, 1.73},
                               {"06.12.2026", "2026-12-06", 1, 3600, 2.0},
                               {"Summe:", "", 3, 6300, 3.73}};
    // The weekday report counts its sum as a row with a key, "Gesamt", so CSV has it too. Monday
    // stands for a day without connections, which is listed with zeros rather than left out.
    const QList<Expected> weekdays{{"Freitag:", "Freitag", 2, 2700, 1.73},
                                   {"Sonntag:", "Sonntag", 1, 3600, 2.0},
                                   {"Montag:", "Montag", 0, 0, 0},
                                   {"Mo. - Fr.:", "Mo. - Fr.", 2, 2700, 1.73},
                                   {"Sa. + So.:", "Sa. + So.", 1, 3600, 2.0},
                                   {"Gesamt:", "Gesamt", 3, 6300, 3.73}};
    // Crosses the four groupings with the three formats, twelve rows in all, so that the same
    // expected numbers are asked of each format.
    for (const char* format : {"text", "csv", "json"}) {
        const auto row = [&](const char* by, const char* key, const QList<Expected>& rows,
                             int count) {
            QTest::addRow("%s %s", by, format) << by << format << key << rows << count;
        };
        row("user", "user", users, 2);
        row("provider", "provider", providers, 2);
        row("day", "date", days, 2);
        row("weekday", "weekday", weekdays, 10);
    }
}

// The text is checked line by line as a reader sees it. CSV and JSON are both turned into one
// object per row first and then go through the same comparisons.
void TestReport::report()
{
    QFETCH(QString, by);
    QFETCH(QString, format);
    QFETCH(QString, keyName);
    QFETCH(QList<Expected>, rows);
    QFETCH(int, rowCount);

    // The period is given once as an ISO date and once in German notation, so both ways of writing
    // a date are read in one call.
    const Run r = run({"report", "--home", m_home, "--from", "2026-12-01", "--to", "31.12.2026",
                       "--by", by, "--format", format});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QByteArray());
    const QString out = QString::fromUtf8(r.out);

    if (format == "text") {
        const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("Zeitraum: 01.12.2026 bis 31.12.2026 (31 Tage)"));
        // Every line of the table ends in the same column.
        const QStringList table = lines.mid(1);
        // Header and two rules, and the sums unless they are a row of their own.
        QCOMPARE(table.size(), rowCount + (by == "weekday" ? 3 : 4));
        // Lines of equal length mean that the columns are padded, also for the long provider name
        // and the rows without connections.
        for (const QString& line : table)
            QCOMPARE(line.size(), table.first().size());
        for (const Expected& e : rows) {
            // For example 5400 s: 5400 / 3600 = 1 hour, 5400 / 60 % 60 = 30 minutes, 0 seconds, so
            // "01:30:00".
            const QString duration = QStringLiteral("%1:%2:%3")
                                         .arg(e.seconds / 3600, 2, 10, QChar('0'))
                                         .arg(e.seconds / 60 % 60, 2, 10, QChar('0'))
                                         .arg(e.seconds % 60, 2, 10, QChar('0'));
            // A row without connections shows a bare "0 Mark", without the three configured
            // decimals. Other amounts have them, with a decimal comma: 2.0 is "2,000 Mark".
            const QString cost = e.count == 0 ? QStringLiteral("0 Mark")
                                              : QString::number(e.cost, 'f', 3).replace('.', ',') +
                                                    QStringLiteral(" Mark");
            // The space after the text keeps a name from matching a longer one that begins the
            // same way.
            const auto line = std::find_if(table.begin(), table.end(), [&](const QString& l) {
                return l.startsWith(e.text + ' ');
            });
            QVERIFY2(line != table.end(), qPrintable(e.text));
            // The first column is cut off and the rest split at two spaces, because a single space
            // also stands inside a cell, as in "1,730 Mark". The count, where there is one, is
            // then the first cell.
            QStringList cells = line->mid(e.text.size()).split("  ", Qt::SkipEmptyParts);
            for (QString& c : cells)
                c = c.trimmed();
            QVERIFY2(cells.contains(duration), qPrintable(*line));
            QVERIFY2(cells.contains(cost), qPrintable(*line));
            if (e.count >= 0)
                QCOMPARE(cells.first(), QString::number(e.count));
        }
        return;
    }

    // Programs get one object per row: the key, then numbers.
    QList<QJsonObject> objects;
    // Stays empty for CSV, which has no sums outside its rows.
    QJsonObject total;
    if (format == "json") {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc["from"].toString(), QStringLiteral("2026-12-01"));
        QCOMPARE(doc["to"].toString(), QStringLiteral("2026-12-31"));
        QCOMPARE(doc["unit"].toString(), QStringLiteral("Mark"));
        for (const QJsonValue v : doc["rows"].toArray())
            objects << v.toObject();
        total = doc["total"].toObject();
    } else {
        // The report's CSV ends its lines with a bare line feed, as scripts expect. The CSV file
        // of the export has CR LF instead.
        QVERIFY(!r.out.contains('\r'));
        const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
        const QStringList header = csvFields(lines.first());
        QCOMPARE(header.first(), keyName);
        for (const QString& line : lines.mid(1)) {
            const QStringList fields = csvFields(line);
            QCOMPARE(fields.size(), header.size());
            QJsonObject o;
            for (qsizetype c = 0; c < fields.size(); ++c) {
                // A volume nothing counted is left empty.
                if (header[c].endsWith(QLatin1String("bytes")) && fields[c].isEmpty()) {
                    // Null is also what the JSON report gives for an unknown volume, so the
                    // objects of both formats look alike.
                    o.insert(header[c], QJsonValue());
                    continue;
                }
                bool number = false;
                const double value = fields[c].toDouble(&number);
                // Numbers stand without quotes, texts within them.
                QCOMPARE(number, c > 0);
                o.insert(header[c], number ? QJsonValue(value) : QJsonValue(fields[c]));
            }
            objects << o;
        }
    }
    QCOMPARE(objects.size(), rowCount);
    for (const Expected& e : rows) {
        // Entries without a key are compared with the total; the others replace it by the row
        // found under their key.
        QJsonObject o = total;
        if (!e.key.isEmpty()) {
            const auto found =
                std::find_if(objects.begin(), objects.end(),
                             [&](const QJsonObject& x) { return x[keyName].toString() == e.key; });
            QVERIFY2(found != objects.end(), qPrintable(e.key));
            o = *found;
        } else if (format == "csv") {
            continue; // sums are for the reader of the JSON and the table
        }
        QVERIFY(o["duration"].isDouble());
        QCOMPARE(o["duration"].toDouble(), double(e.seconds));
        QVERIFY(o["cost"].isDouble());
        // QCOMPARE allows doubles a tiny relative difference, so a sum such as 1.23 + 0.5 need not
        // match 1.73 to the last bit.
        QCOMPARE(o["cost"].toDouble(), e.cost);
        if (e.count >= 0)
            QCOMPARE(o["connections"].toDouble(), double(e.count));
    }
}

void TestReport::emptyPeriod_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("target"); // the export's file, not to be written
    QTest::newRow("text") << QStringList{"report", "--month", "2026-10"} << "";
    QTest::newRow("json") << QStringList{"report", "--month", "2026-10", "--format", "json"} << "";
    QTest::newRow("csv weekday") << QStringList{"report",  "--month",  "2026-10", "--by",
                                                "weekday", "--format", "csv"}
                                 << "";
    QTest::newRow("export csv") << QStringList{"export", "--month", "2026-10"} << "out.csv";
    // Begins on the day after the last December record, so a period that reached back by one day
    // would find the Sunday's connection.
    QTest::newRow("export txt") << QStringList{"export", "--from", "2026-12-07", "--to",
                                               "2026-12-31"}
                                << "out.txt";
}

// A period without records is no error in the call: the exit code is 1, against 2 for wrong usage.
// The notice goes to the error channel in every format, while a report still gives its output an
// empty but valid form.
void TestReport::emptyPeriod()
{
    QFETCH(QStringList, args);
    QFETCH(QString, target);
    args << "--home" << m_home;
    if (!target.isEmpty())
        args << m_home + '/' + target;
    const Run r = run(args);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("Keine Einträge im Zeitraum"), r.err.constData());
    if (!target.isEmpty()) {
        // The check for records has to come before the file is created, or an empty export would
        // be left behind.
        QVERIFY(!QFile::exists(m_home + '/' + target));
    } else if (args.contains("json")) {
        const QJsonDocument doc = QJsonDocument::fromJson(r.out);
        QVERIFY(doc["rows"].toArray().isEmpty());
        // The default of -1 makes a missing total fail here; without it, a missing number would
        // read as 0 and pass.
        QCOMPARE(doc["total"]["cost"].toDouble(-1), 0.0);
    } else if (!args.contains("csv")) {
        QVERIFY(r.out.startsWith("Keine Einträge im Zeitraum 01.10.2026 bis 31.10.2026."));
    }
}

void TestReport::badUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("bad ISO date") << QStringList{"report", "--from", "2026-13-01"};
    QTest::newRow("bad German date") << QStringList{"report", "--to", "32.12.2026"};
    QTest::newRow("date without year") << QStringList{"report", "--from", "01.12."};
    QTest::newRow("bad month") << QStringList{"report", "--month", "12/2026"};
    QTest::newRow("month and from")
        << QStringList{"report", "--month", "2026-12", "--from", "2026-12-01"};
    QTest::newRow("begin after end")
        << QStringList{"report", "--from", "2026-12-05", "--to", "2026-12-04"};
    QTest::newRow("unknown option") << QStringList{"report", "--bogus"};
    // The program takes --simulate when it is started without a subcommand; report refuses it like
    // any unknown option.
    QTest::newRow("tray option") << QStringList{"report", "--simulate", "x.ini"};
    QTest::newRow("unknown --by") << QStringList{"report", "--by", "month"};
    QTest::newRow("unknown --format") << QStringList{"report", "--format", "xml"};
    // badUsage() appends --home, so here the name of another option stands where the value of --by
    // belongs.
    QTest::newRow("missing value") << QStringList{"report", "--by"};
    QTest::newRow("export bad date") << QStringList{"export", "--from", "2026-02-30", "out.csv"};
    QTest::newRow("export unknown option") << QStringList{"export", "--by", "user", "out.csv"};
    QTest::newRow("export no file") << QStringList{"export", "--month", "2026-12"};
    QTest::newRow("export unknown kind") << QStringList{"export", "--month", "2026-12", "out.pdf"};
    QTest::newRow("export two files") << QStringList{"export", "out.csv", "out.xls"};
}

// Wrong calls end with exit code 2, nothing on the output channel, one line on the error channel
// and an unchanged data folder.
void TestReport::badUsage()
{
    QFETCH(QStringList, args);
    // The rows name their target without a folder. Placed in the data folder, a file written in
    // spite of the error shows up in the listing compared below.
    for (QString& a : args) {
        if (a.startsWith("out."))
            a = m_home + '/' + a;
    }
    const QStringList before = QDir(m_home).entryList(QDir::Files);
    const Run r = run(args + QStringList{"--home", m_home});
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.out, QByteArray());
    // One German line.
    QCOMPARE(r.err.count('\n'), 1);
    // Together with the count of one, this means exactly one complete line, without a second one
    // cut off behind it.
    QVERIFY(r.err.endsWith('\n'));
    QCOMPARE(QDir(m_home).entryList(QDir::Files), before);
    QCOMPARE(read(m_home + "/Tallix.ini"), m_config);
    QCOMPARE(read(m_log), m_logBytes);
}

// The evaluation's format as the test's configuration sets it.
static EvaluationFormat configuredFormat()
{
    // Follows the Round and MWST that init() writes. The unit is not set here: the exported CSV is
    // expected to say "Euro", although the reports use the configured "Mark".
    EvaluationFormat format;
    format.decimals = 3;
    format.mwst = 19;
    return format;
}

// The ending of the file name selects the kind of export. The upper-case row shows that its case
// does not matter.
void TestReport::exportBytes_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("csv") << "export.csv";
    QTest::newRow("csv upper case") << "EXPORT.CSV";
    QTest::newRow("worksheet") << "export.xls";
    QTest::newRow("old layout") << "export.txt";
}

// Runs the export as a process, builds the same file in the test with the evaluation's own
// functions, and compares the two byte by byte. The layout belongs to those functions; what is
// checked here is that the command passes them the right period, settings and log.
void TestReport::exportBytes()
{
    QFETCH(QString, file);
    const QString path = m_home + '/' + file;
    // The target exists beforehand, with other contents, so the export has to replace it. It is
    // written before the listing is taken, so the listing should be the same afterwards.
    write(path, "an older export\r\n");
    const QStringList before = QDir(m_home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const Run r =
        run({"export", "--home", m_home, "--from", "01.12.2026", "--to", "2026-12-31", path});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QByteArray());
    QVERIFY(r.out.contains("3 Einträge"));

    // What the window's export writes for the same period and settings.
    const EvaluationFormat format = configuredFormat();
    // The reader below gets this decimal point, and the costs in the log are read with it. The
    // check makes a changed default show up here first.
    QCOMPARE(format.point, QStringLiteral(","));
    LogReader log(format.point);
    QCOMPARE(log.load(m_log), LogReader::Status::Loaded);
    const qint64 begin = day(2026, 12, 1);
    const qint64 end = day(2026, 12, 31);
    QByteArray expected;
    if (file.endsWith(".txt")) {
        expected = textFileBytes(buildOldLog(log, begin, end, format).lines);
    } else {
        const LogTable table = buildLogTable(log, {begin, end, false});
        QCOMPARE(table.entryCount, 3);
        if (file.endsWith(".xls", Qt::CaseInsensitive)) {
            const LogTotals totals = logTotals(double(begin), double(end), table.entryCount,
                                               table.totalDuration, table.totalCost, format);
            // Both ends of the period count: from the 1st to the 31st the difference is 30, the
            // number of days 31.
            QCOMPARE(totals.days, QStringLiteral("Zeitraum: 31 Tage"));
            expected = logTableWorksheet(table, totals.lines(), format);
        } else {
            // The first December record costs 1.23 with 19 % tax included: 1.23 / 1.19 = 1.0336,
            // written as 1,034 beside 1,230.
            expected = logTableCsv(table, format);
            // The table's money texts with the configured pattern and tax.
            QVERIFY(expected.contains("\"1,034\",\"1,230\",\"Euro\""));
        }
    }
    QCOMPARE(read(path), expected);
    // Replaced in place: no temporary file or lock left beside it, the
    // configuration and the log untouched.
    QCOMPARE(QDir(m_home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(read(m_home + "/Tallix.ini"), m_config);
    QCOMPARE(read(m_log), m_logBytes);
}

void TestReport::whichLog_data()
{
    QTest::addColumn<bool>("config");
    QTest::addColumn<int>("exitCode");
    // Without a configuration the default log beside it is read, which
    // here is missing: an empty log.
    QTest::newRow("no configuration") << false << 1;
    QTest::newRow("LogPath") << true << 0;
}

// First checks which log is read, with and without a configuration. Then it puts something
// unreadable in both places, so that each row meets it whichever log it uses.
void TestReport::whichLog()
{
    QFETCH(bool, config);
    QFETCH(int, exitCode);
    // Without the configuration the log at LogPath is still there, but nothing points to it. Exit
    // code 0 would mean that it was read all the same.
    if (!config)
        QVERIFY(QFile::remove(m_home + "/Tallix.ini"));
    const Run r = run({"report", "--home", m_home, "--month", "2026-12", "--format", "json"});
    QCOMPARE(r.exitCode, exitCode);
    // A report must not create a configuration where there was none.
    QVERIFY(!QFile::exists(m_home + "/Tallix.ini") || config);
    // A log that cannot be read is no empty log.
    QVERIFY(QFile::remove(m_log));
    // A folder in the log's place cannot be read as a file by anyone, whereas taken-away
    // permissions would not stop a test running as root.
    QVERIFY(QDir().mkpath(m_log));
    QVERIFY(QDir().mkpath(m_home + "/Tallix.LOG"));
    const Run unreadable = run({"report", "--home", m_home, "--month", "2026-12"});
    QCOMPARE(unreadable.exitCode, 2);
    QVERIFY2(unreadable.err.contains("kann nicht gelesen werden"), unreadable.err.constData());
}

// A log that is a device, a FIFO or far too large is refused at once with
// a line that says why; nothing blocks, nothing is read without end.
void TestReport::logThatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("link to /dev/zero") << "zero"
                                       << "keine gewöhnliche Datei";
    QTest::newRow("FIFO") << "fifo"
                          << "keine gewöhnliche Datei";
    QTest::newRow("far too large") << "large"
                                   << "größer als 256 MB";
}

// Both commands have to name the log and the reason. A run that blocked or read on without end
// would be stopped by the time limit in run() and give -1 instead of 2.
void TestReport::logThatIsNoFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    QVERIFY(QFile::remove(m_log));
    if (kind == "zero") {
        // Reading this device never reaches an end, so a size found by reading would never be
        // known.
        QVERIFY(QFile::link("/dev/zero", m_log));
    } else if (kind == "fifo") {
        // Opening a FIFO for reading normally waits until somebody writes to it. Nobody does here,
        // so the kind of file has to be checked before such an open.
        QCOMPARE(::mkfifo(QFile::encodeName(m_log).constData(), 0600), 0);
    } else {
        // Begins with valid records and is one byte over the limit: 256 * 1048576 + 1 = 268435457
        // bytes. Only its size gives a reason to refuse it.
        QFile log(m_log);
        QVERIFY(log.open(QIODevice::WriteOnly));
        QVERIFY(log.write(m_logBytes) == m_logBytes.size());
        QVERIFY(log.resize((qint64(256) << 20) + 1)); // sparse: no disk space taken
    }
    for (const QStringList& args :
         {QStringList{"report", "--home", m_home, "--month", "2026-12"},
          QStringList{"export", "--home", m_home, "--month", "2026-12", m_home + "/out.csv"}}) {
        const Run r = run(args);
        QCOMPARE(r.exitCode, 2);
        const QString err = QString::fromLocal8Bit(r.err);
        QVERIFY2(err.contains(m_log) && err.contains(why), r.err.constData());
    }
    QVERIFY(!QFile::exists(m_home + "/out.csv"));
}

// Puts four kinds of damage into a good log and expects the report to go on with the rest, naming
// each kind with its count on the error channel. The output itself has to stay valid JSON.
void TestReport::damagedRecordsAreNoted()
{
    QByteArray bytes = m_logBytes;
    // The Sunday's cost does not parse: the record counts with cost 0.
    const QByteArray section = '[' + QByteArray::number(day(2026, 12, 6)) + "]\r\n";
    // Searching from the Sunday's section heading finds that day's first record, not the one of an
    // earlier day.
    const qsizetype at = bytes.indexOf("0_Cost=", bytes.indexOf(section));
    QVERIFY(at > 0);
    bytes.replace(at, bytes.indexOf("\r\n", at) - at, "0_Cost=zwei");
    // On the Sunday a record 2 behind the missing record 1, and a line
    // without "="; a section that is no day number, with two records.
    const qsizetype end = bytes.indexOf("\r\n\r\n", bytes.indexOf(section)) + 2;
    // Inserted before the blank line that ends the section, so these lines still belong to the
    // Sunday. Its only other record is number 0, which leaves number 1 as the gap.
    bytes.insert(end, "2_Event=Event_Offline\r\n2_Start=46000\r\n2_Cost=5\r\n"
                      "2_Duration 0,5\r\n");
    bytes += "[Dezember]\r\n0_Event=Event_Offline\r\n1_Event=Event_Offline\r\n\r\n";
    write(m_log, bytes);
    const Run r = run({"report", "--home", m_home, "--month", "2026-12", "--format", "json"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QString::fromUtf8(r.err),
             QStringLiteral("Hinweis: Die Log-Datei ist beschädigt: 1 Eintrag mit fehlenden oder "
                            "unlesbaren Werten, die als 0 (Namen als „Unbekannt“) zählen; 1 "
                            "Eintrag hinter einer Lücke in der Nummerierung, den Grafiken und "
                            "Statistik nicht zählen; 2 Einträge in Abschnitten, deren Name keine "
                            "Tagesnummer ist oder deren Tag schon einen Abschnitt hat; sie werden "
                            "nirgends gezählt; 1 Zeile ohne „=“, die übergangen wird.\n"));
    const QJsonDocument doc = QJsonDocument::fromJson(r.out);
    // Only 1.23 + 0.5 remain: the Sunday's cost counts as 0 and the 5 of the record behind the gap
    // is left out. The Sunday's 3600 s still count, so the duration stays at 6300 s.
    QCOMPARE(doc["total"]["cost"].toDouble(), 1.73);
    QCOMPARE(doc["total"]["duration"].toDouble(), 6300.0);
    // A period without the damaged day notes only what belongs to no day.
    const Run other =
        run({"report", "--home", m_home, "--from", "2026-12-01", "--to", "2026-12-05"});
    // The note does not change the exit code; a script still gets its report as a success.
    QCOMPARE(other.exitCode, 0);
    // The line without "=" stands in the Sunday's section, yet it is noted for this period too.
    // The gap and the unreadable cost go with their day and are left out.
    QVERIFY2(other.err.contains("2 Einträge in Abschnitten") &&
                 other.err.contains("1 Zeile ohne") && !other.err.contains("Lücke") &&
                 !other.err.contains("unlesbaren"),
             other.err.constData());
}

void TestReport::durationsAgree_data()
{
    QTest::addColumn<QString>("by");
    QTest::newRow("user") << "user";
    QTest::newRow("provider") << "provider";
    QTest::newRow("day") << "day";
    QTest::newRow("weekday") << "weekday";
}

// The text, the CSV and the JSON give every duration as the same whole
// seconds: cut as the window cuts them, never rounded up.
void TestReport::durationsAgree()
{
    QFETCH(QString, by);
    // Each duration becomes a record with its own day, user and provider, N0 to N9. By user,
    // provider or day every row therefore shows a single duration and no sum hides how it was cut.
    LogBuilder log;
    // Fractions of a second just below and above a half, a duration that
    // rounds to the next second only in its last millisecond, one that
    // rounds to the next millisecond and so to a whole second.
    const double seconds[] = {0.4, 0.5, 0.6, 59.5, 59.9994, 59.9996, 3599.5, 7.25, 1.9, 86399.7};
    int i = 0;
    for (const double s : seconds) {
        const QString name = QStringLiteral("N%1").arg(i);
        log.add(day(2026, 12, 1 + i) + 0.5, s / 86400.0, 1.0, name, name);
        ++i;
    }
    write(m_log, log.bytes());
    const QStringList period{"--home", m_home, "--month", "2026-12", "--by", by};
    const Run text = run(QStringList{"report"} + period);
    const Run csv = run(QStringList{"report"} + period + QStringList{"--format", "csv"});
    const Run json = run(QStringList{"report"} + period + QStringList{"--format", "json"});
    QCOMPARE(text.exitCode, 0);
    QCOMPARE(csv.exitCode, 0);
    QCOMPARE(json.exitCode, 0);

    // Every "hh:mm:ss" of the text in order, the sums' line included.
    static const QRegularExpression clock(QStringLiteral("\\b(\\d{2,}):(\\d{2}):(\\d{2})\\b"));
    QList<qint64> fromText;
    // Takes the times in the order of the text, which is row by row and, within a row, from left
    // to right. The lists from JSON and CSV are built in the same order, so they can be compared
    // as a whole.
    for (auto m = clock.globalMatch(QString::fromUtf8(text.out)); m.hasNext();) {
        const auto match = m.next();
        fromText << match.captured(1).toLongLong() * 3600 + match.captured(2).toLongLong() * 60 +
                        match.captured(3).toLongLong();
    }
    // The same durations from the JSON rows (and their total), and the CSV.
    QList<qint64> fromJson;
    QList<qint64> fromCsv;
    const QJsonDocument doc = QJsonDocument::fromJson(json.out);
    const QStringList csvLines = QString::fromUtf8(csv.out).split('\n', Qt::SkipEmptyParts);
    const QStringList header = csvFields(csvLines[0]);
    // The weekday table has two times per row, the sum and the average per connection. They are
    // listed in the order in which the text shows them.
    const QStringList durationKeys = by == "weekday"
                                         ? QStringList{"duration", "duration_per_connection"}
                                         : QStringList{"duration"};
    for (qsizetype row = 0; row < doc["rows"].toArray().size(); ++row) {
        const QStringList fields = csvFields(csvLines[row + 1]);
        for (const QString& key : durationKeys) {
            fromJson << qint64(doc["rows"][row][key].toDouble());
            fromCsv << fields[header.indexOf(key)].toLongLong();
        }
    }
    // The text ends with a line of sums that the JSON keeps outside its rows. By weekday the sum
    // is already the row "Gesamt".
    if (by != "weekday")
        fromJson << qint64(doc["total"]["duration"].toDouble());
    QCOMPARE(fromJson.size(), fromText.size());
    QCOMPARE(fromJson, fromText);
    // The CSV has no line of sums, so the total added for the text has to go before this
    // comparison.
    if (by != "weekday")
        fromJson.removeLast();
    QCOMPARE(fromCsv, fromJson);
    // 59.9996 s reads 00:01:00, 59.9994 s 00:00:59, half seconds are cut.
    if (by == "user") {
        // Durations are first rounded to milliseconds, then cut to seconds: 59.9996 becomes 60.000
        // and gives 60, 59.9994 becomes 59.999 and gives 59, and 3599.5 gives 3599.
        QCOMPARE(fromJson.mid(0, 7), (QList<qint64>{0, 0, 0, 59, 59, 60, 3599}));
    }
}

// Records enough for many of the pieces CSV and the old layout are written
// in: the file holds what the whole text would be.
void TestReport::longExportsWrittenInPieces()
{
    LogBuilder records;
    // n % 28 selects the day and n / 28 the second after noon, so no two records start together: n
    // = 29 is 2 December, one second past twelve. Day 28 is the last one used, which keeps
    // everything within the month.
    for (int n = 0; n < 2500; ++n)
        records.add(day(2026, 12, 1 + n % 28) + 0.5 + n / 28 * (1.0 / 86400), 60.0 / 86400, 0.01);
    write(m_log, records.bytes());
    const EvaluationFormat format = configuredFormat();
    LogReader log(format.point);
    QCOMPARE(log.load(m_log), LogReader::Status::Loaded);
    const qint64 begin = day(2026, 12, 1);
    const qint64 end = day(2026, 12, 31);
    // Each file is compared with the text built in one go, so a record lost or doubled where two
    // pieces meet makes the bytes differ.
    for (const char* file : {"lang.txt", "lang.csv"}) {
        const Run r = run({"export", "--home", m_home, "--month", "2026-12", m_home + "/" + file});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains("2500 Einträge"));
        const QByteArray expected =
            QByteArray(file).endsWith(".txt")
                ? textFileBytes(buildOldLog(log, begin, end, format).lines)
                : logTableCsv(buildLogTable(log, {begin, end, false}), format);
        QCOMPARE(read(m_home + "/" + file), expected);
    }
}

// Checks the limit from both sides: 16,378 records are refused and 16,377 fit. Header and summary
// thus take 16,384 - 16,377 = 7 rows.
void TestReport::worksheetTooLarge()
{
    // 16,378 records: one more than an Excel file of this kind holds with
    // its header and summary.
    LogBuilder log;
    for (int n = 0; n < 16378; ++n)
        log.add(day(2026, 12, 1 + n % 28) + 0.5 + n / 28 * (1.0 / 86400), 60.0 / 86400, 0.01);
    write(m_log, log.bytes());
    const QString xls = m_home + "/Dezember.xls";
    const Run r = run({"export", "--home", m_home, "--month", "2026-12", xls});
    // The call itself was right, so this is 1 and not the 2 of wrong usage. No file may be left,
    // not even a partial one.
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    QVERIFY(!QFile::exists(xls));
    const QString err = QString::fromUtf8(r.err);
    // The message has to offer a way out: the same path with the ending .csv, which the next run
    // then uses.
    QVERIFY2(err.contains(QStringLiteral("16.378 Einträge")) &&
                 err.contains(QStringLiteral("höchstens 16.384 Zeilen")) &&
                 err.contains(QStringLiteral("Nichts geschrieben")) &&
                 err.contains(m_home + "/Dezember.csv"),
             r.err.constData());
    // As offered: the CSV file takes them all.
    const Run csv =
        run({"export", "--home", m_home, "--month", "2026-12", m_home + "/Dezember.csv"});
    QCOMPARE(csv.exitCode, 0);
    // One CR LF for each record and one for the header, 16,379 in all.
    QCOMPARE(read(m_home + "/Dezember.csv").count("\r\n"), 16378 + 1);
    // One record fewer still fits.
    LogBuilder fits;
    for (int n = 0; n < 16377; ++n)
        fits.add(day(2026, 12, 1 + n % 28) + 0.5 + n / 28 * (1.0 / 86400), 60.0 / 86400, 0.01);
    write(m_log, fits.bytes());
    const Run full = run({"export", "--home", m_home, "--month", "2026-12", xls});
    QCOMPARE(full.exitCode, 0);
    // A lower bound of 1,473,930 bytes, enough to tell a full worksheet from one that was cut
    // short.
    QVERIFY(read(xls).size() > 16377 * 9 * 10);
}

// Without a period the report covers the whole current month. The test works from today's date, as
// the program does.
void TestReport::currentMonthByDefault()
{
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    LogBuilder log;
    log.add(dayNumberFrom(first) + 0.5, 10 * kMinute, 1.0, "Dieser Monat", "Anbieter B");
    // This record on the last day of the previous month and the next one on the first day of the
    // following month enclose the period. Only the record between them may appear.
    log.add(dayNumberFrom(first.addDays(-1)) + 0.5, 10 * kMinute, 1.0, "Voriger Monat", "B");
    log.add(dayNumberFrom(first.addMonths(1)) + 0.5, 10 * kMinute, 1.0, "Nächster Monat", "B");
    write(m_log, log.bytes());
    const Run r = run({"report", "--home", m_home, "--format", "json"});
    QCOMPARE(r.exitCode, 0);
    const QJsonDocument doc = QJsonDocument::fromJson(r.out);
    QCOMPARE(doc["from"].toString(), first.toString(Qt::ISODate));
    // The last day is found as the day before the next month's first, which suits every month
    // length and the turn of the year.
    QCOMPARE(doc["to"].toString(), first.addMonths(1).addDays(-1).toString(Qt::ISODate));
    QCOMPARE(doc["rows"].toArray().size(), 1);
    QCOMPARE(doc["rows"][0]["user"].toString(), QStringLiteral("Dieser Monat"));
}

// For cron jobs: no window system is asked for.
void TestReport::needsNoDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: if the test's environment selected a platform without a display, a
    // need for one would stay hidden.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
        env.remove(name);
    const Run r = run({"report", "--home", m_home, "--month", "2026-12", "--by", "day"}, env);
    // Compared before the exit code, so that a failure shows what the program complained about.
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains("Summe:"));
    const Run e = run({"export", "--home", m_home, "--month", "2026-12", m_home + "/x.txt"}, env);
    QCOMPARE(e.exitCode, 0);
    QVERIFY(QFile::exists(m_home + "/x.txt"));
}

void TestReport::volumeAgreesWithTheLog_data()
{
    QTest::addColumn<QString>("by");
    QTest::addColumn<QString>("format");
    for (const char* format : {"text", "csv", "json"}) {
        for (const char* by : {"user", "provider", "day", "weekday"})
            QTest::addRow("%s %s", by, format) << by << format;
    }
}

// The bytes of the report against the sums of the records it was made from,
// added up here by their own rules.
void TestReport::volumeAgreesWithTheLog()
{
    QFETCH(QString, by);
    QFETCH(QString, format);
    // The volumes are optional because a record may lack them, which is not the same as zero
    // bytes.
    struct Record
    {
        qint64 day;
        QString user;
        QString provider;
        std::optional<quint64> received, sent;
    };
    using O = std::optional<quint64>;
    // Nutzer 1 has records with and without volumes and gets the sum of the known ones. Nutzer 3
    // and the 6th have none at all and must appear as unknown. 99999999999 does not fit into 32
    // bits and would show a counter that is too small.
    const QList<Record> records{
        {day(2026, 11, 30), "Nutzer 2", "Anbieter B", O(5), O(5)}, // outside the period
        {day(2026, 12, 4), "Nutzer 1", "Anbieter A", O(1500000), O(20000)},
        {day(2026, 12, 4), "Nutzer 2", "Anbieter B", O(700), O(80)},
        {day(2026, 12, 6), "Nutzer 1", "Anbieter B", O(), O()},
        {day(2026, 12, 7), "Nutzer 1", "Anbieter B", O(99999999999), O(1)},
        {day(2026, 12, 8), "Nutzer 3", "Anbieter C", O(), O()},
    };
    LogBuilder log;
    for (const Record& r : records) {
        tallix::test::LogEntry e{double(r.day) + 0.5, 10 * kMinute, 1.0, r.user, r.provider};
        e.received = r.received;
        e.sent = r.sent;
        log.add(e);
    }
    write(m_log, log.bytes());

    // Sums by the key of each row; a row none of whose records has a volume
    // stays without.
    static const char* const weekdays[] = {"Montag",  "Dienstag", "Mittwoch", "Donnerstag",
                                           "Freitag", "Samstag",  "Sonntag"};
    // A key is present once the period has a record for it; its value stays empty until one of
    // those records has a volume.
    QMap<QString, std::optional<std::array<quint64, 2>>> expected;
    for (const Record& r : records) {
        if (r.day < day(2026, 12, 1))
            continue;
        QStringList keys;
        // Only the text writes days in German notation, so the key follows the format. By weekday
        // a record counts under three keys: Sunday the 6th under "Sonntag", "Sa. + So." and
        // "Gesamt".
        const QDate date = dateOf(double(r.day));
        if (by == "user")
            keys << r.user;
        else if (by == "provider")
            keys << r.provider;
        else if (by == "day")
            keys << date.toString(format == "text" ? "dd.MM.yyyy" : "yyyy-MM-dd");
        else
            keys << weekdays[date.dayOfWeek() - 1]
                 << (date.dayOfWeek() >= 6 ? QStringLiteral("Sa. + So.")
                                           : QStringLiteral("Mo. - Fr."))
                 << QStringLiteral("Gesamt");
        for (const QString& key : keys) {
            // The access creates the entry even if the record has no volume. That is intended: the
            // row is then expected in the report, marked as unknown.
            auto& sum = expected[key];
            if (r.received && r.sent) {
                if (!sum)
                    sum = std::array<quint64, 2>{0, 0};
                (*sum)[0] += *r.received;
                (*sum)[1] += *r.sent;
            }
        }
    }
    // The comparisons below run over this map and would pass without checking anything if it were
    // empty. Users and providers give three keys each, days four and weekdays seven.
    QVERIFY(expected.size() >= 3);

    const Run r =
        run({"report", "--home", m_home, "--month", "2026-12", "--by", by, "--format", format});
    QCOMPARE(r.exitCode, 0);
    const QString out = QString::fromUtf8(r.out);
    const QString keyName = by == "day" ? "date" : by;

    if (format == "text") {
        const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
        // The first line names the period, the second is the table's header. The volume is the
        // last column, which is why the rows below are checked at their ends.
        QVERIFY(lines.value(1).endsWith(QStringLiteral("Volumen")));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QString text = by == "weekday" ? it.key() + ':' : it.key();
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) {
                return l.startsWith(text + ' ');
            });
            QVERIFY2(line != lines.end(), qPrintable(text));
            // The text has a single volume, received and sent together; the split is only in CSV
            // and JSON.
            const QString volume = it.value()
                                       ? formatVolume((*it.value())[0] + (*it.value())[1], ",")
                                       : QStringLiteral("unbekannt");
            // The space in front keeps a longer number that merely ends the same way from
            // matching.
            QVERIFY2(line->endsWith(' ' + volume), qPrintable(*line + " / " + volume));
        }
        return;
    }

    QMap<QString, QStringList> fieldsByKey; // bytes, received, sent as written
    if (format == "json") {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        for (const QJsonValue v : doc["rows"].toArray()) {
            const QJsonObject o = v.toObject();
            QStringList values;
            for (const char* key : {"bytes", "received_bytes", "sent_bytes"}) {
                // An unknown volume is written as null under its name. A missing name would read
                // as null as well, so its presence is checked first.
                QVERIFY(o.contains(key));
                // Whole numbers of bytes, exact, or null.
                QVERIFY(o[key].isNull() || (o[key].isDouble() && o[key].toInteger(-1) >= 0));
                values << (o[key].isNull() ? QString() : QString::number(o[key].toInteger()));
            }
            fieldsByKey[o[keyName].toString()] = values;
        }
        // Written as plain integers: no fraction, no exponent.
        for (const auto& sum : expected) {
            if (sum)
                QVERIFY(
                    r.out.contains("\"received_bytes\": " + QByteArray::number((*sum)[0]) + ','));
        }
        // Looks at the raw text, because after parsing 1e11 and 100000000000 are the same number.
        QVERIFY(!QRegularExpression("_bytes\": [0-9]*[.eE]").match(out).hasMatch());
        if (by != "weekday") {
            // The totals leave out the November record with its 5 bytes each way: 100001500699
            // received and 20081 sent.
            const QJsonObject total = doc["total"].toObject();
            QCOMPARE(total["received_bytes"].toInteger(), qint64(1500000 + 700 + 99999999999));
            QCOMPARE(total["sent_bytes"].toInteger(), qint64(20000 + 80 + 1));
        }
    } else {
        const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
        const QStringList header = csvFields(lines.first());
        // Found, and not the first column, which holds the key. The three volume columns are the
        // last ones, so everything from here on is a row's volume.
        const qsizetype bytes = header.indexOf("bytes");
        QVERIFY(bytes > 0);
        QCOMPARE(header.mid(bytes), QStringList({"bytes", "received_bytes", "sent_bytes"}));
        for (const QString& line : lines.mid(1)) {
            const QStringList fields = csvFields(line);
            fieldsByKey[fields.first()] = fields.mid(bytes);
        }
    }
    // Goes by the expected keys, so weekdays without records, which the report lists too, are not
    // looked at here.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY2(fieldsByKey.contains(it.key()), qPrintable(it.key()));
        const QStringList got = fieldsByKey[it.key()];
        // An unknown volume is three empty fields, never "0": that would claim that nothing was
        // transferred.
        const QStringList want =
            it.value()
                ? QStringList{QString::number((*it.value())[0] + (*it.value())[1]),
                              QString::number((*it.value())[0]), QString::number((*it.value())[1])}
                : QStringList{QString(), QString(), QString()};
        QCOMPARE(got, want);
    }
}

// A main() with a QCoreApplication only, so the test itself runs without a display as well.
QTEST_GUILESS_MAIN(TestReport)
#include "tst_report.moc"
