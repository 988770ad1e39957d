/*
 * Exercises ProfileDocument, a reader and writer for INI-style text, by feeding it bytes, editing
 * it and comparing what it returns or writes byte for byte. Most tests are table-driven: a data
 * slot fills rows with input and expected output, and the slot of the same name runs once per row.
 * Edits are replayed by apply(), and log entries by appendRecord(), whose expected text record()
 * builds separately. Tests that need files work in a fresh temporary directory, and no document or
 * path is kept between slots. The expected numbers use a decimal comma, so the float cases depend
 * on a German locale being active.
 */
#include "common/Formatting.h"
#include "storage/ProfileDocument.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <unistd.h>

using namespace tallix;
using namespace tallix::test;

namespace {

using Layout = ProfileDocument::Layout;

// One record as the log writer lays it down.
struct LogRecord
{
    // Also the row type of the logLayout table, so a row can append several records one after the
    // other.
    QString event;
    // Days with the time as fraction: the whole part names the section, so 37329.25 goes into
    // [37329].
    double start;
    // In days as well: 0.0625 is an hour and a half.
    double duration;
    // Kept as a float on purpose of the table: widening it to double before writing shows in the
    // digits, as 1.23f comes out as 1,23000001907349.
    float cost;
};

} // namespace

// QFETCH and addColumn need both types known to the meta-type system. The macro has to stand at
// global scope, which is why the unnamed namespace is closed here and opened again below.
Q_DECLARE_METATYPE(ProfileDocument::Layout)
Q_DECLARE_METATYPE(LogRecord)

namespace {

// Edits given as text: "-Section" erases, "!Section/key" removes a key,
// "Section/key=value" writes a string.
void apply(ProfileDocument& doc, const QStringList& edits)
{
    // Edits run in list order, and each is checked right after it is made. The check macros return
    // from this function alone, so a failure skips the remaining edits but does not stop the
    // caller, which has to ask QTest::currentTestFailed().
    for (const QString& edit : edits) {
        // Tested before any slash is looked for, because an erase names a whole section and its
        // text has no key part.
        if (edit.startsWith(u'-')) {
            const QString section = edit.mid(1);
            doc.eraseSection(section);
            QVERIFY2(!doc.hasSection(section), qPrintable(edit));
            continue;
        }
        // The first slash ends the section name, so a section with a slash in it cannot be
        // expressed, while a key or value may contain one.
        const qsizetype slash = edit.indexOf(u'/');
        if (edit.startsWith(u'!')) {
            // The length leaves out the exclamation mark: in "!A/b" the slash is at 2, so one
            // character from position 1 gives "A".
            const QString section = edit.mid(1, slash - 1);
            const QString key = edit.mid(slash + 1);
            doc.removeKey(section, key);
            QVERIFY2(!doc.hasKey(section, key), qPrintable(edit));
            continue;
        }
        // The search starts at the slash and stops at the first equals sign, so a value may hold
        // more of them. In "General/a=1" the slash is at 7 and the sign at 9, which leaves the one
        // character "a" as key.
        const qsizetype eq = edit.indexOf(u'=', slash);
        const QString section = edit.left(slash);
        const QString key = edit.mid(slash + 1, eq - slash - 1);
        const QString value = edit.mid(eq + 1);
        doc.writeString(section, key, value);
        // A line break cannot survive in a one-line value and reads back as a blank. Only the line
        // feed is mapped here, so edit texts should not carry a carriage return.
        QString expected = value;
        expected.replace(u'\n', u' ');
        // The fallback text differs from the values used in the tables, so a key that was not
        // stored fails the comparison instead of passing by chance.
        QCOMPARE(doc.readString(section, key, QStringLiteral("<missing>")), expected);
    }
}

// The log writer's steps for one record: the first number without a start
// key, then the seven keys in their fixed order.
void appendRecord(ProfileDocument& doc, const LogRecord& r)
{
    // The cast cuts off the time of day, so a record belongs to the day it starts on: 37329.979
    // still goes to section 37329.
    const QString section = QString::number(qint64(r.start));
    int n = 0;
    // Only the start key decides whether a number is taken. With 0_Start and 2_Start present but
    // no 1_Start, the loop stops at 1 even if other keys of record 1 exist, and the writes below
    // then replace those.
    while (doc.hasKey(section, QString::number(n) + QStringLiteral("_Start")))
        ++n;
    const QString p = QString::number(n);
    doc.writeString(section, p + QStringLiteral("_Event"), r.event);
    doc.writeString(section, p + QStringLiteral("_Verbindung"), QStringLiteral("Eintrag 1"));
    doc.writeString(section, p + QStringLiteral("_User"), QStringLiteral("Nutzer 1"));
    // Fourth in order for a new record. When the other keys already exist and this one does not,
    // they stay where they are and this one lands at the end of the section.
    doc.writeFloat(section, p + QStringLiteral("_Start"), r.start);
    doc.writeFloat(section, p + QStringLiteral("_Duration"), r.duration);
    doc.writeFloat(section, p + QStringLiteral("_Cost"), double(r.cost));
    doc.writeString(section, p + QStringLiteral("_Unit"), QStringLiteral("Euro"));
}

// Expected text of one record, in the same key order as appendRecord(). The numbers come in as
// finished text, so the expectation does not pass through the formatting under test.
QByteArray record(int n, const char* event, const char* start, const char* duration,
                  const char* cost)
{
    const QByteArray p = QByteArray::number(n);
    return p + "_Event=" + event + "\r\n" + p + "_Verbindung=Eintrag 1\r\n" + p +
           "_User=Nutzer 1\r\n" + p + "_Start=" + start + "\r\n" + p + "_Duration=" + duration +
           "\r\n" + p + "_Cost=" + cost + "\r\n" + p + "_Unit=Euro\r\n";
}

// Carries its own line end, because it is compared with whole file contents. A caller that needs
// the bare line takes two bytes off.
const QByteArray kHeader = "Tallix - Log-Datei: Erzeugt am 14.03.2002 um 18:05:30 Uhr!\r\n";

} // namespace

