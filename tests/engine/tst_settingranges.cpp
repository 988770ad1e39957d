/*
 * Checks what the engine does with settings outside their expected range, whether they come from
 * the configuration file, the update file or the settings dialog. Quantities such as limits,
 * rates, counters and positions are pulled to the nearest end of their range, while choices such
 * as an interval, a country or a reset rule keep their number and must be harmless in use. A test
 * writes its profile text through a Rig, lets OpenFile read it, and then inspects the engine's
 * fields, drives it with the fake clock and probe, or reads back what SaveFile wrote. The profile
 * has to be on disk, and a dialog callback in place, before OpenFile runs.
 */
#include "common/DayNumber.h"
#include "engine/ChargeEngine.h"
#include "storage/ProfileDocument.h"
#include "support/FakeFrontEnd.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace tallix;
using namespace tallix::test;

namespace {

// One engine with its own temporary directory, clock, front end and probe, so two rigs in one test
// share no files. Members are initialised in declaration order: files needs dir, and engine takes
// clock, front, probe and files, so engine has to stay last.
struct Rig
{
    QTemporaryDir dir;
    // A Wednesday at noon, so the tests that leave the clock alone run on a working day and far
    // from midnight.
    VirtualClock clock{QDateTime({2024, 3, 6}, {12, 0})};
    FakeFrontEnd front;
    FakeProbe probe;
    EngineFiles files = engineFilesIn(dir.path());
    ChargeEngine engine{clock, front, &probe, files};

    // Has to be called before OpenFile, which is where the text is read.
    void write(const QByteArray& text) { writeProfile(files.configFile, text); }
    QByteArray saved() const { return readBytes(files.configFile); }
};

// Being a QByteArray and not a plain literal, it also lets the tests join string literals with +,
// which two char arrays cannot do.
const QByteArray kNoPhonebook = "[DFU]\nCheckDFUOnStart=0\n";

} // namespace

// Qt Test runs the private slots as tests in this order; fileValues_data is not a test itself but
// supplies the rows for which fileValues is repeated.
class TestSettingRanges : public QObject
{
    Q_OBJECT

private slots:
    void fileValues_data();
    void fileValues();
    void windowPositions();
    void updateFileValues();
    void dialogValues();
    void limitOfAnyHours();
    void overflowingCounterStaysFinite();
    void unknownIntervalChargesNothing();
    void unknownLimitUnitChecksNothing();
    void unknownCountryHasNoHolidays();
    void unknownTrayDesignShowsTheFirst();
    void unknownResetRuleDueLater();
};

