/*
 * Checks the calendar of public holidays for Germany (country 0) and Austria (country 1), whose
 * movable days hang on Easter Sunday. Easter is compared with known dates and with a second,
 * independent calculation. For the lists, number, date and name must agree in both directions. The
 * last tests go through ChargeEngine, which takes the year from its clock, works with day numbers
 * and reports an impossible holiday number to the front end.
 */
#include "common/DayNumber.h"
#include "engine/ChargeEngine.h"
#include "engine/Holidays.h"
#include "support/FakeFrontEnd.h"
#include "support/VirtualClock.h"

#include <QTest>

using namespace tallix;
using namespace tallix::test;

namespace {

// Gauss's Easter rule with its two exceptions, as a second opinion.
QDate gaussEaster(int year)
{
    // All divisions are whole-number divisions and drop the remainder. For 2008: k = 20, m = 24, s
    // = -13, a = 13, d = 1, r = 0, og = 22, sz = 2, oe = 1, os = 23, which is 23 March.
    const int k = year / 100;
    const int m = 15 + (3 * k + 3) / 4 - (8 * k + 13) / 25;
    const int s = 2 - (3 * k + 3) / 4;
    const int a = year % 19;
    const int d = (19 * a + m) % 30;
    // Becomes 1 only in the two exceptional cases and moves the full moon back a day: d = 29, as
    // in 1981, or d = 28 with a above 10, as in 1954 (a = 16).
    const int r = (d + a / 11) / 29;
    const int og = 21 + d - r;
    const int sz = 7 - (year + year / 4 + s) % 7;
    // Steps from the full moon in og to the next Sunday, with sz as the first Sunday in March. The
    // result is 1 to 7, never 0, so a full moon on a Sunday puts Easter a week later. og is at
    // least 21 and sz at most 7, so the remainder is never taken of a negative number.
    const int oe = 7 - (og - sz) % 7;
    const int os = og + oe; // days after 1 March - 1
    return QDate(year, 3, 1).addDays(os - 1);
}

} // namespace

class TestHolidays : public QObject
{
    Q_OBJECT

private slots:
    void easter_data();
    void easter();
    void easterAgreesWithGauss();
    void lists_data();
    void lists();
    void indexOfDate_data();
    void indexOfDate();
    void names_data();
    void names();
    void defaults_data();
    void defaults();
    void dateOfHolidayThisYear();
    void invalidHolidayNumber();
};

void TestHolidays::easter_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QDate>("sunday");
    QTest::newRow("2002") << 2002 << QDate(2002, 3, 31);
    QTest::newRow("2003") << 2003 << QDate(2003, 4, 20);
    QTest::newRow("2049") << 2049 << QDate(2049, 4, 18);
    QTest::newRow("2076") << 2076 << QDate(2076, 4, 19);
    QTest::newRow("1981 (exception)") << 1981 << QDate(1981, 4, 19);
    QTest::newRow("1954 (exception)") << 1954 << QDate(1954, 4, 18);
}

void TestHolidays::easter()
{
    QFETCH(int, year);
    QFETCH(QDate, sunday);
    QCOMPARE(easterSunday(year), sunday);
    // Guards the table itself: a mistyped expected date would most likely not be a Sunday.
    QCOMPARE(sunday.dayOfWeek(), 7);
}

void TestHolidays::easterAgreesWithGauss()
{
    // Starts with the first full year of the Gregorian calendar. A loop replaces table rows here,
    // so the year is given as the message to show which one failed.
    for (int year = 1583; year <= 4099; ++year)
        QVERIFY2(easterSunday(year) == gaussEaster(year), qPrintable(QString::number(year)));
}

