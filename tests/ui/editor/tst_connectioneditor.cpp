/*
 * Drives the connection editor, its weekend and holiday dialogs and the settings dialog through
 * their widgets' object names, then compares the connection entries behind them with expected
 * values. A test builds a rig whose engine holds one working entry, prepares that entry,
 * constructs a dialog on it, changes controls and clicks a button. The dialogs load their controls
 * from the entry when they are built and write back on OK. Message boxes and help topics are
 * collected by the fake front end, calls meant for the settings dialog by the rig's counters.
 * Where a click opens a modal dialog, a handler for it has to be armed first.
 */
#include "engine/ChargeEngine.h"
#include "engine/Holidays.h"
#include "support/FakeFrontEnd.h"
#include "support/VirtualClock.h"
#include "ui/editor/TFFeiertage.h"
#include "ui/editor/TFWeekend.h"
#include "ui/editor/TNewConnect.h"
#include "ui/settings/TFSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tallix;
using namespace tallix::test;

namespace {

// Holds what a dialog under test needs. Members are initialised in the order they are declared and
// destroyed in reverse, so the clock and the front end must stay above the engine that is
// constructed from them.
struct Rig
{
    // Declared first and so destroyed last; the directory and what was written into it go when the
    // rig does.
    QTemporaryDir dir;
    // Starts at 6 March 2024, 12:00, unless a test sets it; the holiday list takes its year from
    // here.
    VirtualClock clock;
    FakeFrontEnd front;
    ChargeEngine engine{clock, front, nullptr};
    // Counts the editor's requests to bring the tariff page forward. The weekday warning about
    // uncovered hours raises it to 1, the weekend warnings leave it at 0.
    int tariffPageShown = 0;
    // 0 gives the 19 German holidays, 1 the 20 Austrian ones.
    int country = 0;
    // Countries in the order the dialog chose them, so a test can tell a repeated choice from a
    // single one.
    QList<int> countriesChosen;

    Rig()
    {
        // Comes before the other settings, which are laid over the defaults.
        engine.ResetToDefaults();
        engine.settings.LogPath = dir.filePath(QStringLiteral("Tallix.LOG"));
        // A fresh entry has 24 in each of its five band ends and a rate of 0 in both tables.
        // Several tests compare against exactly that to show that a table was not written.
        ConnectEntry entry = engine.FreshEntry();
        entry.Name = QStringLiteral("Anbieter");
        entry.Number = QStringLiteral("19301");
        // The dialogs edit the working list, not `engine.connections`. Tests that go through the
        // settings dialog fill that second list themselves before they build the dialog.
        engine.tempConnections.entries[0] = entry;
        engine.tempConnections.count = 1;
    }
    // Returns a reference into the working list, so a test that keeps it across a click reads what
    // the dialog has just stored.
    ConnectEntry& entry() { return engine.tempConnections.entries[0]; }
    // The callbacks capture the rig itself, so a dialog holding this request must not outlive it.
    // Tests get this by declaring the rig before the dialogs.
    EditorRequest request()
    {
        // The two switches that disable controls keep their defaults; a test that needs one sets
        // it on its copy of the request.
        EditorRequest r;
        r.showTariffPage = [this] { ++tariffPageShown; };
        r.country = [this] { return country; };
        // Records the choice and applies it, so that the next `country()` call already answers
        // with the new country. The holiday dialog's list depends on that when it is filled again.
        r.chooseCountry = [this](int c) {
            countriesChosen << c;
            country = c;
        };
        return r;
    }
};

// Searches the whole widget tree below `parent`. A missing control ends the test program with its
// name, because the callers use the result at once and a null pointer would crash without saying
// which control was absent.
template <typename T> T* child(QWidget& parent, const QString& name)
{
    T* found = parent.findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

// Works on a dialog that was never shown, which many tests rely on. If the button opens a modal
// dialog, the call returns after that dialog has closed, so its handler must be armed beforehand.
void click(QWidget& dialog, const char* button)
{
    QTest::mouseClick(child<QPushButton>(dialog, QLatin1String(button)), Qt::LeftButton);
}

// Rows count from 1 as the widget names do, while the table's arrays count from 0: row 1 shows
// `Hour[0]`, row 5 shows `Hour[4]`.
QComboBox* endBox(QWidget& dialog, int row)
{
    return child<QComboBox>(dialog, QStringLiteral("CTo%1").arg(row));
}

// Same numbering as `endBox`: row 1 shows `HourCost[0]`.
QLineEdit* rateField(QWidget& dialog, int row)
{
    return child<QLineEdit>(dialog, QStringLiteral("CCost%1").arg(row));
}

// Enters rows as the user would: the radio button, then each end time and rate.
void enterRows(QWidget& dialog, const QStringList& ends, const QStringList& rates)
{
    // Switches the dialog from one whole-day rate to bands, since the rows are disabled while the
    // whole-day choice is set.
    child<QRadioButton>(dialog, QStringLiteral("RChange"))->setChecked(true);
    // Goes from the top down, because the hours a row offers begin after the end of the row above.
    // With 8.00 in row 1, row 2 starts at 9.00, and a change in row 1 would clear an end already
    // chosen in row 2.
    for (int i = 0; i < ends.size(); ++i) {
        endBox(dialog, i + 1)->setCurrentText(ends[i]);
        // `value` gives an empty string past the end of the list, so a caller may pass fewer rates
        // than ends. `setText` also skips the checks that typed keys go through.
        rateField(dialog, i + 1)->setText(rates.value(i));
    }
}

// Both lists need at least five elements, because all five bands are copied. A band that is not in
// use is written as -1 in both: {8, 18, 24, -1, -1} covers the day with three bands.
TariffTable table(const QList<int>& hours, const QList<double>& rates, int interval = 2)
{
    TariffTable t;
    for (int i = 0; i < 5; ++i) {
        t.Hour[static_cast<std::size_t>(i)] = hours[i];
        t.HourCost[static_cast<std::size_t>(i)] = rates[i];
    }
    // An index into the interval list, not a duration: 0 is "1 Sekunde", 2 is "1 Minute", 3 is "3
    // Minuten".
    t.TimeIndex = interval;
    return t;
}

// Turns the fixed array into a list, for which a failed QCOMPARE names the first index that
// differs.
QList<int> hoursOf(const TariffTable& t)
{
    return QList<int>(t.Hour.begin(), t.Hour.end());
}

QList<double> ratesOf(const TariffTable& t)
{
    return QList<double>(t.HourCost.begin(), t.HourCost.end());
}

// Runs the handler on the next modal dialog of type T, once it is up.
template <typename T> void onNextModal(std::function<void(T&)> handler)
{
    // The timer has no parent and removes itself once the dialog has been handled. Until then it
    // goes on polling, since the modal dialog runs its own event loop and the code that opened it
    // is blocked.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, handler] {
        // The cast gives null for a modal dialog of another type, so handlers for different
        // dialogs can wait at the same time, as the weekend and holiday handlers do.
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the handler runs. A handler may open a further modal dialog whose event
        // loop would let this timer fire again and start the same handler a second time.
        timer->stop();
        // Deleted later because the timer is still emitting the signal that led here.
        timer->deleteLater();
        // The handler has to close the dialog, or the click that opened it does not return.
        handler(*dialog);
    });
    timer->start();
}

// Takes the values in the order the volume page lists them. Amounts are in the small currency unit
// and volumes in KB; `over` is 0 for charging by block beyond the pass and 1 for hanging up.
// Values outside the lists, such as a block of 7, are passed on purpose to imitate a hand-edited
// file.
VolumeTariff volumeTariff(double volumeCost, int block, double fee, double minimum, double pass,
                          quint64 passVolume, int over)
{
    VolumeTariff v;
    v.VolumeCost = volumeCost;
    v.VolumeBlock = block;
    v.ConnectFee = fee;
    v.MinimumCost = minimum;
    v.DayPass = pass;
    v.DayPassVolume = passVolume;
    v.DayPassOver = over;
    return v;
}

// The page's fields by name, in the order of the table columns below.
const QStringList kVolumeFields{"EVolumeCost", "EConnectFee", "EMinimumCost", "EDayPass",
                                "EDayPassVolume"};

// Follows the order of `kVolumeFields`, so the expected lists in the data tables must keep to it:
// block price, connection fee, minimum, day pass, pass volume.
QStringList volumeTexts(QWidget& dialog)
{
    QStringList texts;
    for (const QString& name : kVolumeFields)
        texts << child<QLineEdit>(dialog, name)->text();
    return texts;
}

} // namespace

namespace tallix {
// Read in a failed comparison.
char* toString(const VolumeTariff& v)
{
    // Qt Test finds this overload through the type's namespace, so it has to live in `tallix`. Qt
    // Test frees the result with `delete[]`, which is why the text is copied with `qstrdup`; the
    // temporary byte array it is copied from ends with this statement.
    return qstrdup(QStringLiteral("{cost %1 per %2 KB, fee %3, minimum %4, pass %5 with %6 KB, "
                                  "beyond %7}")
                       .arg(v.VolumeCost, 0, 'f', 2)
                       .arg(v.VolumeBlock)
                       .arg(v.ConnectFee, 0, 'f', 2)
                       .arg(v.MinimumCost, 0, 'f', 2)
                       .arg(v.DayPass, 0, 'f', 2)
                       .arg(v.DayPassVolume)
                       .arg(v.DayPassOver)
                       .toUtf8()
                       .constData());
}
} // namespace tallix

// Lets the type travel through the test data tables, which store their cells as variants. The
// macro has to stand outside the namespaces.
Q_DECLARE_METATYPE(tallix::VolumeTariff)

class TestConnectionEditor : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order they are declared. One whose name ends in `_data` is
    // not a test itself but fills the rows for the slot of the same name, which then runs once per
    // row.
    void namesAndCaptions();
    void bandsWritten_data();
    void bandsWritten();
    void tableShown_data();
    void tableShown();
    void rowOneToWholeDay();
    void missingWholeDay_data();
    void missingWholeDay();
    void rateKeys_data();
    void rateKeys();
    void numberField_data();
    void numberField();
    void numberFieldDisabled();
    void weekendUnticked();
    void weekendNotCovered();
    void rateNoNumber();
    void ratePasted_data();
    void ratePasted();
    void longRatesShownWhole();
    void volumeShownAndKept_data();
    void volumeShownAndKept();
    void volumeEntered_data();
    void volumeEntered();
    void volumeRefused_data();
    void volumeRefused();
    void volumeCancelled();
    void timeFormat_data();
    void timeFormat();
    void intervalOutOfRange_data();
    void intervalOutOfRange();
    void dialerHint();
    void dialogsNotCreated();
    void weekendDialog();
    void cancelKeepsWeekendDialog();
    void holidayLines_data();
    void holidayLines();
    void holidayCountryButtons();
    void settingsAdd();
    void settingsEdit();
    void settingsMarkedEntry();
    void settingsCountryFromHolidays();
};

