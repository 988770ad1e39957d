/*
 * Checks how the engine finds the price of an hour: which band of a table applies, when the
 * weekend table replaces the weekday table, and what the user is told when no band fits. The tests
 * skip RunStartup and write tables, settings and st directly into the engine, then call the lookup
 * and read the fake front end's record of messages and dialogs. Lookups also leave state behind,
 * such as WeekendTariff and ErrorLock, so the order of calls within a test matters. The last test
 * follows a rate through the timer ticks into an account's cost.
 */
#include "common/DayNumber.h"
#include "engine/ChargeEngine.h"
#include "support/FakeFrontEnd.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

using Hours = std::array<int, 5>;

namespace {

// dir stands before engine because the engine's file paths are taken from it. The probe is null,
// since a price lookup needs no connection.
struct Rig
{
    VirtualClock clock;
    FakeFrontEnd front;
    QTemporaryDir dir;
    ChargeEngine engine{clock, front, nullptr, engineFilesIn(dir.path())};

    // The default is a Wednesday that the tests treat as an ordinary working day, so Automatic
    // picks the weekday table unless a test sets another date.
    explicit Rig(QDateTime now = QDateTime({2024, 3, 6}, {12, 0})) { clock.set(now); }
    ConnectEntry& entry() { return engine.connections.entries[0]; }
    // Replaces only hours and rates; the table's TimeIndex and the rest of the entry stay as they
    // were.
    void weekdayTable(std::array<int, 5> hours, std::array<double, 5> rates)
    {
        entry().weekday.Hour = hours;
        entry().weekday.HourCost = rates;
    }
};

} // namespace

class TestTariffs : public QObject
{
    Q_OBJECT

private slots:
    void bands_data();
    void bands();
    void weekendAndHolidays_data();
    void weekendAndHolidays();
    void missingBandAsksOnce();
    void missingBandMendedInDialog();
    void explicitTableReportsEveryTime();
    void settingsDialogNotCreated();
    void removeEntry();
    void coverage_data();
    void coverage();
    void holidayConnectionChargedByWeekendTable();
};

void TestTariffs::bands_data()
{
    QTest::addColumn<Hours>("hours");
    QTest::addColumn<int>("hour");
    QTest::addColumn<double>("rate");
    // Each number is the hour at which a band ends, itself excluded, and the band starts where the
    // previous one ended. With 8, 18, 24 the hour 7 is in the first band (3.9), 8 and 17 in the
    // second (4.9), 18 and 23 in the third (2.9). The -1 slots are unused.
    const std::array<int, 5> three{8, 18, 24, -1, -1};
    QTest::newRow("3 bands, 7 h") << three << 7 << 3.9;
    QTest::newRow("3 bands, 8 h") << three << 8 << 4.9;
    QTest::newRow("3 bands, 17 h") << three << 17 << 4.9;
    QTest::newRow("3 bands, 18 h") << three << 18 << 2.9;
    QTest::newRow("3 bands, 23 h") << three << 23 << 2.9;
    const std::array<int, 5> five{6, 9, 12, 18, 24};
    QTest::newRow("5 bands, 20 h") << five << 20 << 0.5;
    QTest::newRow("5 bands, 0 h") << five << 0 << 3.9;
    // The first band already ends at 24, so the zeros behind it must not be taken for bands.
    const std::array<int, 5> whole{24, 0, 0, 0, 0};
    QTest::newRow("whole day, 0 h") << whole << 0 << 3.9;
    QTest::newRow("whole day, 23 h") << whole << 23 << 3.9;
    // All five bands end at 24; the first one that fits wins, so the price is 3.9.
    const std::array<int, 5> fresh{24, 24, 24, 24, 24};
    QTest::newRow("fresh entry") << fresh << 12 << 3.9;
}

void TestTariffs::bands()
{
    // The alias is needed here: the comma in std::array<int, 5> would split the macro's arguments.
    QFETCH(Hours, hours);
    QFETCH(int, hour);
    QFETCH(double, rate);
    Rig rig;
    rig.weekdayTable(hours, {3.9, 4.9, 2.9, 1.0, 0.5});
    QCOMPARE(rig.engine.GetHourCost(hour, TariffKind::Automatic), rate);
    QCOMPARE(rig.engine.GetHourCost(hour, TariffKind::Weekday), rate);
    QVERIFY(rig.front.messages.isEmpty());
}

