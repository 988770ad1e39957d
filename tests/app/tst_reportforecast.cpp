// `tallix report --forecast`: the adjustable counters of the configuration
// projected to the end of their reset period, at a fixed moment.
#include "app/CommandLine.h"
#include "app/Report.h"
#include "common/DayNumber.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

namespace {

// December with the counters cleared monthly on the 1st (DelDay 1 January
// 2025), all cleared last on 1 December. Anna: 10 Euro, 5 hours and 1 GB;
// Bernd: 4 Euro and 20 MB; the third slot, unnamed, 1 Euro and 5 bytes. On
// 11 December 10 days are gone and 21 to come: each figure grows by 2.1
// times what it holds (all users: 1 020 000 005 bytes, 3 162 000 015,5 to
// come, 3 162 000 016 in whole bytes).
const QByteArray kConfig = "[Kosten]\r\nDeleteDayCounter=7\r\nDelDay=45658\r\n"
                           "[Hint]\r\nLastDeleted1=45627\r\nLastDeleted2=45627\r\n"
                           "LastDeleted3=45627\r\n"
                           "[User 0]\r\nName=Anna\r\nActualCost=10\r\n"
                           "ActualTime=0,208333333333333\r\nActualVolume=1000000000\r\n"
                           "[User 1]\r\nName=Bernd\r\nActualCost=4\r\n"
                           "ActualVolume=20000000\r\n"
                           "[User 2]\r\nName=\r\nActualCost=1\r\nActualVolume=5\r\n";

// The default moment of the tests: the start of 11 December as a day number. The reset day 45627
// is 1 December, so exactly 10 of the month's 31 days are gone, which keeps the expected figures
// at a plain factor of 3.1.
double dec11()
{
    return dayNumberFrom(QDate(2024, 12, 11));
}

} // namespace

// QTest calls init() before each test function and each data row, so every run starts from the
// same configuration although all share one directory. A test may therefore overwrite the profile
// without disturbing the next.
class TestReportForecast : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void text();
    void csv();
    void json();
    void tooEarlyInThePeriod();
    void noPeriod();
    void notWithLogOptions_data();
    void notWithLogOptions();

private:
    // Takes the path of a real call: parse first, then run at the given moment. The arguments of
    // the test go behind the fixed ones, and --home points at the directory init() has written to.
    SubcommandResult run(const QStringList& args, double now = dec11())
    {
        const CommandLine options =
            parseCommandLine(QStringList{"report", "--forecast", "--home", m_dir.path()} + args);
        // A parse error is put into the same result type, with code 2 and no output, so tests
        // check it like a failure of the subcommand itself.
        if (!options.error.isEmpty())
            return {2, {}, {options.error}};
        return runSubcommand(options, now);
    }

    // Created once with the test object and removed with it, not renewed between tests.
    QTemporaryDir m_dir;
};

void TestReportForecast::init()
{
    QVERIFY(m_dir.isValid());
    writeProfile(m_dir.filePath(QStringLiteral("Tallix.ini")), kConfig);
}

void TestReportForecast::text()
{
    const SubcommandResult r = run({});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.errors.isEmpty());
    const QStringList lines = QString::fromUtf8(r.out).split('\n');
    QCOMPARE(lines[0], QStringLiteral("Prognose bis 31.12.2024 (Zeitraum 01.12.2024 bis "
                                      "31.12.2024)"));
    // The pattern is a regular expression: each plus belongs to the space before it and means one
    // or more spaces, not a sign. Column widths may thus change, but the anchors allow nothing
    // before or after the row.
    const auto row = [&](const QString& pattern) {
        const QRegularExpression re(QLatin1Char('^') + pattern + QLatin1Char('$'));
        for (const QString& line : lines) {
            if (re.match(line).hasMatch())
                return true;
        }
        return false;
    };
    // 10 Euro in 10 days make 31 in 31 days; likewise 5 hours become 15.5, shown as 15:30:00.
    QVERIFY2(row(QStringLiteral("Anna +10,00 Euro +05:00:00 +1 GB +31,00 Euro +15:30:00 +3,1 GB")),
             r.out.constData());
    QVERIFY2(row(QStringLiteral("Bernd +4,00 Euro +00:00:00 +20 MB +12,40 Euro +00:00:00 +62 MB")),
             r.out.constData());
    // All three slots, the unnamed one too, as the all-users limit counts them.
    QVERIFY2(row(QStringLiteral("Alle Benutzer +15,00 Euro +05:00:00 +1,02 GB +46,50 Euro "
                                "+15:30:00 +3,16 GB")),
             r.out.constData());
    QVERIFY2(row(QStringLiteral("Benutzer +Kosten bisher +Dauer bisher +Volumen bisher +Prognose "
                                "Kosten +Prognose Dauer +Prognose Volumen")),
             r.out.constData());
    // Each row holds two amounts, so a separate row for the unnamed slot would raise the count to
    // 8.
    QCOMPARE(r.out.count("Euro"), 3 * 2); // three rows, no more
}