// Qt Test finds the private slots through the meta-object and calls a slot's _data function before
// the slot itself. Column names given to addColumn must equal the variable names in QFETCH, and
// the types must match too, or the fetch fails at run time.
class TestProfileDocument : public QObject
{
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
    void typedReads_data();
    void typedReads();
    void typedWrites_data();
    void typedWrites();
    void nonFiniteFloatsAreNeverWritten();
    void listing_data();
    void listing();
    void edits_data();
    void edits();
    void saveCycleIsStable();
    void logLayout_data();
    void logLayout();
    void untouchedFileComesBack_data();
    void untouchedFileComesBack();
    void missingFile();
    void failedSaveKeepsFile_data();
    void failedSaveKeepsFile();
    void largeLog();
};

void TestProfileDocument::reading_data()
{
    // Byte columns need a real QByteArray in each row. A bare literal becomes a QString in Qt
    // Test, which is what the text columns rely on.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");

    const QByteArray plain = "[General]\r\nLogPath=/tmp/x.LOG\r\n";
    QTest::newRow("plain") << plain << "General"
                           << "LogPath" << true << "/tmp/x.LOG";
    QTest::newRow("names ignore case") << plain << "gENERAL"
                                       << "logpath" << true << "/tmp/x.LOG";
    QTest::newRow("missing key") << plain << "General"
                                 << "AskUser" << false << "";
    QTest::newRow("missing section") << plain << "Limits"
                                     << "LogPath" << false << "";
    QTest::newRow("LF line ends") << QByteArray("[A]\nk=v\nz=w\n") << "A"
                                  << "z" << true << "w";
    QTest::newRow("no line end at the end") << QByteArray("[A]\r\nk=v") << "A"
                                            << "k" << true << "v";
    // Blanks and tabs go at the outer ends of key and value, while the blank inside "Kleine
    // Einheit" is part of the key.
    QTest::newRow("blanks around key and value")
        << QByteArray("[A]\r\n  Kleine Einheit \t=  Cent  \r\n") << "A"
        << "Kleine Einheit" << true << "Cent";
    QTest::newRow("blanks around the header") << QByteArray("  [ A ]  \r\nk=v\r\n") << "A"
                                              << "k" << true << "v";
    // Byte A0 is a no-break space in windows-1252. QString::trimmed() would count it as white
    // space and drop it, so trimming has to be limited to narrower blanks.
    QTest::newRow("no-break space belongs to the value")
        << QByteArray("[A]\r\nk=v\xa0\r\n") << "A"
        << "k" << true << QString::fromUtf16(u"v\u00a0");
    QTest::newRow("equals sign in value") << QByteArray("[A]\r\nk=a=b\r\n") << "A"
                                          << "k" << true << "a=b";
    // Read as the Windows profile functions read a file edited by hand.
    QTest::newRow("enclosing quotes go") << QByteArray("[A]\r\nk=\"x\"\r\n") << "A"
                                         << "k" << true << "x";
    QTest::newRow("blanks inside quotes stay") << QByteArray("[A]\r\nk = \" x \" \r\n") << "A"
                                               << "k" << true << " x ";
    // Differs from a missing key: the value is an empty string and the caller's default is not
    // used.
    QTest::newRow("empty quotes") << QByteArray("[A]\r\nk=\"\"\r\n") << "A"
                                  << "k" << true << "";
    // A single quote is first and last character at once; taking a pair off needs at least two
    // characters.
    QTest::newRow("one quote alone stays") << QByteArray("[A]\r\nk=\"\r\n") << "A"
                                           << "k" << true << "\"";
    QTest::newRow("only one pair goes") << QByteArray("[A]\r\nk=\"\"x\"\"\r\n") << "A"
                                        << "k" << true << "\"x\"";
    // The value opens with a quote but ends in b, so there is no enclosing pair although three
    // quotes occur.
    QTest::newRow("quotes not around the whole value stay")
        << QByteArray("[A]\r\nk=\"a\" und \"b\r\n") << "A"
        << "k" << true << "\"a\" und \"b";
    QTest::newRow("single quotes stay") << QByteArray("[A]\r\nk='x'\r\n") << "A"
                                        << "k" << true << "'x'";
    // Without skipping the three mark bytes, the first line would not start with a bracket and
    // ActualUser would count as a key above the first section.
    QTest::newRow("byte order mark before the first section")
        << QByteArray("\xef\xbb\xbf[General]\r\nActualUser=1\r\n") << "General"
        << "ActualUser" << true << "1";
    QTest::newRow("comment after the section name")
        << QByteArray("[General]\r\na=1\r\n[Intern] ; Tick\r\nGetOnline=0\r\n") << "Intern"
        << "GetOnline" << true << "0";
    // Same file as the row before, seen from the other side: had the commented header not been
    // recognised, GetOnline would be found under General.
    QTest::newRow("keys under a commented header are not in the section above")
        << QByteArray("[General]\r\na=1\r\n[Intern] ; Tick\r\nGetOnline=0\r\n") << "General"
        << "GetOnline" << false << "";
    QTest::newRow("name up to the first closing bracket") << QByteArray("[A]B]\r\nk=v\r\n") << "A"
                                                          << "k" << true << "v";
    // The bracket wins over the equals sign, so this line opens section B and is not a key "[B]"
    // of section A.
    QTest::newRow("a line starting with a bracket is a section")
        << QByteArray("[A]\r\n[B]=1\r\nk=v\r\n") << "B"
        << "k" << true << "v";
    // The broken header does not end section A, so the key below it is still found there.
    QTest::newRow("no closing bracket: a line of the section above")
        << QByteArray("[A]\r\n[B\r\nk=v\r\n") << "A"
        << "k" << true << "v";
    QTest::newRow("empty value is present") << QByteArray("[A]\r\nk=\r\n") << "A"
                                            << "k" << true << "";
    // Asks for the key with its semicolon, to show that the line is not stored under that spelling
    // either.
    QTest::newRow("comment is no key") << QByteArray("[A]\r\n;k=v\r\n") << "A"
                                       << ";k" << false << "";
    QTest::newRow("line without equals sign") << QByteArray("[A]\r\nk\r\n") << "A"
                                              << "k" << false << "";
    QTest::newRow("empty key") << QByteArray("[A]\r\n=v\r\n") << "A"
                               << "" << false << "";
    QTest::newRow("keys above the first section") << QByteArray("k=v\r\n[A]\r\n") << "A"
                                                  << "k" << false << "";
    QTest::newRow("first of two keys") << QByteArray("[A]\r\nk=1\r\nK=2\r\n") << "A"
                                       << "k" << true << "1";
    // Section names are equal regardless of case, and a lookup stops at the first match. The next
    // row shows the cost: j stands only in the second section and is not found.
    QTest::newRow("first of two sections")
        << QByteArray("[A]\r\nk=1\r\n[a]\r\nk=2\r\nj=3\r\n") << "A"
        << "k" << true << "1";
    QTest::newRow("second section not merged")
        << QByteArray("[A]\r\nk=1\r\n[a]\r\nk=2\r\nj=3\r\n") << "A"
        << "j" << false << "";
    // Bytes C4 and 80 are Ä and € in windows-1252. Decoding as Latin-1 would get the first right
    // and the second wrong, so the row needs both.
    QTest::newRow("windows-1252") << QByteArray("[\xc4nderung]\r\nEinheit=\x80\r\n")
                                  << QString::fromUtf8("Änderung") << "Einheit" << true
                                  << QString::fromUtf8("€");
    // Values are cut to 2047 characters: 3000 go in and 2047 come out. The next row sits exactly
    // on that limit and must lose nothing.
    QTest::newRow("long value is cut") << QByteArray("[A]\r\nk=") + QByteArray(3000, 'x') << "A"
                                       << "k" << true << QString(2047, u'x');
    QTest::newRow("value of the longest length")
        << QByteArray("[A]\r\nk=") + QByteArray(2047, 'y') << "A"
        << "k" << true << QString(2047, u'y');
}