// Each value is read from the configuration file and saved again: a value in
// range comes back as it was, one outside as the nearest end of the range.
void TestSettingRanges::fileValues_data()
{
    // Names and types of the columns must match the QFETCH lines in fileValues, and row() has to
    // stream its values in this same order.
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("saved"); // the value in the saved file

    // Streaming a const char* into a test row stores a QString, which is what the columns are
    // declared as.
    const auto row = [](const char* name, const char* section, const char* key, const char* value,
                        const char* saved) {
        QTest::newRow(name) << section << key << value << saved;
    };
    row("Round huge", "Anzeige", "Round", "1000000000", "5");
    row("Round largest int", "Anzeige", "Round", "2147483647", "5");
    row("Round negative", "Anzeige", "Round", "-3", "0");
    row("Round in range", "Anzeige", "Round", "4", "4");
    // Choices outside their values keep them: each user of the setting
    // gives them a meaning, and the settings dialog names them.
    row("TrayIconIndex kept", "Anzeige", "TrayIconIndex", "2147483647", "2147483647");
    row("TrayHint kept", "Anzeige", "TrayHint", "-7", "-7");
    row("CountryInfo kept", "Anzeige", "CountryInfo", "3", "3");
    row("ShowOnStart kept", "General", "ShowOnStart", "9", "9");
    row("AskUser 3 kept", "General", "AskUser", "3", "3");
    row("AskUser kept", "General", "AskUser", "40", "40");
    row("LimitIndex kept", "Limits", "LimitIndex", "5", "5");
    // The range ends at 60, so 2147483647 is saved as 60 while 45 passes unchanged.
    row("LimitDisconnectTime huge", "Limits", "LimitDisconnectTime", "2147483647", "60");
    row("LimitDisconnectTime in range", "Limits", "LimitDisconnectTime", "45", "45");
    row("AllUserLimit 1E19", "Limits", "AllUserLimit", "1E19", "1000000000");
    // -1 means no limit and is also the lower end of the range, so -1E300 becomes "none" and not a
    // limit of 0.
    row("AllUserLimit none", "Limits", "AllUserLimit", "-1", "-1");
    row("AllUserLimit below none", "Limits", "AllUserLimit", "-1E300", "-1");
    // Profile numbers carry a decimal comma; a value in range has to come back in that same
    // notation.
    row("AllUserLimit in range", "Limits", "AllUserLimit", "2,5", "2,5");
    row("account limit", "User 0", "Limit", "1E19", "1000000000");
    // Volume limits in bytes: none below 0 (then not written), at most 10^15.
    row("AllUserVolumeLimit huge", "Limits", "AllUserVolumeLimit", "9223372036854775807",
        "1000000000000000");
    row("AllUserVolumeLimit in range", "Limits", "AllUserVolumeLimit", "1500000", "1500000");
    row("AllUserVolumeLimit below none", "Limits", "AllUserVolumeLimit", "-5", "");
    // Just one above the upper end of 10^15, so this row catches a bound that is off by one or a
    // comparison that loses the last digit.
    row("account volume limit huge", "User 1", "VolumeLimit", "1000000000000001",
        "1000000000000000");
    // Zero is a real limit and is written back, unlike the negative value above, which leaves no
    // entry.
    row("account volume limit zero", "User 1", "VolumeLimit", "0", "0");
    row("DeleteDayCounter high kept", "Kosten", "DeleteDayCounter", "99", "99");
    row("DeleteDayCounter low kept", "Kosten", "DeleteDayCounter", "-2147483648", "-2147483648");
    row("DeleteDayCounter in range", "Kosten", "DeleteDayCounter", "21", "21");
    // The day fields ThisDay, StartTable and LastDeleted1 stop at the same upper end, 2958465;
    // DelDay shows the lower one, -693593.
    row("ThisDay far ahead", "Kosten", "ThisDay", "1E300", "2958465");
    row("DelDay far back", "Kosten", "DelDay", "-1E300", "-693593");
    row("StartTable", "Log-Datei", "StartTable", "1,5E200", "2958465");
    row("LastDeleted1", "Hint", "LastDeleted1", "9E99", "2958465");
    row("MWST", "Log-Datei", "MWST", "-100", "0");
    row("MWST in range", "Log-Datei", "MWST", "19", "19");
    row("Width", "Log-Datei", "Width 3", "2147483647", "10000");
    row("GetOnline kept", "Intern", "GetOnline", "2", "2");
    row("DFUConnect", "Intern", "DFUConnect", "2147483647", "60");
    row("DFUConnect negative", "Intern", "DFUConnect", "-5", "0");
    // Positions are held to the signed 16-bit range, -32768 to 32767.
    row("SmallXPos", "Position", "SmallXPos", "2147483647", "32767");
    row("SmallYPos", "Position", "SmallYPos", "-2147483648", "-32768");
    row("LastCost", "Last Connection", "LastCost", "1E300", "1000000000000");
    row("LastDuration", "Last Connection", "LastDuration", "1E300", "10000000");
    row("AllCost", "User 1", "AllCost", "1,7E308", "1000000000000");
    row("ActualCost negative", "User 1", "ActualCost", "-5", "0");
    row("AllTime", "User 2", "AllTime", "1E300", "10000000");
    row("AllCost in range", "User 2", "AllCost", "123456,75", "123456,75");
    row("rate absurd", "Connect 0", "HourCost 0", "1,7E308", "999999,99");
    row("weekend rate absurd", "Connect 0", "WHourCost 2", "1E20", "999999,99");
    // Band 0 ends at 24 by default: the later bands charge no hour.
    row("rate charged below zero", "Connect 0", "HourCost 0", "-5", "0");
    row("rate charged marker", "Connect 0", "HourCost 0", "-1", "0");
    row("rate charged nan", "Connect 0", "WHourCost 0", "nan", "0");
    // The lower end of a rate depends on whether its band charges any hour. In band 0, which does,
    // -5, -1 and nan all become 0; in band 1, which does not, -1 is kept as the marker and -5 is
    // raised to it.
    row("rate unused below the marker", "Connect 0", "HourCost 1", "-5", "-1");
    row("rate unused marker", "Connect 0", "HourCost 1", "-1", "-1");
    row("rate in range", "Connect 0", "HourCost 1", "3,9", "3,9");
    row("end hour kept", "Connect 0", "Hour 0", "99", "99");
    row("end hour below the marker kept", "Connect 0", "WHour 4", "-9", "-9");
    row("billing interval kept", "Connect 0", "TimeIndex", "9", "9");
    row("weekend billing interval kept", "Connect 0", "WTimeIndex", "-2", "-2");
}