void TestReportForecast::csv()
{
    const SubcommandResult r = run({"--format", "csv"});
    QCOMPARE(r.exitCode, 0);
    // The whole output is compared, so column order, quoting and the final line break count too.
    // Durations are seconds (5 hours are 18000, times 3.1 gives 55800), and decimals take a point,
    // unlike in the text form. The total of 15 exceeds the 14 of the rows above by the unnamed
    // slot's 1 Euro.
    QCOMPARE(QString::fromUtf8(r.out),
             QStringLiteral("\"user\",\"cost\",\"duration\",\"bytes\",\"forecast_cost\","
                            "\"forecast_duration\",\"forecast_bytes\"\n"
                            "\"Anna\",10,18000,1000000000,31,55800,3100000000\n"
                            "\"Bernd\",4,0,20000000,12.4,0,62000000\n"
                            "\"Alle Benutzer\",15,18000,1020000005,46.5,55800,3162000016\n"));
}

void TestReportForecast::json()
{
    const SubcommandResult r = run({"--format", "json"});
    QCOMPARE(r.exitCode, 0);
    const QJsonDocument doc = QJsonDocument::fromJson(r.out);
    QCOMPARE(doc["by"].toString(), QStringLiteral("forecast"));
    QCOMPARE(doc["from"].toString(), QStringLiteral("2024-12-01"));
    QCOMPARE(doc["to"].toString(), QStringLiteral("2024-12-31"));
    QCOMPARE(doc["unit"].toString(), QStringLiteral("Euro"));
    const QJsonArray rows = doc["rows"].toArray();
    // The total stands in an object of its own, and the unnamed slot gets no row.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0]["user"].toString(), QStringLiteral("Anna"));
    QCOMPARE(rows[0]["forecast_cost"].toDouble(), 31.0);
    QCOMPARE(rows[0]["forecast_duration"].toInteger(), 55800);
    QCOMPARE(rows[1]["forecast_cost"].toDouble(), 12.4);
    QCOMPARE(doc["total"]["cost"].toDouble(), 15.0);
    QCOMPARE(doc["total"]["forecast_cost"].toDouble(), 46.5);
    // Bytes as plain whole numbers.
    QCOMPARE(rows[0]["bytes"].toInteger(), 1000000000);
    // This exceeds a signed 32-bit int (at most 2147483647), so it has to be read with
    // toInteger(), not toInt().
    QCOMPARE(rows[0]["forecast_bytes"].toInteger(), 3100000000);
    QCOMPARE(rows[1]["forecast_bytes"].toInteger(), 62000000);
    QCOMPARE(doc["total"]["bytes"].toInteger(), 1020000005);
    QCOMPARE(doc["total"]["forecast_bytes"].toInteger(), 3162000016);
    // Checked in the raw text, because a parsed number no longer shows whether it was written with
    // an exponent. The comma ensures that no fraction or further digit follows.
    QVERIFY2(r.out.contains("\"forecast_bytes\": 3162000016,"), r.out.constData());
    QVERIFY2(r.out.contains("\"forecast_bytes\": 3100000000,"), r.out.constData());
}

// On the first evening of the month there is no pace yet.
void TestReportForecast::tooEarlyInThePeriod()
{
    // 0.8 of a day after the reset, the counters are still reported, but the three forecast fields
    // are empty strings instead of numbers.
    const SubcommandResult r = run({"--format", "csv"}, dayNumberFrom(QDate(2024, 12, 1)) + 0.8);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains("\"Anna\",10,18000,1000000000,\"\",\"\",\"\"\n"), r.out.constData());
    const SubcommandResult text = run({}, dayNumberFrom(QDate(2024, 12, 1)) + 0.8);
    QVERIFY(text.out.contains("offen"));
}

void TestReportForecast::noPeriod()
{
    // Replaces the profile from init() with one whose DeleteDayCounter is 3 instead of 7, which
    // yields no period to project to.
    writeProfile(m_dir.filePath(QStringLiteral("Tallix.ini")),
                 "[Kosten]\r\nDeleteDayCounter=3\r\n[User 0]\r\nName=Anna\r\nActualCost=10\r\n");
    const SubcommandResult r = run({});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.errors,
             QStringList{QStringLiteral(
                 "Keine Prognose: die Zähler werden weder täglich noch monatlich gelöscht.")});
}

// Each row is a separate run of notWithLogOptions(), with its arguments added to --forecast.
void TestReportForecast::notWithLogOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("by") << QStringList{"--by", "user"};
    QTest::newRow("month") << QStringList{"--month", "2024-12"};
    QTest::newRow("from") << QStringList{"--from", "2024-12-01"};
}

void TestReportForecast::notWithLogOptions()
{
    // Name and type must match the column added in the data function, as QTest looks it up at run
    // time.
    QFETCH(QStringList, args);
    const SubcommandResult r = run(args);
    // run() returns 2 for a parse error as well, so the test holds whichever stage rejects the
    // combination.
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.errors.size(), 1);
    QVERIFY(r.out.isEmpty());
}

// Provides main() with a QCoreApplication, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestReportForecast)
#include "tst_reportforecast.moc"
