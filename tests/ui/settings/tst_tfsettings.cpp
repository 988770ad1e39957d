/*
 * Tests the settings dialog against a real charge engine with a fake front end, clock and
 * phonebook. A Rig prepares the engine; a test then builds TFSettings on it, changes controls
 * found by object name, presses a button and compares the engine, the recorded messages or the
 * files. Edits to the connection list go into engine.tempConnections, a working copy that reaches
 * engine.connections with OK. OnlineRig adds a running dial-up connection, so that tests can
 * change the list while an entry is being charged. Engine values have to be set before the dialog
 * is built, because it shows what it finds then.
 */
#include "common/DayNumber.h"
#include "common/Formatting.h"
#include "engine/ChargeEngine.h"
#include "support/FakeDialUp.h"
#include "support/FakeFrontEnd.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "ui/editor/BandEditor.h"
#include "ui/settings/PageConnections.h"
#include "ui/settings/PageLimits.h"
#include "ui/settings/TFSettings.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

namespace {

// The engine is built from clock, front and files, so these are declared before it; members are
// initialised in the order of their declaration.
struct Rig
{
    QTemporaryDir dir;
    VirtualClock clock;
    FakeFrontEnd front;
    EngineFiles files; // none: nothing is saved
    ChargeEngine engine{clock, front, nullptr, files};

    explicit Rig(int entries = 1, bool withFiles = false)
        : files(withFiles ? engineFilesIn(dir.path()) : EngineFiles{})
    {
        // The defaults come before the entries, because addEntry() appends at connections.count
        // and the tests count on exactly the number of entries they asked for.
        engine.ResetToDefaults();
        engine.settings.LogPath = dir.filePath(QStringLiteral("Tallix.LOG"));
        for (int i = 0; i < entries; ++i)
            addEntry(QStringLiteral("Anbieter %1").arg(i + 1));
    }
    void addEntry(const QString& name)
    {
        ConnectEntry entry = engine.FreshEntry();
        entry.Name = name;
        // The number ends in the index the entry is about to get: the first is 01910, the second
        // 01911. OnlineRig builds its phonebook to the same pattern, so a dialled connection finds
        // its entry.
        entry.Number = QStringLiteral("0191%1").arg(engine.connections.count);
        // The old count is the index of the free slot, and the same step raises the count.
        engine.connections.entries[static_cast<std::size_t>(engine.connections.count++)] = entry;
    }
    AutostartTarget autostart() const
    {
        // The target lies in the temporary folder, so ticking the automatic start creates a file
        // there and leaves the account of whoever runs the tests alone.
        return {dir.filePath(QStringLiteral("autostart/tallix.desktop")),
                QStringLiteral("/usr/bin/tallix"), QString()};
    }
};

template <typename T> T* child(QWidget& parent, const QString& name)
{
    T* found = parent.findChild<T*>(name);
    // A misspelt or missing name ends the run with that name in the output, instead of a crash on
    // a null pointer later. Callers can therefore use the result unchecked; it stays owned by its
    // parent.
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

void click(QWidget& dialog, const QString& button)
{
    // The press and release are sent to the button itself, so the tab it lies on need not be the
    // current one.
    QTest::mouseClick(child<QPushButton>(dialog, button), Qt::LeftButton);
}

QString limitText(const QString& number)
{
    QString text = number;
    // Replaces every point: with a comma as decimal sign "12.5" becomes "12,5", and "1.2.3"
    // becomes "1,2,3", which is still no number.
    return text.replace(QLatin1Char('.'), decimalPoint());
}

// Pastes `text` over the whole field: by Shift+Insert, or as the context
// menu's "Einfügen" does.
void paste(QLineEdit* field, const QString& text, bool byKey)
{
    QGuiApplication::clipboard()->setText(text);
    // With everything selected the paste replaces the old text. Both routes hand over the text in
    // one piece, so a rule that looks at single keys alone would miss it.
    field->selectAll();
    if (byKey)
        QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
    else
        field->paste();
}

// An engine charging a dial-up connection. Entry k, "Anbieter k+1", dials
// 0191k and costs 10 × (k + 1) Cent a minute, billed by the second.
struct OnlineRig : Rig
{
    FakeDialUp dialUp;

    explicit OnlineRig(int entries) : Rig(entries, true)
    {
        // A fixed Wednesday noon, so the weekday table set below is the one that applies.
        clock.set(QDateTime(QDate(2026, 12, 16), QTime(12, 0))); // a Wednesday
        // 1 is the method that watches dial-up connections; 0 is the one without them, chosen by
        // RGetOnline0.
        engine.settings.GetOnline = 1;
        // No set-up seconds, so that the charged time can be worked out exactly from the clock.
        engine.settings.DFUConnect = 0;
        engine.settings.AskUser = 0;
        engine.settings.NoDialer = true;
        engine.setDialUpApi(&dialUp);
        for (int i = 0; i < entries; ++i) {
            ConnectEntry& entry = engine.connections.entries[static_cast<std::size_t>(i)];
            // One rate per entry, 10 for the first, 20 for the second: the cost alone then tells
            // which entry was charged.
            entry.weekday.HourCost[0] = rate(i);
            entry.weekday.TimeIndex = 0;
            // Area code 191 and the index as number match the 0191k that Rig::addEntry() gave
            // entry k.
            dialUp.addEntry(entry.Name, QStringLiteral("191"), QString::number(i), 0);
        }
    }
    static double rate(int entry) { return 10.0 * (entry + 1); }
    void dial(const QString& name)
    {
        dialUp.dial(name);
        // The engine notices a connection on a tick, so one is made by hand right after dialling.
        engine.TimerTimer();
    }
    // Offline after `seconds` more; the log is written.
    void hangUpAfter(int seconds)
    {
        clock.advanceSeconds(seconds);
        // This tick charges the time up to the hang-up; the one after dropAll() sees the
        // connection gone and ends it. Without the first, the seconds just added would not have
        // been seen while online.
        engine.TimerTimer();
        dialUp.dropAll();
        engine.TimerTimer();
        engine.flushLog();
    }
    QByteArray log() const { return readBytes(engine.settings.LogPath); }
};

} // namespace

// The tests pass no engine state to each other: each builds its own engine in its own temporary
// folder.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void pagesAndNames();
    void accountNames_data();
    void accountNames();
    void limitTooltips_data();
    void limitTooltips();
    void limitNoNumber_data();
    void limitNoNumber();
    void limitKeys();
    void volumeLimits_data();
    void volumeLimits();
    void volumeLimitNoNumber_data();
    void volumeLimitNoNumber();
    void warningLevels_data();
    void warningLevels();
    void forecastSwitch();
    void disconnectKeys();
    void dialerNumbers_data();
    void dialerNumbers();
    void twentyNinthEntry();
    void deleteLines();
    void windowsMethod_data();
    void windowsMethod();
    void detectTickNeedsDialUp();
    void coverage_data();
    void coverage();
    void refusedThenCancel();
    void countryRemap();
    void resetChoice_data();
    void resetChoice();
    void startValuesOutOfRange();
    void internPage();
    void markedEntriesGoThroughEditor();
    void okWritesBack();
    void logFile();
    void editorCancelled();
    void pageAlone();
    void chargedEntryKept_data();
    void chargedEntryKept();
    void entryFoundWhileOpen_data();
    void entryFoundWhileOpen();
    void dialogOpenedByTick();
    void pastedNumbers_data();
    void pastedNumbers();
    void limitRefused_data();
    void limitRefused();
    void limitShownAsTaken();
    void fileValuesNamed();
};

void TestSettings::pagesAndNames()
{
    Rig rig;
    TFSettings dialog(rig.engine, rig.autostart());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Tallix - Einstellungen"));
    auto* pages = child<QTabWidget>(dialog, QStringLiteral("PageControl"));
    const QStringList captions = {
        QStringLiteral("Allge&mein"),     QStringLiteral("&Konten"),
        QStringLiteral("&Limits"),        QStringLiteral("&DFÜ / Abrechnung"),
        QStringLiteral("&Dialer-Schutz"), QStringLiteral("&Zähler löschen"),
        QStringLiteral("An&zeige"),       QStringLiteral("&Übersichts-Fenster"),
        QStringLiteral("I&ntern")};
    // Compared before the loop, since a failed QCOMPARE leaves the test and the loop then indexes
    // tabs that exist.
    QCOMPARE(pages->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(pages->tabText(i), captions[i]);
    // Looked up as plain QWidget, so the loop checks the names and not the kinds of control. The
    // other tests find their controls by these names, and a renamed control shows up here first.
    for (const char* name : {"CStartOnStart",
                             "RShowNo",
                             "RShowNormal",
                             "RShowSmall",
                             "RNoAsking",
                             "RAskOnStart",
                             "RAskOnOnline",
                             "ELogFile",
                             "BShowLog",
                             "BSaveFile",
                             "BDeleteFile",
                             "Account1",
                             "Account2",
                             "Account3",
                             "LimitUnit",
                             "CAccount1",
                             "CAccount2",
                             "CAccount3",
                             "CAccountAll",
                             "CVolume1",
                             "CVolume2",
                             "CVolume3",
                             "CVolumeAll",
                             "CShowCost",
                             "CSendMessage",
                             "CDisconnect",
                             "EDisconnect",
                             "UDDisconnect",
                             "LDFU",
                             "BAdd",
                             "BEdit",
                             "BDelete",
                             "BCheck",
                             "CCheckDFUOnStart",
                             "CNoDialer",
                             "ENumberWarning",
                             "CDNumberWarning",
                             "CDFUNumberWarning",
                             "RNever",
                             "ROnStart",
                             "ROnOnline",
                             "ROnNewDay",
                             "RMonth",
                             "CDayOfMonth",
                             "RIcon1",
                             "RIcon2",
                             "Icon1",
                             "Icon2",
                             "RUserCounter",
                             "RUserCounterAll",
                             "RCounterAll",
                             "ERound",
                             "UDRound",
                             "CShowEndMessage",
                             "RGermany",
                             "RAustria",
                             "CSmallOnTop",
                             "CSmallOnOnline",
                             "CSmallActualCost",
                             "CSmallActualDuration",
                             "CSmallActualAllCost",
                             "CSmallActualAllDuration",
                             "CSmallAllCost",
                             "CSmallAllDuration",
                             "CSmallLastCost",
                             "CSmallLastDuration",
                             "CSmallConnect",
                             "TIntervall",
                             "RGetOnline",
                             "CAutoSave",
                             "EDFUConnect",
                             "UDDFUConnect",
                             "CShowInfo",
                             "ChShowInfo",
                             "BOK",
                             "BCancel"})
        QVERIFY2(dialog.findChild<QWidget*>(QLatin1String(name)), name);
    QCOMPARE(child<QPushButton>(dialog, QStringLiteral("BOK"))->text(), QStringLiteral("&OK"));
    QCOMPARE(child<QPushButton>(dialog, QStringLiteral("BCancel"))->text(),
             QStringLiteral("&Abbrechen"));
    // Engine defaults are within range throughout, so building the dialog raises no message.
    QVERIFY(rig.front.messages.isEmpty());

    // The help follows the page.
    dialog.setCurrentPage(TFSettings::Intern);
    click(dialog, QStringLiteral("BHelp"));
    dialog.setCurrentPage(TFSettings::Limits);
    click(dialog, QStringLiteral("BHelp"));
    // One topic per click, in the order of the clicks: the page is looked at when BHelp is
    // pressed, not when the dialog is built.
    QCOMPARE(rig.front.helpOpened, (QStringList{QStringLiteral("Profi-Einstellungen"),
                                                QStringLiteral("Limit-Einstellungen")}));
}

// Up to two blanks count as no name, three blanks are kept. "Standardnutzer" is filled in for the
// first account when no account has a name left. If the active account loses its name, the first
// named one becomes active.
void TestSettings::accountNames_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<int>("active");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("activeAfter");

    // Account 2 was active; only account 1 has a name afterwards, so the active index goes from 1
    // to 0.
    QTest::newRow("all emptied") << QStringList{"", "", ""} << 1
                                 << QStringList{"Standardnutzer", "", ""} << 0;
    QTest::newRow("single blanks")
        << QStringList{" ", " ", ""} << 0 << QStringList{"Standardnutzer", "", ""} << 0;
    QTest::newRow("two blanks are no name")
        << QStringList{"Anna", "  ", "Carl"} << 1 << QStringList{"Anna", "", "Carl"} << 0;
    // The first account may stay without a name because others have one; the active index moves
    // from 0 to 1, where Bert is.
    QTest::newRow("active emptied goes to first named")
        << QStringList{"", "Bert", "Carl"} << 0 << QStringList{"", "Bert", "Carl"} << 1;
    QTest::newRow("three blanks are a name")
        << QStringList{"   ", "", ""} << 0 << QStringList{"   ", "", ""} << 0;
}