// Goes through a real file rather than loadBytes(), so load() is covered with every row. Presence
// and value are checked apart, since an empty value and a missing key differ only in whether the
// default comes back.
void TestProfileDocument::reading()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, present);
    QFETCH(QString, value);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tallix.ini"));
    QVERIFY(writeBytes(path, file));
    ProfileDocument loaded;
    QVERIFY(loaded.load(path));
    // Lines point into the loaded text; a moved document must keep them.
    const ProfileDocument doc(std::move(loaded));
    QCOMPARE(doc.hasKey(section, key), present);
    QCOMPARE(doc.readString(section, key, QStringLiteral("<default>")),
             present ? value : QStringLiteral("<default>"));
}

void TestProfileDocument::typedReads_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isInteger");
    QTest::addColumn<int>("integer");
    QTest::addColumn<bool>("isFloat");
    QTest::addColumn<double>("floatValue");

    // An empty line puts no key into the section, so each typed read has to return its default.
    QTest::newRow("missing key") << QByteArray() << false << 0 << false << 0.0;
    QTest::newRow("one") << QByteArray("v=1") << true << 1 << true << 1.0;
    QTest::newRow("zero") << QByteArray("v=0") << true << 0 << true << 0.0;
    QTest::newRow("minus one") << QByteArray("v=-1") << true << -1 << true << -1.0;
    // Integers accept the 0x form and floats do not, so the same text is 16 for one reader and the
    // default for the other.
    QTest::newRow("hex") << QByteArray("v=0x10") << true << 16 << false << 0.0;
    // A fraction is not rounded to an integer: readInteger gives its default here, and so does
    // readBool.
    QTest::newRow("comma decimal") << QByteArray("v=3,9") << false << 0 << true << 3.9;
    // With a comma as separator, "3.9" is refused as a whole and not read as 3 or 39.
    QTest::newRow("point decimal on a comma system")
        << QByteArray("v=3.9") << false << 0 << false << 0.0;
    QTest::newRow("scientific") << QByteArray("v=1,5E-6") << false << 0 << true << 1.5e-6;
    QTest::newRow("text") << QByteArray("v=ja") << false << 0 << false << 0.0;
    QTest::newRow("empty") << QByteArray("v=") << false << 0 << false << 0.0;
    QTest::newRow("blanks") << QByteArray("v = 7 ") << true << 7 << true << 7.0;
    QTest::newRow("quoted") << QByteArray("v=\"7\"") << true << 7 << true << 7.0;
}

void TestProfileDocument::typedReads()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, isInteger);
    QFETCH(int, integer);
    QFETCH(bool, isFloat);
    QFETCH(double, floatValue);

    ProfileDocument doc;
    doc.loadBytes("[Limits]\r\n" + line + "\r\n");
    // Section and key are asked for in a different case than they are written in, so each row also
    // depends on the case-blind lookup.
    const QString s = QStringLiteral("limits");
    const QString k = QStringLiteral("V");
    // No row holds -5 or -7.5, so a returned default cannot be taken for a parsed number.
    QCOMPARE(doc.readInteger(s, k, -5), isInteger ? integer : -5);
    // Read once with each default: a value that parses gives the same answer twice, while one that
    // does not follows the default. Any nonzero integer counts as true, -1 included.
    QCOMPARE(doc.readBool(s, k, true), isInteger ? integer != 0 : true);
    QCOMPARE(doc.readBool(s, k, false), isInteger ? integer != 0 : false);
    // The test runs under a German locale: the system separator is a comma.
    QCOMPARE(doc.readFloat(s, k, -7.5), isFloat ? floatValue : -7.5);
}