void TestTariffs::weekendAndHolidays_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("special");
    QTest::addColumn<bool>("holidays");
    QTest::addColumn<int>("country");
    QTest::addColumn<bool>("weekendTable");
    QTest::newRow("Saturday, no weekend table")
        << QDate(2024, 3, 9) << false << false << 0 << false;
    QTest::newRow("Saturday") << QDate(2024, 3, 9) << true << false << 0 << true;
    QTest::newRow("Sunday") << QDate(2024, 3, 10) << true << false << 0 << true;
    QTest::newRow("Wednesday") << QDate(2024, 3, 6) << true << true << 0 << false;
    // The dates from here on are all working days, so only the holiday rule can bring in the
    // weekend table. It needs both switches: the next two rows turn off Feiertage, then
    // SpecialforWeekend, and each falls back to the weekday table.
    QTest::newRow("1 May, holidays on") << QDate(2024, 5, 1) << true << true << 0 << true;
    QTest::newRow("1 May, holidays off") << QDate(2024, 5, 1) << true << false << 0 << false;
    QTest::newRow("1 May, no weekend table") << QDate(2024, 5, 1) << false << true << 0 << false;
    QTest::newRow("Ash Wednesday not selected") << QDate(2024, 2, 14) << true << true << 0 << false;
    // The same holiday switches with another CountryInfo: 26 October counts there, 3 October does
    // not.
    QTest::newRow("26 October, Austria") << QDate(2022, 10, 26) << true << true << 1 << true;
    QTest::newRow("3 October, Austria") << QDate(2024, 10, 3) << true << true << 1 << false;
}

void TestTariffs::weekendAndHolidays()
{
    QFETCH(QDate, day);
    QFETCH(bool, special);
    QFETCH(bool, holidays);
    QFETCH(int, country);
    QFETCH(bool, weekendTable);
    Rig rig(QDateTime(day, {10, 0}));
    rig.engine.settings.CountryInfo = country;
    // A fresh entry brings the default choice of holidays, on which the 1 May and Ash Wednesday
    // rows depend.
    rig.entry() = rig.engine.FreshEntry();
    rig.entry().SpecialforWeekend = special;
    rig.entry().Feiertage = holidays;
    // The tables differ in price and in TimeIndex, so either value shows which table was used.
    rig.entry().weekday = TariffTable{{24, 24, 24, 24, 24}, {4.0, 0, 0, 0, 0}, 2};
    rig.entry().weekend = TariffTable{{24, 24, 24, 24, 24}, {1.0, 0, 0, 0, 0}, 0};

    QCOMPARE(rig.engine.GetHourCost(10, TariffKind::Automatic), weekendTable ? 1.0 : 4.0);
    // Checked right after the automatic lookup and before the explicit ones below, so that it
    // reflects the automatic choice.
    QCOMPARE(rig.engine.st.WeekendTariff, weekendTable);
    QCOMPARE(rig.engine.GetTimeIndex(), weekendTable ? 0 : 2);
    QCOMPARE(rig.engine.GetHourCostAt(rig.clock.now()), weekendTable ? 1.0 : 4.0);
    // A named table is used whatever the date says.
    QCOMPARE(rig.engine.GetHourCost(10, TariffKind::Weekend), 1.0);
    QCOMPARE(rig.engine.GetHourCost(10, TariffKind::Weekday), 4.0);
}