// Pins the object names, captions, list contents and field lengths that the other tests and the
// user depend on. Renaming a control in one of the dialogs shows up here first.
void TestConnectionEditor::namesAndCaptions()
{
    Rig rig;
    TNewConnect editor(rig.engine, rig.request());
    QCOMPARE(editor.windowTitle(), QStringLiteral("Tallix - Verbindung: Anbieter"));
    // The title has to follow the name field while it is edited, before an OK.
    child<QLineEdit>(editor, QStringLiteral("EName"))->setText(QStringLiteral("Arcor"));
    QCOMPARE(editor.windowTitle(), QStringLiteral("Tallix - Verbindung: Arcor"));
    auto* pages = child<QTabWidget>(editor, QStringLiteral("PageControl"));
    QCOMPARE(pages->tabText(0), QStringLiteral("&Allgemein"));
    QCOMPARE(pages->tabText(1), QStringLiteral("A&brechnung"));
    QCOMPARE(pages->tabText(2), QStringLiteral("&Volumen"));
    // Uses `findChild` directly instead of the helper, so a missing control fails this one test
    // with its name and does not end the program.
    for (const char* name :
         {"EName", "ENumber", "CDetect", "CDialerSave", "DialImg", "RNoChange", "CNoChange",
          "RChange", "CWeekend", "BWeekend", "CIntervall", "BOK", "BCancel", "BHelp"})
        QVERIFY2(editor.findChild<QWidget*>(QLatin1String(name)), name);
    for (const char* name :
         {"TSVolume", "GVolume", "GDayPass", "EVolumeCost", "CVolumeBlock", "EConnectFee",
          "EMinimumCost", "EDayPass", "EDayPassVolume", "CDayPassOver"})
        QVERIFY2(editor.findChild<QWidget*>(QLatin1String(name)), name);
    // Amounts in the small unit, the volume in KB; the fields take the largest.
    for (const char* name :
         {"LVolumeCostUnit", "LConnectFeeUnit", "LMinimumCostUnit", "LDayPassUnit"})
        QCOMPARE(child<QLabel>(editor, QLatin1String(name))->text(), QStringLiteral("Cent"));
    QCOMPARE(child<QLabel>(editor, QStringLiteral("LDayPassVolumeUnit"))->text(),
             QStringLiteral("KB"));
    // Nine characters are what "999999,99" needs: six digits, the separator and two decimals.
    for (const char* name : {"EVolumeCost", "EConnectFee", "EMinimumCost", "EDayPass"})
        QCOMPARE(child<QLineEdit>(editor, QLatin1String(name))->maxLength(), 9);
    // The largest volume, 1000000000000000, has 16 digits. Length alone would still admit
    // 9999999999999999; the field refuses that by value, as the volume entry test shows.
    QCOMPARE(child<QLineEdit>(editor, QStringLiteral("EDayPassVolume"))->maxLength(), 16);
    auto* block = child<QComboBox>(editor, QStringLiteral("CVolumeBlock"));
    // Four choices as long as the stored block is one of them. A block of another size adds a
    // fifth.
    QCOMPARE(block->count(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(block->itemText(i), (QStringList{"1 KB", "10 KB", "100 KB", "1 MB"}[i]));
    auto* beyond = child<QComboBox>(editor, QStringLiteral("CDayPassOver"));
    QCOMPARE(beyond->count(), 2);
    QCOMPARE(beyond->itemText(0), QStringLiteral("Preis je Block berechnen"));
    QCOMPARE(beyond->itemText(1), QStringLiteral("Verbindung trennen"));
    QCOMPARE(child<QCheckBox>(editor, QStringLiteral("CDetect"))->text(),
             QStringLiteral("Den \"Online<->Offline\" Status überwachen."));
    QCOMPARE(child<QLabel>(editor, QStringLiteral("LFrom1"))->text(),
             QStringLiteral("00.00 Uhr bis"));
    // Row 1 offers each full hour from 1.00, so item 0 is 1.00 and item 23 is 24.00. Midnight at
    // the start of the day is no end time and is missing from the list.
    QCOMPARE(endBox(editor, 1)->count(), 24);
    QCOMPARE(endBox(editor, 1)->itemText(0), QStringLiteral("1.00"));
    QCOMPARE(endBox(editor, 1)->itemText(23), QStringLiteral("24.00"));
    auto* interval = child<QComboBox>(editor, QStringLiteral("CIntervall"));
    QCOMPARE(interval->count(), 4);
    QCOMPARE(interval->itemText(0), QStringLiteral("1 Sekunde"));
    QCOMPARE(interval->itemText(3), QStringLiteral("3 Minuten"));
    // Changed between building the two dialogs. The editor keeps "Cent" while the weekend dialog
    // shows "Groschen", so the unit is read when a dialog is built.
    rig.engine.settings.KleineEinheit = QStringLiteral("Groschen");
    TFWeekend weekend(rig.engine, rig.request());
    QCOMPARE(weekend.windowTitle(), QStringLiteral("Tallix - Wochenend-Einstellungen"));
    for (int i = 1; i <= 6; ++i) {
        QCOMPARE(child<QLabel>(editor, QStringLiteral("LCostUnit%1").arg(i))->text(),
                 QStringLiteral("Cent/Min."));
        QCOMPARE(child<QLabel>(weekend, QStringLiteral("LCostUnit%1").arg(i))->text(),
                 QStringLiteral("Groschen/Min."));
    }
    // Both take the largest rate, "999999,99".
    for (int row = 1; row <= 5; ++row) {
        QCOMPARE(rateField(editor, row)->maxLength(), 9);
        QCOMPARE(rateField(weekend, row)->maxLength(), 9);
    }
    QCOMPARE(child<QLineEdit>(editor, QStringLiteral("CNoChange"))->maxLength(), 9);
    QCOMPARE(child<QLineEdit>(weekend, QStringLiteral("CNoChange"))->maxLength(), 9);
    TFFeiertage holidays(rig.engine, rig.request());
    QCOMPARE(holidays.windowTitle(), QStringLiteral("Tallix - Feiertage"));
    QCOMPARE(child<QPushButton>(holidays, QStringLiteral("BAustria"))->text(),
             QStringLiteral("&Österreich (Standard)"));

    // Help by page.
    pages->setCurrentIndex(0);
    click(editor, "BHelp");
    pages->setCurrentIndex(1);
    click(editor, "BHelp");
    pages->setCurrentIndex(2);
    click(editor, "BHelp");
    // The list is compared as a whole: the three clicks must give one topic each, in page order.
    QCOMPARE(rig.front.helpOpened,
             (QStringList{QStringLiteral("Telefonnummer"), QStringLiteral("Abrechnung"),
                          QStringLiteral("Volumen")}));
}

// One row describes what is entered and what OK must store. `hours` and `stored` are five long
// like the table, and `openRows` counts the rows from the top that are enabled after entry.
void TestConnectionEditor::bandsWritten_data()
{
    QTest::addColumn<bool>("weekend");
    QTest::addColumn<bool>("wholeDay");
    QTest::addColumn<QString>("wholeDayRate");
    QTest::addColumn<QStringList>("ends");
    QTest::addColumn<QStringList>("rates");
    QTest::addColumn<QList<int>>("hours");
    QTest::addColumn<QList<double>>("stored");
    QTest::addColumn<int>("openRows");

    const QStringList example{"8.00", "18.00", "24.00"};
    const QStringList exampleRates{"3,9", "4,9", "2,9"};
    // Read as 3.9 until 8, 4.9 from 8 to 18 and 2.9 from 18 to 24. Reaching 24.00 in row 3 leaves
    // rows 4 and 5 closed, and their bands are stored as -1.
    QTest::newRow("8/18/24") << false << false << QString() << example << exampleRates
                             << QList<int>{8, 18, 24, -1, -1}
                             << QList<double>{3.9, 4.9, 2.9, -1, -1} << 3;
    QTest::newRow("8/18/24 weekend")
        << true << false << QString() << example << exampleRates << QList<int>{8, 18, 24, -1, -1}
        << QList<double>{3.9, 4.9, 2.9, -1, -1} << 3;
    // A rate left empty in an open row counts as 0. It is not -1, which stands for a band that is
    // not in use.
    QTest::newRow("empty rate") << false << false << QString() << QStringList{"12.00", "24.00"}
                                << QStringList{"", "1,5"} << QList<int>{12, 24, -1, -1, -1}
                                << QList<double>{0, 1.5, -1, -1, -1} << 2;
    // The one case in which no band is left over: five ends fill the table and all five rows stay
    // open.
    QTest::newRow("five bands") << false << false << QString()
                                << QStringList{"6.00", "9.00", "12.00", "18.00", "24.00"}
                                << QStringList{"1", "2,25", "3", "4,5", "120,75"}
                                << QList<int>{6, 9, 12, 18, 24}
                                << QList<double>{1, 2.25, 3, 4.5, 120.75} << 5;
    // The whole-day choice is stored as an end of 24 followed by zeros, which differs from a first
    // row ending at 24.00, where the remaining ends are -1. The rates of the unused bands are -1
    // in both.
    QTest::newRow("whole day") << false << true << QStringLiteral("1,5") << QStringList()
                               << QStringList() << QList<int>{24, 0, 0, 0, 0}
                               << QList<double>{1.5, -1, -1, -1, -1} << 0;
    QTest::newRow("whole day empty")
        << true << true << QString() << QStringList() << QStringList() << QList<int>{24, 0, 0, 0, 0}
        << QList<double>{0, -1, -1, -1, -1} << 0;
}

// Runs the same entry through either dialog and checks that the table it belongs to is rewritten
// completely while the other one keeps its values.
void TestConnectionEditor::bandsWritten()
{
    QFETCH(bool, weekend);
    QFETCH(bool, wholeDay);
    QFETCH(QString, wholeDayRate);
    QFETCH(QStringList, ends);
    QFETCH(QStringList, rates);
    QFETCH(QList<int>, hours);
    QFETCH(QList<double>, stored);
    QFETCH(int, openRows);

    Rig rig;
    // Something to overwrite in every band.
    rig.entry().weekday = rig.entry().weekend = table({1, 2, 3, 4, 24}, {9, 9, 9, 9, 9});
    // Must be set, or the editor's OK would reset most of the weekend table, and the check that
    // the other table is untouched would fail for that reason.
    rig.entry().SpecialforWeekend = true;
    // The two dialogs use the same object names for their tariff controls, so one pointer to the
    // base class is enough for the rest of the test.
    std::unique_ptr<QDialog> dialog;
    if (weekend)
        dialog = std::make_unique<TFWeekend>(rig.engine, rig.request());
    else
        dialog = std::make_unique<TNewConnect>(rig.engine, rig.request());
    if (wholeDay) {
        child<QRadioButton>(*dialog, QStringLiteral("RNoChange"))->setChecked(true);
        child<QLineEdit>(*dialog, QStringLiteral("CNoChange"))->setText(wholeDayRate);
    } else {
        enterRows(*dialog, ends, rates);
    }
    // The whole-day field and the rows exclude each other: one is enabled exactly when the other
    // is not.
    QCOMPARE(child<QLineEdit>(*dialog, QStringLiteral("CNoChange"))->isEnabled(), wholeDay);
    for (int row = 1; row <= 5; ++row) {
        // With `openRows` at 3, rows 1 to 3 are enabled and rows 4 and 5 are not; with 0 the
        // whole-day choice disables them all.
        QCOMPARE(endBox(*dialog, row)->isEnabled(), row <= openRows);
        QCOMPARE(rateField(*dialog, row)->isEnabled(), row <= openRows);
    }
    click(*dialog, "BOK");
    QVERIFY(rig.front.messages.isEmpty());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    const TariffTable& written = weekend ? rig.entry().weekend : rig.entry().weekday;
    const TariffTable& untouched = weekend ? rig.entry().weekday : rig.entry().weekend;
    QCOMPARE(hoursOf(written), hours);
    QCOMPARE(ratesOf(written), stored);
    // Still the ends put in at the start, so OK wrote to one table and not to both.
    QCOMPARE(hoursOf(untouched), (QList<int>{1, 2, 3, 4, 24}));
}

// The opposite direction of the previous table: stored bands on the left, the texts and row labels
// they must produce on the right.
void TestConnectionEditor::tableShown_data()
{
    QTest::addColumn<QList<int>>("hours");
    QTest::addColumn<QList<double>>("rates");
    QTest::addColumn<bool>("wholeDay");
    QTest::addColumn<QString>("wholeDayRate");
    QTest::addColumn<QStringList>("ends");
    QTest::addColumn<QStringList>("shownRates");
    QTest::addColumn<QStringList>("labels");

    // A row's label carries the end of the row above it: row 2 says "Von 8.00 Uhr bis" because row
    // 1 ends at 8. Rows after the one that reaches 24 show nothing.
    QTest::newRow("8/18/24") << QList<int>{8, 18, 24, -1, -1}
                             << QList<double>{3.9, 4.9, 2.9, -1, -1} << false << QString()
                             << QStringList{"8.00", "18.00", "24.00", "", ""}
                             << QStringList{"3,9", "4,9", "2,9", "", ""}
                             << QStringList{"00.00 Uhr bis", "Von 8.00 Uhr bis",
                                            "Von 18.00 Uhr bis", "", ""};
    // A whole amount is shown with one decimal, 4 as "4,0", and 1.555 is rounded up to "1,56". The
    // bands after the first 24 hold 24 as well, yet their rows stay empty.
    QTest::newRow("whole rates and cents")
        << QList<int>{23, 24, 24, 24, 24} << QList<double>{4, 1.555, 0, 0, 0} << false << QString()
        << QStringList{"23.00", "24.00", "", "", ""} << QStringList{"4,0", "1,56", "", "", ""}
        << QStringList{"00.00 Uhr bis", "Von 23.00 Uhr bis", "", "", ""};
    // A first end of 24 means the whole day whatever follows it, so a fresh entry opens with the
    // single rate "0,0" and empty rows.
    QTest::newRow("fresh entry") << QList<int>{24, 24, 24, 24, 24} << QList<double>{0, 0, 0, 0, 0}
                                 << true << QStringLiteral("0,0") << QStringList(5, QString())
                                 << QStringList(5, QString())
                                 << QStringList{"00.00 Uhr bis", "", "", "", ""};
    QTest::newRow("whole-day marker")
        << QList<int>{24, 0, 0, 0, 0} << QList<double>{12.5, -1, -1, -1, -1} << true
        << QStringLiteral("12,5") << QStringList(5, QString()) << QStringList(5, QString())
        << QStringList{"00.00 Uhr bis", "", "", "", ""};
}

void TestConnectionEditor::tableShown()
{
    QFETCH(QList<int>, hours);
    QFETCH(QList<double>, rates);
    QFETCH(bool, wholeDay);
    QFETCH(QString, wholeDayRate);
    QFETCH(QStringList, ends);
    QFETCH(QStringList, shownRates);
    QFETCH(QStringList, labels);

    Rig rig;
    // The two tables differ in nothing but the interval, 1 against 3. That is what proves further
    // down that each dialog reads its own table.
    rig.entry().weekday = table(hours, rates, 1);
    rig.entry().weekend = table(hours, rates, 3);
    TNewConnect editor(rig.engine, rig.request());
    TFWeekend weekend(rig.engine, rig.request());
    for (QDialog* dialog : {static_cast<QDialog*>(&editor), static_cast<QDialog*>(&weekend)}) {
        QCOMPARE(child<QRadioButton>(*dialog, QStringLiteral("RNoChange"))->isChecked(), wholeDay);
        QCOMPARE(child<QRadioButton>(*dialog, QStringLiteral("RChange"))->isChecked(), !wholeDay);
        QCOMPARE(child<QLineEdit>(*dialog, QStringLiteral("CNoChange"))->text(), wholeDayRate);
        for (int row = 1; row <= 5; ++row) {
            QCOMPARE(endBox(*dialog, row)->currentText(), ends[row - 1]);
            QCOMPARE(rateField(*dialog, row)->text(), shownRates[row - 1]);
            QCOMPARE(child<QLabel>(*dialog, QStringLiteral("LFrom%1").arg(row))->text(),
                     labels[row - 1]);
        }
    }
    QCOMPARE(child<QComboBox>(editor, QStringLiteral("CIntervall"))->currentIndex(), 1);
    QCOMPARE(child<QComboBox>(weekend, QStringLiteral("CIntervall"))->currentIndex(), 3);
    // Row 2 offers the hours after row 1's end.
    if (!wholeDay) {
        // With row 1 ending at 8 the first offer is "9.00". With 23 it is "24.00", which is then
        // also the last.
        QCOMPARE(endBox(editor, 2)->itemText(0), QStringLiteral("%1.00").arg(hours[0] + 1));
        QCOMPARE(endBox(editor, 2)->itemText(endBox(editor, 2)->count() - 1),
                 QStringLiteral("24.00"));
    }
}

// Changes the end of row 1 after the rows below it were filled. What they held depended on the old
// end and has to go.
void TestConnectionEditor::rowOneToWholeDay()
{
    Rig rig;
    rig.entry().weekday = table({8, 18, 20, 22, 24}, {3.9, 4.9, 2.9, 1.9, 0.9});
    TNewConnect editor(rig.engine, rig.request());
    // The fifth row is open at first, so finding it closed below is an effect of the next step.
    QVERIFY(endBox(editor, 5)->isEnabled());
    // Row 1 now covers the whole day and there is no hour left for a second row to end at.
    endBox(editor, 1)->setCurrentText(QStringLiteral("24.00"));
    for (int row = 2; row <= 5; ++row) {
        QVERIFY(!endBox(editor, row)->isEnabled());
        QVERIFY(!rateField(editor, row)->isEnabled());
        QCOMPARE(endBox(editor, row)->currentText(), QString());
        QCOMPARE(rateField(editor, row)->text(), QString());
        QCOMPARE(child<QLabel>(editor, QStringLiteral("LFrom%1").arg(row))->text(), QString());
    }
    click(editor, "BOK");
    // Stored as bands, not as the whole-day choice: the unused ends are -1, where the whole-day
    // button would have left zeros. Row 1 keeps its rate of 3.9.
    QCOMPARE(hoursOf(rig.entry().weekday), (QList<int>{24, -1, -1, -1, -1}));
    QCOMPARE(ratesOf(rig.entry().weekday), (QList<double>{3.9, -1, -1, -1, -1}));

    // An earlier end in row 1 starts row 2 afresh; the rows after it close.
    TNewConnect again(rig.engine, rig.request());
    rig.entry().weekday = table({8, 18, 24, -1, -1}, {3.9, 4.9, 2.9, -1, -1});
    // The table was replaced after the editor had been built, so the controls have to be loaded
    // again.
    again.FormShow();
    // Moving row 1 from 8.00 to 6.00 gives row 2 the hours from 7.00 on and drops its old end of
    // 18.00. Without an end in row 2 there is nothing for row 3 to start from, so that one closes.
    endBox(again, 1)->setCurrentText(QStringLiteral("6.00"));
    QCOMPARE(child<QLabel>(again, QStringLiteral("LFrom2"))->text(),
             QStringLiteral("Von 6.00 Uhr bis"));
    QCOMPARE(endBox(again, 2)->itemText(0), QStringLiteral("7.00"));
    QCOMPARE(endBox(again, 2)->currentText(), QString());
    QVERIFY(endBox(again, 2)->isEnabled());
    QVERIFY(!endBox(again, 3)->isEnabled());
    QCOMPARE(endBox(again, 3)->currentText(), QString());
}

void TestConnectionEditor::missingWholeDay_data()
{
    QTest::addColumn<bool>("weekend");
    QTest::newRow("weekdays") << false;
    QTest::newRow("weekends") << true;
}

// An OK with hours left uncovered has to warn, keep the dialog open with its entries and store
// nothing. Once the gap is filled, the same dialog must accept.
void TestConnectionEditor::missingWholeDay()
{
    QFETCH(bool, weekend);
    Rig rig;
    // The values a fresh entry starts with; both tables must still hold them after the refused OK.
    const TariffTable before = table({24, 24, 24, 24, 24}, {0, 0, 0, 0, 0});
    std::unique_ptr<QDialog> dialog;
    if (weekend)
        dialog = std::make_unique<TFWeekend>(rig.engine, rig.request());
    else
        dialog = std::make_unique<TNewConnect>(rig.engine, rig.request());
    // Shown so that the later checks of `isVisible` can tell an open dialog from a closed one.
    dialog->show();
    // Covers the day up to 18.00 and leaves 18 to 24 without a rate. Row 3 is open and waiting for
    // an end.
    enterRows(*dialog, {"8.00", "18.00"}, {"3,9", "4,9"});
    QVERIFY(endBox(*dialog, 3)->isEnabled());
    click(*dialog, "BOK");
    QCOMPARE(rig.front.messages.size(), 1);
    const MessageBox& warning = rig.front.messages.first();
    QCOMPARE(warning.icon, MessageIcon::Warning);
    if (weekend) {
        QCOMPARE(warning.title, QStringLiteral("Tallix - Am Wochenende Zeiten vergessen..."));
        QCOMPARE(warning.text,
                 QStringLiteral("Bei den Abrechnungs-Einstellungen sind nicht alle Zeiträume "
                                "abgedeckt.\nDamit Tallix korrekt läuft, muss jedem Zeitpunkt ein "
                                "entsprechendes Verbindungsentgelt zugeordnet sein."));
        // The weekend dialog has no tariff page to bring forward; the weekday editor asks for it
        // once.
        QCOMPARE(rig.tariffPageShown, 0);
    } else {
        QCOMPARE(warning.title, QStringLiteral("Tallix - Zeiten vergessen..."));
        QCOMPARE(warning.text,
                 QStringLiteral("Bei den Abrechnungs-Einstellungen sind für den Eintrag "
                                "\"Anbieter\" nicht alle Zeiträume abgedeckt.\nDamit Tallix "
                                "korrekt läuft, muss jedem Zeitpunkt ein entsprechendes "
                                "Verbindungsentgelt zugeordnet werden."));
        QCOMPARE(rig.tariffPageShown, 1);
    }
    // Still open with everything entered; nothing written.
    QVERIFY(dialog->isVisible());
    QCOMPARE(endBox(*dialog, 2)->currentText(), QStringLiteral("18.00"));
    QCOMPARE(rateField(*dialog, 2)->text(), QStringLiteral("4,9"));
    QVERIFY(child<QPushButton>(*dialog, QStringLiteral("BOK"))->isEnabled());
    QVERIFY(endBox(*dialog, 3)->isEnabled());
    QCOMPARE(hoursOf(rig.entry().weekday), hoursOf(before));
    QCOMPARE(hoursOf(rig.entry().weekend), hoursOf(before));

    // Gives the open row its end and leaves the rate empty, which counts as 0. The day is covered
    // and OK goes through.
    endBox(*dialog, 3)->setCurrentText(QStringLiteral("24.00"));
    click(*dialog, "BOK");
    QVERIFY(!dialog->isVisible());
    QCOMPARE(hoursOf(weekend ? rig.entry().weekend : rig.entry().weekday),
             (QList<int>{8, 18, 24, -1, -1}));
}

// Each row lists the keys pressed and the text that must remain. A refused key is dropped and
// typing goes on, so "1,5,3" ends as "1,53".
void TestConnectionEditor::rateKeys_data()
{
    QTest::addColumn<bool>("weekend");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("second separator refused") << false << "1,5,3"
                                              << "1,53";
    QTest::newRow("point becomes comma") << false << "1.5.3"
                                         << "1,53";
    // The sign, the letters and the blank are dropped one by one, and the two digits on either
    // side of them join to "25".
    QTest::newRow("letters and signs refused") << false << "-2a x5"
                                               << "25";
    // After "12", the backspace takes away the 2 and the 3 follows, which gives "13".
    QTest::newRow("backspace") << false << "12\b3"
                               << "13";
    QTest::newRow("six digits") << false << "1234567"
                                << "123456";
    QTest::newRow("two decimals") << false << "12,345"
                                  << "12,34";
    QTest::newRow("two decimals at weekends") << true << "12,345"
                                              << "12,34";
    QTest::newRow("largest rate") << false << "999999,99"
                                  << "999999,99";
    // The third decimal is refused, and what stays is the largest rate the field can hold.
    QTest::newRow("largest rate at weekends") << true << "999999,999"
                                              << "999999,99";
}

void TestConnectionEditor::rateKeys()
{
    QFETCH(bool, weekend);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Rig rig;
    std::unique_ptr<QDialog> dialog;
    if (weekend)
        dialog = std::make_unique<TFWeekend>(rig.engine, rig.request());
    else
        dialog = std::make_unique<TNewConnect>(rig.engine, rig.request());
    // Sends one key at a time so that each passes the field's own filter. The backspace needs a
    // key code because `keyClicks` sends text. A failed comparison leaves this lambda and not the
    // test function.
    const auto type = [&](QLineEdit* field) {
        field->clear();
        for (QChar c : typed) {
            if (c == QLatin1Char('\b'))
                QTest::keyClick(field, Qt::Key_Backspace);
            else
                QTest::keyClicks(field, QString(c));
        }
        QCOMPARE(field->text(), shown);
    };
    type(child<QLineEdit>(*dialog, QStringLiteral("CNoChange")));
    // Switches to bands with one row up to 24.00 and an empty rate list, so the rate field of row
    // 1 is open for typing.
    enterRows(*dialog, {"24.00"}, {});
    type(rateField(*dialog, 1));
}

// Shows how the number is cut on OK: two leading zeros are dropped once. "0049301" becomes "49301"
// and "000" becomes "0", while a single zero as in "0301" stays.
void TestConnectionEditor::numberField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("two zeros dropped") << "0049301"
                                       << "49301";
    QTest::newRow("one zero kept") << "0301"
                                   << "0301";
    QTest::newRow("three zeros") << "000"
                                 << "0";
    QTest::newRow("no zero") << "19301"
                             << "19301";
    QTest::newRow("digits only") << "0a1-9+"
                                 << "019";
    QTest::newRow("empty") << ""
                           << "";
}

void TestConnectionEditor::numberField()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Rig rig;
    TNewConnect editor(rig.engine, rig.request());
    auto* number = child<QLineEdit>(editor, QStringLiteral("ENumber"));
    // The editor puts "00" in front of the stored "19301". OK takes the pair away again, so
    // opening and confirming leaves the number as it was.
    QCOMPARE(number->text(), QStringLiteral("0019301"));
    // Removes the shown prefix, so that the typed text is the whole content.
    number->clear();
    QTest::keyClicks(number, typed);
    click(editor, "BOK");
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(rig.entry().Number, stored);
}