void TestProfileDocument::typedWrites_data()
{
    // Selects the write method in typedWrites(); a kind other than int, bool or float is written
    // as a string.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("integer") << "int" << QVariant(300000) << QByteArray("300000");
    QTest::newRow("negative integer") << "int" << QVariant(-1) << QByteArray("-1");
    QTest::newRow("true") << "bool" << QVariant(true) << QByteArray("1");
    QTest::newRow("false") << "bool" << QVariant(false) << QByteArray("0");
    QTest::newRow("rate") << "float" << QVariant(3.9) << QByteArray("3,9");
    QTest::newRow("limit") << "float" << QVariant(-1.0) << QByteArray("-1");
    QTest::newRow("date") << "float" << QVariant(37257.5) << QByteArray("37257,5");
    // Floats get 15 significant digits, and leading zeros do not count: 1/24 becomes
    // 0,0416666666666667.
    QTest::newRow("one hour") << "float" << QVariant(1.0 / 24) << QByteArray("0,0416666666666667");
    // Small numbers switch to an exponent, with the comma kept and no padding in the exponent: 0.5
    // / 86400 gives 5,78703703703704E-6.
    QTest::newRow("half a second")
        << "float" << QVariant(0.5 / 86400) << QByteArray("5,78703703703704E-6");
    // The expected literal is split after \xdf because the following e is a hex digit and would be
    // taken into the escape.
    QTest::newRow("text") << "string" << QVariant(QString::fromUtf8("Grüße €"))
                          << QByteArray("Gr\xfc\xdf"
                                        "e \x80");
    // Carriage return and line feed are replaced one by one, so the pair leaves two blanks.
    QTest::newRow("line break") << "string" << QVariant(QStringLiteral("a\r\nb"))
                                << QByteArray("a  b");
    // Reading takes blanks at the ends and one pair of quotes off: such a
    // value is written in quotes.
    QTest::newRow("blanks at the ends")
        << "string" << QVariant(QStringLiteral("  DM ")) << QByteArray("\"  DM \"");
    QTest::newRow("tab at the end")
        << "string" << QVariant(QStringLiteral("DM\t")) << QByteArray("\"DM\t\"");
    // The line feed first becomes a blank, and that blank then calls for quotes. Deciding on
    // quotes before replacing line breaks would lose it on reading.
    QTest::newRow("line break at the end")
        << "string" << QVariant(QStringLiteral("DM\n")) << QByteArray("\"DM \"");
    // A value that already has enclosing quotes gets a second pair, because reading takes one pair
    // off.
    QTest::newRow("in quotes") << "string" << QVariant(QStringLiteral("\"DM\""))
                               << QByteArray("\"\"DM\"\"");
    // Reading leaves a lone quote as it is, so it needs no protection; the same holds for a quote
    // at one end in the next row.
    QTest::newRow("only a quote") << "string" << QVariant(QStringLiteral("\"")) << QByteArray("\"");
    QTest::newRow("quote at one end")
        << "string" << QVariant(QStringLiteral("\"DM")) << QByteArray("\"DM");
    QTest::newRow("quotes inside")
        << "string" << QVariant(QStringLiteral("a \"b\" c")) << QByteArray("a \"b\" c");
}

void TestProfileDocument::typedWrites()
{
    QFETCH(QString, kind);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, text);

    const QString s = QStringLiteral("S");
    const QString k = QStringLiteral("k");
    ProfileDocument doc;
    if (kind == u"int")
        doc.writeInteger(s, k, value.toInt());
    else if (kind == u"bool")
        doc.writeBool(s, k, value.toBool());
    else if (kind == u"float")
        doc.writeFloat(s, k, value.toDouble());
    else
        doc.writeString(s, k, value.toString());
    // A new section is followed by a blank line, hence the two line ends after the key.
    QCOMPARE(doc.toBytes(), "[S]\r\nk=" + text + "\r\n\r\n");

    // What was written reads back (floats to their 15 digits).
    ProfileDocument back;
    back.loadBytes(doc.toBytes());
    // Each default differs from the value written, so a lost key is noticed. The float check
    // divides by the written value to get a relative error, which means a float row with zero
    // would not work here.
    if (kind == u"int")
        QCOMPARE(back.readInteger(s, k, 12345), value.toInt());
    else if (kind == u"bool")
        QCOMPARE(back.readBool(s, k, !value.toBool()), value.toBool());
    else if (kind == u"float")
        QVERIFY(qAbs(back.readFloat(s, k, 12345.0) / value.toDouble() - 1) < 1e-14);
    else // line breaks become blanks, the rest comes back as it was
        QCOMPARE(back.readString(s, k, QStringLiteral("?")),
                 value.toString().replace(u'\r', u' ').replace(u'\n', u' '));
}

// An infinity or NaN would be read back as the key's default without a
// word; the writer puts a number there that reads back as one.
void TestProfileDocument::nonFiniteFloatsAreNeverWritten()
{
    ProfileDocument doc;
    const QString s = QStringLiteral("S");
    doc.writeFloat(s, QStringLiteral("a"), std::numeric_limits<double>::infinity());
    doc.writeFloat(s, QStringLiteral("b"), -std::numeric_limits<double>::infinity());
    doc.writeFloat(s, QStringLiteral("c"), std::numeric_limits<double>::quiet_NaN());
    // With "inf" or "nan" as text, readFloat would not find a number. A zero is stored instead, so
    // the key remains readable.
    QCOMPARE(doc.toBytes(), QByteArray("[S]\r\na=0\r\nb=0\r\nc=0\r\n\r\n"));
}

