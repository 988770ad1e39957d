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

struct Rig
{
    QTemporaryDir dir;
    VirtualClock clock{QDateTime({2024, 3, 6}, {12, 0})};
    FakeFrontEnd front;
    FakeProbe probe;
    EngineFiles files = engineFilesIn(dir.path());
    ChargeEngine engine{clock, front, &probe, files};

    void write(const QByteArray& text) { writeProfile(files.configFile, text); }
    QByteArray saved() const { return readBytes(files.configFile); }
};

const QByteArray kNoPhonebook = "[DFU]\nCheckDFUOnStart=0\n";

} // namespace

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
};

// Each value is read from the configuration file and saved again: a value in
// range comes back as it was, one outside as the nearest end of the range.
void TestSettingRanges::fileValues_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("saved"); // the value in the saved file

    const auto row = [](const char* name, const char* section, const char* key, const char* value,
                        const char* saved) {
        QTest::newRow(name) << section << key << value << saved;
    };
    row("Round huge", "Anzeige", "Round", "1000000000", "5");
    row("Round largest int", "Anzeige", "Round", "2147483647", "5");
    row("Round negative", "Anzeige", "Round", "-3", "0");
    row("Round in range", "Anzeige", "Round", "4", "4");
    row("TrayIconIndex", "Anzeige", "TrayIconIndex", "2147483647", "1");
    row("TrayHint", "Anzeige", "TrayHint", "-7", "0");
    row("CountryInfo", "Anzeige", "CountryInfo", "3", "1");
    row("ShowOnStart", "General", "ShowOnStart", "9", "2");
    row("AskUser 3 kept", "General", "AskUser", "3", "3");
    row("AskUser", "General", "AskUser", "40", "3");
    row("LimitIndex", "Limits", "LimitIndex", "5", "1");
    row("LimitDisconnectTime huge", "Limits", "LimitDisconnectTime", "2147483647", "60");
    row("LimitDisconnectTime in range", "Limits", "LimitDisconnectTime", "45", "45");
    row("AllUserLimit 1E19", "Limits", "AllUserLimit", "1E19", "1000000000");
    row("AllUserLimit none", "Limits", "AllUserLimit", "-1", "-1");
    row("AllUserLimit below none", "Limits", "AllUserLimit", "-1E300", "-1");
    row("AllUserLimit in range", "Limits", "AllUserLimit", "2,5", "2,5");
    row("account limit", "User 0", "Limit", "1E19", "1000000000");
    row("DeleteDayCounter high", "Kosten", "DeleteDayCounter", "99", "37");
    row("DeleteDayCounter low", "Kosten", "DeleteDayCounter", "0", "1");
    row("DeleteDayCounter in range", "Kosten", "DeleteDayCounter", "21", "21");
    row("ThisDay far ahead", "Kosten", "ThisDay", "1E300", "2958465");
    row("DelDay far back", "Kosten", "DelDay", "-1E300", "-693593");
    row("StartTable", "Log-Datei", "StartTable", "1,5E200", "2958465");
    row("LastDeleted1", "Hint", "LastDeleted1", "9E99", "2958465");
    row("MWST", "Log-Datei", "MWST", "-100", "0");
    row("MWST in range", "Log-Datei", "MWST", "19", "19");
    row("Width", "Log-Datei", "Width 3", "2147483647", "10000");
    row("GetOnline", "Intern", "GetOnline", "2", "1");
    row("DFUConnect", "Intern", "DFUConnect", "2147483647", "60");
    row("DFUConnect negative", "Intern", "DFUConnect", "-5", "0");
    row("SmallXPos", "Position", "SmallXPos", "2147483647", "32767");
    row("SmallYPos", "Position", "SmallYPos", "-2147483648", "-32768");
    row("LastCost", "Last Connection", "LastCost", "1E300", "1000000000000");
    row("LastDuration", "Last Connection", "LastDuration", "1E300", "10000000");
    row("AllCost", "User 1", "AllCost", "1,7E308", "1000000000000");
    row("ActualCost negative", "User 1", "ActualCost", "-5", "0");
    row("AllTime", "User 2", "AllTime", "1E300", "10000000");
    row("AllCost in range", "User 2", "AllCost", "123456,75", "123456,75");
    row("rate absurd", "Connect 0", "HourCost 0", "1,7E308", "999999");
    row("weekend rate absurd", "Connect 0", "WHourCost 2", "1E20", "999999");
    row("rate below the marker", "Connect 0", "HourCost 1", "-5", "-1");
    row("rate marker", "Connect 0", "HourCost 1", "-1", "-1");
    row("rate in range", "Connect 0", "HourCost 1", "3,9", "3,9");
    row("end hour", "Connect 0", "Hour 0", "99", "24");
    row("end hour below the marker", "Connect 0", "WHour 4", "-9", "-1");
    row("billing interval", "Connect 0", "TimeIndex", "9", "3");
    row("weekend billing interval", "Connect 0", "WTimeIndex", "-2", "0");
}

void TestSettingRanges::fileValues()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, saved);
    Rig rig;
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

    Rig kept;
    kept.write("[Position]\nMainXPos=1200\nMainYPos=-1\n" + kNoPhonebook + quietConfiguration());
    QVERIFY(kept.engine.OpenFile());
    QCOMPARE(kept.engine.settings.MainXPos, 1200);
    QCOMPARE(kept.engine.settings.MainYPos, -1);
}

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
    QCOMPARE(rig.engine.st.AllUserLimitTime, rig.engine.EncTime(1e9));
    QCOMPARE(s.LimitDisconnectTime, 60);
    QCOMPARE(s.SmallXPos, 32767.0);
}

// What the settings dialog leaves is brought into range as well.
void TestSettingRanges::dialogValues()
{
    Rig rig; // no configuration: the dialog opens for the defaults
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
    QCOMPARE(rig.front.settingsPages, QList<int>{0});
    const ChargeEngine& e = rig.engine;
    QCOMPARE(e.settings.Round, 5);
    QCOMPARE(e.settings.LimitDisconnectTime, 60);
    QCOMPARE(e.settings.AllUserLimit, 1e9);
    QCOMPARE(e.users[1].Limit, 1e9);
    QCOMPARE(e.users[1].LimitTime, e.EncTime(1e9));
    QCOMPARE(e.connections.entries[0].weekday.HourCost[0], 999999.0);
    QCOMPARE(e.connections.entries[0].weekday.TimeIndex, 3);
}

// The dialog converts what is typed before anything is clamped: any number
// of hours gives a duration, never a wrapped-around one.
void TestSettingRanges::limitOfAnyHours()
{
    Rig rig;
    const double large = rig.engine.EncTime(1e9);
    QCOMPARE(large, 1e9 / 24);
    for (double hours : {1e15, 1e19, 1e300, HUGE_VAL}) {
        const double d = rig.engine.EncTime(hours);
        QVERIFY2(std::isfinite(d) && d >= large, qPrintable(QString::number(hours)));
    }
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
    QVERIFY(rig.engine.OpenFile());
    rig.probe.online = true;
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
    const QByteArray saved = rig.saved().toLower();
    for (const char* word : {"=inf", "=-inf", "=nan", "=-nan"})
        QVERIFY2(!saved.contains(word), saved.constData());

    Rig again;
    QFile::copy(rig.files.configFile, again.files.configFile);
    QVERIFY(again.engine.OpenFile());
    QCOMPARE(again.engine.users[0].AllCost, 1e12);
    QVERIFY(again.engine.users[0].AllTime > 0);
}

QTEST_GUILESS_MAIN(TestSettingRanges)
#include "tst_settingranges.moc"
