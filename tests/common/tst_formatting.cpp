/*
 * Checks the number, date and volume formatters against literal expected texts. Each table
 * function fills rows that the function of the same name without the suffix then runs one by one,
 * so a new case is usually just a new row. The rows sit mostly at the edges where the form of the
 * text changes: the switch to scientific notation, rounding that carries, the step to the next
 * unit. Nothing is shared between the tests, and they can run in any order.
 */
#include "common/DayNumber.h"
#include "common/Formatting.h"

#include <QTest>

using namespace tallix;

class TestFormatting : public QObject
{
    Q_OBJECT

private slots:
    void general_data();
    void general();
    void fixed_data();
    void fixed();
    void dayNumbers_data();
    void dayNumbers();
    void localeTexts();
    void fourDigitYear_data();
    void fourDigitYear();
    void volume_data();
    void volume();
    void megabytes_data();
    void megabytes();
};

void TestFormatting::general_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("integer") << 16.0 << "16";
    QTest::newRow("rate") << 3.9 << "3,9";
    QTest::newRow("negative") << -1.0 << "-1";
    // In binary the sum is 0.30000000000000004; cut to 15 significant digits it reads 0,3 again.
    QTest::newRow("15 digits") << 0.1 + 0.2 << "0,3";
    QTest::newRow("date") << 37257.5 << "37257,5";
    // The lower edge of fixed notation: 0.00001 is still written out, while the smaller 0.0000015
    // in the next row turns to an exponent.
    QTest::newRow("smallest fixed") << 0.00001 << "0,00001";
    QTest::newRow("below is scientific") << 0.0000015 << "1,5E-6";
    // The upper edge: 15 digits before the comma still fit, and a sixteenth brings the exponent.
    QTest::newRow("just below 10^15") << 999999999999999.0 << "999999999999999";
    QTest::newRow("10^15 is scientific") << 1e15 << "1E15";
    QTest::newRow("large mantissa") << 2.5e20 << "2,5E20";
    // Leading zeros do not use up the 15 significant digits: 416666666666667 follows the first
    // zero after the comma.
    QTest::newRow("one hour") << 1.0 / 24 << "0,0416666666666667";
}

void TestFormatting::general()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(formatGeneral(value), text);
    // The separator is the only thing the second argument may change, so the expected text is
    // reused with the comma replaced.
    QCOMPARE(formatGeneral(value, QStringLiteral(".")), QString(text).replace(',', '.'));
}

void TestFormatting::fixed_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("pads") << 1.5 << 3 << "1,500";
    QTest::newRow("small") << 0.004 << 2 << "0,00";
    // Halves go away from zero, here and in the next row: 0.005 gives 0,01 and -2.345 gives -2,35.
    QTest::newRow("half rounds up") << 0.005 << 2 << "0,01";
    QTest::newRow("negative") << -2.345 << 2 << "-2,35";
    // A value that rounds to zero loses its minus sign, so -0,00 must not appear.
    QTest::newRow("negative rounding to zero") << -0.001 << 2 << "0,00";
    QTest::newRow("tiny") << 1e-20 << 2 << "0,00";
    QTest::newRow("percent") << 33.333333 << 1 << "33,3";
    // The carry runs through every nine and adds a digit before the comma.
    QTest::newRow("all nines") << 99.999 << 2 << "100,00";
    QTest::newRow("big") << 1234567.891 << 2 << "1234567,89";
}

void TestFormatting::fixed()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(formatFixed(value, decimals), text);
}

void TestFormatting::dayNumbers_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<double>("day");
    // Days are counted from midnight of 30 December 1899, with the time of day as the fraction:
    // 37257.5 is noon on 1 January 2002.
    QTest::newRow("zero") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    QTest::newRow("2002 noon") << QDateTime(QDate(2002, 1, 1), QTime(12, 0)) << 37257.5;
    QTest::newRow("before zero") << QDateTime(QDate(1899, 12, 29), QTime(0, 0)) << -1.0;
}

void TestFormatting::dayNumbers()
{
    QFETCH(QDateTime, moment);
    QFETCH(double, day);
    // Checked in both directions, so a moment must survive the way to a day number and back.
    QCOMPARE(dayNumberFrom(moment), day);
    QCOMPARE(dateTimeOf(day), moment);
    QCOMPARE(hourOf(day), moment.time().hour());
}