// Both lists in 2002, every number, date and name.
void TestHolidays::lists_data()
{
    QTest::addColumn<int>("country");
    QTest::addColumn<int>("number");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("name");
    const QList<std::tuple<int, QDate, QString>> germany{
        {0, {2002, 1, 1}, "(Neujahr)"},
        {1, {2002, 1, 6}, "(Hlge. drei Könige)"},
        {2, {2002, 2, 11}, "(Rosenmontag)"},
        {3, {2002, 2, 13}, "(Aschermittwoch)"},
        {4, {2002, 3, 28}, "(Gründonnerstag)"},
        {5, {2002, 3, 29}, "(Karfreitag)"},
        {6, {2002, 3, 31}, "(Ostersonntag)"},
        {7, {2002, 4, 1}, "(Ostermontag)"},
        {8, {2002, 5, 1}, "(Maifeiertag)"},
        {9, {2002, 5, 9}, "(Christi Himmelfahrt)"},
        {10, {2002, 5, 19}, "(Pfingstsonntag)"},
        {11, {2002, 5, 20}, "(Pfingstmontag)"},
        {12, {2002, 5, 30}, "(Fronleichnam)"},
        {13, {2002, 10, 3}, "(Tag der deu. Einheit)"},
        {14, {2002, 11, 1}, "(Allerheiligen)"},
        {15, {2002, 12, 24}, "(Heiligabend)"},
        {16, {2002, 12, 25}, "(1. Weihnachtsfeiertag)"},
        {17, {2002, 12, 26}, "(2. Weihnachtsfeiertag)"},
        {18, {2002, 12, 31}, "(Silvester)"},
    };
    // The numbers differ between the countries near the end: 8 December takes number 15 in
    // Austria, so Christmas Eve is 16 there and 15 in Germany, and the list reaches 19.
    const QList<std::tuple<int, QDate, QString>> austria{
        {0, {2002, 1, 1}, "(Neujahrstag)"},
        {1, {2002, 1, 6}, "(Dreikönigstag)"},
        {8, {2002, 5, 1}, "(Staatsfeiertag)"},
        {13, {2002, 10, 26}, "(Nationalfeiertag)"},
        {14, {2002, 11, 1}, "(Allerheiligen)"},
        {15, {2002, 12, 8}, "(Maria Empfängnis)"},
        {16, {2002, 12, 24}, "(Heiligabend)"},
        {17, {2002, 12, 25}, "(1. Weihnachtsfeiertag)"},
        {18, {2002, 12, 26}, "(2. Weihnachtsfeiertag)"},
        {19, {2002, 12, 31}, "(Silvester)"},
    };
    for (const auto& [number, date, name] : germany)
        QTest::addRow("DE %d", number) << 0 << number << date << name;
    for (const auto& [number, date, name] : austria)
        QTest::addRow("AT %d", number) << 1 << number << date << name;
}

void TestHolidays::lists()
{
    QFETCH(int, country);
    QFETCH(int, number);
    QFETCH(QDate, date);
    QFETCH(QString, name);
    QCOMPARE(holidayDate(number, country, 2002), date);
    QCOMPARE(holidayName(number, country), name);
    // The way back from date to number. It works for each row because no two holidays of a list
    // share a date in 2002, which is not so in every year.
    QCOMPARE(holidayIndex(country, date), number);
}

void TestHolidays::indexOfDate_data()
{
    QTest::addColumn<int>("country");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<int>("number");
    QTest::newRow("time of day ignored") << 0 << QDateTime({2002, 5, 9}, {14, 30}) << 9;
    // In 2008 Easter was 23 March and Ascension, 39 days later, fell on 1 May. Both numbers 8 and
    // 9 fit, and the lower one is expected.
    QTest::newRow("May Day before Ascension") << 0 << QDateTime({2008, 5, 1}, {0, 0}) << 8;
    QTest::newRow("2 January") << 0 << QDateTime({2024, 1, 2}, {0, 0}) << -1;
    QTest::newRow("8 December, Austria") << 1 << QDateTime({2024, 12, 8}, {0, 0}) << 15;
    QTest::newRow("8 December, Germany") << 0 << QDateTime({2024, 12, 8}, {0, 0}) << -1;
    QTest::newRow("3 October, Austria") << 1 << QDateTime({2024, 10, 3}, {0, 0}) << -1;
    QTest::newRow("26 October, Germany") << 0 << QDateTime({2024, 10, 26}, {0, 0}) << -1;
    QTest::newRow("other country") << 2 << QDateTime({2024, 1, 1}, {0, 0}) << -1;
}

