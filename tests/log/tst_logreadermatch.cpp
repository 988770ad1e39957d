// The one-pass log reader against the reader built on the profile document:
// for tricky and damaged logs both give the same days, counts and records.
#include "ReferenceLogReader.h"
#include "log/LogReader.h"
#include "storage/ProfileValues.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <bit>
#include <cmath>
#include <set>

using namespace tallix;

namespace {

// Gives both the reference reader and the document form of LogReader the same bytes, so any
// difference comes from reading and not from the input.
ProfileDocument document(const QByteArray& bytes)
{
    ProfileDocument doc;
    doc.loadBytes(bytes);
    return doc;
}

// Renders a record for a failure message. 17 significant digits tell any two different finite
// doubles apart, so a mismatch in the last bit still shows. The three strings go in with one arg()
// call, so a place marker inside one of them is not filled with another.
QString describe(const LogRecord& r)
{
    // Quotes set off a text that is there but empty ("") from one that is absent, two states
    // same() treats as different.
    const auto opt = [](const std::optional<QString>& s) {
        return s ? QLatin1Char('"') + *s + QLatin1Char('"') : QStringLiteral("absent");
    };
    return QStringLiteral("#%1 event \"%2\" connection %3 user %4 start %5 duration %6 cost %7 "
                          "unit \"%8\" damaged %9")
        .arg(r.number)
        .arg(r.event, opt(r.connection), opt(r.user))
        .arg(r.start, 0, 'g', 17)
        .arg(r.duration, 0, 'g', 17)
        .arg(r.cost, 0, 'g', 17)
        .arg(r.unit)
        .arg(r.damaged);
}

bool same(const LogRecord& a, const LogRecord& b)
{
    // Numbers bit for bit: both parse the same text the same way.
    const auto bits = [](double v) {
        // Unlike ==, comparing bits tells 0.0 from -0.0 and lets a NaN equal a NaN of the same
        // pattern. The copy through memcpy reads the representation without breaking the aliasing
        // rules.
        quint64 u;
        std::memcpy(&u, &v, sizeof u);
        return u;
    };
    // The volume fields received and sent take no part, so a difference in them does not show
    // here.
    return a.number == b.number && a.event == b.event && a.connection == b.connection &&
           a.user == b.user && bits(a.start) == bits(b.start) &&
           bits(a.duration) == bits(b.duration) && bits(a.cost) == bits(b.cost) &&
           a.unit == b.unit && a.damaged == b.damaged;
}

// Empty when the readers agree, else the first difference.
QString difference(const LogReader& fast, const reference::ProfileLogReader& slow,
                   const std::set<qint64>& probeDays, const std::set<int>& probeNumbers)
{
    const auto list = [](const std::vector<qint64>& days) {
        QStringList s;
        for (qint64 d : days)
            s << QString::number(d);
        return s.join(u' ');
    };
    // The day lists come first because the loops below take their days from the slow reader alone;
    // a day only the fast reader reports would otherwise go unnoticed.
    if (fast.days() != slow.days())
        return QStringLiteral("days: %1 against %2").arg(list(fast.days()), list(slow.days()));
    // Probe days are asked for even when the log lacks them, so the answers for an absent day are
    // compared too.
    std::set<qint64> days = probeDays;
    for (qint64 d : slow.days())
        days.insert(d);
    // A range starts at each day, so neighbours such as 37328 and 37329 give overlapping ranges.
    // The sum first + 2 needs days at least 2 below the qint64 maximum; the largest probe,
    // 1000000000000000, is far from it.
    for (qint64 first : days) {
        if (fast.days(first, first + 2) != slow.days(first, first + 2))
            return QStringLiteral("days from %1").arg(first);
    }
    for (qint64 day : days) {
        const QString at = QStringLiteral("day %1: ").arg(day);
        if (fast.hasDay(day) != slow.hasDay(day))
            return at + QStringLiteral("hasDay %1").arg(fast.hasDay(day));
        if (fast.recordCount(day) != slow.recordCount(day))
            return at + QStringLiteral("recordCount %1 against %2")
                            .arg(fast.recordCount(day))
                            .arg(slow.recordCount(day));
        if (fast.highestRecordNumber(day) != slow.highestRecordNumber(day))
            return at + QStringLiteral("highestRecordNumber %1 against %2")
                            .arg(fast.highestRecordNumber(day))
                            .arg(slow.highestRecordNumber(day));
        const std::vector<LogRecord> a = fast.records(day);
        const std::vector<LogRecord> b = slow.records(day);
        // Equal sizes are what makes the index into b valid in the loop below.
        if (a.size() != b.size())
            return at + QStringLiteral("%1 records against %2").arg(a.size()).arg(b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            if (!same(a[i], b[i]))
                return at + describe(a[i]) + QStringLiteral(" against ") + describe(b[i]);
        }
        std::set<int> numbers = probeNumbers;
        // Runs from two below zero to two past the record count: with 3 records, -2 to 5. That
        // covers both edges of a gapless numbering, while probeNumbers adds the distant ones.
        for (int n = -2; n < int(b.size()) + 3; ++n)
            numbers.insert(n);
        for (int n : numbers) {
            const std::optional<LogRecord> x = fast.record(day, n);
            const std::optional<LogRecord> y = slow.record(day, n);
            // Presence is compared first, so that below a value in x implies one in y and both can
            // be dereferenced.
            if (bool(x) != bool(y))
                return at + QStringLiteral("record %1 there: %2").arg(n).arg(bool(x));
            if (x && !same(*x, *y))
                return at + describe(*x) + QStringLiteral(" against ") + describe(*y);
        }
    }
    return {};
}

// Checks LogReader twice against one reference reader, once filled from the bytes and once built
// from a document. The result is empty when both agree, else the first difference.
QString compareOn(const QByteArray& bytes, const QString& point, const std::set<qint64>& days,
                  const std::set<int>& numbers)
{
    LogReader fast(point);
    fast.loadBytes(bytes);
    const reference::ProfileLogReader slow(document(bytes), point);
    QString d = difference(fast, slow, days, numbers);
    if (!d.isEmpty())
        return d;
    // The document form the evaluation code may still hand over.
    const LogReader fromDocument(document(bytes), point);
    // The prefix tells a failure of this second way from one of the reader fed with bytes, which
    // has already returned above.
    d = difference(fromDocument, slow, days, numbers);
    return d.isEmpty() ? d : QStringLiteral("from a document: ") + d;
}

// Holds the lowest qint64, the run 37327 to 37331 that LogMaker's headers name, and 0, -3 and
// 1000000000000000, which occur there as well. A day added to the headers is worth adding here;
// otherwise it is probed only when the reference reader reports it.
const std::set<qint64> kProbeDays = {
    std::numeric_limits<qint64>::min(), -3, 0, 37327, 37328, 37329, 37330, 37331, 1000000000000000};
// The lowest int is written as a subtraction because 2147483648 does not fit an int, so the plain
// literal with a minus would have a wider type.
const std::set<int> kProbeNumbers = {-2147483647 - 1, -7, -1, 100, 1000, 5000, 2147483647};

// Logs with damage of every kind, from one seed.
class LogMaker
{
public:
    // Within one build a seed gives the same series of logs again, so a failing log can be
    // reproduced. Each draw moves the generator on: one more or one fewer changes everything made
    // after it.
    explicit LogMaker(quint32 seed) : m_random(seed) {}