void TestProfileDocument::listing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("sections");
    QTest::addColumn<QStringList>("keys");

    // The key above the first section belongs to no section and is listed nowhere, while General
    // appears although it has no keys.
    QTest::newRow("file order")
        << QByteArray("x=1\r\n[Position]\r\nb=1\r\na=2\r\n[General]\r\n[Connect 0]\r\nName=A\r\n")
        << "position" << QStringList{"Position", "General", "Connect 0"} << QStringList{"b", "a"};
    // The second Hint section adds neither a name nor its key x, in line with lookups, which stop
    // at the first section. The commented c=d is not listed either.
    QTest::newRow("each name once, first spelling")
        << QByteArray("[Hint]\r\nShowNoHint0=1\r\n; c=d\r\nSHOWNOHINT0=0\r\nAllDeleted=0\r\n"
                      "[HINT]\r\nx=1\r\n")
        << "Hint" << QStringList{"Hint"} << QStringList{"ShowNoHint0", "AllDeleted"};
    QTest::newRow("empty section")
        << QByteArray("[A]\r\n\r\n[B]\r\n") << "A" << QStringList{"A", "B"} << QStringList{};
    QTest::newRow("missing section")
        << QByteArray("[A]\r\nk=v\r\n") << "B" << QStringList{"A"} << QStringList{};
}

void TestProfileDocument::listing()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QStringList, sections);
    QFETCH(QStringList, keys);

    ProfileDocument doc;
    doc.loadBytes(file);
    QCOMPARE(doc.sections(), sections);
    QCOMPARE(doc.keys(section), keys);
    // Lists give the spelling of the file, but asking for a section works with another case.
    for (const QString& name : sections)
        QVERIFY(doc.hasSection(name.toLower()));
}

void TestProfileDocument::edits_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QByteArray>("expected");

    // Profile keeps comments, blank lines and foreign lines as they were read. Compact writes
    // nothing but bare headers and key lines, with one blank line after each section.
    const Layout profile = Layout::Profile;
    const Layout compact = Layout::Compact;

    QTest::newRow("fresh document")
        << QByteArray() << QStringList{"General/a=1", "General/b=2", "Limits/x=1"} << profile
        << QByteArray("[General]\r\na=1\r\nb=2\r\n\r\n"
                      "[Limits]\r\nx=1\r\n\r\n");
    // The line keeps its place but is written anew: the indentation and the blanks around the sign
    // go, and the key takes the spelling of the caller.
    QTest::newRow("existing key replaced in place")
        << QByteArray("[A]\r\n  Key = old \r\nz=1\r\n") << QStringList{"a/KEY=new"} << profile
        << QByteArray("[A]\r\nKEY=new\r\nz=1\r\n");
    // The new key follows a=1 and not the end of the section. Otherwise it would land below the
    // comment that introduces B.
    QTest::newRow("new key below the last key line")
        << QByteArray("[A]\r\na=1\r\n\r\n; about B\r\n[B]\r\nb=2\r\n") << QStringList{"A/c=3"}
        << profile << QByteArray("[A]\r\na=1\r\nc=3\r\n\r\n; about B\r\n[B]\r\nb=2\r\n");
    QTest::newRow("new key in a section without keys")
        << QByteArray("[A]\r\n[B]\r\nb=2\r\n") << QStringList{"A/k=v"} << profile
        << QByteArray("[A]\r\nk=v\r\n[B]\r\nb=2\r\n");
    // One blank line is put in front of a new section unless the text already ends with one, as in
    // the next row; without that test, repeated saves would add more and more of them.
    QTest::newRow("new section after a blank line")
        << QByteArray("[A]\r\na=1\r\n") << QStringList{"B/b=2"} << profile
        << QByteArray("[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n\r\n");
    QTest::newRow("new section when the file ends blank")
        << QByteArray("[A]\r\na=1\r\n\r\n") << QStringList{"B/b=2"} << profile
        << QByteArray("[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n\r\n");
    QTest::newRow("new section below leading lines")
        << QByteArray("no section yet\r\n") << QStringList{"S/k=v"} << profile
        << QByteArray("no section yet\r\n\r\n[S]\r\nk=v\r\n\r\n");
    // A section reaches from its header to the next header, so the note and the blank line go with
    // A. The line above the first header belongs to no section and stays.
    QTest::newRow("erase takes comments and blank lines")
        << QByteArray("; top\r\n[A]\r\na=1\r\n; note\r\n\r\n[B]\r\nb=2\r\n") << QStringList{"-a"}
        << profile << QByteArray("; top\r\n[B]\r\nb=2\r\n");
    // Unlike a lookup, erasing does not stop at the first match; a left-over duplicate would
    // otherwise come to light as the current section.
    QTest::newRow("erase every section of the name")
        << QByteArray("[A]\r\na=1\r\n[B]\r\n[a]\r\na=2\r\n") << QStringList{"-A"} << profile
        << QByteArray("[B]\r\n");
    QTest::newRow("erase a missing section") << QByteArray("[A]\r\na=1\r\n") << QStringList{"-B"}
                                             << profile << QByteArray("[A]\r\na=1\r\n");
    // General is gone when its first key is written, so it is created again at the end, and old=1
    // is lost because nobody writes it back. Mine and Other keep their odd spacing and bytes.
    QTest::newRow("erase and rewrite: section moves to the end, others unchanged")
        << QByteArray("[Mine]\r\n  x = 1 ;c\r\n\r\n[General]\r\nold=1\r\nActualUser=2\r\n\r\n"
                      "[Other]\r\n\xc4=\x80\r\n")
        << QStringList{"-General", "General/ActualUser=0", "General/AskUser=1"} << profile
        << QByteArray("[Mine]\r\n  x = 1 ;c\r\n\r\n[Other]\r\n\xc4=\x80\r\n\r\n"
                      "[General]\r\nActualUser=0\r\nAskUser=1\r\n\r\n");
    // The new key goes below b, the last remaining key line, and above the blank line that closes
    // the section.
    QTest::newRow("removed key") << QByteArray("[A]\r\na=1\r\nb=2\r\n\r\n")
                                 << QStringList{"!A/A", "A/c=3"} << profile
                                 << QByteArray("[A]\r\nb=2\r\nc=3\r\n\r\n");
    QTest::newRow("line break in a value") << QByteArray() << QStringList{"A/k=one\ntwo"} << profile
                                           << QByteArray("[A]\r\nk=one two\r\n\r\n");
    // Line ends are not remembered per line: text read with bare line feeds is written with CR LF
    // even without an edit.
    QTest::newRow("LF file comes back with CR LF")
        << QByteArray("[A]\na=1\n") << QStringList{} << profile << QByteArray("[A]\r\na=1\r\n");
    QTest::newRow("compact drops what is outside keys")
        << QByteArray("head\r\n; c\r\n[1]\r\n\r\n a = 1 \r\n;x=2\r\njunk\r\n[2]\r\nb=2")
        << QStringList{} << compact << QByteArray("[1]\r\na=1\r\n\r\n[2]\r\nb=2\r\n\r\n");
    // A byte order mark is kept in front of a file that keeps every line it
    // had; the log's own layout has nothing before its first section.
    QTest::newRow("byte order mark stays in front")
        << QByteArray("\xef\xbb\xbf[General]\r\na=1\r\n[Limits]\r\nx=1\r\n")
        << QStringList{"-General", "General/a=2"} << profile
        << QByteArray("\xef\xbb\xbf[Limits]\r\nx=1\r\n\r\n[General]\r\na=2\r\n\r\n");
    QTest::newRow("byte order mark before leading lines")
        << QByteArray("\xef\xbb\xbf; by hand\r\n[A]\r\na=1\r\n") << QStringList{"A/b=2"} << profile
        << QByteArray("\xef\xbb\xbf; by hand\r\n[A]\r\na=1\r\nb=2\r\n");
    QTest::newRow("compact drops the byte order mark")
        << QByteArray("\xef\xbb\xbf[1]\r\na=1\r\n") << QStringList{"1/b=2"} << compact
        << QByteArray("[1]\r\na=1\r\nb=2\r\n\r\n");
    // The new key finds the section by its bare name in another case, yet the header line with its
    // comment is written back untouched.
    QTest::newRow("header with a comment kept as read")
        << QByteArray("[Intern] ; Tick\r\nGetOnline=0\r\n") << QStringList{"intern/AutoSave=0"}
        << profile << QByteArray("[Intern] ; Tick\r\nGetOnline=0\r\nAutoSave=0\r\n");
    QTest::newRow("compact writes the bare section name")
        << QByteArray("[1] ; Tag\r\na=1\r\n") << QStringList{} << compact
        << QByteArray("[1]\r\na=1\r\n\r\n");
    // The write goes to the first section 1 although it is empty. The second one is not merged
    // into it and keeps its own key and its place.
    QTest::newRow("compact keeps empty sections and duplicates")
        << QByteArray("[1]\r\n[2]\r\nk=1\r\n[1]\r\nk=2\r\n") << QStringList{"1/n=x"} << compact
        << QByteArray("[1]\r\nn=x\r\n\r\n[2]\r\nk=1\r\n\r\n[1]\r\nk=2\r\n\r\n");
}