void TestFormatting::localeTexts()
{
    const double t = dayNumberFrom(QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7)));
    // The space at the end belongs to the expected text.
    QCOMPARE(germanLongDate(t), QStringLiteral("Dienstag, 15. Dezember 2026 "));
    QCOMPARE(formatLongTime(t), QStringLiteral("09:05:07"));
    QCOMPARE(formatShortDate(t), QStringLiteral("15.12.2026"));
    // An instant just before midnight rounds into the next day, never hour 24.
    const double almost = dayNumberFrom(QDate(2026, 12, 15)) + 1.0 - 0.0001 / 86400;
    QCOMPARE(dateOf(almost), QDate(2026, 12, 16));
    QCOMPARE(hourOf(almost), 0);
}

void TestFormatting::fourDigitYear_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("German") << "dd.MM.yy"
                            << "dd.MM.yyyy";
    QTest::newRow("American") << "M/d/yy"
                              << "M/d/yyyy";
    QTest::newRow("year first") << "yy-MM-dd"
                                << "yyyy-MM-dd";
    QTest::newRow("four digits already") << "yyyy-MM-dd"
                                         << "yyyy-MM-dd";
    // Only the yy outside the quotes is widened. The doubled apostrophe inside the quoted part
    // does not end it, so the yy after it stays as well.
    QTest::newRow("quoted text") << "dd.MM.yy 'yy' 'it''s yy'"
                                 << "dd.MM.yyyy 'yy' 'it''s yy'";
    // Two apostrophes outside quoted text stand for one literal apostrophe and open no quoted
    // part, so the yy that follows is still a year.
    QTest::newRow("after an escaped quote") << "''yy"
                                            << "''yyyy";
    QTest::newRow("no year") << "dd.MM."
                             << "dd.MM.";
}

void TestFormatting::fourDigitYear()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(withFourDigitYear(format), expected);
}

void TestFormatting::volume_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << quint64(0) << "0 B";
    QTest::newRow("bytes") << quint64(999) << "999 B";
    QTest::newRow("one kilobyte") << quint64(1000) << "1 kB";
    QTest::newRow("kilobytes, rounded") << quint64(1234) << "1,23 kB";
    QTest::newRow("half rounds up") << quint64(1235) << "1,24 kB";
    QTest::newRow("trailing zero dropped") << quint64(1200000) << "1,2 MB";
    QTest::newRow("two decimals") << quint64(3450000000) << "3,45 GB";
    // Three significant digits: 999.4 kB becomes 999 kB, whereas 999.5 kB in the next row would
    // round to 1000 kB and therefore moves on to 1 MB.
    QTest::newRow("below one unit in three digits") << quint64(999400) << "999 kB";
    QTest::newRow("rounds into the next unit") << quint64(999500) << "1 MB";
    QTest::newRow("rounds into the next unit, gigabytes") << quint64(999999999) << "1 GB";
    QTest::newRow("tens") << quint64(12345678) << "12,3 MB";
    QTest::newRow("hundreds") << quint64(120000) << "120 kB";
    QTest::newRow("terabytes") << quint64(2500000000000) << "2,5 TB";
    // All 64 bits set is 18446744073709551615 bytes, the largest value the parameter can hold.
    QTest::newRow("largest count") << ~quint64(0) << "18,4 EB";
}

void TestFormatting::volume()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatVolume(bytes, QStringLiteral(",")), text);
}

// Megabytes exactly, as the volume limits are shown and told.
void TestFormatting::megabytes_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << quint64(0) << "0";
    QTest::newRow("whole") << quint64(500000000) << "500";
    QTest::newRow("half") << quint64(500000) << "0,5";
    // A megabyte is 1000000 bytes here, so six decimals show a single byte; zeros at the end are
    // dropped, as 0,5 in the row above shows.
    QTest::newRow("one byte") << quint64(1) << "0,000001";
    QTest::newRow("every digit") << quint64(1234567) << "1,234567";
    QTest::newRow("zeros inside kept") << quint64(10000001) << "10,000001";
    // Twenty digits are more than a double can hold, so this row fails if the count passes through
    // floating point.
    QTest::newRow("largest count") << ~quint64(0) << "18446744073709,551615";
}

void TestFormatting::megabytes()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatMegabytes(bytes, QStringLiteral(",")), text);
}

QTEST_GUILESS_MAIN(TestFormatting)
#include "tst_formatting.moc"