    // Builds up to five sections of up to eight records with seven keys each, then damages them on
    // the way: keys lost, doubled or under a foreign number, and stray lines between them. With
    // zero sections the log is empty or has little more than its heading line.
    QByteArray log()
    {
        QByteArray out;
        if (chance(10))
            out += "\xEF\xBB\xBF";
        if (chance(3))
            out += "Tallix - Log-Datei: Erzeugt am 14.03.02 um 05:00:00 Uhr!" + lineEnd();
        const int sections = int(m_random.bounded(6));
        for (int s = 0; s < sections; ++s) {
            out += header() + lineEnd();
            const int records = int(m_random.bounded(9));
            for (int n = 0; n < records; ++n) {
                for (int f = 0; f < 7; ++f) {
                    // The skip also passes over the doubling and the noise line for this field, so
                    // a lost key leaves nothing behind.
                    if (chance(12))
                        continue; // a key lost
                    out += keyLine(n, f) + lineEnd();
                    // keyLine() draws afresh, so the second line may differ in spelling and value.
                    // Only then does it matter which of the two a reader takes.
                    if (chance(15))
                        out += keyLine(n, f) + lineEnd(); // twice
                    if (chance(12))
                        out += noise() + lineEnd();
                }
                // A line under a number outside the running order, such as -1 or 2147483647, or
                // under 7 or 0, which may also belong to a regular record.
                if (chance(10))
                    out += keyLine(number(), int(m_random.bounded(7))) + lineEnd();
            }
            if (chance(2))
                out += lineEnd();
        }
        // Takes off two bytes for "\r\n" and one for a bare "\n". After "\r\r\n" one "\r" stays as
        // the last byte, one more ending the readers must agree on.
        if (chance(4) && out.endsWith('\n'))
            out.chop(out.endsWith("\r\n") ? 2 : 1); // no line end at the end
        return out;
    }

private:
    // bounded(oneIn) gives 0 to oneIn - 1, so this is true once in oneIn draws on average; 1 would
    // make it true each time.
    bool chance(int oneIn) { return m_random.bounded(oneIn) == 0; }