void TestProfileDocument::edits()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, edits);
    QFETCH(Layout, layout);
    QFETCH(QByteArray, expected);

    ProfileDocument doc;
    doc.loadBytes(file);
    apply(doc, edits);
    // A failed check inside apply() has only left that function; going on would add a second,
    // misleading difference in the output.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(doc.toBytes(layout), expected);
}

// Each save erases and rewrites the program's sections; a second save over
// the result must not change a byte (no blank lines piling up, no drift).
void TestProfileDocument::saveCycleIsStable()
{
    const QByteArray handEdited = "; my settings\r\n[General]\r\nActualUser=1\r\nFirstStart=1\r\n"
                                  "[Extra]\r\nmine=yes\r\n\r\n\r\n[Limits]\r\nLimitIndex=0\r\n"
                                  "[Connect 0]\r\nName=A\r\n[Connect 1]\r\nName=B\r\n";
    // A section is erased before its keys are written, so FirstStart, which is not written again,
    // disappears. Connect 1 is erased without a rewrite, as for an entry that was deleted.
    const QStringList save = {
        "-General",
        "General/ActualUser=1",
        "General/AskUser=0",
        "-Limits",
        "Limits/LimitIndex=1",
        "-Connect",
        "Connect/DFUEntries=1",
        "-Connect 0",
        "Connect 0/Name=A",
        "-Connect 1",
    };
    ProfileDocument doc;
    doc.loadBytes(handEdited);
    apply(doc, save);
    // Extra is not touched and keeps its two blank lines. As the text then ends blank, General
    // follows without a further separator.
    const QByteArray first = doc.toBytes();
    QCOMPARE(first, QByteArray("; my settings\r\n[Extra]\r\nmine=yes\r\n\r\n\r\n"
                               "[General]\r\nActualUser=1\r\nAskUser=0\r\n\r\n"
                               "[Limits]\r\nLimitIndex=1\r\n\r\n"
                               "[Connect]\r\nDFUEntries=1\r\n\r\n"
                               "[Connect 0]\r\nName=A\r\n\r\n"));

    // The second round moves the four sections to the end one after the other, which brings them
    // back into the same order. Each takes its closing blank line along when erased and gets one
    // again when written.
    ProfileDocument again;
    again.loadBytes(first);
    apply(again, save);
    QCOMPARE(again.toBytes(), first);
}