// Runs one row through a full load and save. The result is read with a separate ProfileDocument,
// so the comparison is with the text on disk and not with what the engine holds in memory.
void TestSettingRanges::fileValues()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, saved);
    Rig rig;
    // The value under test comes first, followed by the fixed sections that all rows have in
    // common.
    rig.write(QStringLiteral("[%1]\n%2=%3\n").arg(section, key, value).toLatin1() + kNoPhonebook +
              quietConfiguration());
    QVERIFY(rig.engine.OpenFile());
    QVERIFY(rig.engine.SaveFile());
    ProfileDocument doc;
    QVERIFY(doc.load(rig.files.configFile));
    QCOMPARE(doc.readString(section, key), saved);
    // The values that reach the display are safe to format.
    QVERIFY(rig.engine.GetFormatString().size() <= 11);
}

// The stored position only places the window; a position beyond any screen
// must not overflow when the window's size is added.
void TestSettingRanges::windowPositions()
{
    Rig rig;
    rig.write("[Position]\nMainXPos=2147483647\nMainYPos=-2147483648\n" + kNoPhonebook +
              quietConfiguration());
    QVERIFY(rig.engine.OpenFile());
    QCOMPARE(rig.engine.settings.MainXPos, 32767);
    QCOMPARE(rig.engine.settings.MainYPos, -32768);

    // The control case: -1 is an ordinary coordinate here, not a marker, and has to survive like
    // 1200.
    Rig kept;
    kept.write("[Position]\nMainXPos=1200\nMainYPos=-1\n" + kNoPhonebook + quietConfiguration());
    QVERIFY(kept.engine.OpenFile());
    QCOMPARE(kept.engine.settings.MainXPos, 1200);
    QCOMPARE(kept.engine.settings.MainYPos, -1);
}

// Values from the update file pass the same limits as those of the configuration file, and
// OpenFile removes the update file once it has read it.
void TestSettingRanges::updateFileValues()
{
    Rig rig;
    rig.write(kNoPhonebook + quietConfiguration());
    writeProfile(rig.files.updateFile, "[Anzeige]\nRound=1000000000\nTrayIconIndex=1\n"
                                       "[Limits]\nLimitIndex=1\nAllUserLimit=1E19\n"
                                       "LimitDisconnectTime=2147483647\n"
                                       "[Position]\nSmallXPos=2147483647\n");
    QVERIFY(rig.engine.OpenFile());
    QVERIFY(!QFile::exists(rig.files.updateFile));
    const Settings& s = rig.engine.settings;
    QCOMPARE(s.Round, 5);
    QCOMPARE(s.TrayIconIndex, 1);
    QCOMPARE(s.AllUserLimit, 1e9);
    // The limit as a duration has to follow from the clamped 1e9 hours, not from the 1E19 in the
    // file; otherwise the two fields would disagree.
    QCOMPARE(rig.engine.st.AllUserLimitTime, rig.engine.EncTime(1e9));
    QCOMPARE(s.LimitDisconnectTime, 60);
    QCOMPARE(s.SmallXPos, 32767.0);
}