    // The size is deduced from the array, so a table can grow without a count to keep in step.
    // Entries are drawn evenly, and repeating one makes it more frequent.
    template <typename T, size_t N> const T& pick(const T (&items)[N])
    {
        return items[m_random.bounded(quint32(N))];
    }

    QByteArray lineEnd()
    {
        // Three of five are the usual "\r\n"; the other two give a bare "\n" and a doubled "\r".
        static const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r\r\n"};
        return pick(ends);
    }

    QByteArray header()
    {
        // Several spellings can mean one day, such as 37329, 037329 and " 37329 ", so a log can
        // hold that day twice. Others are no number at all or, like 99999999999999999999, exceed a
        // qint64.
        static const char* const names[] = {"37327",
                                            "37328",
                                            "37329",
                                            "37330",
                                            "37331",
                                            "037329",
                                            " 37329 ",
                                            "-3",
                                            "0",
                                            "-0",
                                            "Notizen",
                                            "",
                                            "1000000000000000",
                                            "99999999999999999999",
                                            "+37329",
                                            "37329x",
                                            "[37329"};
        // Three of seven are the plain form. The rest put blanks, a comment or a second bracket
        // around the name.
        static const char* const forms[] = {"[%1]",         "[%1]",  "[%1]",  " [%1] ",
                                            "[%1] ; Notiz", "[%1]]", "\t[%1]"};
        return QByteArray(pick(forms)).replace("%1", pick(names));
    }

    int number()
    {
        static const int numbers[] = {-1, 100, 1000, 2147483647, -2147483647 - 1, 7, 0};
        return pick(numbers);
    }

    // field is an index into suffixes, and value() relies on the same order: 3 to 5 are the start,
    // duration and cost, which mostly get numbers. Reordering the table means changing the range
    // there too.
    QByteArray keyLine(int n, int field)
    {
        static const char* const suffixes[] = {"_Event",    "_Verbindung", "_User", "_Start",
                                               "_Duration", "_Cost",       "_Unit"};
        QByteArray key = QByteArray::number(n);
        // At most one of the two is put in front: 3 becomes "03" or "+3", and -1 becomes "0-1" or
        // "+-1", which is no plain integer.
        if (chance(30))
            key.prepend('0');
        else if (chance(40))
            key.prepend('+');
        QByteArray suffix = suffixes[field];
        // A change of case gives 0_EVENT or 0_event; the added letter gives a key such as
        // 0_Events, which no entry of the table matches.
        if (chance(6))
            suffix = suffix.toUpper();
        else if (chance(6))
            suffix = suffix.toLower();
        else if (chance(40))
            suffix += 's';
        key += suffix;
        // The empty prefix fills four of seven places, so most keys start their line. A ';' in
        // front turns the key into a comment line.
        static const char* const prefixes[] = {"", "", "", "", " ", "\t", ";"};
        static const char* const around[] = {"=", "=", "=", " = ", "\t=", "= ", " ="};
        return pick(prefixes) + key + pick(around) + value(field);
    }