void TestSettings::accountNames()
{
    QFETCH(QStringList, typed);
    QFETCH(int, active);
    QFETCH(QStringList, names);
    QFETCH(int, activeAfter);
    Rig rig;
    rig.engine.st.ActualUser = active;
    // Every counter starts with a value other than zero, so that both keeping and clearing can be
    // seen.
    for (UserAccount& account : rig.engine.users) {
        account.ActualCost = account.AllCost = 5;
        account.ActualTime = account.AllTime = 0.5;
        account.ActualCostBase = account.AllCostBase = 2;
        account.ActualTimeBase = account.AllTimeBase = 0.2;
    }
    TFSettings dialog(rig.engine, rig.autostart());
    for (int i = 0; i < 3; ++i)
        child<QLineEdit>(dialog, QStringLiteral("Account%1").arg(i + 1))->setText(typed[i]);
    click(dialog, QStringLiteral("BOK"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    for (int i = 0; i < 3; ++i) {
        const UserAccount& account = rig.engine.users[static_cast<std::size_t>(i)];
        QCOMPARE(account.Name, names[i]);
        // A factor for the expected values: 1 for a named account, which keeps its counters, and 0
        // for an unnamed one, whose counters are cleared. With all names emptied, account 1 gets
        // the fallback name and therefore keeps its 5, while accounts 2 and 3 go to 0.
        const double kept = account.Name.isEmpty() ? 0 : 1;
        QCOMPARE(account.ActualCost, 5 * kept);
        QCOMPARE(account.AllTime, 0.5 * kept);
        QCOMPARE(account.ActualCostBase, 2 * kept);
        QCOMPARE(account.AllTimeBase, 0.2 * kept);
        // An account without a name cannot have a limit either; -1 stands for none.
        if (account.Name.isEmpty())
            QCOMPARE(account.Limit, -1.0);
    }
    QCOMPARE(rig.engine.st.ActualUser, activeAfter);
}

// Unit 1 is hours, unit 0 is Euro. The tooltip spells out an amount of hours and stays empty for
// money and for a text that is no number.
void TestSettings::limitTooltips_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("tooltip");

    // 0.5 hours are 30 minutes; below 24 hours the days are left out of the text.
    QTest::newRow("twelve and a half hours")
        << 1 << limitText("12.5") << "Entspricht 12 Stunde(n), 30 Minute(n) und 0 Sekunde(n)";
    // 30 hours are 24 + 6, so the text starts with one day.
    QTest::newRow("thirty hours") << 1 << "30"
                                  << "Entspricht 1 Tage(n), 6 Stunde(n), 0 Minute(n) und 0 "
                                     "Sekunde(n)";
    QTest::newRow("two days") << 1 << "48"
                              << "Entspricht 2 Tage(n), 0 Stunde(n), 0 Minute(n) und 0 Sekunde(n)";
    QTest::newRow("no limit") << 1 << "Kein Limit"
                              << "";
    QTest::newRow("empty") << 1 << ""
                           << "";
    // Two separators make no number, whichever sign the decimal point is.
    QTest::newRow("no number") << 1 << "1,2,3"
                               << "";
    QTest::newRow("money") << 0 << "30"
                           << "";
}

void TestSettings::limitTooltips()
{
    QFETCH(int, unit);
    QFETCH(QString, typed);
    QFETCH(QString, tooltip);
    Rig rig;
    TFSettings dialog(rig.engine, rig.autostart());
    child<QComboBox>(dialog, QStringLiteral("LimitUnit"))->setCurrentIndex(unit);
    // One account field and the field for all accounts, since the unit applies to both.
    for (const char* name : {"CAccount1", "CAccountAll"}) {
        auto* box = child<QComboBox>(dialog, QLatin1String(name));
        box->setEditText(typed);
        QCOMPARE(box->toolTip(), tooltip);
    }
    QCOMPARE(child<QLabel>(dialog, QStringLiteral("LUnit1"))->text(),
             unit == 1 ? QStringLiteral("Stunden") : QStringLiteral("Euro"));
    // Changing the unit back hides the tooltip again.
    child<QComboBox>(dialog, QStringLiteral("LimitUnit"))->setCurrentIndex(0);
    // The text in the field is still the typed one; the unit alone decides that there is nothing
    // to explain.
    QCOMPARE(child<QComboBox>(dialog, QStringLiteral("CAccount1"))->toolTip(), QString());
}

// Each field has its own error code and its own wording, so a message can be traced to the field
// that caused it.
void TestSettings::limitNoNumber_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("which");

    QTest::newRow("account 1") << "CAccount1" << 9110 << "das Limit von Konto 1";
    QTest::newRow("account 2") << "CAccount2" << 9130 << "das Limit von Konto 2";
    QTest::newRow("account 3") << "CAccount3" << 9140 << "das Limit von Konto 3";
    QTest::newRow("all") << "CAccountAll" << 9150 << "das Gesamtlimit";
}

void TestSettings::limitNoNumber()
{
    QFETCH(QString, box);
    QFETCH(int, code);
    QFETCH(QString, which);
    Rig rig;
    // Every limit starts at 7, so a limit that was reset by mistake stands out from the one that
    // should be.
    for (UserAccount& account : rig.engine.users)
        account.Limit = 7;
    rig.engine.settings.AllUserLimit = 7;
    TFSettings dialog(rig.engine, rig.autostart());
    // Set from the program, because the field takes no second separator from the keyboard, as
    // limitKeys() shows.
    child<QComboBox>(dialog, box)->setEditText(limitText("1.2.3"));
    click(dialog, QStringLiteral("BOK"));
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Fehlercode %1").arg(code)});
    const QString text = rig.front.messages.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("Es trat folgender Fehler auf:\n")), qPrintable(text));
    QVERIFY(text.contains(limitText("1.2.3")));
    QVERIFY2(text.contains(QStringLiteral("\nDeshalb wird ") + which +
                           QStringLiteral(" auf 0 gesetzt.\n\nFalls Sie")),
             qPrintable(text));
    const double limits[] = {rig.engine.users[0].Limit, rig.engine.users[1].Limit,
                             rig.engine.users[2].Limit, rig.engine.settings.AllUserLimit};
    const QStringList boxes = {"CAccount1", "CAccount2", "CAccount3", "CAccountAll"};
    // The message speaks of 0, the engine stores -1, which means no limit. The three other limits
    // stay at 7, and the dialog is accepted in spite of the message.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(limits[i], boxes[i] == box ? -1.0 : 7.0);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestSettings::warningLevels_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("as they were") << QStringLiteral("80;90") << QStringLiteral("80;90");
    // The pieces are 95, 50, an empty one and 50 again; blanks, the empty piece and the second 50
    // go, and sorting leaves 50;95.
    QTest::newRow("sorted, blanks and doubles dropped")
        << QStringLiteral("95; 50;;50 ") << QStringLiteral("50;95");
    // The field refuses the letter while typing, so the digits around it join to 75.
    QTest::newRow("letters not taken") << QStringLiteral("7a5") << QStringLiteral("75");
    QTest::newRow("empty: none") << QString() << QString();
    // The zero is dropped without a message, and the other threshold stays.
    QTest::newRow("zero is no threshold") << QStringLiteral("0;60") << QStringLiteral("60");
}

// The thresholds of the early warnings, in percent of every limit.
void TestSettings::warningLevels()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Rig rig;
    TFSettings dialog(rig.engine, rig.autostart());
    auto* field = child<QLineEdit>(dialog, QStringLiteral("EWarnLevels"));
    // The default thresholds; the rows are typed in their place.
    QCOMPARE(field->text(), QStringLiteral("80;90"));
    field->clear();
    // Typed key by key, so that the field's own filter for characters takes part.
    QTest::keyClicks(field, typed);
    click(dialog, QStringLiteral("BOK"));
    QCOMPARE(rig.engine.settings.WarnLevels, stored);
    QVERIFY(rig.front.messages.isEmpty());
}

// The overview's forecast line is on by default and switched on its page.
void TestSettings::forecastSwitch()
{
    Rig rig;
    QVERIFY(rig.engine.settings.OvForecast);
    {
        // The inner block ends the first dialog before the second is built, which then has to read
        // the switch back from the engine.
        TFSettings dialog(rig.engine, rig.autostart());
        auto* box = child<QCheckBox>(dialog, QStringLiteral("CSmallForecast"));
        QVERIFY(box->isChecked());
        box->setChecked(false);
        click(dialog, QStringLiteral("BOK"));
    }
    QVERIFY(!rig.engine.settings.OvForecast);
    TFSettings dialog(rig.engine, rig.autostart());
    QVERIFY(!child<QCheckBox>(dialog, QStringLiteral("CSmallForecast"))->isChecked());
}