// What the settings dialog leaves is brought into range as well.
void TestSettingRanges::dialogValues()
{
    Rig rig; // no configuration: the dialog opens for the defaults
    // Runs inside OpenFile, which opens the dialog because there is no configuration file. It
    // therefore has to be set beforehand, and the values it leaves are clamped only after it
    // returns.
    rig.front.onSettings = [&] {
        ChargeEngine& e = rig.engine;
        e.settings.Round = 1000000000;
        e.settings.LimitDisconnectTime = 500;
        e.settings.AllUserLimit = 1e19;
        e.users[1].Limit = 1e19;
        e.connections.count = 1;
        e.connections.entries[0].weekday.HourCost[0] = 1e300;
        e.connections.entries[0].weekday.TimeIndex = 12;
    };
    QVERIFY(rig.engine.OpenFile());
    // The dialog was opened exactly once, on page 0; without this check the comparisons below
    // could not be traced to the callback.
    QCOMPARE(rig.front.settingsPages, QList<int>{0});
    const ChargeEngine& e = rig.engine;
    QCOMPARE(e.settings.Round, 5);
    QCOMPARE(e.settings.LimitDisconnectTime, 60);
    QCOMPARE(e.settings.AllUserLimit, 1e9);
    QCOMPARE(e.users[1].Limit, 1e9);
    QCOMPARE(e.users[1].LimitTime, e.EncTime(1e9));
    QCOMPARE(e.connections.entries[0].weekday.HourCost[0], 999999.99);
    // An interval index is a choice, so 12 stays as it is even when it comes from the dialog.
    QCOMPARE(e.connections.entries[0].weekday.TimeIndex, 12);
}

// The dialog converts what is typed before anything is clamped: any number
// of hours gives a duration, never a wrapped-around one.
void TestSettingRanges::limitOfAnyHours()
{
    Rig rig;
    const double large = rig.engine.EncTime(1e9);
    // EncTime turns hours into days: 1e9 / 24 is about 41.7 million days.
    QCOMPARE(large, 1e9 / 24);
    // HUGE_VAL is infinity, so even that input must yield a finite duration no smaller than the
    // one for 1e9 hours.
    for (double hours : {1e15, 1e19, 1e300, HUGE_VAL}) {
        const double d = rig.engine.EncTime(hours);
        QVERIFY2(std::isfinite(d) && d >= large, qPrintable(QString::number(hours)));
    }
    // Negative hours must not turn into a positive duration, and nan, which fails every ordered
    // comparison and so slips past simple range checks, has to give 0.
    QVERIFY(rig.engine.EncTime(-1e19) <= 0);
    QCOMPARE(rig.engine.EncTime(std::nan("")), 0.0);
}