// With number and detection disabled, the number field stands empty. OK must leave both stored
// values alone instead of saving the blank, while the name is still taken over.
void TestConnectionEditor::numberFieldDisabled()
{
    Rig rig;
    // Set to true so that a loss of the flag on OK would be noticed.
    rig.entry().Detect = true;
    EditorRequest request = rig.request();
    request.numberAndDetectDisabled = true;
    TNewConnect editor(rig.engine, request);
    auto* number = child<QLineEdit>(editor, QStringLiteral("ENumber"));
    auto* detect = child<QCheckBox>(editor, QStringLiteral("CDetect"));
    QVERIFY(!number->isEnabled());
    QVERIFY(!detect->isEnabled());
    QCOMPARE(number->text(), QString());
    child<QLineEdit>(editor, QStringLiteral("EName"))->setText(QStringLiteral("Neu"));
    click(editor, "BOK");
    QCOMPARE(rig.entry().Number, QStringLiteral("19301"));
    QCOMPARE(rig.entry().Name, QStringLiteral("Neu"));
    QVERIFY(rig.entry().Detect);
}

void TestConnectionEditor::weekendUnticked()
{
    Rig rig;
    ConnectEntry& e = rig.entry();
    e.SpecialforWeekend = true;
    // All five bands are in use, so the result shows exactly which of them the reset touches.
    e.weekend = table({6, 12, 18, 20, 24}, {1, 2, 3, 4, 7.5}, 1);
    TNewConnect editor(rig.engine, rig.request());
    auto* weekend = child<QCheckBox>(editor, QStringLiteral("CWeekend"));
    auto* button = child<QPushButton>(editor, QStringLiteral("BWeekend"));
    QVERIFY(weekend->isChecked());
    QVERIFY(button->isEnabled());
    // Unticking closes the way to the weekend dialog at once; the table changes on OK.
    weekend->click();
    QVERIFY(!button->isEnabled());
    click(editor, "BOK");
    QVERIFY(!e.SpecialforWeekend);
    // Band 4 is left as it was.
    QCOMPARE(hoursOf(e.weekend), (QList<int>{24, -1, -1, -1, 24}));
    // The reset writes 0 to the first band and -1 to the next three. The last one, number 4
    // counted from 0, keeps 7.5 as it keeps its end of 24, and the interval is not touched either.
    QCOMPARE(ratesOf(e.weekend), (QList<double>{0, -1, -1, -1, 7.5}));
    QCOMPARE(e.weekend.TimeIndex, 1);

    // Ticked, the weekend table stays.
    e.SpecialforWeekend = false;
    // A table with a second band that the reset would erase, so it can prove that nothing was
    // reset.
    e.weekend = table({6, 24, -1, -1, -1}, {1, 2, -1, -1, -1});
    TNewConnect ticked(rig.engine, rig.request());
    QVERIFY(!child<QPushButton>(ticked, QStringLiteral("BWeekend"))->isEnabled());
    child<QCheckBox>(ticked, QStringLiteral("CWeekend"))->click();
    QVERIFY(child<QPushButton>(ticked, QStringLiteral("BWeekend"))->isEnabled());
    click(ticked, "BOK");
    QVERIFY(e.SpecialforWeekend);
    QCOMPARE(hoursOf(e.weekend), (QList<int>{6, 24, -1, -1, -1}));
}