void TestSettings::limitKeys()
{
    Rig rig;
    // -1 in the engine appears in the field as "Kein Limit".
    rig.engine.users[0].Limit = -1;
    TFSettings dialog(rig.engine, rig.autostart());
    auto* box = child<QComboBox>(dialog, QStringLiteral("CAccount1"));
    QCOMPARE(box->currentText(), QStringLiteral("Kein Limit"));
    box->lineEdit()->clear();
    // Key by key: 1 is taken, x refused, 2 taken, the point becomes the decimal sign, 3 is taken,
    // the comma refused as a second separator, 4 taken and the minus refused. That leaves 12.34 in
    // the local spelling.
    QTest::keyClicks(box->lineEdit(), QStringLiteral("1x2.3,4-"));
    QCOMPARE(box->currentText(), QStringLiteral("12") + decimalPoint() + QStringLiteral("34"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    click(dialog, QStringLiteral("BOK"));
    // Backspace took the 4 away, so 12.3 is stored.
    QCOMPARE(rig.engine.users[0].Limit, 12.3);
    QVERIFY(rig.front.messages.isEmpty());
}

// The volume limits, typed in MB with decimals, are kept in whole bytes
// beside the money or time limits.
void TestSettings::volumeLimits_data()
{
    QTest::addColumn<int>("box");       // 0..2 the accounts, 3 all
    QTest::addColumn<QString>("typed"); // "." for the decimal separator
    QTest::addColumn<qint64>("stored");
    // A MB is 1,000,000 bytes here, so 500 MB are 500,000,000 bytes.
    QTest::newRow("account 1, whole MB") << 0 << QStringLiteral("500") << qint64(500000000);
    QTest::newRow("account 2, decimals") << 1 << QStringLiteral("0.5") << qint64(500000);
    QTest::newRow("account 3, down to the byte")
        << 2 << QStringLiteral("1.234567") << qint64(1234567);
    // 1.2345675 MB are 1234567.5 bytes, and the half is rounded up.
    QTest::newRow("all, rounded to the byte")
        << 3 << QStringLiteral("1.2345675") << qint64(1234568);
    // 10^9 MB times 10^6 gives 10^15 bytes, which a qint64 holds easily.
    QTest::newRow("all, the largest")
        << 3 << QStringLiteral("1000000000") << qint64(1000000000000000);
    // Zero, an empty field and "Kein Limit" end in the same stored value, -1.
    QTest::newRow("zero is none") << 0 << QStringLiteral("0") << qint64(-1);
    QTest::newRow("empty is none") << 1 << QString() << qint64(-1);
    QTest::newRow("Kein Limit chosen") << 3 << QStringLiteral("Kein Limit") << qint64(-1);
    // The typed 500 is dropped because the test clears the account's name before OK.
    QTest::newRow("account without a name") << 2 << QStringLiteral("500") << qint64(-1);
}

void TestSettings::volumeLimits()
{
    QFETCH(int, box);
    QFETCH(QString, typed);
    QFETCH(qint64, stored);
    const QString names[] = {"CVolume1", "CVolume2", "CVolume3", "CVolumeAll"};
    Rig rig;
    // A lambda, so that the four values are read from the engine when it is called and not before
    // the dialog has changed them.
    const auto limits = [&] {
        return std::array<qint64, 4>{
            rig.engine.users[0].VolumeLimit, rig.engine.users[1].VolumeLimit,
            rig.engine.users[2].VolumeLimit, rig.engine.settings.AllUserVolumeLimit};
    };
    // 7 bytes are too few to be shown in whole MB: the fields have to show 0.000007 and give back
    // exactly 7 on OK. The comparison at the end checks this for the three fields that were not
    // touched.
    for (UserAccount& account : rig.engine.users) {
        account.VolumeLimit = 7;
        account.Limit = 3;
    }
    rig.engine.settings.AllUserVolumeLimit = 7;
    rig.engine.settings.AllUserLimit = 3;
    {
        TFSettings dialog(rig.engine, rig.autostart());
        auto* field = child<QComboBox>(dialog, names[box]);
        QCOMPARE(field->currentText(), limitText("0.000007"));
        // "Kein Limit" is the first item of the list and is chosen there; the other rows are typed
        // over the cleared text.
        if (typed == QLatin1String("Kein Limit")) {
            field->setCurrentIndex(0);
        } else {
            field->lineEdit()->clear();
            QTest::keyClicks(field->lineEdit(), typed);
        }
        // The row's name selects this extra step, so renaming the row in the data function would
        // switch it off.
        if (QTest::currentDataTag() == QByteArray("account without a name"))
            child<QLineEdit>(dialog, QStringLiteral("Account3"))->clear();
        click(dialog, QStringLiteral("BOK"));
    }
    QVERIFY(rig.front.messages.isEmpty());
    const std::array<qint64, 4> after = limits();
    // Only the field under test may differ from the 7 all four began with.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(after[static_cast<std::size_t>(i)], i == box ? stored : qint64(7));
    // The money limits stay as they were.
    QCOMPARE(rig.engine.users[1].Limit, 3.0);
    QCOMPARE(rig.engine.settings.AllUserLimit, 3.0);

    TFSettings again(rig.engine, rig.autostart());
    // A new dialog reads the limit from the engine, so this compares the stored bytes written as
    // MB and not the text typed before.
    QCOMPARE(child<QComboBox>(again, names[box])->currentText(),
             stored < 0 ? QStringLiteral("Kein Limit") : formatMegabytes(quint64(stored)));
}

// A volume limit set to a text that is no number: the message names the
// field, and the limit is none.
void TestSettings::volumeLimitNoNumber_data()
{
    // Codes 9160 to 9190 belong to the volume fields and are separate from those of the money and
    // time limits.
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("which");
    QTest::newRow("account 1") << "CVolume1" << 9160 << "das Volumen-Limit von Konto 1";
    QTest::newRow("account 2") << "CVolume2" << 9170 << "das Volumen-Limit von Konto 2";
    QTest::newRow("account 3") << "CVolume3" << 9180 << "das Volumen-Limit von Konto 3";
    QTest::newRow("all") << "CVolumeAll" << 9190 << "das Gesamt-Volumenlimit";
}

void TestSettings::volumeLimitNoNumber()
{
    QFETCH(QString, box);
    QFETCH(int, code);
    QFETCH(QString, which);
    Rig rig;
    for (UserAccount& account : rig.engine.users)
        account.VolumeLimit = 7000000;
    rig.engine.settings.AllUserVolumeLimit = 7000000;
    TFSettings dialog(rig.engine, rig.autostart());
    // Set from the program, past the filter for keys, so that OK gets a text that is no number.
    child<QComboBox>(dialog, box)->setEditText(limitText("1.2.3"));
    click(dialog, QStringLiteral("BOK"));
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Fehlercode %1").arg(code)});
    const QString text = rig.front.messages.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("Es trat folgender Fehler auf:\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("\nDeshalb wird ") + which +
                           QStringLiteral(" auf 0 gesetzt.\n\nFalls Sie")),
             qPrintable(text));
    const qint64 limits[] = {rig.engine.users[0].VolumeLimit, rig.engine.users[1].VolumeLimit,
                             rig.engine.users[2].VolumeLimit,
                             rig.engine.settings.AllUserVolumeLimit};
    const QStringList boxes = {"CVolume1", "CVolume2", "CVolume3", "CVolumeAll"};
    // The refused field ends at -1, that is without a limit, and the others keep their 7 MB.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(limits[i], boxes[i] == box ? qint64(-1) : qint64(7000000));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestSettings::disconnectKeys()
{
    Rig rig;
    rig.engine.settings.LimitDisconnect = true;
    rig.engine.settings.LimitDisconnectTime = 6;
    TFSettings dialog(rig.engine, rig.autostart());
    auto* edit = child<QLineEdit>(dialog, QStringLiteral("EDisconnect"));
    QCOMPARE(edit->text(), QStringLiteral("6"));
    // The cursor goes behind the 6, so typing 1 would make 61, above the 60 seconds allowed, and
    // the key has no effect.
    edit->setCursorPosition(1);
    QTest::keyClicks(edit, QStringLiteral("1")); // 61 is too many
    QCOMPARE(edit->text(), QStringLiteral("6"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("0")); // emptied shows 0
    edit->selectAll();
    // The a is refused and leaves the selection in place, so the 5 replaces the whole text.
    QTest::keyClicks(edit, QStringLiteral("a5"));
    QCOMPARE(edit->text(), QStringLiteral("5"));
    QTest::keyClicks(edit, QStringLiteral("8"));
    QCOMPARE(edit->text(), QStringLiteral("58"));
    // Unticking disables the field.
    auto* box = child<QCheckBox>(dialog, QStringLiteral("CDisconnect"));
    box->setChecked(false);
    QVERIFY(!edit->isEnabled());
    // Ticked again before OK, so that both the switch and the 58 seconds are saved.
    box->setChecked(true);
    // The rounding takes the digits 0 to 5 only.
    auto* round = child<QLineEdit>(dialog, QStringLiteral("ERound"));
    // 7 is above the largest digit 5 and x is no digit, so both are refused and the default 2
    // stays, selected. Backspace then empties the field, which shows 0 as the countdown field
    // does.
    round->selectAll();
    QTest::keyClicks(round, QStringLiteral("7x"));
    QCOMPARE(round->text(), QStringLiteral("2"));
    QTest::keyClick(round, Qt::Key_Backspace);
    QCOMPARE(round->text(), QStringLiteral("0"));
    round->selectAll();
    QTest::keyClicks(round, QStringLiteral("4"));
    click(dialog, QStringLiteral("BOK"));
    QCOMPARE(rig.engine.settings.Round, 4);
    QCOMPARE(rig.engine.settings.LimitDisconnectTime, 58);
    QVERIFY(rig.engine.settings.LimitDisconnect);
}

void TestSettings::dialerNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("noDialer");
    QTest::addColumn<QString>("stored");

    // Both semicolons at the end go, the one between the numbers stays.
    QTest::newRow("two trailing semicolons") << "0137;0138;;" << false << "0137;0138";
    // The field refuses x and a, which leaves "0137;", and the semicolon at the end is dropped
    // when saving.
    QTest::newRow("letters dropped") << "01x37;a" << false << "0137";
    // Ticking CNoDialer switches the protection off; the typed list is then not stored and the
    // engine keeps the old one.
    QTest::newRow("protection off keeps the old list") << "0137;" << true << "0999";
}

void TestSettings::dialerNumbers()
{
    QFETCH(QString, typed);
    QFETCH(bool, noDialer);
    QFETCH(QString, stored);
    Rig rig;
    rig.engine.settings.ANumberWarning = QStringLiteral("0999");
    TFSettings dialog(rig.engine, rig.autostart());
    auto* field = child<QLineEdit>(dialog, QStringLiteral("ENumberWarning"));
    field->clear();
    QTest::keyClicks(field, typed);
    // Ticked after typing, because the tick disables the field.
    if (noDialer)
        child<QCheckBox>(dialog, QStringLiteral("CNoDialer"))->click();
    QCOMPARE(field->isEnabled(), !noDialer);
    click(dialog, QStringLiteral("BOK"));
    QCOMPARE(rig.engine.settings.ANumberWarning, stored);
    QCOMPARE(rig.engine.settings.NoDialer, noDialer);
}

void TestSettings::twentyNinthEntry()
{
    // One entry below the limit of 29, so the first BAdd fits and the second is refused.
    Rig rig(28);
    TFSettings dialog(rig.engine, rig.autostart());
    auto* list = child<QListWidget>(dialog, QStringLiteral("LDFU"));
    QCOMPARE(list->count(), 28);
    click(dialog, QStringLiteral("BAdd"));
    QCOMPARE(list->count(), 29);
    // The new entry exists in the working copy at this point; engine.connections follows with OK.
    QCOMPARE(rig.engine.tempConnections.count, 29);
    const ConnectEntry& added = rig.engine.tempConnections.entries[28];
    QCOMPARE(added.Name, QStringLiteral("Unbekannte Verbindung (1)"));
    QVERIFY(added.Number.isEmpty());
    QVERIFY(added.Detect && added.DialerCheck && !added.SpecialforWeekend);
    // The new entry has one band that lasts until 24 o'clock, so OK accepts its times without the
    // editor having been used.
    QCOMPARE(added.weekday.Hour[0], 24);
    QCOMPARE(list->currentRow(), 28);
    QVERIFY(rig.front.messages.isEmpty());

    click(dialog, QStringLiteral("BAdd"));
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Information")});
    QCOMPARE(rig.front.messages.first().text,
             QStringLiteral("Tallix kann nicht mehr als 29 Verbindungen verwalten."));
    // The refused click changed neither the list on screen nor the working copy; the two have to
    // keep the same length, because a line's row is its index.
    QCOMPARE(list->count(), 29);
    QCOMPARE(rig.engine.tempConnections.count, 29);
    click(dialog, QStringLiteral("BOK"));
    QCOMPARE(rig.engine.connections.count, 29);
}

void TestSettings::deleteLines()
{
    Rig rig(3);
    // Answers the question that comes before a deletion.
    rig.front.answer = [](const MessageBox&) { return MessageAnswer::Yes; };
    TFSettings dialog(rig.engine, rig.autostart());
    auto* list = child<QListWidget>(dialog, QStringLiteral("LDFU"));
    // The last of three lines is removed, so the selection cannot stay at row 2 and moves up to 1.
    list->setCurrentRow(2);
    click(dialog, QStringLiteral("BDelete"));
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Verbindung löschen?")});
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentRow(), 1); // the one before the removed last line
    list->setCurrentRow(0);
    // The Delete key takes the same way as the button. It removes "Anbieter 1" at row 0, and
    // "Anbieter 2" is what is left.
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Anbieter 2"));
    QCOMPARE(rig.engine.tempConnections.count, 1);
    QCOMPARE(rig.engine.tempConnections.entries[0].Name, QStringLiteral("Anbieter 2"));

    rig.front.messages.clear();
    // With one entry left there is no question to answer Yes to, just an information, and the line
    // stays.
    click(dialog, QStringLiteral("BDelete"));
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Information")});
    QVERIFY(rig.front.messages.first().text.startsWith(
        QStringLiteral("Die Liste muss mindestens eine Verbindung enthalten")));
    QCOMPARE(list->count(), 1);
    QCOMPARE(rig.engine.tempConnections.count, 1);
    // Nothing reaches the list until OK.
    QCOMPARE(rig.engine.connections.count, 3);
    click(dialog, QStringLiteral("BOK"));
    QCOMPARE(rig.engine.connections.count, 1);
    // Of the three entries one is left, and the slots behind it are cleared along with the lowered
    // count.
    QVERIFY(rig.engine.connections.entries[1].Name.isEmpty());
}

void TestSettings::windowsMethod_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestSettings::windowsMethod()
{
    QFETCH(bool, yes);
    Rig rig(3);
    // These three are set opposite to what the method without dial-up forces, so that each forced
    // change can be seen after OK.
    rig.engine.settings.CheckDFUOnStart = true;
    rig.engine.settings.LimitDisconnect = true;
    rig.engine.settings.NoDialer = false;
    // Yes is given to Yes/No questions and only in the "yes" row; any other box gets No.
    rig.front.answer = [yes](const MessageBox& box) {
        return box.buttons == MessageButtons::YesNo && yes ? MessageAnswer::Yes : MessageAnswer::No;
    };
    TFSettings dialog(rig.engine, rig.autostart());
    auto* windows = child<QRadioButton>(dialog, QStringLiteral("RGetOnline0"));
    windows->click();
    QCOMPARE(rig.front.messages.first().title, QStringLiteral("Tallix - Status ermitteln..."));
    QVERIFY(rig.front.messages.first().text.endsWith(
        QStringLiteral("\n\nWollen Sie trotzdem fortfahren?")));
    // With No the choice jumps back, and the list, the buttons and the switches below stay as they
    // were.
    QCOMPARE(windows->isChecked(), yes);
    auto* list = child<QListWidget>(dialog, QStringLiteral("LDFU"));
    // After Yes the three entries shrink to a single one, which can be neither deleted nor joined
    // by another.
    QCOMPARE(list->count(), yes ? 1 : 3);
    QCOMPARE(child<QPushButton>(dialog, QStringLiteral("BAdd"))->isEnabled(), !yes);
    QCOMPARE(child<QPushButton>(dialog, QStringLiteral("BDelete"))->isEnabled(), !yes);
    QCOMPARE(child<QCheckBox>(dialog, QStringLiteral("CDisconnect"))->isEnabled(), !yes);
    QCOMPARE(child<QCheckBox>(dialog, QStringLiteral("CCheckDFUOnStart"))->isEnabled(), !yes);
    // Without dial-up there are no numbers to watch, so the protection is switched off and a
    // message of its own says so.
    QCOMPARE(child<QCheckBox>(dialog, QStringLiteral("CNoDialer"))->isChecked(), yes);
    if (yes)
        QCOMPARE(rig.front.titles().last(),
                 QStringLiteral("Tallix - Dialer-Schutz kann nicht aktiviert werden"));
    click(dialog, QStringLiteral("BOK"));
    QCOMPARE(rig.engine.settings.GetOnline, yes ? 0 : 1);
    QCOMPARE(rig.engine.connections.count, yes ? 1 : 3);
    if (yes) {
        // The entry that is left is a fresh one without a number, and not the first of the old
        // three.
        const ConnectEntry& only = rig.engine.connections.entries[0];
        QCOMPARE(only.Name, QStringLiteral("Unbekannte Verbindung (1)"));
        QVERIFY(only.Number.isEmpty());
        QVERIFY(rig.engine.connections.entries[1].Name.isEmpty());
    }
    // In the "yes" row these were true before; the disabled controls are saved as off.
    QCOMPARE(rig.engine.settings.CheckDFUOnStart, !yes);
    QCOMPARE(rig.engine.settings.LimitDisconnect, !yes);
    QCOMPARE(rig.engine.settings.NoDialer, yes);
}

void TestSettings::detectTickNeedsDialUp()
{
    Rig rig(2);
    rig.engine.settings.GetOnline = 0;
    rig.engine.settings.NoDialer = true; // as OK leaves it in this mode
    // The engine has two entries, but in this mode the dialog shows one from the start.
    TFSettings dialog(rig.engine, rig.autostart());
    // Opened in the mode without dial-up: one entry, no question asked.
    QVERIFY(rig.front.messages.isEmpty());
    auto* list = child<QListWidget>(dialog, QStringLiteral("LDFU"));
    QCOMPARE(list->count(), 1);
    QVERIFY(!child<QPushButton>(dialog, QStringLiteral("BAdd"))->isEnabled());
    QVERIFY(child<QPushButton>(dialog, QStringLiteral("BEdit"))->isEnabled());
    // The dialog hears of the change from the list, puts the tick back and explains it with a
    // message; the working copy keeps Detect set.
    list->item(0)->setCheckState(Qt::Unchecked);
    QCOMPARE(list->item(0)->checkState(), Qt::Checked);
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Information")});
    QVERIFY(rig.engine.tempConnections.entries[0].Detect);

    // With dial-up the tick goes into the working copy only.
    Rig second(2);
    TFSettings other(second.engine, second.autostart());
    auto* lines = child<QListWidget>(other, QStringLiteral("LDFU"));
    lines->item(1)->setCheckState(Qt::Unchecked);
    // The tick is written to the working copy at once, and the engine's own list keeps its value
    // both before and after Cancel.
    QVERIFY(!second.engine.tempConnections.entries[1].Detect);
    QVERIFY(second.engine.connections.entries[1].Detect);
    click(other, QStringLiteral("BCancel"));
    QVERIFY(second.engine.connections.entries[1].Detect);
}

void TestSettings::coverage_data()
{
    QTest::addColumn<bool>("weekend");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("page");
    // The page is where the dialog stands after the refusal. The test goes to page 1 first: the
    // weekday message moves on to the connections page, 3, while the weekend message leaves page 1
    // in place.
    QTest::newRow("weekday") << false << "Tallix - Zeiten vergessen..." << 3;
    QTest::newRow("weekend") << true << "Tallix - Am Wochenende Zeiten vergessen..." << 1;
}

void TestSettings::coverage()
{
    QFETCH(bool, weekend);
    QFETCH(QString, title);
    QFETCH(int, page);
    Rig rig(2);
    ConnectEntry& entry = rig.engine.connections.entries[1];
    TariffTable& table = weekend ? entry.weekend : entry.weekday;
    // The bands end at 22, so the two hours up to 24 have no rate and OK has to refuse.
    table.Hour = {8, 18, 22, 0, 0};
    entry.SpecialforWeekend = weekend;
    TFSettings dialog(rig.engine, rig.autostart());
    dialog.setCurrentPage(TFSettings::Accounts);
    click(dialog, QStringLiteral("BOK"));
    QCOMPARE(rig.front.titles(), QStringList{title});
    QCOMPARE(rig.front.messages.first().icon, MessageIcon::Warning);
    QVERIFY(rig.front.messages.first().text.contains(QStringLiteral("\"Anbieter 2\"")));
    // result() is Rejected until the dialog is accepted, so this shows that OK did not go through.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.currentPage(), page);
    QVERIFY(child<QPushButton>(dialog, QStringLiteral("BOK"))->isEnabled());
    // Without the weekend switch the weekend table does not count.
    if (weekend) {
        // Changed in the working copy, as the open dialog no longer looks at the engine's list.
        // The gap from 22 to 24 is still there, but the table is not used.
        rig.engine.tempConnections.entries[1].SpecialforWeekend = false;
        click(dialog, QStringLiteral("BOK"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
}

// OK saves page by page and stops at the check of the tariff times. What the pages before it have
// written stays written, even when Cancel follows; the later pages and the connection list are
// untouched.
void TestSettings::refusedThenCancel()
{
    Rig rig(2);
    // The bands end at 20, which leaves four hours uncovered and makes OK stop.
    rig.engine.connections.entries[0].weekday.Hour = {8, 20, 0, 0, 0};
    // Starting values that differ from the choices made below, so each saved or unsaved field can
    // be told apart.
    rig.engine.settings.ShowOnStart = 2;
    rig.engine.settings.AskUser = 0;
    rig.engine.settings.Round = 2;
    rig.engine.settings.TrayHint = 0;
    const QString oldLog = rig.engine.settings.LogPath;
    const QString newLog = rig.dir.filePath(QStringLiteral("Neu.log"));
    TFSettings dialog(rig.engine, rig.autostart());
    dialog.setFileChooser([&](const QString& directory, const QString& file) {
        // Opens where the current log is.
        if (directory != rig.dir.path() || file != QStringLiteral("Tallix.LOG"))
            return QString();
        return newLog;
    });
    child<QRadioButton>(dialog, QStringLiteral("RShowSmall"))->setChecked(true);
    child<QRadioButton>(dialog, QStringLiteral("RAskOnOnline"))->setChecked(true);
    click(dialog, QStringLiteral("BSaveFile"));
    child<QLineEdit>(dialog, QStringLiteral("Account2"))->setText(QStringLiteral("Berta"));
    child<QComboBox>(dialog, QStringLiteral("CAccount1"))->setEditText(QStringLiteral("25"));
    child<QCheckBox>(dialog, QStringLiteral("CShowCost"))->setChecked(false);
    child<QLineEdit>(dialog, QStringLiteral("ERound"))->setText(QStringLiteral("4"));
    child<QRadioButton>(dialog, QStringLiteral("RCounterAll"))->setChecked(true);
    child<QRadioButton>(dialog, QStringLiteral("ROnNewDay"))->setChecked(true);
    // Adds a third entry to the working copy; the count of 2 at the end shows that Cancel dropped
    // it.
    click(dialog, QStringLiteral("BAdd"));

    click(dialog, QStringLiteral("BOK"));
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Zeiten vergessen...")});
    click(dialog, QStringLiteral("BCancel"));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    // Steps up to the limits kept their new values...
    QCOMPARE(rig.engine.settings.ShowOnStart, 1);
    // RAskOnOnline is stored as 2, so the 0 from the start has been overwritten.
    QCOMPARE(rig.engine.settings.AskUser, 2);
    QCOMPARE(rig.engine.settings.LogPath, newLog);
    QVERIFY(rig.engine.settings.LogPath != oldLog);
    QCOMPARE(rig.engine.users[1].Name, QStringLiteral("Berta"));
    QCOMPARE(rig.engine.users[0].Limit, 25.0);
    QVERIFY(!rig.engine.settings.LimitShowCost);
    // ... the later pages and the list did not change.
    QCOMPARE(rig.engine.settings.Round, 2);
    QCOMPARE(rig.engine.settings.TrayHint, 0);
    // 1 means never; ROnNewDay would have stored 4.
    QCOMPARE(rig.engine.settings.DeleteDayCounter, 1);
    QCOMPARE(rig.engine.connections.count, 2);
    QCOMPARE(rig.engine.connections.entries[0].weekday.Hour[1], 20);
}

void TestSettings::countryRemap()
{
    Rig rig(2);
    // Flags 14..18 set as 1,0,1,0,1 so every move is visible; 13 off.
    for (int e = 0; e < 2; ++e) {
        auto& flags = rig.engine.connections.entries[static_cast<std::size_t>(e)].Feiertag;
        flags.fill(false);
        flags[14] = true;
        flags[16] = true;
        flags[18] = true;
    }
    TFSettings dialog(rig.engine, rig.autostart());
    QVERIFY(child<QRadioButton>(dialog, QStringLiteral("RGermany"))->isChecked());
    child<QRadioButton>(dialog, QStringLiteral("RAustria"))->click();
    click(dialog, QStringLiteral("BOK"));
    QCOMPARE(rig.engine.settings.CountryInfo, 1);
    for (int e = 0; e < 2; ++e) {
        const auto& flags = rig.engine.connections.entries[static_cast<std::size_t>(e)].Feiertag;
        // Germany to Austria moves flags 14 to 18 up by one place and sets 13 and 14. Before, 13
        // to 19 read 0,1,0,1,0,1,0; old 14 lands at 15, old 16 at 17 and old 18 at 19.
        const std::array<bool, 7> expected{true, true, true, false, true, false, true};
        for (int k = 13; k <= 19; ++k)
            QVERIFY2(flags[k] == expected[k - 13], qPrintable(QString::number(k)));
        // The flag just below the moved range must stay as it was.
        QVERIFY(!flags[12]);
    }

    // Back to Germany: the Christmas-time flags move down again.
    TFSettings back(rig.engine, rig.autostart());
    child<QRadioButton>(back, QStringLiteral("RGermany"))->click();
    click(back, QStringLiteral("BOK"));
    QCOMPARE(rig.engine.settings.CountryInfo, 0);
    const auto& flags = rig.engine.connections.entries[0].Feiertag;
    // The way back moves 15 to 19 down by one and clears 19. Flag 13 stays set, so the result is
    // not the row of flags the test began with.
    const std::array<bool, 7> expected{true, true, false, true, false, true, false};
    for (int k = 13; k <= 19; ++k)
        QVERIFY2(flags[k] == expected[k - 13], qPrintable(QString::number(k)));
}

// Codes 1 to 4 are the choices without a day. 7 to 37 are the days 1 to 31, stored as day + 6. 5
// and 6 are older codes for the 1st and the 15th, still read but no longer written.
void TestSettings::resetChoice_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("savedAs");
    QTest::addColumn<QString>("message");

    QTest::newRow("never") << 1 << "RNever" << 1 << 1 << "";
    QTest::newRow("start") << 2 << "ROnStart" << 1 << 2 << "";
    QTest::newRow("online") << 3 << "ROnOnline" << 1 << 3 << "";
    QTest::newRow("new day") << 4 << "ROnNewDay" << 1 << 4 << "";
    QTest::newRow("old first") << 5 << "RMonth" << 1 << 7 << "";
    // Read as day 15 and saved in the newer form as 15 + 6 = 21.
    QTest::newRow("old fifteenth") << 6 << "RMonth" << 15 << 21 << "";
    QTest::newRow("day 1") << 7 << "RMonth" << 1 << 7 << "";
    QTest::newRow("day 31") << 37 << "RMonth" << 31 << 37 << "";
    // 38 would be day 32; the dialog reports it and falls back to never.
    QTest::newRow("out of range") << 38 << "RNever" << 1 << 1 << "Tallix - Fehlercode 5500";
}

void TestSettings::resetChoice()
{
    QFETCH(int, stored);
    QFETCH(QString, radio);
    QFETCH(int, day);
    QFETCH(int, savedAs);
    QFETCH(QString, message);
    Rig rig;
    rig.clock.set(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    rig.engine.settings.DeleteDayCounter = stored;
    // A value neither outcome leaves in place: OK writes the next due date for RMonth and 0 for
    // the other choices.
    rig.engine.settings.DelDay = 99;
    TFSettings dialog(rig.engine, rig.autostart());
    QVERIFY(child<QRadioButton>(dialog, radio)->isChecked());
    auto* days = child<QComboBox>(dialog, QStringLiteral("CDayOfMonth"));
    // The list of days counts from 0, the day of the month from 1.
    QCOMPARE(days->currentIndex() + 1, day);
    // The list of days can be used only while RMonth is chosen, also right after the dialog was
    // built.
    QCOMPARE(days->isEnabled(), radio == QLatin1String("RMonth"));
    QCOMPARE(rig.front.titles(), message.isEmpty() ? QStringList{} : QStringList{message});
    if (!message.isEmpty())
        QVERIFY(rig.front.messages.first().text.contains(
            QStringLiteral("Folgende Variable enthielt den Fehler\nDeleteDayCounter: 38\n\n")));
    const QString explanation = child<QLabel>(dialog, QStringLiteral("LResetInfo"))->text();
    if (radio == QLatin1String("RMonth"))
        QCOMPARE(explanation, QStringLiteral("Alle einstellbaren Zähler werden am %1. des Monats "
                                             "gelöscht")
                                  .arg(day));
    click(dialog, QStringLiteral("BOK"));
    QCOMPARE(rig.engine.settings.DeleteDayCounter, savedAs);
    if (radio == QLatin1String("RMonth")) {
        // The due day must lie after today. With day 15 today itself fits, so the date has to come
        // from the next month; otherwise the counters would be due at once.
        const QDate due = nextMonthlyDueDate(QDate(2026, 12, 15), day);
        QVERIFY(due > QDate(2026, 12, 15));
        QCOMPARE(dateOf(rig.engine.settings.DelDay), due);
    } else {
        QCOMPARE(rig.engine.settings.DelDay, 0.0);
    }
}

void TestSettings::startValuesOutOfRange()
{
    Rig rig;
    rig.engine.settings.ShowOnStart = 7;
    rig.engine.settings.AskUser = 3;
    rig.engine.settings.CountryInfo = 4;
    TFSettings dialog(rig.engine, rig.autostart());
    // Two messages for three odd values: 332 is for ShowOnStart and 9720 for CountryInfo, while
    // AskUser 3 passes without one.
    QCOMPARE(rig.front.titles(), (QStringList{QStringLiteral("Tallix - Fehlercode 332"),
                                              QStringLiteral("Tallix - Fehlercode 9720")}));
    QVERIFY(rig.front.messages[0].text.contains(
        QStringLiteral("Folgende Variable erzeugte den Fehler:\nShowOnStart: 7\n\n")));
    QVERIFY(child<QRadioButton>(dialog, QStringLiteral("RShowNo"))->isChecked());
    QVERIFY(child<QRadioButton>(dialog, QStringLiteral("RGermany"))->isChecked());
    // AskUser 3 shows no choice and keeps its value.
    for (const char* name : {"RNoAsking", "RAskOnStart", "RAskOnOnline"})
        QVERIFY(!child<QRadioButton>(dialog, QLatin1String(name))->isChecked());
    click(dialog, QStringLiteral("BOK"));
    // With no button chosen there is nothing to write, so the 3 survives OK.
    QCOMPARE(rig.engine.settings.AskUser, 3);
    // The reported values come back as the choices shown in their place: 2 for RShowNo, 0 for
    // RGermany.
    QCOMPARE(rig.engine.settings.ShowOnStart, 2);
    QCOMPARE(rig.engine.settings.CountryInfo, 0);

    Rig bad;
    // Unlike 3, a 9 is reported, and the first choice is ticked instead.
    bad.engine.settings.AskUser = 9;
    TFSettings other(bad.engine, bad.autostart());
    QCOMPARE(bad.front.titles(), QStringList{QStringLiteral("Tallix - Fehlercode 320")});
    QVERIFY(child<QRadioButton>(other, QStringLiteral("RNoAsking"))->isChecked());
}

void TestSettings::internPage()
{
    Rig rig;
    rig.engine.CheckIntervall(4); // 2000 ms
    rig.engine.settings.ShowNoHint = {};
    // Page 1 starts suppressed and page 0 not, so the tick box has to change when the page does.
    rig.engine.settings.ShowNoHint[1] = true;
    TFSettings dialog(rig.engine, rig.autostart());
    auto* period = child<QSlider>(dialog, QStringLiteral("TIntervall"));
    // The slider counts from 0 in steps of half a second: position 3 is 4 × 500 ms, position 2 is
    // 3 × 500 ms.
    QCOMPARE(period->value(), 3);
    QCOMPARE(child<QLabel>(dialog, QStringLiteral("LIntervall"))->text(),
             QStringLiteral("2 Sekunden"));
    period->setValue(2);
    QCOMPARE(child<QLabel>(dialog, QStringLiteral("LIntervall"))->text(),
             QStringLiteral("1") + decimalPoint() + QStringLiteral("5 Sekunden"));
    auto* hintPage = child<QComboBox>(dialog, QStringLiteral("CShowInfo"));
    // The tick means "show" and the stored flag means "do not show", so the two are opposites.
    auto* shown = child<QCheckBox>(dialog, QStringLiteral("ChShowInfo"));
    QVERIFY(shown->isChecked()); // page 0 not suppressed
    // Belongs to page 0. Choosing page 1 next must keep this change while the same tick box goes
    // over to the other page.
    shown->setChecked(false);
    hintPage->setCurrentIndex(1);
    QVERIFY(!shown->isChecked()); // page 1 suppressed
    shown->setChecked(true);
    child<QLineEdit>(dialog, QStringLiteral("EDFUConnect"))->setText(QStringLiteral("25"));
    click(dialog, QStringLiteral("BOK"));
    QCOMPARE(rig.engine.st.timerPeriodMs, 1500);
    // The new period has to reach the running timer as well as the stored value.
    QCOMPARE(rig.engine.timer().interval(), 1500);
    // Both edits arrived, each at its own page: 0 is now suppressed and 1 is shown again.
    QVERIFY(rig.engine.settings.ShowNoHint[0]);
    QVERIFY(!rig.engine.settings.ShowNoHint[1]);
    QCOMPARE(rig.engine.settings.DFUConnect, 25.0);
}

void TestSettings::markedEntriesGoThroughEditor()
{
    Rig rig(3);
    rig.engine.st.NewConnectMark[1] = true;
    rig.engine.st.NewConnectMark[2] = true;
    TFSettings dialog(rig.engine, rig.autostart());
    QList<int> edited;
    auto* ok = child<QPushButton>(dialog, QStringLiteral("BOK"));
    // Takes the place of the real editor window. The check on the OK button makes the call fail
    // visibly if the dialog is not locked meanwhile, because no index is recorded then.
    dialog.setEditor([&](const EditorRequest& request) {
        // The dialog looks busy while the editor is open.
        if (ok->isEnabled())
            return EditorResult::Cancelled;
        edited << request.index;
        // Written into the working copy, so the list line has to be refreshed from there after the
        // editor returns.
        rig.engine.tempConnections.entries[static_cast<std::size_t>(request.index)].Name +=
            QStringLiteral(" neu");
        return EditorResult::Confirmed;
    });
    dialog.editMarkedEntries();
    QCOMPARE(edited, (QList<int>{1, 2}));
    QVERIFY(ok->isEnabled());
    // Holds the index of the entry edited last.
    QCOMPARE(rig.engine.st.EditConnect, 2);
    // The marks are used up, so opening the dialog again would not send the same entries through
    // the editor.
    for (bool mark : rig.engine.st.NewConnectMark)
        QVERIFY(!mark);
    QCOMPARE(child<QListWidget>(dialog, QStringLiteral("LDFU"))->item(2)->text(),
             QStringLiteral("Anbieter 3 neu"));

    // An editor that cannot be made is reported; the new entry goes again.
    dialog.setEditor([](const EditorRequest&) { return EditorResult::NotCreated; });
    click(dialog, QStringLiteral("BAdd"));
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Fehlercode 7481")});
    // BAdd appends the entry before it opens the editor; when that fails, the entry has to be
    // taken out again.
    QCOMPARE(rig.engine.tempConnections.count, 3);
    click(dialog, QStringLiteral("BEdit"));
    // The failure has one code when adding, 7481, and another when editing, 7382.
    QCOMPARE(rig.front.titles().last(), QStringLiteral("Tallix - Fehlercode 7382"));
}

void TestSettings::okWritesBack()
{
    Rig rig;
    TFSettings dialog(rig.engine, rig.autostart());
    child<QCheckBox>(dialog, QStringLiteral("CStartOnStart"))->setChecked(true);
    child<QRadioButton>(dialog, QStringLiteral("RIcon2"))->setChecked(true);
    child<QCheckBox>(dialog, QStringLiteral("CSmallLastCost"))->setChecked(true);
    child<QCheckBox>(dialog, QStringLiteral("CSmallOnTop"))->setChecked(false);
    child<QCheckBox>(dialog, QStringLiteral("CShowEndMessage"))->setChecked(true);
    child<QCheckBox>(dialog, QStringLiteral("CAutoSave"))->setChecked(false);
    // Item 1 is hours, so the 30 typed next is a time and not an amount of money.
    child<QComboBox>(dialog, QStringLiteral("LimitUnit"))->setCurrentIndex(1);
    child<QComboBox>(dialog, QStringLiteral("CAccountAll"))->setEditText(QStringLiteral("30"));
    // Set as if the limits had been reported already. OK has to clear them, otherwise a changed
    // limit would stay silent.
    rig.engine.st.AllLimitReported = true;
    rig.engine.st.AllVolumeLimitReported = true;
    rig.engine.users[2].VolumeLimitReported = true;
    click(dialog, QStringLiteral("BOK"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(QFile::exists(rig.dir.filePath(QStringLiteral("autostart/tallix.desktop"))));
    QCOMPARE(rig.engine.settings.TrayIconIndex, 1);
    QVERIFY(rig.engine.settings.OvLastCost);
    QVERIFY(!rig.engine.settings.OnTop);
    QVERIFY(rig.engine.settings.ShowEndMessage);
    QVERIFY(!rig.engine.settings.AutoSave);
    QCOMPARE(rig.engine.settings.LimitIndex, 1);
    QCOMPARE(rig.engine.settings.AllUserLimit, 30.0);
    // The limit is kept twice, as typed and as a time in the engine's own form, and the two have
    // to agree.
    QCOMPARE(rig.engine.st.AllUserLimitTime, rig.engine.EncTime(30));
    QVERIFY(!rig.engine.st.AllLimitReported); // limit messages re-armed
    QVERIFY(!rig.engine.st.AllVolumeLimitReported);
    QVERIFY(!rig.engine.users[2].VolumeLimitReported);

    // Shown again, the dialog ticks the automatic start; unticking removes it.
    TFSettings again(rig.engine, rig.autostart());
    auto* start = child<QCheckBox>(again, QStringLiteral("CStartOnStart"));
    // The tick comes from the file the first dialog created in the temporary folder.
    QVERIFY(start->isChecked());
    start->setChecked(false);
    click(again, QStringLiteral("BOK"));
    QVERIFY(!QFile::exists(rig.dir.filePath(QStringLiteral("autostart/tallix.desktop"))));
}

void TestSettings::logFile()
{
    Rig rig;
    // Creates an empty log, so that the steps at the end have a file to delete.
    QFile log(rig.engine.settings.LogPath);
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.close();
    TFSettings dialog(rig.engine, rig.autostart());
    auto* field = child<QLineEdit>(dialog, QStringLiteral("ELogFile"));
    // The tooltip has the full path, whatever part of it the field has room to show.
    QCOMPARE(field->toolTip(), rig.engine.settings.LogPath);
    // A path the field has room for is shown whole once the dialog is up.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Checks the condition of the next line first: the path must fit with 8 pixels to spare, or
    // the comparison would say nothing.
    QVERIFY(field->fontMetrics().horizontalAdvance(rig.engine.settings.LogPath) <
            field->contentsRect().width() - 8);
    QCOMPARE(field->text(), rig.engine.settings.LogPath);
    // The path can be changed by choosing a file and not by typing, so the key leads to a hint and
    // the path stays.
    QTest::keyClicks(field, QStringLiteral("x"));
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Information")});
    QCOMPARE(rig.front.messages.first().text,
             QStringLiteral("Bitte benutzen Sie \"Pfad wählen\" um eine Log-Datei festzulegen."));
    QCOMPARE(field->toolTip(), rig.engine.settings.LogPath);

    // No evaluation window yet: its button waits for one.
    auto* showLog = child<QPushButton>(dialog, QStringLiteral("BShowLog"));
    QVERIFY(!showLog->isEnabled());
    dialog.setLogViewer([] { return DialogOutcome::NotCreated; });
    // Setting a viewer is what enables the button; one that reports NotCreated leads to a message
    // of its own.
    QVERIFY(showLog->isEnabled());
    showLog->click();
    QCOMPARE(rig.front.titles().last(), QStringLiteral("Tallix - Fehlercode 2100"));

    // Deleting asks first; No keeps the file, Yes removes it.
    rig.front.messages.clear();
    click(dialog, QStringLiteral("BDeleteFile"));
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Log-Datei löschen...")});
    QVERIFY(QFile::exists(rig.engine.settings.LogPath));
    rig.front.answer = [](const MessageBox&) { return MessageAnswer::Yes; };
    click(dialog, QStringLiteral("BDeleteFile"));
    QVERIFY(!QFile::exists(rig.engine.settings.LogPath));
    click(dialog, QStringLiteral("BDeleteFile")); // a missing file is no error
    // Three clicks, three questions: the click on the missing file still asks, but adds no error
    // message.
    QCOMPARE(rig.front.messages.size(), 3);
}

void TestSettings::editorCancelled()
{
    Rig rig(2);
    // With the protection off the editor's dialer check makes no sense, and the request tells the
    // editor to disable it.
    rig.engine.settings.NoDialer = true;
    TFSettings dialog(rig.engine, rig.autostart());
    EditorRequest seen;
    dialog.setEditor([&](const EditorRequest& request) {
        seen = request;
        return EditorResult::Cancelled;
    });
    click(dialog, QStringLiteral("BAdd"));
    // The new entry has index 2 while the editor is open, so it was appended before the editor was
    // asked.
    QCOMPARE(seen.index, 2);
    QVERIFY(seen.dialerCheckDisabled);
    QVERIFY(!seen.numberAndDetectDisabled);
    QCOMPARE(rig.engine.tempConnections.count, 2);
    QCOMPARE(child<QListWidget>(dialog, QStringLiteral("LDFU"))->count(), 2);
    // Cancelling also clears the slot, and not just the count, so nothing of the entry is left
    // behind it.
    QVERIFY(rig.engine.tempConnections.entries[2].Name.isEmpty());

    // Accounts' clear buttons empty their field.
    click(dialog, QStringLiteral("BAccount2"));
    QVERIFY(child<QLineEdit>(dialog, QStringLiteral("Account2"))->text().isEmpty());
}

// A page works without the dialog around it.
void TestSettings::pageAlone()
{
    Rig rig;
    rig.engine.users[1].Limit = 15;
    // The page keeps to this shared state instead of asking the dialog; it is declared first so
    // that it outlives the page.
    SettingsState state;
    PageLimits page(rig.engine, state);
    page.load();
    auto* box = child<QComboBox>(page, QStringLiteral("CAccount2"));
    QCOMPARE(box->currentText(), QStringLiteral("15"));
    box->setEditText(QStringLiteral("0"));
    child<QComboBox>(page, QStringLiteral("CAccount3"))->setEditText(limitText("2.5"));
    page.save();
    // A typed 0 means no limit and is stored as -1.
    QCOMPARE(rig.engine.users[1].Limit, -1.0);
    QCOMPARE(rig.engine.users[2].Limit, 2.5);
    // The time form of the limit is refreshed by the page itself, without the dialog's OK.
    QCOMPARE(rig.engine.users[2].LimitTime, rig.engine.EncTime(2.5));
    // Without dial-up the forced hang-up is off whatever the box says.
    state.method = 0;
    // Changing the state alone tells the page nothing; whoever sets the method has to call this
    // afterwards.
    page.methodChanged();
    QVERIFY(!child<QCheckBox>(page, QStringLiteral("CDisconnect"))->isEnabled());
    // A disabled box can still be ticked from the program, so save() must go by the method and not
    // by the tick.
    child<QCheckBox>(page, QStringLiteral("CDisconnect"))->setChecked(true);
    page.save();
    QVERIFY(!rig.engine.settings.LimitDisconnect);
}

// The running connection keeps its entry: the entry cannot be deleted, and
// deleting others moves it without changing its tariff or its name in the log.
void TestSettings::chargedEntryKept_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("charged");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("chargedAfter");

    // The entry in front of the charged one goes, so the charged index falls from 1 to 0.
    QTest::newRow("two, the one before removed") << 2 << 1 << 0 << 0;
    // An entry behind the charged one goes, and the index stays 1.
    QTest::newRow("three, the one after removed") << 3 << 1 << 2 << 1;
    QTest::newRow("three, the first removed") << 3 << 2 << 0 << 1;
}

void TestSettings::chargedEntryKept()
{
    QFETCH(int, entries);
    QFETCH(int, charged);
    QFETCH(int, removed);
    QFETCH(int, chargedAfter);
    OnlineRig rig(entries);
    rig.front.answer = [](const MessageBox&) { return MessageAnswer::Yes; };
    // Entry names count from 1, indexes from 0.
    const QString name = QStringLiteral("Anbieter %1").arg(charged + 1);
    rig.dial(name);
    QVERIFY(rig.engine.st.WasOnline);
    // Confirms the starting point: the engine found the entry by its dialled number.
    QCOMPARE(rig.engine.st.CurrentConnect, charged);

    TFSettings dialog(rig.engine, rig.autostart());
    auto* list = child<QListWidget>(dialog, QStringLiteral("LDFU"));
    list->setCurrentRow(charged);
    click(dialog, QStringLiteral("BDelete"));
    // A plain information instead of the question, so the Yes prepared above cannot delete the
    // entry.
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Information")});
    QCOMPARE(rig.front.messages.first().text,
             QStringLiteral("Über diesen Eintrag besteht gerade eine Internet-Verbindung, die mit "
                            "seinen Tarifen abgerechnet wird. Deshalb ist es nicht möglich, ihn "
                            "zu löschen, solange die Verbindung besteht."));
    QCOMPARE(list->count(), entries);
    QCOMPARE(rig.engine.tempConnections.count, entries);

    rig.front.messages.clear();
    list->setCurrentRow(removed);
    click(dialog, QStringLiteral("BDelete"));
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Verbindung löschen?")});
    QCOMPARE(list->count(), entries - 1);
    click(dialog, QStringLiteral("BOK"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(rig.engine.connections.count, entries - 1);
    // The index has to move together with the list. If it stayed, the running connection would go
    // on at another entry's rate or point behind the end.
    QCOMPARE(rig.engine.st.CurrentConnect, chargedAfter);
    QCOMPARE(rig.engine.currentEntry().Name, name);

    // 53 s more: 54 seconds at the entry's own rate, in the counter and the log.
    rig.front.messages.clear();
    rig.hangUpAfter(53);
    QVERIFY2(rig.front.messages.isEmpty(), qPrintable(rig.front.titles().join(QLatin1Char('|'))));
    // Cent a minute divided by 60 seconds and 100 Cent gives Euro a second. With entry 1 this is
    // 54 × 20 / 6000 = 0.18 Euro. The tick in dial() accounts for one second, and 53 follow.
    const double cost = 54 * OnlineRig::rate(charged) / 6000;
    QVERIFY2(qFuzzyCompare(rig.engine.st.LastCost, cost),
             qPrintable(QString::number(rig.engine.st.LastCost)));
    // The engine has charged nothing else, so the account's total equals the cost of this
    // connection.
    QVERIFY(qFuzzyCompare(rig.engine.users[0].AllCost, cost));
    const QByteArray log = rig.log();
    // The line end is part of the search, so a longer name with the same beginning would not
    // match.
    QVERIFY2(log.contains("_Verbindung=" + name.toLatin1() + "\r\n"), log.constData());
}

// A connection the list did not know begins while the dialog is open; its
// entry survives the dialog's OK and goes on charging the connection.
void TestSettings::entryFoundWhileOpen_data()
{
    QTest::addColumn<bool>("readPhonebook");
    QTest::newRow("list edited") << false;
    QTest::newRow("phonebook read into the dialog") << true;
}

void TestSettings::entryFoundWhileOpen()
{
    QFETCH(bool, readPhonebook);
    OnlineRig rig(2);
    rig.dialUp.addEntry(QStringLiteral("Neu"), QStringLiteral("192"), QStringLiteral("5"), 0);
    // No declines the offer that comes with the new connection, so no second dialog opens; Yes
    // confirms the deletion further down.
    rig.front.answer = [](const MessageBox& box) {
        return box.title == QLatin1String("Tallix - Neue Verbindung gefunden") ? MessageAnswer::No
                                                                               : MessageAnswer::Yes;
    };
    TFSettings dialog(rig.engine, rig.autostart());
    // A tick while the dialog is open.
    rig.dial(QStringLiteral("Neu"));
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Neue Verbindung gefunden")});
    // The engine added the entry to its own list, which the open dialog's working copy does not
    // have yet.
    QCOMPARE(rig.engine.connections.count, 3);
    QCOMPARE(rig.engine.st.CurrentConnect, 2);
    if (readPhonebook) {
        click(dialog, QStringLiteral("BCheck"));
        // Reading the phonebook brings the same connection into the working copy too. OK must then
        // see that both are one entry and not keep it twice.
        QCOMPARE(rig.engine.tempConnections.count, 3);
    }
    auto* list = child<QListWidget>(dialog, QStringLiteral("LDFU"));
    list->setCurrentRow(0);
    click(dialog, QStringLiteral("BDelete"));
    click(dialog, QStringLiteral("BOK"));
    // Both rows end alike: "Anbieter 1" was deleted in the dialog, "Anbieter 2" stays, and "Neu"
    // is there once.
    QCOMPARE(rig.engine.connections.count, 2);
    QCOMPARE(rig.engine.connections.entries[0].Name, QStringLiteral("Anbieter 2"));
    QCOMPARE(rig.engine.connections.entries[1].Name, QStringLiteral("Neu"));
    // The phonebook's 192 and 5, put together with a leading 0.
    QCOMPARE(rig.engine.connections.entries[1].Number, QStringLiteral("01925"));
    // With one entry in front of it gone, the charged entry moves from 2 to 1.
    QCOMPARE(rig.engine.st.CurrentConnect, 1);

    rig.front.messages.clear();
    rig.hangUpAfter(53);
    QVERIFY2(rig.front.messages.isEmpty(), qPrintable(rig.front.titles().join(QLatin1Char('|'))));
    QVERIFY(rig.log().contains("_Verbindung=Neu\r\n"));
}

// A connection the list did not know begins while the dialog is open, and
// "Ja" opens a second dialog for its tariff. The first dialog's OK keeps the
// new entry with the tariff set in the second; for the entries the first
// dialog showed, its own list counts.
void TestSettings::dialogOpenedByTick()
{
    OnlineRig rig(3);
    rig.dialUp.addEntry(QStringLiteral("Neu"), QStringLiteral("192"), QStringLiteral("5"), 0);
    rig.front.answer = [](const MessageBox&) { return MessageAnswer::Yes; };
    TFSettings outer(rig.engine, rig.autostart());
    auto* lines = child<QListWidget>(outer, QStringLiteral("LDFU"));
    lines->setCurrentRow(0);
    // Deletes "Anbieter 1" in the outer dialog's working copy; the engine still has three entries
    // when the tick comes.
    click(outer, QStringLiteral("BDelete"));
    QCOMPARE(lines->count(), 2);

    int innerLines = 0;
    // Runs inside the tick of rig.dial(), at the point where the front end is asked for the
    // settings, so the inner dialog opens and closes while the outer one exists.
    rig.front.onSettings = [&] {
        TFSettings inner(rig.engine, rig.autostart());
        // Both dialogs use the one engine.tempConnections. The inner one fills it anew from the
        // engine, so it sees four entries and not the two left in the outer list.
        innerLines = child<QListWidget>(inner, QStringLiteral("LDFU"))->count();
        // The new entry's tariff, as the editor leaves it; and one line less.
        rig.engine.tempConnections.entries[3].weekday.HourCost[0] = 30;
        rig.engine.tempConnections.entries[3].weekday.TimeIndex = 0;
        auto* innerList = child<QListWidget>(inner, QStringLiteral("LDFU"));
        // Row 2 is "Anbieter 3". After the inner OK the engine holds "Anbieter 1", "Anbieter 2"
        // and "Neu", with the charged entry at 2.
        innerList->setCurrentRow(2);
        click(inner, QStringLiteral("BDelete"));
        click(inner, QStringLiteral("BOK"));
    };
    rig.dial(QStringLiteral("Neu"));
    QCOMPARE(rig.front.settingsPages, QList<int>{TFSettings::Connections});
    QCOMPARE(innerLines, 4);
    QCOMPARE(rig.engine.connections.count, 3);
    QCOMPARE(rig.engine.st.CurrentConnect, 2);

    // The first dialog still shows its own list, and its OK keeps the new entry.
    QCOMPARE(rig.engine.tempConnections.count, 2);
    // The outer dialog's working copy is back once the inner one has gone; without that, its list
    // on screen and the copy would no longer match.
    QCOMPARE(rig.engine.tempConnections.entries[0].Name, QStringLiteral("Anbieter 2"));
    click(outer, QStringLiteral("BOK"));
    QStringList names;
    for (int i = 0; i < rig.engine.connections.count; ++i)
        names << rig.engine.connections.entries[static_cast<std::size_t>(i)].Name;
    // "Anbieter 3" returns although the inner dialog deleted it, and "Anbieter 1" goes although
    // the inner one kept it. "Neu" was unknown to the outer dialog and is added behind its list.
    QCOMPARE(names.join(QLatin1Char('|')), QStringLiteral("Anbieter 2|Anbieter 3|Neu"));
    QCOMPARE(rig.engine.st.CurrentConnect, 2);
    // The rate set in the inner dialog, not the one the entry got when it was found.
    QCOMPARE(rig.engine.currentEntry().weekday.HourCost[0], 30.0);

    rig.front.messages.clear();
    rig.hangUpAfter(53);
    QVERIFY2(rig.front.messages.isEmpty(), qPrintable(rig.front.titles().join(QLatin1Char('|'))));
    // 54 seconds at 30 Cent a minute are 0.27 Euro.
    QVERIFY(qFuzzyCompare(rig.engine.st.LastCost, 54 * 30.0 / 6000));
    QVERIFY(rig.log().contains("_Verbindung=Neu\r\n"));
}

// Pasted text passes the field's rule as typed text does: what the field
// shows is what OK stores.
void TestSettings::pastedNumbers_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");

    // A refused paste leaves the text from before: 10 for the set-up seconds and for the
    // countdown, 2 for the rounding, and 7 for the limits, which the test sets itself.
    QTest::newRow("set-up seconds too many") << "EDFUConnect"
                                             << "99"
                                             << "10";
    QTest::newRow("set-up seconds negative") << "EDFUConnect"
                                             << "-5"
                                             << "10";
    QTest::newRow("set-up seconds") << "EDFUConnect"
                                    << "45"
                                    << "45";
    // One above the largest value; the next row pastes 60 and is accepted.
    QTest::newRow("countdown too long") << "EDisconnect"
                                        << "61"
                                        << "10";
    QTest::newRow("countdown") << "EDisconnect"
                               << "60"
                               << "60";
    QTest::newRow("rounding") << "ERound"
                              << "9"
                              << "2";
    QTest::newRow("limit negative") << "CAccount1"
                                    << "-5"
                                    << "7";
    QTest::newRow("limit nan") << "CAccount1"
                               << "nan"
                               << "7";
    QTest::newRow("limit inf") << "CAccount1"
                               << "inf"
                               << "7";
    QTest::newRow("limit 20 nines") << "CAccount1"
                                    << "99999999999999999999"
                                    << "7";
    // The exponent form is no way to write a limit here, apart from the value being too large.
    QTest::newRow("limit exponent") << "CAccountAll"
                                    << "1E20"
                                    << "7";
    QTest::newRow("limit largest") << "CAccountAll"
                                   << "1000000000"
                                   << "1000000000";
    QTest::newRow("limit point") << "CAccount1"
                                 << "12.5" << limitText("12.5");
}

void TestSettings::pastedNumbers()
{
    QFETCH(QString, field);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    // A new engine and dialog for each route, so the second does not start from what the first
    // stored.
    for (bool byKey : {true, false}) {
        Rig rig;
        rig.engine.users[0].Limit = 7;
        rig.engine.settings.AllUserLimit = 7;
        rig.engine.settings.LimitDisconnect = true;
        TFSettings dialog(rig.engine, rig.autostart());
        // Names with a leading C are combo boxes, whose text lies in an inner line edit; the
        // others are line edits themselves.
        auto* edit = field.startsWith(QLatin1Char('C'))
                         ? child<QComboBox>(dialog, field)->lineEdit()
                         : child<QLineEdit>(dialog, field);
        paste(edit, pasted, byKey);
        QCOMPARE(edit->text(), shown);
        click(dialog, QStringLiteral("BOK"));
        // Refused text is stopped at the field already, so OK has nothing to report even in the
        // rows with nan or a negative number.
        QVERIFY2(rig.front.messages.isEmpty(),
                 qPrintable(rig.front.titles().join(QLatin1Char('|'))));
        const double value =
            limitText(shown).replace(decimalPoint(), QStringLiteral(".")).toDouble();
        const Settings& s = rig.engine.settings;
        // Picks the setting that belongs to the field; the whole numbers among them are widened to
        // double for the comparison.
        const double stored = field == QLatin1String("EDFUConnect")   ? s.DFUConnect
                              : field == QLatin1String("EDisconnect") ? s.LimitDisconnectTime
                              : field == QLatin1String("ERound")      ? s.Round
                              : field == QLatin1String("CAccount1")   ? rig.engine.users[0].Limit
                                                                      : s.AllUserLimit;
        QCOMPARE(stored, value);
    }
}

// A limit text that got in some other way and is no limit: the message names
// it, and there is no limit.
void TestSettings::limitRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("negative") << "-5";
    QTest::newRow("nan") << "nan";
    QTest::newRow("inf") << "inf";
    QTest::newRow("20 nines") << "99999999999999999999";
    QTest::newRow("exponent") << "1E20";
    // Half a unit above the largest limit, 1000000000, which pastedNumbers() shows to be accepted.
    QTest::newRow("beyond the largest") << "1000000000,5";
}

void TestSettings::limitRefused()
{
    QFETCH(QString, text);
    Rig rig;
    rig.engine.users[0].Limit = 7;
    TFSettings dialog(rig.engine, rig.autostart());
    // Set from the program, past the field's rule for keys and pasting, so that the check in OK is
    // what has to catch it.
    child<QComboBox>(dialog, QStringLiteral("CAccount1"))->setEditText(text);
    click(dialog, QStringLiteral("BOK"));
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Fehlercode 9110")});
    // The quotes around the text make sure that the message names the whole of it.
    QVERIFY(rig.front.messages.first().text.contains(QLatin1Char('\'') + text + QLatin1Char('\'')));
    // The old limit of 7 is not kept: a refused text ends in no limit.
    QCOMPARE(rig.engine.users[0].Limit, -1.0);
}

// Whatever limit the engine holds, the field shows it in a form it takes
// back unchanged.
void TestSettings::limitShownAsTaken()
{
    Rig rig;
    // Very small and very large values, which the usual short number format writes with an
    // exponent, and one with decimals.
    const double limits[] = {1e-7, 1e9, 0.000012, 123456.75};
    for (int i = 0; i < 3; ++i)
        rig.engine.users[static_cast<std::size_t>(i)].Limit = limits[i];
    rig.engine.settings.AllUserLimit = limits[3];
    TFSettings dialog(rig.engine, rig.autostart());
    // An exponent would be refused by the field's own rule on OK. "Kein Limit" has an e as well,
    // so the check also fails if one of the limits is shown as none.
    for (const char* name : {"CAccount1", "CAccount2", "CAccount3", "CAccountAll"})
        QVERIFY2(!child<QComboBox>(dialog, QLatin1String(name))
                      ->currentText()
                      .contains(QLatin1Char('E'), Qt::CaseInsensitive),
                 name);
    click(dialog, QStringLiteral("BOK"));
    QVERIFY2(rig.front.messages.isEmpty(), qPrintable(rig.front.titles().join(QLatin1Char('|'))));
    // Nothing was typed, so OK reads back what the fields show; a lost digit would change the
    // engine's limit here.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(rig.engine.users[static_cast<std::size_t>(i)].Limit, limits[i]);
    QCOMPARE(rig.engine.settings.AllUserLimit, limits[3]);
}

// Values read from the file that no choice of the dialog shows reach the
// dialog as read, so that it names them.
void TestSettings::fileValuesNamed()
{
    QTemporaryDir dir;
    VirtualClock clock;
    FakeFrontEnd front;
    const EngineFiles files = engineFilesIn(dir.path());
    ChargeEngine engine{clock, front, nullptr, files};
    // Written before OpenFile() reads it. ShowOnStart, AskUser, DeleteDayCounter and CountryInfo
    // each get a number the dialog has no choice for, and the entry gets two bad time indexes.
    writeProfile(files.configFile, "[General]\nShowOnStart=7\nAskUser=9\n"
                                   "[Kosten]\nDeleteDayCounter=99\n[Anzeige]\nCountryInfo=2\n"
                                   "[DFU]\nCheckDFUOnStart=0\n[Dialer]\nNoDialer=1\n"
                                   "[Connect 0]\nName=Test\nTimeIndex=7\nWTimeIndex=-1\n" +
                                       quietConfiguration());
    QVERIFY(engine.OpenFile());
    // Reading the file reports nothing; the messages come when the dialog is built and meets the
    // values.
    QVERIFY(front.messages.isEmpty());
    TFSettings dialog(engine, {dir.filePath(QStringLiteral("autostart/tallix.desktop")),
                               QStringLiteral("/usr/bin/tallix"), QString()});
    // One code per value, in this order: 332 for ShowOnStart 7, 320 for AskUser 9, 5500 for
    // DeleteDayCounter 99 and 9720 for CountryInfo 2.
    QCOMPARE(front.titles().join(QLatin1Char('|')),
             QStringLiteral("Tallix - Fehlercode 332|Tallix - Fehlercode 320|"
                            "Tallix - Fehlercode 5500|Tallix - Fehlercode 9720"));
    front.messages.clear();
    // The dialog did not name the time indexes; the band editor does so when it loads a table,
    // hence one message for each of the two tables.
    BandEditor weekday(engine, BandEditor::Kind::Weekday);
    weekday.load(engine.connections.entries[0].weekday);
    BandEditor weekend(engine, BandEditor::Kind::Weekend);
    weekend.load(engine.connections.entries[0].weekend);
    QCOMPARE(front.titles(), (QStringList{QStringLiteral("Tallix - Fehlercode 300"),
                                          QStringLiteral("Tallix - Fehlercode 300")}));
    QVERIFY(front.messages[0].text.contains(QStringLiteral("\nTimeIndex: 7\n")));
    // The weekend value is called WTimeIndex in the file, but the message names it TimeIndex for
    // both tables.
    QVERIFY(front.messages[1].text.contains(QStringLiteral("\nTimeIndex: -1\n")));
}

QTEST_MAIN(TestSettings)
#include "tst_tfsettings.moc"