    QByteArray value(int field)
    {
        // Covers quotes that are paired, single or unclosed, blanks inside and outside them, a
        // second '=' and bytes above 0x7F.
        static const char* const texts[] = {"Event_Offline",
                                            "Event_UserChanged",
                                            "Eintrag 1",
                                            "Nutzer 1",
                                            "Euro",
                                            "",
                                            "\"Eintrag 2\"",
                                            "\"",
                                            "\"\"",
                                            " \"x\" ",
                                            "M\xFC"
                                            "ller",
                                            "\x80\x81\x8D\x9F",
                                            "a=b",
                                            "\"Nutzer 1"};
        // Mixes forms with a comma, a point and exponents with fragments such as "-," and "1E+",
        // and with 1e999 and 1e-400, which lie outside the range of a double. The literal with
        // \xB7 is split because a hex escape takes in every hex digit after it, so the 5 would
        // become part of it.
        static const char* const numbers[] = {"37329,25",
                                              "37329.25",
                                              "1,5E-7",
                                              "5,78703475184739E-6",
                                              "1,5e+3",
                                              "-0,5",
                                              "+2",
                                              ",5",
                                              "5,",
                                              "1e999",
                                              "1e-400",
                                              "1,5 Euro",
                                              "\"1,5\"",
                                              "\" 1,5 \"",
                                              "1\xB7"
                                              "5",
                                              "0x10",
                                              "\t 3,25 \t",
                                              "1,2,3",
                                              "E5",
                                              "1E",
                                              "1E+",
                                              "-",
                                              ",",
                                              "-,",
                                              "nan",
                                              "inf",
                                              "1.5e3",
                                              "",
                                              "0",
                                              "00012,50"};
        // The value has 2048 characters, one more than the 2047 that trickyLogs_data() names as
        // the limit. The cut therefore drops the 5 and leaves the comma at the end.
        if (chance(50))
            return QByteArray(2046, '1') + ",5"; // cut on reading
        // With its quotes this is 2102 characters, so the closing quote lies beyond the cut and
        // only the opening one is left.
        if (chance(60))
            return '"' + QByteArray(2100, 'x') + '"';
        // One time in eight a number field falls through to the texts, which puts words such as
        // "Euro" where a number is expected.
        if (field >= 3 && field <= 5 && !chance(8))
            return pick(numbers);
        return pick(texts);
    }

    QByteArray noise()
    {
        // Lines that look almost like keys or sections: no '=', no key before it, no number, a
        // blank within the key, or a bracket left open.
        static const char* const lines[] = {"; Notiz",
                                            "",
                                            "   ",
                                            "ohne Gleichheitszeichen",
                                            "=wert",
                                            "[offen",
                                            "0_Event",
                                            "x_Event=Event_Offline",
                                            "0 _Event=Event_Offline",
                                            "0_Event x=y"};
        return pick(lines);
    }

    QRandomGenerator m_random;
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// one it is named after. The log tests take the reference reader as the measure; numbers() and
// numbersInLogs() take reference::parseFloat() instead.
class TestLogReaderMatch : public QObject
{
    Q_OBJECT

private slots:
    void trickyLogs_data();
    void trickyLogs();
    void randomLogs_data();
    void randomLogs();
    void fromFile();
    void numbers();
    void numbersInLogs();
};

void TestLogReaderMatch::trickyLogs_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("point");

    // A complete record with all seven keys. Its only commas are decimal points, which lets a row
    // below swap them all with one replace().
    const QByteArray record0 = "0_Event=Event_Offline\r\n0_Verbindung=Eintrag 1\r\n0_User=Nutzer "
                               "1\r\n0_Start=37329,25\r\n0_Duration=0,5\r\n0_Cost=1,5\r\n"
                               "0_Unit=Euro\r\n";
    const QString comma = QStringLiteral(",");

