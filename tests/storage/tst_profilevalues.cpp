/*
 * Checks number parsing and Windows-1252 conversion with tables of rows, then runs one pass over
 * every byte value. Qt Test fills a table by calling the slot ending in _data, then runs the slot
 * of the same name once per row, where QFETCH reads the columns by name. Column names and types in
 * such a pair of slots must therefore agree. The parsers signal bad input through an empty
 * optional, while the encoder puts a question mark where a character has no byte.
 */
#include "common/Windows1252.h"
#include "storage/ProfileValues.h"

#include <QTest>

using namespace tallix;

class TestProfileValues : public QObject
{
    Q_OBJECT

private slots:
    void integers_data();
    void integers();
    void floats_data();
    void floats();
    void encoding_data();
    void encoding();
    void everyByteSurvives();
};

void TestProfileValues::integers_data()
{
    QTest::addColumn<QString>("text");
    // Decides whether value is looked at; in rows with false the 0 only fills the column.
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << "42" << true << 42;
    QTest::newRow("negative") << "-1" << true << -1;
    QTest::newRow("plus sign") << "+7" << true << 7;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("blanks around") << " \t12 " << true << 12;
    QTest::newRow("hex") << "0x1f" << true << 31;
    QTest::newRow("hex capital X") << "0X1F" << true << 31;
    // Hex input is taken as a 32-bit pattern, so eight F digits give -1, although the same number
    // written in decimal would be refused as too large.
    QTest::newRow("hex all bits") << "0xFFFFFFFF" << true << -1;
    // The limit applies to the value and not to the number of digits: leading zeros may push the
    // text past eight digits and it still gives 16.
    QTest::newRow("hex leading zeros") << "0x00000000010" << true << 16;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // Written as a subtraction because 2147483648 alone does not fit an int, so the plain literal
    // with a minus sign would have a wider type.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
    // One above the largest int: the parser must refuse it and not wrap round to a negative
    // number.
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("far too large") << "99999999999999999999" << false << 0;
    // Needs 33 bits, one more than the pattern that gives -1 above.
    QTest::newRow("hex too large") << "0x100000000" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("prefix only") << "0x" << false << 0;
    QTest::newRow("bad hex digit") << "0x1G" << false << 0;
    QTest::newRow("pascal hex") << "$1F" << false << 0;
    QTest::newRow("trailing text") << "12abc" << false << 0;
    QTest::newRow("blank inside") << "1 2" << false << 0;
    QTest::newRow("decimal comma") << "1,5" << false << 0;
    QTest::newRow("exponent") << "1e3" << false << 0;
}

void TestProfileValues::integers()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const std::optional<int> parsed = parseProfileInteger(text);
    QCOMPARE(parsed.has_value(), valid);
    // An invalid row holds an empty optional, which must not be dereferenced. QCOMPARE leaves the
    // slot on a mismatch, so here has_value() equals valid.
    if (valid)
        QCOMPARE(*parsed, value);
}

void TestProfileValues::floats_data()
{
    QTest::addColumn<QString>("text");
    // The decimal separator handed to the parser. It is a string and not a character because the
    // last row uses one of two characters.
    QTest::addColumn<QString>("point");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("comma") << "1,5"
                           << "," << true << 1.5;
    // The four rows from "comma" on show that just the given separator counts; the parser does not
    // fall back to the other one.
    QTest::newRow("point where comma expected") << "1.5"
                                                << "," << false << 0.0;
    QTest::newRow("point locale") << "1.5"
                                  << "." << true << 1.5;
    QTest::newRow("comma where point expected") << "1,5"
                                                << "." << false << 0.0;
    QTest::newRow("integer") << "16"
                             << "," << true << 16.0;
    QTest::newRow("negative") << "-0,25"
                              << "," << true << -0.25;
    QTest::newRow("plus sign") << "+2"
                               << "," << true << 2.0;
    QTest::newRow("scientific") << "1,5E-6"
                                << "," << true << 1.5e-6;
    QTest::newRow("small e, plus exponent") << "2e+3"
                                            << "," << true << 2000.0;
    QTest::newRow("date") << "37329,7538194444"
                          << "," << true << 37329.7538194444;
    QTest::newRow("no integer digits") << ",5"
                                       << "," << true << 0.5;
    QTest::newRow("blanks around") << " 3,9\t"
                                   << "," << true << 3.9;
    // A grouping point makes the text invalid; it is neither skipped to give 1234.5 nor read as a
    // decimal point.
    QTest::newRow("grouping") << "1.234,5"
                              << "," << false << 0.0;
    QTest::newRow("two separators") << "1,2,3"
                                    << "," << false << 0.0;
    QTest::newRow("empty") << ""
                           << "," << false << 0.0;
    QTest::newRow("separator only") << ","
                                    << "," << false << 0.0;
    QTest::newRow("exponent without digits") << "1E"
                                             << "," << false << 0.0;
    // Beyond the range of a double, so the result must be empty and not infinity.
    QTest::newRow("out of range") << "1E999"
                                  << "," << false << 0.0;
    QTest::newRow("words") << "INF"
                           << "," << false << 0.0;
    QTest::newRow("unit after it") << "1,5 Euro"
                                   << "," << false << 0.0;
    QTest::newRow("separator of two characters") << "1<>5"
                                                 << "<>" << true << 1.5;
}