// An hour without a band: message 5600 and the settings dialog once; the
// dialog changes nothing, so message 5700 names the hour; later lookups stay
// silent until the lock is lifted.
void TestTariffs::missingBandAsksOnce()
{
    Rig rig;
    rig.weekdayTable({18, -1, -1, -1, -1}, {3.0, -1, -1, -1, -1});
    // The only band ends at 18, so hour 20 has no price and the result is 0. The clock stands at
    // 12: the 20 in the second message comes from the argument, not from the current time.
    QCOMPARE(rig.engine.GetHourCost(20, TariffKind::Automatic), 0.0);
    QCOMPARE(rig.front.titles(),
             (QStringList{"Tallix - Fehlercode 5600", "Tallix - Fehlercode 5700"}));
    QCOMPARE(rig.front.settingsPages, QList<int>{3});
    QVERIFY(rig.front.messages[0].text.startsWith(
        "Es konnte kein passender Tarif für die aktuelle Uhrzeit gefunden werden. Bitte "
        "kontrollieren Sie im folgenden Dialog die Tarif-Einstellungen.\n\nFalls Sie"));
    QVERIFY(rig.front.messages[1].text.startsWith(
        "Es konnte wieder kein passender Tarif für die aktuelle Uhrzeit gefunden werden.\nBitte "
        "setzen Sie sich mit dem Autor in Verbindung und geben Sie zusätzlich zur Fehler-Nummer "
        "in der Titelleiste folgende Fehlervariable an: 20\n\nFalls Sie"));
    QVERIFY(rig.engine.st.ErrorLock);

    QCOMPARE(rig.engine.GetHourCost(20, TariffKind::Automatic), 0.0);
    QCOMPARE(rig.front.messages.size(), 2);

    // Without the lock the next gap runs through both messages again, which makes 2 + 2 = 4.
    rig.engine.st.ErrorLock = false;
    rig.engine.GetHourCost(21, TariffKind::Automatic);
    QCOMPARE(rig.front.messages.size(), 4);
}

void TestTariffs::missingBandMendedInDialog()
{
    Rig rig;
    rig.weekdayTable({18, -1, -1, -1, -1}, {3.0, -1, -1, -1, -1});
    // Runs while the settings dialog is open and adds a band from 18 to 24. The engine has to
    // search again afterwards: hour 20 now costs 2.0 and message 5700 does not appear.
    rig.front.onSettings = [&] {
        rig.weekdayTable({18, 24, -1, -1, -1}, {3.0, 2.0, -1, -1, -1});
        rig.engine.settings.TrayIconIndex = 1;
    };
    QCOMPARE(rig.engine.GetHourCost(20, TariffKind::Automatic), 2.0);
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Fehlercode 5600"});
    QCOMPARE(rig.front.trayPicture, 4); // redrawn in the chosen set, offline
}

void TestTariffs::explicitTableReportsEveryTime()
{
    Rig rig;
    // The lock silences automatic lookups only. A lookup in a named table reports 5700 on each
    // call and opens no settings dialog.
    rig.engine.st.ErrorLock = true;
    rig.entry().weekend = TariffTable{{6, -1, -1, -1, -1}, {1, -1, -1, -1, -1}, 2};
    QCOMPARE(rig.engine.GetHourCost(7, TariffKind::Weekend), 0.0);
    QCOMPARE(rig.engine.GetHourCost(7, TariffKind::Weekend), 0.0);
    QCOMPARE(rig.front.titles(),
             (QStringList{"Tallix - Fehlercode 5700", "Tallix - Fehlercode 5700"}));
    QVERIFY(rig.front.settingsPages.isEmpty());
}

void TestTariffs::settingsDialogNotCreated()
{
    Rig rig;
    rig.weekdayTable({18, -1, -1, -1, -1}, {3.0, -1, -1, -1, -1});
    // Message 7800 comes between the other two: even without the dialog the engine goes on to the
    // second message.
    rig.front.settingsOutcome = DialogOutcome::NotCreated;
    rig.engine.GetHourCost(20, TariffKind::Automatic);
    QCOMPARE(rig.front.titles(),
             (QStringList{"Tallix - Fehlercode 5600", "Tallix - Fehlercode 7800",
                          "Tallix - Fehlercode 5700"}));
}