    QTest::newRow("first key line counts")
        << QByteArray("[37329]\r\n0_Event=a\r\n0_EVENT=b\r\n0_Cost=1\r\n0_cost=2\r\n") << comma;
    // The second [37329] holds a record 1 that the first lacks, so a reader that merged the two
    // sections would report a different count.
    QTest::newRow("first section of a day counts")
        << "[37329]\r\n" + record0 + "[37330]\r\n[37329]\r\n1_Event=x\r\n" + record0 << comma;
    // The last two headers sit at the edge of qint64: -9223372036854775808 is its lowest value,
    // while 9223372036854775808 is one above its highest.
    QTest::newRow("section forms")
        << "[ 37329 ] ; Notiz\r\n" + record0 + "[037330]\r\n" + record0 + "[-0]\r\n" + record0 +
               "[37331]]\r\n" + record0 + "[1000000000000000]\r\n" + record0 +
               "[-9223372036854775808]\r\n" + record0 + "[9223372036854775808]\r\n" + record0
        << comma;
    QTest::newRow("sections out of order")
        << "[37331]\r\n" + record0 + "[37328]\r\n" + record0 + "[37329]\r\n" + record0 << comma;
    QTest::newRow("blanks, quotes, comments")
        << QByteArray("\xEF\xBB\xBF; Kopf\r\n[37329]\r\n ; 0_Event=z\r\n\t0_Event \t=  \"a b\" "
                      "\r\n0_User=\"\r\n0_Verbindung=\"\"\r\n0_Start= \" 2,5 \"\r\n"
                      "0_Duration=\"2,5\r\n0_Cost=\t7\t\r\r\n0_Unit=a=b\r\n")
        << comma;
    // 00 and 0 are both the number 0, and +1 and 1 both 1, so these lines compete for the same
    // record if read by value. 2147483648 is one above the highest int.
    QTest::newRow("numbers in forms the writer never gives")
        << QByteArray("[37329]\r\n0_Event=a\r\n00_Event=b\r\n+1_Event=c\r\n1_Event=d\r\n"
                      "-1_Event=e\r\n-1_Cost=3\r\n2147483647_Event=f\r\n2147483648_Event=g\r\n"
                      "-2147483648_Event=h\r\n")
        << comma;
    QTest::newRow("point of the C locale")
        << "[37329]\r\n" + QByteArray(record0).replace(',', '.') << QStringLiteral(".");
    QTest::newRow("point the code page lacks")
        << "[37329]\r\n" + record0 << QStringLiteral("\u066B");
    // Byte 0xB7 is the middle dot U+00B7, so with this point 1\xB75 can be read as a decimal and
    // 1,5 cannot.
    QTest::newRow("point outside ASCII") << QByteArray("[37329]\r\n0_Event=a\r\n0_Cost=1\xB7"
                                                       "5\r\n0_Start=1,5\r\n")
                                         << QStringLiteral("\u00B7");
    QTest::newRow("no point") << "[37329]\r\n" + record0 << QString();
    // Has a lone "\r" within a line, a bare "\n", a doubled "\r" and a last line without an end.
    QTest::newRow("line ends of every kind")
        << QByteArray("[37329]\n0_Event=a\r0_Cost=1\n0_Cost=2\r\r\n0_Unit=\r\n1_Event=b") << comma;
    // Three ways over the limit: plain text of 3000 characters, a number of 2048 that loses its
    // last digit, and a quoted text of 2049 that loses its closing quote.
    QTest::newRow("values cut at 2047 characters")
        << "[37329]\r\n0_Event=" + QByteArray(3000, 'e') + "\r\n0_Cost=" + QByteArray(2046, '1') +
               ",5\r\n0_User=\"" + QByteArray(2047, 'u') + "\"\r\n"
        << comma;

    // No character of the code page outside ASCII folds to a letter of a key.
    QByteArray folded = "[37329]\r\n";
    // Each byte takes the place of one letter in turn, five lines a byte and 640 in all. The
    // counter is an int because an 8-bit one could never pass 0xFF and the loop would not end.
    for (int b = 0x80; b <= 0xFF; ++b) {
        const QByteArray c(1, char(b));
        folded += "0_" + c + "vent=x\r\n0_Eve" + c + "t=x\r\n1_Ev" + c + "nt=x\r\n0_" + c +
                  "ser=x\r\n0_Cos" + c + "=x\r\n";
    }
    // The plain keys come last on purpose. Were one of the lines above taken for a key, it would
    // be the first and the event would read x instead of a or b.
    QTest::newRow("letters outside ASCII") << folded + "0_Event=a\r\n1_Event=b\r\n" << comma;