// A counter near the largest double and an absurd rate: charging goes on,
// the save writes finite numbers, and the total comes back at the top of its
// range instead of as 0.
void TestSettingRanges::overflowingCounterStaysFinite()
{
    Rig rig;
    rig.write("[User 0]\nName=Anna\nAllCost=1,7E308\nActualCost=1,7E308\n"
              "[Connect 0]\nName=Test\nHour 0=24\nHourCost 0=1,7E308\nTimeIndex=0\n" +
              kNoPhonebook + quietConfiguration());
    // Loading already brings the counters to 1e12 and the rate to 999999,99, as the rows of
    // fileValues show, so charging starts from the top of the range.
    QVERIFY(rig.engine.OpenFile());
    rig.probe.online = true;
    // The first tick with the probe online begins the connection. The loop then adds 120 steps of
    // 30 s, one hour in all, and the tick after the probe goes offline ends it.
    rig.engine.TimerTimer();
    for (int i = 0; i < 120; ++i) {
        rig.clock.advanceSeconds(30);
        rig.engine.TimerTimer();
    }
    rig.probe.online = false;
    rig.engine.TimerTimer();
    const UserAccount& anna = rig.engine.users[0];
    QVERIFY(std::isfinite(anna.AllCost) && std::isfinite(rig.engine.st.LastCost));
    QVERIFY(anna.AllCost >= 1e12);
    QVERIFY(rig.engine.SaveFile());
    // Lower case catches any spelling of the words, and the leading "=" restricts the search to
    // the start of a value, so a key or name containing "inf" does not match.
    const QByteArray saved = rig.saved().toLower();
    for (const char* word : {"=inf", "=-inf", "=nan", "=-nan"})
        QVERIFY2(!saved.contains(word), saved.constData());

    Rig again;
    // QFile::copy does not replace an existing file, so the copy is made before this rig has a
    // configuration of its own.
    QFile::copy(rig.files.configFile, again.files.configFile);
    QVERIFY(again.engine.OpenFile());
    QCOMPARE(again.engine.users[0].AllCost, 1e12);
    QVERIFY(again.engine.users[0].AllTime > 0);
}

// An interval index outside 0..3 charges nothing, first interval included.
void TestSettingRanges::unknownIntervalChargesNothing()
{
    Rig rig;
    rig.write("[User 0]\nName=Anna\n[Connect 0]\nName=Test\nHour 0=24\nHourCost 0=60\n"
              "TimeIndex=7\n" +
              kNoPhonebook + quietConfiguration());
    QVERIFY(rig.engine.OpenFile());
    QCOMPARE(rig.engine.connections.entries[0].weekday.TimeIndex, 7);
    rig.probe.online = true;
    rig.engine.TimerTimer();
    rig.clock.advanceSeconds(20);
    rig.engine.TimerTimer();
    // Shows that the connection was seen; without it the zero costs below would also pass if
    // nothing had been charged because the engine never went online.
    QVERIFY(rig.engine.st.WasOnline);
    QCOMPARE(rig.engine.st.LastCost, 0.0);
    QCOMPARE(rig.engine.users[0].ActualCost, 0.0);
    QCOMPARE(rig.engine.users[0].AllCost, 0.0);
    // Ending the connection is checked separately, since a final charge could still be added at
    // that point.
    rig.probe.online = false;
    rig.engine.TimerTimer();
    QCOMPARE(rig.engine.users[0].AllCost, 0.0);
    QVERIFY(rig.engine.SaveFile());
    QVERIFY(rig.saved().contains("TimeIndex=7"));
}

// A limit unit other than money and time checks no limit at all: no message,
// no hang-up, and the value is saved as it was.
void TestSettingRanges::unknownLimitUnitChecksNothing()
{
    // The counters are over the limit in either unit: cost 3 against 0,5, and a time of 1 day
    // against half an hour, about 0.02 days. A check that fell back to money or to time would
    // therefore report something.
    Rig rig;
    rig.write("[Limits]\nLimitIndex=2\nLimitDisconnect=1\nLimitDisconnectTime=0\n"
              "AllUserLimit=0,5\n[User 0]\nName=Anna\nLimit=0,5\nActualCost=3\nActualTime=1\n"
              "AllCost=3\nAllTime=1\n" +
              kNoPhonebook + quietConfiguration());
    QVERIFY(rig.engine.OpenFile());
    QCOMPARE(rig.engine.settings.LimitIndex, 2);
    rig.probe.online = true;
    rig.engine.TimerTimer();
    rig.engine.CheckLimits();
    QVERIFY2(rig.front.messages.isEmpty(), qPrintable(rig.front.titles().join(QLatin1Char('|'))));
    QCOMPARE(rig.front.countdowns, 0);
    QVERIFY(!rig.engine.users[0].LimitReported);
    QVERIFY(!rig.engine.st.AllLimitReported);
    QVERIFY(rig.engine.SaveFile());
    QVERIFY(rig.saved().contains("LimitIndex=2"));
}