void TestProfileDocument::logLayout_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: the log does not exist yet
    QTest::addColumn<QList<LogRecord>>("records");
    QTest::addColumn<QByteArray>("after");

    // 14 March 2002 is day 37329; 06:00 is 0,25.
    const LogRecord first{"Event_Offline", 37329.25, 0.5, 1.5f};
    // Serves as the result of the first row and as the starting file of the second, so the two
    // rows form one continuous log.
    const QByteArray firstBytes =
        "[37329]\r\n" + record(0, "Event_Offline", "37329,25", "0,5", "1,5") + "\r\n";

    // The header line stands outside any section and is therefore lost at the first save in the
    // Compact layout.
    QTest::newRow("first record drops the header line")
        << QByteArray() << QList<LogRecord>{first} << firstBytes;
    // The second record joins the existing section, and the blank line moves below it, so the
    // day's records stay in one block.
    QTest::newRow("second record of the day")
        << firstBytes << QList<LogRecord>{{"Event_UserChanged", 37329.875, 0.0625, 0.25f}}
        << "[37329]\r\n" + record(0, "Event_Offline", "37329,25", "0,5", "1,5") +
               record(1, "Event_UserChanged", "37329,875", "0,0625", "0,25") + "\r\n";
    // The first record starts at 23:30 and the second at ten past midnight, so the whole part of
    // the start changes from 37329 to 37330 and a new section is opened.
    QTest::newRow("next day opens a section")
        << QByteArray()
        << QList<LogRecord>{{"Event_UserChanged", 37329.979166666664, 0.006944444444444444, 1.0f},
                            {"Event_Offline", 37330.00694444444, 0.020833333333333332, 2.0f}}
        << "[37329]\r\n" +
               record(0, "Event_UserChanged", "37329,9791666667", "0,00694444444444444", "1") +
               "\r\n[37330]\r\n" +
               record(0, "Event_Offline", "37330,0069444444", "0,0208333333333333", "2") + "\r\n";
    // 1.23f is not exactly 1.23; seen as a double with 15 digits it is 1,23000001907349, and that
    // is what the file gets.
    QTest::newRow("cost with the digits of a float")
        << QByteArray() << QList<LogRecord>{{"Event_Offline", 37329.5, 0.25, 1.23f}}
        << "[37329]\r\n" + record(0, "Event_Offline", "37329,5", "0,25", "1,23000001907349") +
               "\r\n";
    QTest::newRow("duration below a second is scientific")
        << QByteArray() << QList<LogRecord>{{"Event_Offline", 37329.5, 0.5 / 86400, 0.0f}}
        << "[37329]\r\n" + record(0, "Event_Offline", "37329,5", "5,78703703703704E-6", "0") +
               "\r\n";

    // Record 1 lost its start key: the writer reuses number 1, replaces its
    // keys in place and appends the start key at the end of the section.
    const QByteArray damaged = "[37329]\r\n" +
                               record(0, "Event_Offline", "37329,25", "0,5", "1,5") +
                               "1_Event=Event_Offline\r\n1_Verbindung=Alt\r\n1_User=Alt\r\n"
                               "1_Duration=9\r\n1_Cost=9\r\n1_Unit=DM\r\n" +
                               record(2, "Event_Offline", "37329,75", "0,125", "3") + "\r\n";
    QTest::newRow("record without start key is replaced")
        << damaged << QList<LogRecord>{{"Event_UserChanged", 37329.5, 0.25, 0.5f}}
        << "[37329]\r\n" + record(0, "Event_Offline", "37329,25", "0,5", "1,5") +
               "1_Event=Event_UserChanged\r\n1_Verbindung=Eintrag 1\r\n1_User=Nutzer 1\r\n"
               "1_Duration=0,25\r\n1_Cost=0,5\r\n1_Unit=Euro\r\n" +
               record(2, "Event_Offline", "37329,75", "0,125", "3") + "1_Start=37329,5\r\n\r\n";
}

void TestProfileDocument::logLayout()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<LogRecord>, records);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    // An empty starting text stands for a log that has to be created first; other rows put their
    // bytes straight into the file.
    if (before.isEmpty()) {
        // A new log holds the header line only.
        ProfileDocument created;
        // Leading lines are given without line end and save() adds it, so the CR LF of kHeader is
        // taken off here.
        created.setLeadingLines({QString::fromLatin1(kHeader.chopped(2))});
        QVERIFY(created.save(path));
        QCOMPARE(readBytes(path), kHeader);
    } else {
        QVERIFY(writeBytes(path, before));
    }

    // Every record is a whole read, change and write of the file.
    for (const LogRecord& r : records) {
        // A new document for each record, so a later record learns of the earlier ones from the
        // file alone, and its number depends on what was really saved.
        ProfileDocument log;
        QVERIFY(log.load(path));
        appendRecord(log, r);
        QVERIFY(log.save(path, Layout::Compact));
    }
    QCOMPARE(readBytes(path), after);
}

void TestProfileDocument::untouchedFileComesBack_data()
{
    QTest::addColumn<QByteArray>("file");
    QByteArray odd = "[Odd]\r\n";
    // Every byte from 1 to 255 except the two line end characters, all on one line. This takes in
    // the few bytes that windows-1252 leaves unassigned, which must still come back as the same
    // byte.
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n')
            odd.append(char(b));
    }
    odd.append("\r\n");
    // Collects forms that a parser could be tempted to tidy: mark, indentation, a header without a
    // name, a lone equals sign, a repeated section and several blank lines at the end.
    QTest::newRow("hand-edited") << QByteArray("\xef\xbb\xbf; written by hand\r\n\r\n"
                                               "[General]  \r\n\tLogPath = C:\\x.LOG \r\n"
                                               "no equals sign\r\n[]\r\n=\r\n[General]\r\nk=2\r\n"
                                               "\r\n\r\n");
    QTest::newRow("every byte value") << odd;
    QTest::newRow("lines outside sections only") << kHeader;
    QTest::newRow("empty") << QByteArray();
}