// A weekend table with a gap is harmless until the weekend box is ticked. Then the editor's OK
// checks it too, and a refusal must leave the name and the flag unwritten.
void TestConnectionEditor::weekendNotCovered()
{
    Rig rig;
    rig.entry().weekend = table({18, -1, -1, -1, -1}, {1, -1, -1, -1, -1});
    TNewConnect editor(rig.engine, rig.request());
    editor.show();
    child<QLineEdit>(editor, QStringLiteral("EName"))->setText(QStringLiteral("Geändert"));
    child<QCheckBox>(editor, QStringLiteral("CWeekend"))->setChecked(true);
    click(editor, "BOK");
    QCOMPARE(rig.front.titles(),
             QStringList{QStringLiteral("Tallix - Am Wochenende Zeiten vergessen...")});
    // Names "Anbieter" although the field already says "Geändert": the text uses the entry's
    // stored name, which this OK has not reached.
    QCOMPARE(rig.front.messages.first().text,
             QStringLiteral("Bei den Abrechnungs-Einstellungen sind für den Eintrag "
                            "\"Anbieter\"  im Wochenend-Bereich nicht alle Zeiträume "
                            "abgedeckt.\nDamit Tallix korrekt läuft, muss jedem Zeitpunkt ein "
                            "entsprechendes Verbindungsentgelt zugeordnet werden."));
    // The gap lies in the weekend table, so the tariff page is not asked for.
    QCOMPARE(rig.tariffPageShown, 0);
    QVERIFY(editor.isVisible());
    QCOMPARE(rig.entry().Name, QStringLiteral("Anbieter"));
    QVERIFY(!rig.entry().SpecialforWeekend);
}

// A rate that cannot be read stops the OK with an error message. The values are written one after
// the other, so this stop leaves the entry partly updated.
void TestConnectionEditor::rateNoNumber()
{
    Rig rig;
    TNewConnect editor(rig.engine, rig.request());
    editor.show();
    enterRows(editor, {"8.00", "18.00", "24.00"}, {"3,9", "4,9", "2,9"});
    // Pasted text passes no key filter.
    rateField(editor, 2)->setText(QStringLiteral("4,9,1"));
    child<QLineEdit>(editor, QStringLiteral("EName"))->setText(QStringLiteral("Neu"));
    click(editor, "BOK");
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Fehlercode 8720")});
    QVERIFY(rig.front.messages.first().text.startsWith(
        QStringLiteral("Folgender Fehler trat bei den Tarif-Einstellungen auf:\n'4,9,1'")));
    QVERIFY(rig.front.messages.first().text.endsWith(
        QStringLiteral("(Bitte auch die Fehler-Nummer aus der Titelleiste mit angeben).")));
    QVERIFY(editor.isVisible());
    QCOMPARE(rateField(editor, 2)->text(), QStringLiteral("4,9,1"));
    // What came before the stop is taken over.
    QCOMPARE(rig.entry().Name, QStringLiteral("Neu"));
    // Row 1 was complete before the stop at row 2, so its end and its rate are stored.
    QCOMPARE(rig.entry().weekday.Hour[0], 8);
    QCOMPARE(rig.entry().weekday.HourCost[0], 3.9);
    // Not the 18 that was entered: 24 is what the fresh entry held here, so row 2 was not written.
    QCOMPARE(rig.entry().weekday.Hour[1], 24);

    // A whole-day rate that is no number.
    rig.front.messages.clear();
    child<QRadioButton>(editor, QStringLiteral("RNoChange"))->setChecked(true);
    // Two separators without a digit make no number either, and the whole-day rate ends in the
    // same message.
    child<QLineEdit>(editor, QStringLiteral("CNoChange"))->setText(QStringLiteral(",,"));
    click(editor, "BOK");
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Fehlercode 8720")});
    QVERIFY(editor.isVisible());
}

// Pasted rates pass the rule of typed ones: no sign, no words, no exponent,
// two decimals, six digits before the separator.
void TestConnectionEditor::ratePasted_data()
{
    QTest::addColumn<bool>("weekend");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");

    // Adds each case twice, once for the editor and once for the weekend dialog, with a suffix
    // that keeps the row names apart.
    for (bool weekend : {false, true}) {
        const auto row = [weekend](const char* name, const char* pasted, const char* shown) {
            QTest::addRow("%s%s", name, weekend ? " at weekends" : "")
                << weekend << pasted << shown;
        };
        // "3,9" is the rate the field held before. It is the expected text wherever the paste is
        // refused.
        row("negative", "-5", "3,9");
        row("nan", "nan", "3,9");
        row("inf", "inf", "3,9");
        row("exponent", "1e3", "3,9");
        row("seven digits", "1234567", "3,9");
        // A paste is taken or refused as a whole. Typed, the same characters would leave "1,55",
        // but here the old rate stays.
        row("three decimals", "1,555", "3,9");
        row("point", "12.55", "12,55");
        row("long rate", "1234,56", "1234,56");
    }
}