    // A number far beyond the lines read so far, before and after its own
    // record arrives in order.
    QByteArray far = "[37329]\r\n100_Event=first\r\n100_Event=second\r\n5000_Event=far\r\n"
                     "-7_Event=below\r\n5000_Event=again\r\n-7_Event=again\r\n";
    // Runs through 100, which already has an event from the top of the section, and on to 101.
    // Records 0 to 101 thus end up without a gap, while 5000 and -7 stay outside the run.
    for (int n = 0; n <= 101; ++n)
        far += QByteArray::number(n) + "_Event=in order\r\n";
    // Adds to a record opened long before, so its place must still be found after all the others
    // have come in.
    far += "100_Cost=3\r\n";
    QTest::newRow("numbers far ahead") << far << comma;
}

void TestLogReaderMatch::trickyLogs()
{
    // A row holds only the input. What counts as right is whatever the reference reader makes of
    // it, so a row's name is not itself checked.
    QFETCH(QByteArray, log);
    QFETCH(QString, point);
    const QString d =
        compareOn(log, point, kProbeDays, {kProbeNumbers.begin(), kProbeNumbers.end()});
    QVERIFY2(d.isEmpty(), qPrintable(d));
}

void TestLogReaderMatch::randomLogs_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 8; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void TestLogReaderMatch::randomLogs()
{
    QFETCH(quint32, seed);
    LogMaker maker(seed);
    // One maker supplies all 250 logs, so they differ from each other; the eight seeds together
    // give 2000.
    for (int i = 0; i < 250; ++i) {
        const QByteArray log = maker.log();
        const QString d = compareOn(log, QStringLiteral(","), kProbeDays, kProbeNumbers);
        // fromLatin1 shows each byte as one character, whatever the damage, and the cut at 4000
        // keeps the message readable.
        QVERIFY2(d.isEmpty(), qPrintable(QStringLiteral("log %1: %2\n%3")
                                             .arg(i)
                                             .arg(d, QString::fromLatin1(log.left(4000)))));
    }
}

void TestLogReaderMatch::fromFile()
{
    // Reading the file gives what reading its bytes gives; a reload forgets
    // the log read before.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    LogMaker maker(99);
    LogReader reader(QStringLiteral(","));
    for (int i = 0; i < 20; ++i) {
        const QByteArray log = maker.log();
        QFile file(path);
        // Truncating matters because the logs differ in length: a shorter one would otherwise keep
        // the tail of the one before. The file is closed before loading so that all bytes have
        // left the buffer.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(log), log.size());
        file.close();
        QCOMPARE(reader.load(path), LogReader::Status::Loaded);
        reference::ProfileLogReader slow(QStringLiteral(","));
        QCOMPARE(slow.load(path), LogReader::Status::Loaded);
        const QString d = difference(reader, slow, kProbeDays, kProbeNumbers);
        QVERIFY2(d.isEmpty(), qPrintable(d));
    }
    // A file of many pieces as it is read, lines across their borders and
    // one line longer than a piece.
    QByteArray large;
    while (large.size() < 1500000) {
        // A log may lack its last line end; the added one keeps the next log's first line from
        // joining it.
        large += maker.log() + "\r\n";
        // The long line lifts the size above 1100000, out of this window, so it goes in at most
        // once.
        if (large.size() > 700000 && large.size() < 800000)
            large += "[37329]\r\n0_Event=" + QByteArray(400000, 'e') + "\r\n0_Cost=1,5\r\n";
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(large), large.size());
    file.close();
    QCOMPARE(reader.load(path), LogReader::Status::Loaded);
    LogReader fromBytes(QStringLiteral(","));
    fromBytes.loadBytes(large);
    reference::ProfileLogReader slow(QStringLiteral(","));
    QCOMPARE(slow.load(path), LogReader::Status::Loaded);
    QString d = difference(reader, slow, kProbeDays, kProbeNumbers);
    QVERIFY2(d.isEmpty(), qPrintable(d));
    d = difference(fromBytes, slow, kProbeDays, kProbeNumbers);
    QVERIFY2(d.isEmpty(), qPrintable(d));

    // The reader still holds the large log at this point, so a failed load has to clear it as well
    // as report the missing file.
    QVERIFY(QFile::remove(path));
    QCOMPARE(reader.load(path), LogReader::Status::Missing);
    QVERIFY(reader.days().empty());
    QVERIFY(!reader.hasDay(37329));
}

// A number as the writer gives it (even i) or decimals of every length.
QString randomDecimal(QRandomGenerator& random, int i)
{
    QString text;
    if (i % 2 == 0) {
        // The exponent runs from -20 to 19. Taking 0.3 from a value in [0, 1) makes about three in
        // ten results negative.
        const double magnitude = std::pow(10.0, int(random.bounded(40)) - 20);
        text = formatGeneral((random.generateDouble() - 0.3) * magnitude, QStringLiteral(","));
    } else {
        // Up to 19 digits before the comma and 24 after it, which goes beyond what a double or a
        // 64-bit integer can hold exactly.
        const int whole = int(random.bounded(20));
        const int fraction = int(random.bounded(25));
        if (random.bounded(3) == 0)
            text += random.bounded(2) ? u'-' : u'+';
        // Zeros are drawn more often than other digits, which gives more leading and trailing
        // zeros.
        for (int d = 0; d < whole; ++d)
            text += QChar(u'0' + (random.bounded(4) == 0 ? 0 : random.bounded(10)));
        // Without fraction digits the comma still comes half the time, as in "12,". With no digits
        // at all the text is "", "-", "," or "-,", so failed parsing is tested too.
        if (fraction > 0 || random.bounded(2))
            text += u',';
        for (int d = 0; d < fraction; ++d)
            text += QChar(u'0' + (random.bounded(4) == 0 ? 0 : random.bounded(10)));
    }
    return text;
}

void TestLogReaderMatch::numbers()
{
    // Numbers as the writer gives them and decimals of every length: the
    // quick way for short decimals gives what the standard conversion gives,
    // bit for bit.
    QRandomGenerator random(5);
    const auto bits = [](double v) { return std::bit_cast<quint64>(v); };
    for (int i = 0; i < 200000; ++i) {
        const QString text = randomDecimal(random, i);
        // Both the byte and the wide version are held to this one result, including whether there
        // is a number at all.
        const std::optional<double> expected = reference::parseFloat(text, u",");
        const std::optional<double> quick = parseProfileFloatBytes(text.toLatin1(), ",");
        const std::optional<double> wide = parseProfileFloat(text, u",");
        QVERIFY2(bool(quick) == bool(expected) && (!quick || bits(*quick) == bits(*expected)),
                 qPrintable(text));
        QVERIFY2(bool(wide) == bool(expected) && (!wide || bits(*wide) == bits(*expected)),
                 qPrintable(text));
    }
}

void TestLogReaderMatch::numbersInLogs()
{
    // The same decimals as log values, read from a file in pieces and from
    // bytes: the reader's own quick way for them agrees with the standard
    // conversion, bit for bit, and a value that does not parse marks the
    // record damaged. Blanks before a value move its digits against the
    // reader's word boundaries.
    QRandomGenerator random(11);
    const auto bits = [](double v) { return std::bit_cast<quint64>(v); };
    // The order has to match the array read[] in the check below, since values are found again by
    // position alone.
    const char* const fields[] = {"_Start", "_Duration", "_Cost"};
    QByteArray log = "[37329]\r\n";
    std::vector<std::optional<double>> expected;
    constexpr int records = 20000;
    for (int n = 0; n < records; ++n) {
        const QByteArray key = QByteArray::number(n);
        // The four text keys are complete in each record, so that only a number that does not
        // parse can mark it damaged.
        log += key + "_Event=e\r\n" + key + "_Verbindung=v\r\n" + key + "_User=u\r\n" + key +
               "_Unit=Euro\r\n";
        for (const char* field : fields) {
            const QString text = randomDecimal(random, n);
            // Stored as three values a record in field order: record 2 has its start at 6, its
            // duration at 7 and its cost at 8.
            expected.push_back(reference::parseFloat(text, u","));
            log += QByteArray::number(n) + field + '=' + QByteArray(int(random.bounded(3)), ' ') +
                   text.toLatin1() + "\r\n";
        }
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(log), log.size());
    file.close();
    LogReader fromFile(QStringLiteral(","));
    QCOMPARE(fromFile.load(path), LogReader::Status::Loaded);
    LogReader fromBytes(QStringLiteral(","));
    fromBytes.loadBytes(log);
    for (const LogReader* reader : {&fromFile, &fromBytes}) {
        QCOMPARE(reader->recordCount(37329), records);
        for (int n = 0; n < records; ++n) {
            const std::optional<LogRecord> r = reader->record(37329, n);
            QVERIFY(r);
            const double read[] = {r->start, r->duration, r->cost};
            bool damaged = false;
            for (int f = 0; f < 3; ++f) {
                const std::optional<double>& want = expected[size_t(3 * n + f)];
                damaged = damaged || !want;
                // A value that does not parse must read as 0.0 and, since the bits are compared,
                // not as -0.0.
                QVERIFY2(bits(read[f]) == bits(want.value_or(0.0)),
                         qPrintable(QStringLiteral("record %1 field %2").arg(n).arg(f)));
            }
            // Compared once a record, after its three fields: one bad number is enough to expect
            // the mark, and without one it must not be set.
            QCOMPARE(r->damaged, damaged);
        }
    }
}

QTEST_GUILESS_MAIN(TestLogReaderMatch)
#include "tst_logreadermatch.moc"
