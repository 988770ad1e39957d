/*
 * Feeds small logs to LogReader and checks what comes back: the fields of each record, the two
 * ways of numbering them, the list of days and the load status. Most logs are built in memory,
 * parsed by a helper into a ProfileDocument and handed to the reader's constructor; the loading
 * test writes real files to a temporary folder instead. Table slots supply the inputs and expected
 * values, and the slot of the same name runs once for each row.
 */
#include "log/LogReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tallix;

namespace {

// One record as the reader should return it. The rows fill it by position, so reordering the
// members would silently swap values of the same type. An empty optional means the key is absent,
// which differs from a key with an empty value.
struct Expected
{
    int number;
    QString event;
    std::optional<QString> connection;
    std::optional<QString> user;
    double start;
    double duration;
    double cost;
    QString unit;
    bool damaged;
};

ProfileDocument document(const QByteArray& bytes)
{
    ProfileDocument doc;
    doc.loadBytes(bytes);
    return doc;
}

// Ends with a line break so that further key lines or a new section can be appended directly. The
// decimals use a comma, so readers of these values are given "," as their separator.
const QByteArray kRecord0 = "0_Event=Event_Offline\r\n0_Verbindung=Eintrag 1\r\n0_User=Nutzer 1\r\n"
                            "0_Start=37329,25\r\n0_Duration=0,5\r\n0_Cost=1,5\r\n0_Unit=Euro\r\n";

} // namespace

// Has to stand outside the anonymous namespace, because the macro specialises a template of Qt's
// own.
Q_DECLARE_METATYPE(Expected)

class TestLogReader : public QObject
{
    Q_OBJECT

private slots:
    void records_data();
    void records();
    void counting_data();
    void counting();
    void days();
    void load_data();
    void load();
};

void TestLogReader::records_data()
{
    QTest::addColumn<QByteArray>("section"); // the key lines of day 37329
    QTest::addColumn<QList<Expected>>("expected");

    const QString n1 = QStringLiteral("Nutzer 1");
    const QString e1 = QStringLiteral("Eintrag 1");
    const QString euro = QStringLiteral("Euro");
    const QString off = QStringLiteral("Event_Offline");

    QTest::newRow("complete") << kRecord0
                              << QList<Expected>{{0, off, e1, n1, 37329.25, 0.5, 1.5, euro, false}};
    QTest::newRow("keys in other case")
        << QByteArray("0_EVENT=Event_UserChanged\r\n0_verbindung=E\r\n0_USER=U\r\n0_start=2\r\n"
                      "0_DURATION=3\r\n0_cost=4\r\n0_UNIT=DM\r\n")
        << QList<Expected>{{0, QStringLiteral("Event_UserChanged"), QStringLiteral("E"),
                            QStringLiteral("U"), 2, 3, 4, QStringLiteral("DM"), false}};
    // Missing names stay absent, missing numbers become 0 and the record is marked damaged, but it
    // still counts as a record.
    QTest::newRow("only the event key")
        << QByteArray("0_Event=Event_Offline\r\n")
        << QList<Expected>{{0, off, std::nullopt, std::nullopt, 0, 0, 0, QString(), true}};
    // With a comma as separator, a point, an empty value and trailing text each make the number 0.
    // The names and the unit are kept.
    QTest::newRow("numbers that do not parse")
        << QByteArray("0_Event=Event_Offline\r\n0_Verbindung=Eintrag 1\r\n0_User=Nutzer 1\r\n"
                      "0_Start=37329.25\r\n0_Duration=\r\n0_Cost=1,5 Euro\r\n0_Unit=Euro\r\n")
        << QList<Expected>{{0, off, e1, n1, 0, 0, 0, euro, true}};
    QTest::newRow("empty names are names")
        << QByteArray("0_Event=\r\n0_Verbindung=\r\n0_User=\r\n0_Start=1\r\n0_Duration=1\r\n"
                      "0_Cost=1\r\n0_Unit=\r\n")
        << QList<Expected>{{0, QString(), QString(), QString(), 1, 1, 1, QString(), false}};
    QTest::newRow("scientific notation")
        << QByteArray("0_Event=Event_Offline\r\n0_Verbindung=Eintrag 1\r\n0_User=Nutzer 1\r\n"
                      "0_Start=37329,5\r\n0_Duration=5,78703475184739E-6\r\n0_Cost=1E-7\r\n"
                      "0_Unit=Euro\r\n")
        << QList<Expected>{{0, off, e1, n1, 37329.5, 5.78703475184739e-6, 1e-7, euro, false}};
    // Record 2 has no event key, so reading stops after 1 and never reaches 3.
    QTest::newRow("a gap ends the records")
        << kRecord0 + "1_Event=Event_Offline\r\n3_Event=Event_Offline\r\n"
        << QList<Expected>{{0, off, e1, n1, 37329.25, 0.5, 1.5, euro, false},
                           {1, off, std::nullopt, std::nullopt, 0, 0, 0, QString(), true}};
    QTest::newRow("no record 0, no records")
        << QByteArray(kRecord0).replace("0_", "1_") << QList<Expected>{};
}