void TestConnectionEditor::ratePasted()
{
    QFETCH(bool, weekend);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    // Pastes once by key and once by calling the slot, since a filter on key presses alone would
    // let the second way through.
    for (bool byKey : {true, false}) {
        // Built anew for each way, so both start with "3,9" in the field.
        Rig rig;
        // Two bands that cover the day: the rate field of row 1 is open and OK finds nothing to
        // complain about.
        rig.entry().weekday = table({8, 24, -1, -1, -1}, {3.9, 3.9, -1, -1, -1});
        rig.entry().weekend = table({8, 24, -1, -1, -1}, {3.9, 3.9, -1, -1, -1});
        rig.entry().SpecialforWeekend = true;
        std::unique_ptr<QDialog> dialog;
        if (weekend)
            dialog = std::make_unique<TFWeekend>(rig.engine, rig.request());
        else
            dialog = std::make_unique<TNewConnect>(rig.engine, rig.request());
        QLineEdit* field = rateField(*dialog, 1);
        QCOMPARE(field->text(), QStringLiteral("3,9"));
        QGuiApplication::clipboard()->setText(pasted);
        field->selectAll();
        if (byKey)
            QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
        else
            field->paste();
        QCOMPARE(field->text(), shown);
        click(*dialog, "BOK");
        QVERIFY2(rig.front.messages.isEmpty(),
                 qPrintable(rig.front.titles().join(QLatin1Char('|'))));
        const TariffTable& stored = weekend ? rig.entry().weekend : rig.entry().weekday;
        // The number expected in the entry comes from the shown text with the comma turned into a
        // point, "12,55" to 12.55. It is done on a copy because `replace` changes the string it is
        // called on and the second pass needs the original.
        QCOMPARE(stored.HourCost[0],
                 QString(shown).replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
    }
}

// A rate as long as the largest the fields take is shown whole in both
// dialogs and stored as it was.
void TestConnectionEditor::longRatesShownWhole()
{
    Rig rig;
    rig.entry().weekday = table({8, 18, 24, -1, -1}, {1234.56, 999999.99, 0.01, -1, -1});
    rig.entry().weekend = table({8, 18, 24, -1, -1}, {12.55, 999999.99, 1234.56, -1, -1});
    rig.entry().SpecialforWeekend = true;
    // Copies, not references: the OK clicks below write into the entry these are compared with.
    const TariffTable weekday = rig.entry().weekday;
    const TariffTable weekend = rig.entry().weekend;
    TFWeekend weekendDialog(rig.engine, rig.request());
    QCOMPARE(rateField(weekendDialog, 1)->text(), QStringLiteral("12,55"));
    QCOMPARE(rateField(weekendDialog, 2)->text(), QStringLiteral("999999,99"));
    QCOMPARE(rateField(weekendDialog, 3)->text(), QStringLiteral("1234,56"));
    // Confirmed before the editor is opened. The editor's OK then has to leave this table alone,
    // which it does because the weekend box is ticked.
    click(weekendDialog, "BOK");
    TNewConnect editor(rig.engine, rig.request());
    QCOMPARE(rateField(editor, 1)->text(), QStringLiteral("1234,56"));
    QCOMPARE(rateField(editor, 2)->text(), QStringLiteral("999999,99"));
    QCOMPARE(rateField(editor, 3)->text(), QStringLiteral("0,01"));
    click(editor, "BOK");
    QVERIFY2(rig.front.messages.isEmpty(), qPrintable(rig.front.titles().join(QLatin1Char('|'))));
    QCOMPARE(ratesOf(rig.entry().weekday), ratesOf(weekday));
    QCOMPARE(ratesOf(rig.entry().weekend), ratesOf(weekend));
}

// The prices besides time as an entry holds them: shown, and stored again
// as they were by an OK that changes nothing.
void TestConnectionEditor::volumeShownAndKept_data()
{
    // The columns hold the stored tariff, the five field texts in the order of `kVolumeFields`,
    // and the choice shown in each of the two lists.
    QTest::addColumn<VolumeTariff>("stored");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("beyond");

    const QString blockPrice = QStringLiteral("Preis je Block berechnen");
    const QString hangUp = QStringLiteral("Verbindung trennen");
    // A tariff with nothing set shows a block of "1 MB", which stands for 1000 KB in these tables,
    // and charging by block beyond the pass.
    QTest::newRow("nothing besides time")
        << VolumeTariff{} << QStringList{"0,0", "0,0", "0,0", "0,0", "0"} << "1 MB" << blockPrice;
    QTest::newRow("block price and fees")
        << volumeTariff(0.5, 100, 9.9, 12, 0, 0, 0) << QStringList{"0,5", "9,9", "12,0", "0,0", "0"}
        << "100 KB" << blockPrice;
    QTest::newRow("day pass hanging up")
        << volumeTariff(0, 10, 0, 0, 149.99, 1000000, 1)
        << QStringList{"0,0", "0,0", "0,0", "149,99", "1000000"} << "10 KB" << hangUp;
    QTest::newRow("smallest amounts")
        << volumeTariff(0.01, 1, 0.01, 0.01, 0.01, 1, 0)
        << QStringList{"0,01", "0,01", "0,01", "0,01", "1"} << "1 KB" << blockPrice;
    QTest::newRow("largest amounts")
        << volumeTariff(999999.99, 1000, 999999.99, 999999.99, 999999.99, 1000000000000000ULL, 1)
        << QStringList{"999999,99", "999999,99", "999999,99", "999999,99", "1000000000000000"}
        << "1 MB" << hangUp;
    // 7 is none of the four block sizes. The list shows it with a note that it is invalid and does
    // not replace it, and OK must store the 7 again.
    QTest::newRow("block from a hand-edited file")
        << volumeTariff(2.5, 7, 0, 0, 0, 0, 0) << QStringList{"2,5", "0,0", "0,0", "0,0", "0"}
        << "7 KB (ungültig)" << blockPrice;
    QTest::newRow("block of none")
        << volumeTariff(2.5, 0, 0, 0, 0, 0, 1) << QStringList{"2,5", "0,0", "0,0", "0,0", "0"}
        << "0 KB (ungültig)" << hangUp;
    // The same rule for the choice beyond the pass: 5 is neither 0 nor 1 and is shown and kept as
    // it is.
    QTest::newRow("beyond the pass from a hand-edited file")
        << volumeTariff(0, 1000, 0, 0, 5, 2000, 5)
        << QStringList{"0,0", "0,0", "0,0", "5,0", "2000"} << "1 MB"
        << "5 (ungültig)";
}

void TestConnectionEditor::volumeShownAndKept()
{
    QFETCH(VolumeTariff, stored);
    QFETCH(QStringList, texts);
    QFETCH(QString, block);
    QFETCH(QString, beyond);

    Rig rig;
    rig.entry().volume = stored;
    TNewConnect editor(rig.engine, rig.request());
    editor.show();
    // Waits until the window is on screen, because the field widths measured below depend on a
    // finished layout.
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto* pages = child<QTabWidget>(editor, QStringLiteral("PageControl"));
    // Brings the volume page to the front so that its fields are laid out too.
    pages->setCurrentWidget(child<QWidget>(editor, QStringLiteral("TSVolume")));
    QCOMPARE(volumeTexts(editor), texts);
    QCOMPARE(child<QComboBox>(editor, QStringLiteral("CVolumeBlock"))->currentText(), block);
    QCOMPARE(child<QComboBox>(editor, QStringLiteral("CDayPassOver"))->currentText(), beyond);
    // Each amount is shown whole, inside the field's frame.
    for (const QString& name : kVolumeFields) {
        QLineEdit* field = child<QLineEdit>(editor, name);
        const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
        // The text plus the frame on both sides and four pixels must fit. With a frame of 2 that
        // makes 8 pixels more than the text is wide.
        QVERIFY2(field->fontMetrics().horizontalAdvance(field->text()) + 2 * frame + 4 <=
                     field->width(),
                 qPrintable(name));
    }
    // Showing the editor again lists a hand-edited choice once.
    editor.FormShow();
    // The four fixed sizes, plus one for a size that is not among them. A second load that added
    // the extra line again would make it 6.
    QCOMPARE(child<QComboBox>(editor, QStringLiteral("CVolumeBlock"))->count(),
             block.endsWith(QStringLiteral("(ungültig)")) ? 5 : 4);
    click(editor, "BOK");
    QVERIFY2(rig.front.messages.isEmpty(), qPrintable(rig.front.titles().join(QLatin1Char('|'))));
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(rig.entry().volume, stored);
}

// Typed as the user types: the fields take what the rate fields take, the
// volume whole kilobytes up to the largest; the lists' choices are stored.
void TestConnectionEditor::volumeEntered_data()
{
    // `block` and `beyond` are positions in the lists, not stored values: position 2 stores a
    // block of 100 KB. A value of -1 leaves the list alone.
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("beyond");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<VolumeTariff>("stored");

    // A typed point turns into a comma, so "9.9" reads "9,9". Position 1 of the second list is
    // stored as 1, hanging up.
    QTest::newRow("comma and point") << QStringList{"0,5", "9.9", "12", "149,99", "1000000"} << 2
                                     << 1 << QStringList{"0,5", "9,9", "12", "149,99", "1000000"}
                                     << volumeTariff(0.5, 100, 9.9, 12, 149.99, 1000000, 1);
    QTest::newRow("emptied fields are 0")
        << QStringList(5, QString()) << 0 << 0 << QStringList(5, QString())
        << volumeTariff(0, 1, 0, 0, 0, 0, 0);
    // Field by field: the seventh digit, the third decimal, the sign and the letter, and the
    // second separator are dropped. The volume takes no decimals, so "12a3.4" runs together to
    // 1234.
    QTest::newRow("keys beyond the rule refused")
        << QStringList{"1234567", "1,555", "-2a", "1,5,3", "12a3.4"} << 3 << 0
        << QStringList{"123456", "1,55", "2", "1,53", "1234"}
        << volumeTariff(123456, 1000, 1.55, 2, 1.53, 1234, 0);
    // The 17th character of the volume is cut, which leaves exactly the largest value, 1 followed
    // by 15 zeros.
    QTest::newRow("largest amounts")
        << QStringList{"999999,999", "9999999", "999999,99", "999999,99", "10000000000000000"} << 1
        << 1 << QStringList{"999999,99", "999999", "999999,99", "999999,99", "1000000000000000"}
        << volumeTariff(999999.99, 10, 999999, 999999.99, 999999.99, 1000000000000000ULL, 1);
    // Fifteen nines still lie below the largest volume. The sixteenth would go beyond it and is
    // refused although the field has room for it.
    QTest::newRow("volume above the largest refused")
        << QStringList{"", "", "", "", "9999999999999999"} << 1 << 0
        << QStringList{"", "", "", "", "999999999999999"}
        << volumeTariff(0, 10, 0, 0, 0, 999999999999999ULL, 0);
    // Nothing chosen: the choices read from the file stay.
    QTest::newRow("hand-edited choices kept")
        << QStringList{"3", "", "", "", ""} << -1 << -1 << QStringList{"3", "", "", "", ""}
        << volumeTariff(3, 7, 0, 0, 0, 0, 5);
}

void TestConnectionEditor::volumeEntered()
{
    QFETCH(QStringList, typed);
    QFETCH(int, block);
    QFETCH(int, beyond);
    QFETCH(QStringList, shown);
    QFETCH(VolumeTariff, stored);

    Rig rig;
    // Values that differ from what the rows expect in the text fields, so one that was not
    // replaced is noticed. The block of 7 and the 5 are on neither list and must survive where
    // nothing is chosen.
    rig.entry().volume = volumeTariff(8, 7, 8, 8, 8, 8, 5);
    TNewConnect editor(rig.engine, rig.request());
    for (int i = 0; i < kVolumeFields.size(); ++i) {
        QLineEdit* field = child<QLineEdit>(editor, kVolumeFields[i]);
        field->clear();
        QTest::keyClicks(field, typed[i]);
    }
    QCOMPARE(volumeTexts(editor), shown);
    // The extra line for the 7 KB block does not shift the fixed sizes: positions 0 to 3 still
    // mean 1, 10, 100 and 1000 KB.
    if (block >= 0)
        child<QComboBox>(editor, QStringLiteral("CVolumeBlock"))->setCurrentIndex(block);
    if (beyond >= 0)
        child<QComboBox>(editor, QStringLiteral("CDayPassOver"))->setCurrentIndex(beyond);
    click(editor, "BOK");
    QVERIFY2(rig.front.messages.isEmpty(), qPrintable(rig.front.titles().join(QLatin1Char('|'))));
    QCOMPARE(rig.entry().volume, stored);
}

// Text that came in past the keys and is no amount the field takes: the
// message names the field, the editor stays open on it with the text, and
// nothing of the editor reaches the entry until it is put right.
void TestConnectionEditor::volumeRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");

    // Starts with the quotation mark that closes the refused text, so the rows below append it
    // directly after their value.
    const QString price = QStringLiteral(
        "' liegt nicht im erlaubten Bereich von 0 bis 999999,99 (höchstens zwei Nachkommastellen)");
    const QString volume =
        QStringLiteral("' liegt nicht im erlaubten Bereich von 0 bis 1000000000000000");
    // Text that is no number gets a message of its own; a number outside the limits gets the one
    // with the range.
    QTest::newRow("block price no number")
        << "EVolumeCost"
        << "1,2,3"
        << "Preis je begonnenem Block: '1,2,3' ist kein gültiger Gleitkommawert";
    QTest::newRow("fee too large") << "EConnectFee"
                                   << "1000000"
                                   << "Einwahlgebühr je Verbindung: '1000000" + price;
    // Too many decimals count as outside the range, since 1,555 is a number but not one the field
    // may hold.
    QTest::newRow("minimum with three decimals") << "EMinimumCost"
                                                 << "1,555"
                                                 << "Mindestpreis je Verbindung: '1,555" + price;
    QTest::newRow("negative pass") << "EDayPass"
                                   << "-1"
                                   << "Tagespass je Nutzungstag: '-1" + price;
    // One above the largest volume. It has 16 digits and so passes the length limit of the field.
    QTest::newRow("volume above the largest")
        << "EDayPassVolume"
        << "1000000000000001"
        << "Im Tagespass enthalten: '1000000000000001" + volume;
    // "1,5" is read as a number and refused by the range rule, while "12a" in the next row fails
    // as no whole number at all.
    QTest::newRow("volume with decimals") << "EDayPassVolume"
                                          << "1,5"
                                          << "Im Tagespass enthalten: '1,5" + volume;
    QTest::newRow("volume no number")
        << "EDayPassVolume"
        << "12a"
        << "Im Tagespass enthalten: '12a' ist kein gültiger ganzzahliger Wert";
}