// A country other than Germany and Austria knows no holidays: 1 May is an
// ordinary Wednesday, whatever the entry selects.
void TestSettingRanges::unknownCountryHasNoHolidays()
{
    // Country 1 is the control: with the same date and tariff entry it does find the holiday, so
    // the different result for 2 comes from the country alone.
    for (int country : {2, 1}) {
        Rig rig;
        rig.clock.set(QDateTime({2024, 5, 1}, {12, 0}));
        rig.write(QStringLiteral("[Anzeige]\nCountryInfo=%1\n").arg(country).toLatin1() +
                  "[Connect 0]\nName=Test\nSpecialforWeekend=1\nFeiertage=1\nFeiertag 8=1\n"
                  "Hour 0=24\nHourCost 0=4\nWHour 0=24\nWHourCost 0=1\n" +
                  kNoPhonebook + quietConfiguration());
        QVERIFY(rig.engine.OpenFile());
        QCOMPARE(rig.engine.settings.CountryInfo, country);
        const double now = rig.clock.now();
        QCOMPARE(rig.engine.IsSelectedHoliday(now), country == 1);
        // The entry charges 4 on weekdays and 1 at weekends; a selected holiday takes the weekend
        // rate, so the price shows which table was used.
        QCOMPARE(rig.engine.GetHourCost(12, TariffKind::Automatic), country == 1 ? 1.0 : 4.0);
        QCOMPARE(rig.engine.GetHolidayName(rig.engine.GetHolidayIndex(country, now), country),
                 country == 1 ? QStringLiteral("(Staatsfeiertag)") : QString());
    }
}

void TestSettingRanges::unknownTrayDesignShowsTheFirst()
{
    // The smallest int is written as a subtraction because 2147483648 does not fit an int; the
    // literal would get a wider type and the list could no longer be deduced.
    for (int design : {2147483647, -2147483647 - 1, 1}) {
        Rig rig;
        rig.write(QStringLiteral("[Anzeige]\nTrayIconIndex=%1\n").arg(design).toLatin1() +
                  kNoPhonebook + quietConfiguration());
        QVERIFY(rig.engine.OpenFile());
        rig.engine.UpdateTray(1);
        // Design 1 shows pictures 3 and 4 where the first design shows 0 and 1. The huge indexes
        // must end up at the first design and not at a picture number calculated from them.
        QCOMPARE(rig.front.trayPicture, design == 1 ? 4 : 1);
        rig.engine.UpdateTray(0);
        QCOMPARE(rig.front.trayPicture, design == 1 ? 3 : 0);
    }
}

// A reset rule that names no day of the month: a due monthly reset clears the
// counters and the next one falls on the first of the month after next.
void TestSettingRanges::unknownResetRuleDueLater()
{
    Rig rig;
    const QByteArray yesterday = QByteArray::number(dayNumberFrom(QDate(2024, 3, 5)), 'f', 0);
    const QByteArray today = QByteArray::number(dayNumberFrom(QDate(2024, 3, 6)), 'f', 0);
    // ThisDay lies one day back, so a new day has begun, and DelDay is today, so the reset is due.
    rig.write("[Kosten]\nDeleteDayCounter=-2147483648\nThisDay=" + yesterday + "\nDelDay=" + today +
              "\n[User 0]\nName=Anna\nActualCost=3\n" + kNoPhonebook + quietConfiguration());
    QVERIFY(rig.engine.OpenFile());
    QCOMPARE(rig.engine.settings.DeleteDayCounter, -2147483647 - 1);
    rig.engine.NewDayDelete();
    QCOMPARE(rig.engine.users[0].ActualCost, 0.0);
    // Due on 6 March, the reset passes over 1 April and is next set for 1 May.
    QCOMPARE(dateOf(rig.engine.settings.DelDay), QDate(2024, 5, 1));
}

// Runs the tests without a GUI application, which the fake front end makes possible. The moc file
// has to be included below because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestSettingRanges)
#include "tst_settingranges.moc"