void TestLogReader::records()
{
    QFETCH(QByteArray, section);
    QFETCH(QList<Expected>, expected);

    // The next day holds a complete record 0. A lookup that ran past the end of its section would
    // find it and fail the rows with missing keys or no record 0.
    const LogReader reader(document("[37329]\r\n" + section + "\r\n[37330]\r\n" + kRecord0),
                           QStringLiteral(","));
    const std::vector<LogRecord> records = reader.records(37329);
    // Ends the row on a mismatch, so the loop below can index both lists by the same number.
    QCOMPARE(qsizetype(records.size()), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const LogRecord& r = records[size_t(i)];
        const Expected& e = expected[i];
        QCOMPARE(r.number, e.number);
        QCOMPARE(r.event, e.event);
        QCOMPARE(r.connection, e.connection);
        QCOMPARE(r.user, e.user);
        QCOMPARE(r.start, e.start);
        QCOMPARE(r.duration, e.duration);
        QCOMPARE(r.cost, e.cost);
        QCOMPARE(r.unit, e.unit);
        QCOMPARE(r.damaged, e.damaged);
        // The fallback name replaces only an absent key; an empty name stays empty.
        QCOMPARE(r.connectionOrUnknown(), e.connection.value_or(QStringLiteral("Unbekannt")));
        QCOMPARE(r.userOrUnknown(), e.user.value_or(QStringLiteral("Unbekannt")));

        const std::optional<LogRecord> single = reader.record(37329, e.number);
        QVERIFY(single);
        QCOMPARE(single->user, e.user);
        QCOMPARE(single->cost, e.cost);
    }
    // The number after the last record gives nothing. In the gap row that is 2, although 3 exists.
    QVERIFY(!reader.record(37329, int(expected.size())));
}

void TestLogReader::counting_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("count");   // charts and statistics: up from 0
    QTest::addColumn<int>("highest"); // the table: up while the next one is there

    QTest::newRow("0 to 2") << QByteArray("[37329]\r\n0_Event=a\r\n1_Event=a\r\n2_Event=a\r\n") << 3
                            << 2;
    QTest::newRow("gap after 1") << QByteArray("[37329]\r\n0_Event=a\r\n1_Event=a\r\n3_Event=a\r\n")
                                 << 2 << 1;
    // The two differ here: the count needs record 0 and stops at once, while the highest number
    // looks only for the next one, finds 1, then 2.
    QTest::newRow("0 missing") << QByteArray("[37329]\r\n1_Event=a\r\n2_Event=a\r\n") << 0 << 2;
    // A highest number of 0 therefore does not prove that record 0 exists.
    QTest::newRow("start keys do not count")
        << QByteArray("[37329]\r\n0_Start=1\r\n1_Start=1\r\n") << 0 << 0;
    QTest::newRow("no section") << QByteArray("[37330]\r\n0_Event=a\r\n") << 0 << 0;
}

void TestLogReader::counting()
{
    QFETCH(QByteArray, log);
    QFETCH(int, count);
    QFETCH(int, highest);

    const LogReader reader(document(log));
    QCOMPARE(reader.recordCount(37329), count);
    QCOMPARE(reader.highestRecordNumber(37329), highest);
    QCOMPARE(int(reader.records(37329).size()), count);
}

void TestLogReader::days()
{
    // Sections in the order they were written, one not a day, one a day in
    // a form the writer never gives, one with a note after its name.
    const LogReader reader(document("Tallix - Log-Datei: Erzeugt am 14.03.02 um 05:00:00 Uhr!\r\n"
                                    "[37331]\r\n[37328]\r\n[Notizen]\r\n[037330]\r\n[37329]\r\n"
                                    "[ 37332 ]\r\n[37327] ; Notiz\r\n"));
    using Days = std::vector<qint64>;
    // Days come back ascending, whatever their order in the log. Blanks inside the brackets and a
    // note behind them are accepted, a leading zero is not.
    QCOMPARE(reader.days(), (Days{37327, 37328, 37329, 37331, 37332}));
    // Both ends of the range are included.
    QCOMPARE(reader.days(37329, 37331), (Days{37329, 37331}));
    QCOMPARE(reader.days(37333, 37400), Days{});
    QVERIFY(reader.hasDay(37329));
    QVERIFY(!reader.hasDay(37330));
}

void TestLogReader::load_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("days");

    QTest::newRow("no file") << "none" << int(LogReader::Status::Missing) << 0;
    QTest::newRow("a folder") << "folder" << int(LogReader::Status::Unreadable) << 0;
    // A log without any section still counts as loaded; it just has no days.
    QTest::newRow("header line only") << "header" << int(LogReader::Status::Loaded) << 0;
    QTest::newRow("records") << "records" << int(LogReader::Status::Loaded) << 1;
    QTest::newRow("records behind a byte order mark")
        << "marked" << int(LogReader::Status::Loaded) << 1;
}

void TestLogReader::load()
{
    QFETCH(QString, what);
    QFETCH(int, status);
    QFETCH(int, days);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    // The path exists but cannot be read as a file, which must not be reported as missing.
    if (what == u"folder") {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Tallix.LOG")));
    } else if (what == u"marked") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The heading follows the mark directly, so the day is found only if the mark is skipped.
        file.write("\xef\xbb\xbf[37329]\r\n" + kRecord0 + "\r\n");
    } else if (what != u"none") {
        // Leaving this block closes the file, which flushes the written bytes before the reader
        // opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Tallix - Log-Datei: Erzeugt am 14.03.02 um 05:00:00 Uhr!\r\n");
        if (what == u"records")
            file.write("[37329]\r\n" + kRecord0 + "\r\n");
    }

    LogReader reader(QStringLiteral(","));
    QCOMPARE(int(reader.load(path)), status);
    QCOMPARE(int(reader.days().size()), days);
    // Rows without a day have no records, and front() on an empty vector is undefined.
    if (days)
        QCOMPARE(reader.records(37329).front().cost, 1.5);
}

QTEST_GUILESS_MAIN(TestLogReader)
#include "tst_logreader.moc"