void TestConnectionEditor::volumeRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, reason);

    Rig rig;
    // Covers the day, so the refusal can come from the volume page alone.
    rig.entry().weekday = table({8, 24, -1, -1, -1}, {3.9, 2.9, -1, -1, -1});
    rig.entry().volume = volumeTariff(1, 100, 2, 3, 4, 500, 0);
    // A copy of the whole entry, taken before the editor can change it.
    const ConnectEntry before = rig.entry();
    TNewConnect editor(rig.engine, rig.request());
    editor.show();
    auto* pages = child<QTabWidget>(editor, QStringLiteral("PageControl"));
    // Changes on every page, none of which may reach the entry.
    child<QLineEdit>(editor, QStringLiteral("EName"))->setText(QStringLiteral("Neu"));
    rateField(editor, 1)->setText(QStringLiteral("4,5"));
    for (const QString& name : kVolumeFields)
        child<QLineEdit>(editor, name)->setText(QStringLiteral("7"));
    child<QComboBox>(editor, QStringLiteral("CVolumeBlock"))->setCurrentIndex(0);
    // Set after the loop, which would otherwise replace the faulty text with its 7.
    QLineEdit* bad = child<QLineEdit>(editor, field);
    bad->setText(text);
    // Puts another page in front, so that finding the volume page current afterwards proves the
    // editor went there by itself.
    pages->setCurrentIndex(0);
    click(editor, "BOK");

    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Fehlercode 8720")});
    QCOMPARE(rig.front.messages.first().icon, MessageIcon::Error);
    QCOMPARE(rig.front.messages.first().text,
             QStringLiteral("Folgender Fehler trat bei den Tarif-Einstellungen auf:\n") + reason +
                 QStringLiteral("\n\nFalls Sie diese Meldung schon mehrmals erhalten haben, setzen "
                                "Sie sich bitte mit dem Autor in Verbindung (Bitte auch die "
                                "Fehler-Nummer aus der Titelleiste mit angeben)."));
    QVERIFY(editor.isVisible());
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TSVolume"));
    QCOMPARE(bad->text(), text);
    QVERIFY(child<QPushButton>(editor, QStringLiteral("BOK"))->isEnabled());
    // Unlike an unreadable rate in a band, which stops after the name is stored, a refused volume
    // field leaves the entry untouched.
    QCOMPARE(rig.entry().Name, before.Name);
    QCOMPARE(ratesOf(rig.entry().weekday), ratesOf(before.weekday));
    QCOMPARE(rig.entry().volume, before.volume);

    // Put right, all of it is taken over.
    bad->setText(QStringLiteral("7"));
    click(editor, "BOK");
    // Still the one message from the first attempt; the list was not cleared in between.
    QCOMPARE(rig.front.messages.size(), 1);
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(rig.entry().Name, QStringLiteral("Neu"));
    QCOMPARE(rig.entry().weekday.HourCost[0], 4.5);
    // The block is 1 because position 0 was chosen before the refused OK, so that choice survived
    // it too.
    QCOMPARE(rig.entry().volume, volumeTariff(7, 1, 7, 7, 7, 7, 0));
}

// Abbrechen leaves the entry's prices as they were, a hand-edited block
// size among them.
void TestConnectionEditor::volumeCancelled()
{
    Rig rig;
    const VolumeTariff stored = volumeTariff(1.5, 7, 2, 3, 4, 500, 1);
    rig.entry().volume = stored;
    TNewConnect editor(rig.engine, rig.request());
    editor.show();
    for (const QString& name : kVolumeFields)
        child<QLineEdit>(editor, name)->setText(QStringLiteral("9"));
    // Choosing a listed size replaces the 7 KB in the dialog. Cancel has to bring it back along
    // with the amounts.
    child<QComboBox>(editor, QStringLiteral("CVolumeBlock"))->setCurrentIndex(1);
    child<QComboBox>(editor, QStringLiteral("CDayPassOver"))->setCurrentIndex(0);
    click(editor, "BCancel");
    QCOMPARE(editor.result(), int(QDialog::Rejected));
    QCOMPARE(rig.entry().volume, stored);

    // And shown again, the editor shows what is stored.
    TNewConnect again(rig.engine, rig.request());
    QCOMPARE(volumeTexts(again), (QStringList{"1,5", "2,0", "3,0", "4,0", "500"}));
    QCOMPARE(child<QComboBox>(again, QStringLiteral("CVolumeBlock"))->currentText(),
             QStringLiteral("7 KB (ungültig)"));
}

// The two dialogs word this error differently: the weekend one puts the program name in the title,
// and for its second row the text ends in "ein." instead of "an.".
void TestConnectionEditor::timeFormat_data()
{
    QTest::addColumn<bool>("weekend");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("ending");
    QTest::newRow("weekday row 1") << false << 1 << "Uhrzeit hat falsches Format"
                                   << "an.";
    QTest::newRow("weekday row 2") << false << 2 << "Uhrzeit hat falsches Format"
                                   << "an.";
    QTest::newRow("weekend row 1") << true << 1 << "Tallix - Uhrzeit hat falsches Format"
                                   << "an.";
    QTest::newRow("weekend row 2") << true << 2 << "Tallix - Uhrzeit hat falsches Format"
                                   << "ein.";
}

void TestConnectionEditor::timeFormat()
{
    QFETCH(bool, weekend);
    QFETCH(int, row);
    QFETCH(QString, title);
    QFETCH(QString, ending);
    Rig rig;
    std::unique_ptr<QDialog> dialog;
    if (weekend)
        dialog = std::make_unique<TFWeekend>(rig.engine, rig.request());
    else
        dialog = std::make_unique<TNewConnect>(rig.engine, rig.request());
    dialog->show();
    enterRows(*dialog, {"6.00", "12.00", "24.00"}, {"1", "2", "3"});
    // An end time that lost its ".00" on the way.
    QComboBox* box = endBox(*dialog, row);
    // Added to the list first so that the next line can select it; the box does not offer "20" by
    // itself.
    box->addItem(QStringLiteral("20"));
    box->setCurrentText(QStringLiteral("20"));
    // A new end in one row clears the row after it. That row gets 24.00 again so that the day is
    // covered and the format is the one thing left to complain about.
    if (row < 3)
        endBox(*dialog, row + 1)->setCurrentText(QStringLiteral("24.00"));
    click(*dialog, "BOK");
    QCOMPARE(rig.front.titles(), QStringList{title});
    QCOMPARE(rig.front.messages.first().icon, MessageIcon::Error);
    QCOMPARE(rig.front.messages.first().text,
             QStringLiteral("Die Uhrzeit hat nicht das richtige Format. Bitte geben Sie Uhrzeiten "
                            "im Format \"HH.00\" ") +
                 ending);
    QVERIFY(dialog->isVisible());
}

// One index above the list and one below it, -1. The two message texts differ in their first
// sentence, so each row brings its own beginning.
void TestConnectionEditor::intervalOutOfRange_data()
{
    QTest::addColumn<bool>("weekend");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("lead");
    QTest::newRow("weekdays") << false << 7
                              << "Es ist ein interner Fehler aufgetreten, bitte überprüfen und "
                                 "korrigieren Sie falsche Einstellungen. Folgende Variable "
                                 "erzeugte den Fehler:\nTimeIndex: 7";
    QTest::newRow("weekends") << true << -1
                              << "Es ist ein interner Fehler aufgetreten. Bitte überprüfen und "
                                 "korrigieren Sie falsche Einstellungen. Folgende Variable "
                                 "erzeugte den Fehler:\nTimeIndex: -1";
}