void TestHolidays::indexOfDate()
{
    QFETCH(int, country);
    QFETCH(QDateTime, moment);
    QFETCH(int, number);
    VirtualClock clock;
    FakeFrontEnd front;
    ChargeEngine engine(clock, front, nullptr);
    // The year comes from the moment asked for, not from the clock: the rows range from 2002 to
    // 2024 with the same default clock.
    QCOMPARE(engine.GetHolidayIndex(country, dayNumberFrom(moment)), number);
}

void TestHolidays::names_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("country");
    QTest::addColumn<QString>("name");
    QTest::newRow("-1") << -1 << 0 << "";
    // The German list ends at 18. A number outside the list or an unknown country gives an empty
    // name, not an error.
    QTest::newRow("19 in Germany") << 19 << 0 << "";
    QTest::newRow("19 in Austria") << 19 << 1 << "(Silvester)";
    QTest::newRow("other country") << 0 << 2 << "";
}

void TestHolidays::names()
{
    QFETCH(int, number);
    QFETCH(int, country);
    QFETCH(QString, name);
    QCOMPARE(holidayName(number, country), name);
}

void TestHolidays::defaults_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("country");
    QTest::addColumn<bool>("selected");
    // In Germany these are the days not ticked by default, among them Epiphany, Carnival Monday
    // and Corpus Christi.
    for (int n : {1, 2, 3, 4, 12, 14})
        QTest::addRow("%d not selected", n) << n << 0 << false;
    QTest::newRow("13 Austria") << 13 << 1 << true;
    QTest::newRow("0 Germany") << 0 << 0 << true;
    // The number is not checked against the length of the list: what is not excepted counts as
    // selected, provided that the country is known.
    QTest::newRow("beyond the list") << 25 << 0 << true;
    QTest::newRow("other country") << 5 << 2 << false;
}

void TestHolidays::defaults()
{
    QFETCH(int, number);
    QFETCH(int, country);
    QFETCH(bool, selected);
    QCOMPARE(isDefaultHoliday(number, country), selected);
}

void TestHolidays::dateOfHolidayThisYear()
{
    VirtualClock clock(QDateTime({2008, 7, 1}, {10, 0}));
    FakeFrontEnd front;
    ChargeEngine engine(clock, front, nullptr);
    // The clock's year decides: Ascension 2008 is 1 May. Asking for the index of that date would
    // give 8, so the way back is tried below with Austria's 26 October, which is unambiguous.
    QCOMPARE(engine.GetHolidayDate(9, 0), dayNumberFrom(QDate(2008, 5, 1)));
    QCOMPARE(engine.GetHolidayDate(13, 1), dayNumberFrom(QDate(2008, 10, 26)));
    QCOMPARE(engine.GetHolidayIndex(1, engine.GetHolidayDate(13, 1)), 13);
    // An unknown country gives 0.0 as "no date" and stays silent, unlike a wrong number in a known
    // country.
    QCOMPARE(engine.GetHolidayDate(3, 7), 0.0);
    QVERIFY(front.messages.isEmpty());
}

void TestHolidays::invalidHolidayNumber()
{
    VirtualClock clock;
    FakeFrontEnd front;
    ChargeEngine engine(clock, front, nullptr);
    // 19 is valid in Austria but one past the German list. The caller gets 0.0, and in addition
    // the error lock is set and exactly one message is shown.
    QCOMPARE(engine.GetHolidayDate(19, 0), 0.0);
    QVERIFY(engine.st.ErrorLock);
    QCOMPARE(front.messages.size(), 1);
    QCOMPARE(front.messages[0].title, QStringLiteral("Tallix - Fehlercode 5672"));
    // Only the beginning is compared, up to the blank line; it must name the variable and the
    // rejected value.
    QVERIFY(front.messages[0].text.startsWith(
        QStringLiteral("Die Variable \"FeiertagIndex\" hatte den ungültigen Wert \"19\".\n\n")));
    QCOMPARE(front.messages[0].icon, MessageIcon::Error);
}

QTEST_GUILESS_MAIN(TestHolidays)
#include "tst_holidays.moc"