void TestProfileValues::floats()
{
    QFETCH(QString, text);
    QFETCH(QString, point);
    QFETCH(bool, valid);
    QFETCH(double, value);
    const std::optional<double> parsed = parseProfileFloat(text, point);
    QCOMPARE(parsed.has_value(), valid);
    // QCOMPARE allows doubles a tiny relative difference, so the last bits of a parsed value such
    // as 37329.7538194444 need not match the literal.
    if (valid)
        QCOMPARE(*parsed, value);
}

void TestProfileValues::encoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // True where decoding bytes must give text again; false where the encoder had to put in a
    // question mark and the original character is lost.
    QTest::addColumn<bool>("decodesBack");
    QTest::newRow("ascii") << "Nutzer 1=0,5" << QByteArray("Nutzer 1=0,5") << true;
    QTest::newRow("umlauts") << QString::fromUtf8("äöüÄÖÜß")
                             << QByteArray("\xe4\xf6\xfc\xc4\xd6\xdc\xdf") << true;
    QTest::newRow("euro") << QString::fromUtf8("12 €") << QByteArray("12 \x80") << true;
    // The byte literal is split because a hex escape takes in as many hex digits as follow: "\x84"
    // directly before an "a" in one literal would be read as \x84a.
    QTest::newRow("quotes and dashes") << QString::fromUtf8("„a“ – ‚b‘ …")
                                       << QByteArray("\x84"
                                                     "a\x93 \x96 \x82"
                                                     "b\x91 \x85")
                                       << true;
    // Windows-1252 assigns no character to byte 0x81. It maps to the control character of the same
    // number and back, so the byte is kept.
    QTest::newRow("undefined byte as control")
        << QString(QChar(0x81)) << QByteArray("\x81") << true;
    QTest::newRow("no-break space") << QString(QChar(0xA0)) << QByteArray("\xa0") << true;
    QTest::newRow("missing letter") << QString::fromUtf8("Ā1") << QByteArray("?1") << false;
    // Byte 0x80 is the euro sign in this code page, which leaves U+0080 without a byte of its own.
    QTest::newRow("C1 control the page lacks") << QString(QChar(0x80)) << QByteArray("?") << false;
    // The emoji takes two UTF-16 units in the QString, yet must give one question mark and not
    // two.
    QTest::newRow("outside the BMP is one ?")
        << QString::fromUtf8("a😀b") << QByteArray("a?b") << false;
    // Half a pair gives one question mark, and the x after it must not be swallowed as if it were
    // the other half.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + u'x' << QByteArray("?x") << false;
}

void TestProfileValues::encoding()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decodesBack);
    QCOMPARE(toWindows1252(text), bytes);
    if (decodesBack)
        QCOMPARE(fromWindows1252(bytes), text);

    // The appending form must keep what the array already holds and add the same bytes that
    // toWindows1252() returns.
    QByteArray appended("x=");
    appendWindows1252(appended, text);
    QCOMPARE(appended, QByteArray("x=") + bytes);
}

void TestProfileValues::everyByteSurvives()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = fromWindows1252(all);
    // One character per byte, so positions in the text and in the bytes agree.
    QCOMPARE(text.size(), 256);
    // A replacement character would mean that a byte was not mapped and could not be restored.
    QVERIFY(!text.contains(QChar::ReplacementCharacter));
    QCOMPARE(toWindows1252(text), all);
}

// Runs without a GUI application, so no display is needed. The generated moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProfileValues)
#include "tst_profilevalues.moc"