void TestConnectionEditor::intervalOutOfRange()
{
    QFETCH(bool, weekend);
    QFETCH(int, index);
    QFETCH(QString, lead);
    Rig rig;
    (weekend ? rig.entry().weekend : rig.entry().weekday).TimeIndex = index;
    std::unique_ptr<QDialog> dialog;
    if (weekend)
        dialog = std::make_unique<TFWeekend>(rig.engine, rig.request());
    else
        dialog = std::make_unique<TNewConnect>(rig.engine, rig.request());
    // The message appears while the dialog is being built, before a control has been touched.
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Fehlercode 300")});
    QVERIFY2(rig.front.messages.first().text.startsWith(lead),
             qPrintable(rig.front.messages.first().text));
    auto* interval = child<QComboBox>(*dialog, QStringLiteral("CIntervall"));
    // An index outside the list falls back to "1 Minute", position 2, and the OK below stores that
    // 2 in place of the bad value.
    QCOMPARE(interval->currentText(), QStringLiteral("1 Minute"));
    click(*dialog, "BOK");
    QCOMPARE((weekend ? rig.entry().weekend : rig.entry().weekday).TimeIndex, 2);

    // A chosen interval is stored.
    std::unique_ptr<QDialog> again;
    if (weekend)
        again = std::make_unique<TFWeekend>(rig.engine, rig.request());
    else
        again = std::make_unique<TNewConnect>(rig.engine, rig.request());
    child<QComboBox>(*again, QStringLiteral("CIntervall"))->setCurrentIndex(1);
    click(*again, "BOK");
    QCOMPARE((weekend ? rig.entry().weekend : rig.entry().weekday).TimeIndex, 1);
    // The other table still holds the 2 of a fresh entry, so the chosen interval went to one
    // table.
    QCOMPARE((weekend ? rig.entry().weekday : rig.entry().weekend).TimeIndex, 2);
}

// Checks the tooltip on the dialer picture, which has to agree with what is really watched: the
// box in the editor and the general setting both count.
void TestConnectionEditor::dialerHint()
{
    const QString watched =
        QStringLiteral("Diese Verbindung wird durch den Tallix \"Dialer-Schutz\" überwacht.");
    const QString notWatched = QStringLiteral(
        "Diese Verbindung wird durch den Tallix \"Dialer-Schutz\"  NICHT überwacht.");
    Rig rig;
    rig.entry().DialerCheck = true;
    TNewConnect editor(rig.engine, rig.request());
    auto* picture = child<QLabel>(editor, QStringLiteral("DialImg"));
    auto* box = child<QCheckBox>(editor, QStringLiteral("CDialerSave"));
    QCOMPARE(picture->toolTip(), watched);
    // The tooltip changes with the click; the entry follows on OK.
    box->click();
    QCOMPARE(picture->toolTip(), notWatched);
    click(editor, "BOK");
    QVERIFY(!rig.entry().DialerCheck);

    // Dialer protection off in the settings: disabled, and so not watched.
    rig.entry().DialerCheck = true;
    EditorRequest request = rig.request();
    // Turns protection off in general. The box is disabled but keeps its tick, so the entry's
    // choice is not lost, while the tooltip says that the connection is not watched.
    request.dialerCheckDisabled = true;
    TNewConnect off(rig.engine, request);
    QVERIFY(!child<QCheckBox>(off, QStringLiteral("CDialerSave"))->isEnabled());
    QVERIFY(child<QCheckBox>(off, QStringLiteral("CDialerSave"))->isChecked());
    QCOMPARE(child<QLabel>(off, QStringLiteral("DialImg"))->toolTip(), notWatched);
}

// Replaces the functions that open the sub-dialogs with ones that report a failure, and expects a
// message from each caller and a dialog that can still be used.
void TestConnectionEditor::dialogsNotCreated()
{
    Rig rig;
    // This flag and the next tick the boxes that enable the two buttons clicked below.
    rig.entry().SpecialforWeekend = true;
    rig.entry().Feiertage = true;
    TNewConnect editor(rig.engine, rig.request());
    editor.setWeekendOpener([] { return DialogOutcome::NotCreated; });
    click(editor, "BWeekend");
    TFWeekend weekend(rig.engine, rig.request());
    weekend.setHolidayOpener([] { return DialogOutcome::NotCreated; });
    click(weekend, "BFeiertage");
    // In the order of the clicks: 9200 comes from the editor, 7300 from the weekend dialog.
    QCOMPARE(rig.front.titles(), (QStringList{QStringLiteral("Tallix - Fehlercode 9200"),
                                              QStringLiteral("Tallix - Fehlercode 7300")}));
    for (const MessageBox& box : rig.front.messages)
        QVERIFY(box.text.startsWith(
            QStringLiteral("Es ist nicht genügend Speicherplatz zum Ausführen dieser Funktion")));
    // OK is disabled while a sub-dialog is open, so it has to be enabled again when opening one
    // fails.
    QVERIFY(child<QPushButton>(editor, QStringLiteral("BOK"))->isEnabled());
    QVERIFY(child<QPushButton>(weekend, QStringLiteral("BOK"))->isEnabled());
}

void TestConnectionEditor::weekendDialog()
{
    Rig rig;
    ConnectEntry& e = rig.entry();
    e.Feiertage = false;
    TFWeekend weekend(rig.engine, rig.request());
    auto* holidays = child<QCheckBox>(weekend, QStringLiteral("CFeiertage"));
    auto* button = child<QPushButton>(weekend, QStringLiteral("BFeiertage"));
    QCOMPARE(holidays->text(), QStringLiteral("Tarife gelten auch an folgenden Feiertagen:"));
    QVERIFY(!button->isEnabled());
    // Ticking the box opens the way to the holiday list at once.
    holidays->click();
    QVERIFY(button->isEnabled());
    enterRows(weekend, {"10.00", "24.00"}, {"1,2", "0,8"});
    child<QComboBox>(weekend, QStringLiteral("CIntervall"))->setCurrentIndex(0);
    click(weekend, "BOK");
    QCOMPARE(weekend.result(), int(QDialog::Accepted));
    QVERIFY(e.Feiertage);
    QCOMPARE(hoursOf(e.weekend), (QList<int>{10, 24, -1, -1, -1}));
    QCOMPARE(ratesOf(e.weekend), (QList<double>{1.2, 0.8, -1, -1, -1}));
    QCOMPARE(e.weekend.TimeIndex, 0);
    // The weekend dialog leaves the weekday table at its fresh values.
    QCOMPARE(hoursOf(e.weekday), (QList<int>{24, 24, 24, 24, 24}));

    // Cancel leaves the entry alone.
    TFWeekend cancelled(rig.engine, rig.request());
    QVERIFY(child<QPushButton>(cancelled, QStringLiteral("BFeiertage"))->isEnabled());
    child<QCheckBox>(cancelled, QStringLiteral("CFeiertage"))->click();
    child<QRadioButton>(cancelled, QStringLiteral("RNoChange"))->setChecked(true);
    // Throws away the unticked holiday box and the switch to the whole-day rate; both checks below
    // still find the values of the earlier OK.
    click(cancelled, "BCancel");
    QVERIFY(e.Feiertage);
    QCOMPARE(hoursOf(e.weekend), (QList<int>{10, 24, -1, -1, -1}));
}

// The weekend and holiday dialogs write into the working copy at once; the
// editor's cancel does not take that back.
void TestConnectionEditor::cancelKeepsWeekendDialog()
{
    Rig rig;
    rig.entry().SpecialforWeekend = true;
    TNewConnect editor(rig.engine, rig.request());
    editor.show();
    // The editor's own change, one band at 9, which its cancel must discard.
    enterRows(editor, {"24.00"}, {"9"});
    bool editorBusy = false;
    // Armed here, before the click on `BWeekend` further down, because that click blocks until the
    // weekend dialog has closed.
    onNextModal<TFWeekend>([&](TFWeekend& weekend) {
        // Read while the weekend dialog is open, the one moment at which the editor's OK has to be
        // disabled.
        editorBusy = !child<QPushButton>(editor, QStringLiteral("BOK"))->isEnabled();
        enterRows(weekend, {"12.00", "24.00"}, {"1", "2"});
        child<QCheckBox>(weekend, QStringLiteral("CFeiertage"))->setChecked(true);
        // Armed inside the first handler in the same way, since the click on `BFeiertage` blocks
        // as well. The dialogs close from the inside out: holidays, weekend, then the editor.
        onNextModal<TFFeiertage>([](TFFeiertage& holidays) {
            auto* list = child<QListWidget>(holidays, QStringLiteral("LFeiertage"));
            list->item(1)->setCheckState(Qt::Checked);
            click(holidays, "BOK");
        });
        click(weekend, "BFeiertage");
        click(weekend, "BOK");
    });
    click(editor, "BWeekend");
    QVERIFY(editorBusy);
    QVERIFY(child<QPushButton>(editor, QStringLiteral("BOK"))->isEnabled());
    click(editor, "BCancel");
    QCOMPARE(editor.result(), int(QDialog::Rejected));
    // The weekend bands and both holiday values survive the cancel, while the editor's weekday
    // table is still the fresh one.
    QCOMPARE(hoursOf(rig.entry().weekend), (QList<int>{12, 24, -1, -1, -1}));
    QVERIFY(rig.entry().Feiertage);
    QVERIFY(rig.entry().Feiertag[1]);
    QCOMPARE(hoursOf(rig.entry().weekday), (QList<int>{24, 24, 24, 24, 24}));
}

// `line` is both the row in the list and the index of the holiday flag; `lines` is the length of
// the list for that country.
void TestConnectionEditor::holidayLines_data()
{
    QTest::addColumn<int>("country");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");
    QTest::newRow("Germany 2008, 1 May")
        << 0 << QDate(2008, 3, 1) << 19 << 8 << "Do, 1. Mai 2008 (Maifeiertag)";
    QTest::newRow("Germany 2008, Ascension on 1 May")
        << 0 << QDate(2008, 3, 1) << 19 << 9 << "Do, 1. Mai 2008 (Maifeiertag)";
    QTest::newRow("Germany 2024, New Year's Eve")
        << 0 << QDate(2024, 3, 6) << 19 << 18 << "Di, 31. Dezember 2024 (Silvester)";
    QTest::newRow("Austria 2024, New Year's Eve")
        << 1 << QDate(2024, 3, 6) << 20 << 19 << "Di, 31. Dezember 2024 (Silvester)";
    QTest::newRow("Austria 2024, 8 December")
        << 1 << QDate(2024, 3, 6) << 20 << 15 << "So, 8. Dezember 2024 (Maria Empfängnis)";
    // Easter Sunday 2002 was 31 March, so the Monday falls into the next month.
    QTest::newRow("Germany 2002, Easter Monday")
        << 0 << QDate(2002, 1, 1) << 19 << 7 << "Mo, 1. April 2002 (Ostermontag)";
}

void TestConnectionEditor::holidayLines()
{
    QFETCH(int, country);
    QFETCH(QDate, today);
    QFETCH(int, lines);
    QFETCH(int, line);
    QFETCH(QString, text);
    Rig rig;
    // Set before the dialog is built, because the dates and weekdays in the list belong to the
    // clock's year.
    rig.clock.set(QDateTime(today, QTime(10, 0)));
    rig.country = country;
    // Clears the flags a fresh entry brings along, so that exactly one line may appear ticked.
    rig.entry().Feiertag.fill(false);
    rig.entry().Feiertag[static_cast<std::size_t>(line)] = true;
    TFFeiertage holidays(rig.engine, rig.request());
    auto* list = child<QListWidget>(holidays, QStringLiteral("LFeiertage"));
    QCOMPARE(list->count(), lines);
    QCOMPARE(list->item(line)->text(), text);
    for (int i = 0; i < lines; ++i)
        QCOMPARE(list->item(i)->checkState() == Qt::Checked, i == line);

    // What is ticked on OK is stored; the flags beyond the list stay.
    rig.entry().Feiertag[19] = true;
    list->item(line)->setCheckState(Qt::Unchecked);
    list->item(0)->setCheckState(Qt::Checked);
    click(holidays, "BOK");
    QVERIFY(rig.entry().Feiertag[0]);
    if (line != 0)
        QVERIFY(!rig.entry().Feiertag[static_cast<std::size_t>(line)]);
    QCOMPARE(rig.entry().Feiertag[19], country == 0);
    QVERIFY(rig.front.messages.isEmpty());
}