// Loading and saving without edits writes every byte back unchanged.
void TestProfileDocument::untouchedFileComesBack()
{
    QFETCH(QByteArray, file);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tallix.ini"));
    QVERIFY(writeBytes(path, file));
    ProfileDocument doc;
    QVERIFY(doc.load(path));
    // A section is added and erased again, so the document has gone through real edits before it
    // is saved; the lines that were there before must not show it.
    doc.writeString(QStringLiteral("Written"), QStringLiteral("k"), QStringLiteral("v"));
    doc.eraseSection(QStringLiteral("written"));
    QVERIFY(doc.save(path));
    // Erasing takes the new section's own lines, but the separator put above it now belongs to the
    // text before and stays. A file ending in a blank line needed no separator, and an empty one
    // has nothing to separate.
    QByteArray expected = file;
    // The blank line that separated the section written and erased again.
    if (!file.isEmpty() && !file.endsWith("\r\n\r\n"))
        expected.append("\r\n");
    QCOMPARE(readBytes(path), expected);
}

void TestProfileDocument::missingFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProfileDocument doc;
    // Filled first, so the failed load() has something to clear: old content must not pass for
    // that of the file that could not be read.
    doc.loadBytes("[A]\r\nk=v\r\n");
    QVERIFY(!doc.load(dir.filePath(QStringLiteral("Tallix.LOG"))));
    QVERIFY(doc.isEmpty());
    QVERIFY(doc.sections().isEmpty());
    // A read from the emptied document is still valid and returns the default.
    QCOMPARE(doc.readFloat(QStringLiteral("37329"), QStringLiteral("0_Cost"), 0.0), 0.0);
}

void TestProfileDocument::failedSaveKeepsFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("read-only directory") << "read-only";
    QTest::newRow("name too long for the temporary file") << "long name";
    QTest::newRow("directory missing") << "missing dir";
}

void TestProfileDocument::failedSaveKeepsFile()
{
    QFETCH(QString, how);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QDir dir(tmp.path());
    QString path = dir.filePath(QStringLiteral("Tallix.ini"));
    if (how == u"read-only") {
        // Root is not bound by directory permissions, so the save would succeed and the case could
        // not be produced.
        if (::geteuid() == 0)
            QSKIP("root writes into read-only directories");
    } else if (how == u"long name") {
        // Fits the file system's limit, but the temporary name beside it
        // does not.
        path = dir.filePath(QString(250, u'n') + QStringLiteral(".ini"));
    } else {
        // The parent directory "gone" does not exist, and save() has to report that instead of
        // creating it.
        path = dir.filePath(QStringLiteral("gone/Tallix.ini"));
    }

    const QByteArray previous = "[General]\r\nActualUser=1\r\n";
    const bool hadFile = how != u"missing dir";
    if (hadFile)
        QVERIFY(writeBytes(path, previous));
    // Taken after the old file is in place and before the save, so it can be compared with the
    // listing at the end.
    const QStringList entriesBefore = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Read and search rights stay, so the old file can still be opened, but nothing can be created
    // or renamed in the directory.
    if (how == u"read-only")
        QVERIFY(QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::ExeOwner));

    ProfileDocument doc;
    doc.writeInteger(QStringLiteral("General"), QStringLiteral("ActualUser"), 2);
    // The result is only stored here. A failing QVERIFY returns at once, and the write right has
    // to be back before that, or the temporary directory could not be cleaned up.
    const bool saved = doc.save(path);
    QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(!saved);
    if (hadFile)
        QCOMPARE(readBytes(path), previous);
    else
        QVERIFY(!QFile::exists(path));
    // An equal listing shows that the failed save left no temporary file behind.
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entriesBefore);
}

// A log of many years: ~14,000 days, 100,000 records, 700,000 key lines,
// read whole and written whole for one more record, nothing lost or added.
// (How long it takes, bench_profile measures.)
void TestProfileDocument::largeLog()
{
    const int days = 14000;
    QByteArray bytes;
    // The text comes to roughly 14 million bytes, so the buffer does not have to grow while it is
    // built.
    bytes.reserve(24 * 1024 * 1024);
    int records = 0;
    for (int d = 0; d < days; ++d) {
        // Every third day has eight records: 14,000 times 7 plus 4,667 makes 102,667.
        const int perDay = 7 + (d % 3 == 0 ? 1 : 0);
        bytes += '[' + QByteArray::number(30000 + d) + "]\r\n";
        for (int n = 0; n < perDay; ++n, ++records)
            bytes += record(n, "Event_Offline", "30000,5", "0,0104166666666667", "0,37");
        bytes += "\r\n";
    }
    QVERIFY(records >= 100000);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    QVERIFY(writeBytes(path, bytes));

    ProfileDocument log;
    QVERIFY(log.load(path));
    // The last day is section 43999. Its index 13999 is not divisible by three, so it holds
    // records 0 to 6 and the new one gets number 7.
    appendRecord(log, {"Event_Offline", 30000 + days - 1 + 0.75, 0.125, 0.5f});
    QVERIFY(log.save(path, Layout::Compact));

    // What a reader does: every record of every day by its event key.
    ProfileDocument reader;
    QVERIFY(reader.load(path));
    int found = 0;
    double cost = 0;
    for (const QString& section : reader.sections()) {
        // Numbers run from 0 without a gap, so the first number without an event key ends the day.
        for (int n = 0;; ++n) {
            const QString p = QString::number(n);
            if (!reader.hasKey(section, p + QStringLiteral("_Event")))
                break;
            cost += reader.readFloat(section, p + QStringLiteral("_Cost"), 0.0);
            ++found;
        }
    }

    QCOMPARE(found, records + 1);
    // Compared as a ratio, because more than 100,000 additions of 0.37 gather a small rounding
    // error.
    QVERIFY(qAbs(cost / (records * 0.37 + 0.5) - 1) < 1e-9);
    // The generated text already has the Compact layout, so saving may lengthen it by exactly the
    // one record; any other difference in size means lines were lost, added or reshaped.
    QCOMPARE(readBytes(path).size(),
             bytes.size() + record(7, "Event_Offline", "43999,75", "0,125", "0,5").size());
}

// Runs the slots with a core application and no GUI, so no display is needed. As the Q_OBJECT
// class is defined in this source file, the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestProfileDocument)
#include "tst_profiledocument.moc"