void TestTariffs::removeEntry()
{
    Rig rig;
    ConnectionList& list = rig.engine.connections;
    for (int i = 0; i < 3; ++i) {
        list.entries[i] = rig.engine.FreshEntry();
        list.entries[i].Name = QStringLiteral("E%1").arg(i);
        list.entries[i].weekday.HourCost[0] = i + 1;
    }
    // Entries 1 and 2 get opposite values, so the checks below show that the choice of holidays
    // moves along with its entry.
    list.entries[1].Feiertag[19] = true;
    list.entries[2].Feiertag[19] = false;
    list.count = 3;

    // The entries behind the removed one move up, E1 to slot 0 and E2 to slot 1, and the slot that
    // becomes free is filled with a fresh entry.
    rig.engine.RemoveConnectEntry(0, list);
    QCOMPARE(list.count, 2);
    QCOMPARE(list.entries[0].Name, QStringLiteral("E1"));
    QCOMPARE(list.entries[0].weekday.HourCost[0], 2.0);
    QVERIFY(list.entries[0].Feiertag[19]);
    QCOMPARE(list.entries[1].Name, QStringLiteral("E2"));
    QVERIFY(!list.entries[1].Feiertag[19]);
    const ConnectEntry& fresh = list.entries[2];
    QVERIFY(fresh.Name.isEmpty() && fresh.Number.isEmpty());
    QVERIFY(fresh.Detect && fresh.DialerCheck);
    QVERIFY(!fresh.SpecialforWeekend && !fresh.Feiertage);
    QCOMPARE(fresh.weekday.TimeIndex, 2);
    QCOMPARE(fresh.weekend.TimeIndex, 2);
    QCOMPARE(fresh.weekday.Hour, (std::array<int, 5>{24, 24, 24, 24, 24}));
    QCOMPARE(fresh.weekend.HourCost, (std::array<double, 5>{0, 0, 0, 0, 0}));
    // Slot 2 had Feiertag[19] set to false above; true here proves that it was reset and not just
    // left over.
    QVERIFY(fresh.Feiertag[0] && !fresh.Feiertag[1] && fresh.Feiertag[19]);

    // Index 5 lies beyond the 2 remaining entries, so the call must change nothing.
    rig.engine.RemoveConnectEntry(5, list); // no such entry
    QCOMPARE(list.count, 2);
}

void TestTariffs::coverage_data()
{
    QTest::addColumn<Hours>("hours");
    QTest::addColumn<bool>("covers");
    QTest::newRow("ends at 24") << std::array<int, 5>{8, 18, 24, -1, -1} << true;
    // The 24 stands in the first slot, so looking only at the last slot would give the wrong
    // answer.
    QTest::newRow("whole day") << std::array<int, 5>{24, 0, 0, 0, 0} << true;
    QTest::newRow("stops at 18") << std::array<int, 5>{18, -1, -1, -1, -1} << false;
}

void TestTariffs::coverage()
{
    QFETCH(Hours, hours);
    QFETCH(bool, covers);
    TariffTable table;
    table.Hour = hours;
    QCOMPARE(coversWholeDay(table), covers);
}

// A connection on a selected holiday (a Wednesday) runs on the weekend table,
// with its billing interval, from the first tick on.
void TestTariffs::holidayConnectionChargedByWeekendTable()
{
    // Built without Rig because this test needs a probe that can report a connection.
    FakeProbe probe;
    VirtualClock clock(QDateTime({2024, 5, 1}, {10, 0}));
    FakeFrontEnd front;
    ChargeEngine engine(clock, front, &probe);
    engine.settings.GetOnline = 0;
    engine.settings.DFUConnect = 0;
    engine.settings.AutoSave = false;
    ConnectEntry& entry = engine.connections.entries[0];
    entry.SpecialforWeekend = true;
    entry.Feiertage = true;
    entry.weekday = TariffTable{{24, 24, 24, 24, 24}, {4.0, 0, 0, 0, 0}, 2};
    entry.weekend = TariffTable{{24, 24, 24, 24, 24}, {6.0, 0, 0, 0, 0}, 0};
    probe.online = true;
    // This tick picks up the connection; the one after the 9 seconds charges it.
    engine.TimerTimer();
    clock.advanceSeconds(9);
    engine.TimerTimer();
    // 6 cents a minute are 0.001 Euro a second, so the 0.010 expected after 9 seconds is the price
    // of ten. At the weekday rate of 4 cents, ten seconds would cost about 0.0067. The tolerance
    // allows for rounding in the floating-point sum.
    QVERIFY(std::abs(engine.users[0].ActualCost - 0.010) < 1e-12);
    QVERIFY(front.status.ratePanel.startsWith(QStringLiteral("Wochenende: 6 Cent/Min.")));
}

QTEST_GUILESS_MAIN(TestTariffs)
#include "tst_tariffs.moc"