void TestConnectionEditor::holidayCountryButtons()
{
    Rig rig;
    rig.entry().Feiertag.fill(false);
    TFFeiertage holidays(rig.engine, rig.request());
    auto* list = child<QListWidget>(holidays, QStringLiteral("LFeiertage"));
    QCOMPARE(list->count(), 19);
    // The button fills the list anew for the chosen country and ticks that country's default
    // holidays in place of the flags stored in the entry.
    click(holidays, "BAustria");
    QCOMPARE(rig.countriesChosen, QList<int>{1});
    QCOMPARE(list->count(), 20);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(list->item(i)->checkState() == Qt::Checked, isDefaultHoliday(i, 1));
    QVERIFY(list->item(15)->text().endsWith(QStringLiteral("(Maria Empfängnis)")));
    click(holidays, "BGermany");
    QCOMPARE(rig.countriesChosen, (QList<int>{1, 0}));
    QCOMPARE(list->count(), 19);
    // Drops the ticks. The choice of country is already reported through the callback by then.
    click(holidays, "BCancel");
    // Cancel keeps the flags as they were.
    for (bool flag : rig.entry().Feiertag)
        QVERIFY(!flag);
}

// Adding through the settings dialog: the new entry is kept only after the
// editor's OK.
void TestConnectionEditor::settingsAdd()
{
    Rig rig;
    // The settings dialog works from this list, so the rig's entry has to be copied into it before
    // the dialog is built.
    rig.engine.connections = rig.engine.tempConnections;
    rig.engine.connections.entries[0].Name = QStringLiteral("Anbieter 1");
    // The autostart file lies in the temporary directory, so an OK in this dialog does not touch
    // the user's own.
    TFSettings dialog(rig.engine, {rig.dir.filePath(QStringLiteral("autostart.desktop")),
                                   QStringLiteral("/usr/bin/tallix"), QString()});
    // Supplies the real editor; the settings dialog calls it for adding and editing.
    dialog.setEditor(TNewConnect::editor(rig.engine));
    dialog.setCurrentPage(TFSettings::Connections);
    auto* lines = child<QListWidget>(dialog, QStringLiteral("LDFU"));

    QString caption;
    onNextModal<TNewConnect>([&](TNewConnect& editor) {
        caption = editor.windowTitle();
        child<QLineEdit>(editor, QStringLiteral("EName"))->setText(QStringLiteral("Neu"));
        // The two zeros are dropped on OK, which gives the "191" expected below.
        child<QLineEdit>(editor, QStringLiteral("ENumber"))->setText(QStringLiteral("00191"));
        child<QCheckBox>(editor, QStringLiteral("CDetect"))->setChecked(false);
        enterRows(editor, {"8.00", "18.00", "24.00"}, {"3,9", "4,9", "2,9"});
        click(editor, "BOK");
    });
    // Returns after the handler has closed the editor, so the new entry can be checked straight
    // away.
    click(dialog, "BAdd");
    QCOMPARE(caption, QStringLiteral("Tallix - Verbindung: Unbekannte Verbindung (1)"));
    QCOMPARE(rig.engine.tempConnections.count, 2);
    const ConnectEntry& added = rig.engine.tempConnections.entries[1];
    QCOMPARE(added.Name, QStringLiteral("Neu"));
    QCOMPARE(added.Number, QStringLiteral("191"));
    QCOMPARE(hoursOf(added.weekday), (QList<int>{8, 18, 24, -1, -1}));
    QCOMPARE(lines->count(), 2);
    QCOMPARE(lines->item(1)->text(), QStringLiteral("Neu"));
    // The tick in the list mirrors the detection box, which the handler had cleared.
    QCOMPARE(lines->item(1)->checkState(), Qt::Unchecked);

    // Cancelled, the new entry goes again.
    onNextModal<TNewConnect>([](TNewConnect& editor) {
        child<QLineEdit>(editor, QStringLiteral("EName"))->setText(QStringLiteral("Weg"));
        click(editor, "BCancel");
    });
    click(dialog, "BAdd");
    QCOMPARE(rig.engine.tempConnections.count, 2);
    QCOMPARE(lines->count(), 2);

    // The connection list itself changes only with the settings dialog's OK.
    QCOMPARE(rig.engine.connections.count, 1);
    // Copies the working list over the real one, with the bands entered in the editor.
    click(dialog, "BOK");
    QCOMPARE(rig.engine.connections.count, 2);
    QCOMPARE(ratesOf(rig.engine.connections.entries[1].weekday),
             (QList<double>{3.9, 4.9, 2.9, -1, -1}));
}

void TestConnectionEditor::settingsEdit()
{
    Rig rig;
    ConnectEntry second = rig.engine.FreshEntry();
    second.Name = QStringLiteral("Zweite");
    rig.engine.connections = rig.engine.tempConnections;
    // Entered in the real list alone. That the editor shows "Zweite" further down means the
    // settings dialog makes its working copy from here.
    rig.engine.connections.entries[1] = second;
    rig.engine.connections.count = 2;
    TFSettings dialog(rig.engine, {rig.dir.filePath(QStringLiteral("autostart.desktop")),
                                   QStringLiteral("/usr/bin/tallix"), QString()});
    dialog.setEditor(TNewConnect::editor(rig.engine));
    auto* lines = child<QListWidget>(dialog, QStringLiteral("LDFU"));
    // `BEdit` works on the selected line, so the second entry has to be selected first.
    lines->setCurrentRow(1);

    QString shownName;
    onNextModal<TNewConnect>([&](TNewConnect& editor) {
        shownName = child<QLineEdit>(editor, QStringLiteral("EName"))->text();
        child<QLineEdit>(editor, QStringLiteral("EName"))->setText(QStringLiteral("Verworfen"));
        click(editor, "BCancel");
    });
    click(dialog, "BEdit");
    QCOMPARE(shownName, QStringLiteral("Zweite"));
    // The discarded name has reached neither the list line nor the working entry.
    QCOMPARE(lines->item(1)->text(), QStringLiteral("Zweite"));
    QCOMPARE(rig.engine.tempConnections.entries[1].Name, QStringLiteral("Zweite"));

    onNextModal<TNewConnect>([](TNewConnect& editor) {
        child<QLineEdit>(editor, QStringLiteral("EName"))->setText(QStringLiteral("Bearbeitet"));
        child<QRadioButton>(editor, QStringLiteral("RNoChange"))->setChecked(true);
        child<QLineEdit>(editor, QStringLiteral("CNoChange"))->setText(QStringLiteral("1,9"));
        click(editor, "BOK");
    });
    click(dialog, "BEdit");
    QCOMPARE(lines->item(1)->text(), QStringLiteral("Bearbeitet"));
    QCOMPARE(rig.engine.tempConnections.entries[1].weekday.HourCost[0], 1.9);
    // The neighbouring entry is untouched, and the real list keeps the old name because the
    // settings dialog has not been confirmed.
    QCOMPARE(rig.engine.tempConnections.entries[0].Name, QStringLiteral("Anbieter"));
    QCOMPARE(rig.engine.connections.entries[1].Name, QStringLiteral("Zweite"));
}

// An entry marked as new opens the editor when the dialog shows; a table
// left short brings the tariff page forward.
void TestConnectionEditor::settingsMarkedEntry()
{
    Rig rig;
    ConnectEntry second = rig.engine.FreshEntry();
    second.Name = QStringLiteral("Neuer Eintrag");
    rig.engine.connections = rig.engine.tempConnections;
    rig.engine.connections.entries[1] = second;
    rig.engine.connections.count = 2;
    // The mark has the same index as the entry it belongs to.
    rig.engine.st.NewConnectMark[1] = true;
    TFSettings dialog(rig.engine, {rig.dir.filePath(QStringLiteral("autostart.desktop")),
                                   QStringLiteral("/usr/bin/tallix"), QString()});
    dialog.setEditor(TNewConnect::editor(rig.engine));
    // Starts on another page, so that the change to the connections page has to come from the
    // warning.
    dialog.setCurrentPage(TFSettings::General);

    QString shownName;
    int pageAfterWarning = -1;
    // Armed before `show`, since the marked entry opens its editor without a click.
    onNextModal<TNewConnect>([&](TNewConnect& editor) {
        shownName = child<QLineEdit>(editor, QStringLiteral("EName"))->text();
        // Leaves 8 to 24 without a rate, so the first OK is refused with a warning.
        enterRows(editor, {"8.00"}, {"3,9"});
        click(editor, "BOK");
        // Taken between the two clicks on OK, while the editor is still open after the warning.
        pageAfterWarning = dialog.currentPage();
        endBox(editor, 2)->setCurrentText(QStringLiteral("24.00"));
        click(editor, "BOK");
    });
    dialog.show();
    // Keeps events running until the mark is cleared, for at most a minute. The editor opens and
    // is confirmed within this wait.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.engine.st.NewConnectMark[1], 60000);
    QCOMPARE(shownName, QStringLiteral("Neuer Eintrag"));
    QCOMPARE(rig.front.titles(), QStringList{QStringLiteral("Tallix - Zeiten vergessen...")});
    QCOMPARE(pageAfterWarning, int(TFSettings::Connections));
    QCOMPARE(hoursOf(rig.engine.tempConnections.entries[1].weekday),
             (QList<int>{8, 24, -1, -1, -1}));
    QCOMPARE(child<QListWidget>(dialog, QStringLiteral("LDFU"))->currentRow(), 1);
}

// The holiday dialog's country buttons choose the settings dialog's country,
// which lays out the holiday flags of every working entry anew.
void TestConnectionEditor::settingsCountryFromHolidays()
{
    Rig rig;
    ConnectEntry other = rig.engine.FreshEntry();
    other.Name = QStringLiteral("Andere");
    // Cleared so that the flag found set below must come from the change of country.
    other.Feiertag[15] = false;
    rig.engine.connections = rig.engine.tempConnections;
    rig.engine.connections.entries[1] = other;
    rig.engine.connections.count = 2;
    TFSettings dialog(rig.engine, {rig.dir.filePath(QStringLiteral("autostart.desktop")),
                                   QStringLiteral("/usr/bin/tallix"), QString()});
    int lines = -1;
    // Instead of the editor, this opens the holiday dialog directly with the request the settings
    // dialog hands over, so its country button acts on the real settings dialog.
    dialog.setEditor([&](const EditorRequest& request) {
        TFFeiertage holidays(rig.engine, request);
        click(holidays, "BAustria");
        lines = child<QListWidget>(holidays, QStringLiteral("LFeiertage"))->count();
        click(holidays, "BOK");
        return EditorResult::Confirmed;
    });
    click(dialog, "BEdit");
    QCOMPARE(lines, 20);
    QVERIFY(child<QRadioButton>(dialog, QStringLiteral("RAustria"))->isChecked());
    // Remapped for Austria: "Maria Empfängnis" selected.
    QVERIFY(rig.engine.tempConnections.entries[1].Feiertag[15]);
    // The first entry is remapped as well, although it is another one than the entry changed
    // above: flag 19 is the last line of the Austrian list.
    QVERIFY(rig.engine.tempConnections.entries[0].Feiertag[19]);
    // Until this OK the country is a choice inside the dialog; now it is stored in the engine's
    // settings.
    click(dialog, "BOK");
    QCOMPARE(rig.engine.settings.CountryInfo, 1);
}

// Creates the application object the widgets need and runs the tests. The generated file has to be
// included below because the test class is declared in this source file and not in a header.
QTEST_MAIN(TestConnectionEditor)
#include "tst_connectioneditor.moc"
