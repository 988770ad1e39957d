/*
 * Takes the log evaluation window through loading, date pickers, sorting, deleting, exporting, the
 * old text layout and the settings kept by OK. A Rig writes a log into a temporary folder, builds
 * the window on it with a fixed time of day and gives short access to its controls. Boxes and file
 * dialogs pass through global answerers: Script installs scripted answers, while RealDialogs
 * removes them and works the Qt dialogs that then appear. A RealDialogs must therefore be created
 * after the Rig, whose Script would otherwise take over again.
 */
#include "common/DayNumber.h"
#include "engine/Settings.h"
#include "evaluation/Fixture.h"
#include "evaluation/LogBuilder.h"
#include "log/LogFileLock.h"
#include "log/LogReader.h"
#include "support/TestFiles.h"
#include "ui/MessageBoxes.h"
#include "ui/TFWait.h"
#include "ui/showlog/LogTableModel.h"
#include "ui/showlog/PeriodPicker.h"
#include "ui/showlog/TFShowLog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace tallix;
using namespace tallix::test;

namespace {

// 14.12.2025, 09:36; the fixture's days are 09. to 11.12.2025.
constexpr double kNow = 46005.4;
// The whole part of kNow, midnight at the start of that day. A day number carries the time as its
// fraction: 0.4 of 24 hours is 09:36.
constexpr double kToday = 46005;

Settings fixtureSettings()
{
    // The starts differ from one another, and so do the widths, so a value that ends up in the
    // wrong picker or column is noticed.
    Settings s;
    s.StartTable = 45990.5;
    s.StartUser = 45991.25;
    s.StartProvider = 45992.75;
    s.StartStatistic = 45993.5;
    s.StartOld = 45994.5;
    s.Width = {70, 71, 72, 73, 74, 75, 76, 77, 78};
    return s;
}

// Answers message boxes and file dialogs from a script and keeps what was
// asked.
struct Script
{
    QList<MessageBox> boxes;
    QList<SaveFileRequest> dialogs;
    // Given to Yes/No questions; other boxes get Ok.
    MessageAnswer answer = MessageAnswer::Yes;
    // As default-constructed it stands for a cancelled file dialog. Otherwise it holds the path
    // and the index of the filter chosen.
    SaveFileAnswer file;
    std::function<void()> duringBox; // looks at the window while a box is up

    Script()
    {
        MessageBoxes::setAnswerer([this](const MessageBox& box) {
            // Recorded before duringBox runs, which may want to look at the box that is just up.
            boxes << box;
            if (duringBox)
                duringBox();
            return box.buttons == MessageButtons::YesNo ? answer : MessageAnswer::Ok;
        });
        FileDialogs::setAnswerer([this](const SaveFileRequest& request) {
            dialogs << request;
            return file;
        });
    }
    ~Script()
    {
        // The functions hold a pointer to this object, so they have to go with it.
        MessageBoxes::setAnswerer({});
        FileDialogs::setAnswerer({});
    }
};

// The order of the members matters. `log` is computed from `dir`, and the window works on
// `settings`, `log` and the installed `script`; declared last of these, it is built after them and
// destroyed before them.
struct Rig
{
    QTemporaryDir dir;
    Settings settings = fixtureSettings();
    QString log = dir.filePath(QStringLiteral("Tallix.LOG"));
    Script script;
    std::unique_ptr<TFShowLog> window;

    explicit Rig(const QByteArray& bytes = fixtureLog())
    {
        // A null array writes no file, so the log is missing. An empty but non-null one would
        // create an empty log.
        if (!bytes.isNull())
            writeBytes(log, bytes);
        // Building the window loads nothing yet: look() still finds totals of 0. The table is
        // filled by open().
        window = std::make_unique<TFShowLog>(settings, log, kNow);
    }
    // Opens the window; the message about a damaged log, which the fixture
    // brings once per opening, goes to `damageBoxes`.
    void open()
    {
        window->show();
        window->FormShow();
        // Runs from the back because takeAt shifts the entries behind it; prepend then restores
        // the original order. Boxes with other titles stay in the script, so a test can expect
        // that list to be empty after opening.
        for (qsizetype i = script.boxes.size() - 1; i >= 0; --i) {
            if (script.boxes[i].title == kLogDamageTitle)
                damageBoxes.prepend(script.boxes.takeAt(i));
        }
    }
    QList<MessageBox> damageBoxes;
    template <typename T> T* child(const char* name) const
    {
        // For an unknown name this gives null after the warning. The helpers below use the result
        // unchecked, so a name must match the control's object name.
        T* found = window->findChild<T*>(QLatin1String(name));
        if (!found)
            qWarning("no %s", name);
        return found;
    }
    QDateTimeEdit* picker(const char* name) const { return child<QDateTimeEdit>(name); }
    QString label(const char* name) const { return child<QLabel>(name)->text(); }
    QStringList totals() const
    {
        return {label("LAllDays"), label("LReceivedEntries"), label("LAllDuration"),
                label("LAllCost")};
    }
    QTableView* list() const { return child<QTableView>("LogList"); }
    // Column 0 and 7 of every row as shown, the empty last row included.
    QStringList rows() const
    {
        // Joins the date and the start time of each row with a bar; the empty last row comes out
        // as a bare "|".
        QStringList out;
        const QAbstractItemModel* m = list()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data().toString() + QLatin1Char('|') +
                       m->index(r, 1).data().toString();
        return out;
    }
    void selectRows(int first, int last)
    {
        // Spans the rows from first to last column, as a user's row selection would, and replaces
        // what was selected before.
        QItemSelection selection(list()->model()->index(first, 0),
                                 list()->model()->index(last, LogColumnCount - 1));
        list()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    // A date set by code counts at once, without the pause that typed digits wait for, so tests
    // read rows and labels directly after it.
    void pick(const char* name, double value) { picker(name)->setDateTime(dateTimeOf(value)); }
    double value(const char* name) const { return dayNumberFrom(picker(name)->dateTime()); }
};

// Works the program's real dialogs as a person would: each step waits for
// the next modal dialog on top and handles it. Steps that never met their
// dialog are left in `steps`.
class RealDialogs : public QObject
{
public:
    using Step = std::function<void(QWidget*)>;
    // Worked off from the front. A test checks that the list is empty to prove that each expected
    // dialog came.
    QList<Step> steps;
    QStringList seen; // "title|text" of each dialog handled

    RealDialogs()
    {
        // With empty answerers the program brings up its real dialogs.
        MessageBoxes::setAnswerer({});
        FileDialogs::setAnswerer({});
        // A modal dialog blocks the call that opened it but runs its own event loop. The timer
        // fires in there, and that is how a step reaches the dialog.
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // A dialog can stay the active one for a moment after its step has pressed a button.
            // Without the comparison with m_last, the next step would be spent on it as well.
            if (!modal || !modal->isVisible() || modal == m_last || steps.isEmpty())
                return;
            // Noted before the step runs, because a step may process events and so let the timer
            // fire again for the same dialog.
            m_last = modal;
            steps.takeFirst()(modal);
        });
        m_timer.start();
    }

    // The export dialog: chooses the filter with the keyboard in its list,
    // types the name and presses "Speichern".
    void saveAs(int filter, const QString& dir, const QString& name)
    {
        // Copies the arguments: the step runs long after saveAs has returned.
        steps << [=, this](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) {
                seen << QStringLiteral("not a file dialog: ") + modal->windowTitle();
                // Closing the wrong dialog lets the blocked call return, so the test fails on
                // `seen` instead of hanging.
                modal->close();
                return;
            }
            // This name, like "fileNameEdit" and "buttonBox" below, belongs to the inside of Qt's
            // own file dialog. A platform dialog has no such children, hence the attribute set in
            // initTestCase().
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QStringList shown;
            for (int i = 0; i < types->count(); ++i)
                shown << types->itemText(i);
            seen << dialog->windowTitle() + QLatin1Char('|') + shown.join(QLatin1Char(';'));
            dialog->setDirectory(dir);
            // Home goes to the first filter whatever was chosen before; the Down keys then count
            // from there, so filter 1 is the second entry.
            QTest::keyClick(types, Qt::Key_Home);
            for (int i = 0; i < filter; ++i)
                QTest::keyClick(types, Qt::Key_Down);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QTest::keyClicks(edit, name);
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            QPushButton* save = buttons->button(QDialogButtonBox::Save);
            // Without a usable button the dialog is rejected, so the export ends as cancelled and
            // the note in `seen` fails the test.
            if (!save || !save->isEnabled()) {
                seen << QStringLiteral("no Save button");
                dialog->reject();
                return;
            }
            QTest::mouseClick(save, Qt::LeftButton);
            // A question of the dialog's own would be the next modal.
        };
    }

    // A message box: notes title and text, presses the button.
    void answer(QMessageBox::StandardButton button)
    {
        steps << [=, this](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) {
                seen << QStringLiteral("not a message box: ") + modal->windowTitle();
                modal->close();
                return;
            }
            seen << box->windowTitle() + QLatin1Char('|') + box->text();
            // A box without the wanted button is closed all the same, since it would otherwise
            // block the program.
            if (QAbstractButton* b = box->button(button))
                QTest::mouseClick(b, Qt::LeftButton);
            else
                box->close();
        };
    }

private:
    QTimer m_timer;
    // Turns null when the dialog is deleted, so a later dialog that happens to get the same
    // address is not taken for one already handled.
    QPointer<QWidget> m_last;
};

// Counts the wait windows that come on screen.
class WaitWatcher : public QObject
{
public:
    int shown = 0;
    // A filter on the application sees the events of all widgets in this thread. That catches wait
    // windows which are created and deleted again inside a single call of the window.
    WaitWatcher() { qApp->installEventFilter(this); }
    ~WaitWatcher() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TFWait*>(watched))
            ++shown;
        // Passes the event on; the watcher just looks.
        return false;
    }
};

// The names of the files in a folder, or the names given, in one order.
QStringList filesIn(const QString& dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files);
    // Sorted again by plain string comparison, the order sortedNames() uses; the order QDir
    // returns may treat upper and lower case differently.
    names.sort();
    return names;
}
QStringList sortedNames(QStringList names)
{
    names.sort();
    return names;
}

// These rows are in the form that Rig::rows() returns, and the newest comes first in the default
// order.
const QString kNewestRow = QStringLiteral("11.12.25|06:00:00");
const QString kMiddleRow = QStringLiteral("09.12.25|18:00:00");
const QString kOldestRow = QStringLiteral("09.12.25|12:00:00");
const QString kEmptyRow = QStringLiteral("|");

} // namespace

class TestTFShowLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void look();
    void pickersStart_data();
    void pickersStart();
    void openingLoadsTable();
    void missingAndUnreadableLog();
    void loadingKeepsWindowAlive();
    void orderByDatumHeader();
    void triangleCorners_data();
    void triangleCorners();
    void triangleDrawn();
    void tablePickers_data();
    void tablePickers();
    void allEntriesCheckBox();
    void deleteOnlyRecordOfDay();
    void deleteSelectionWithEmptyRow_data();
    void deleteSelectionWithEmptyRow();
    void deleteAskedFirst();
    void deleteKeyAndMenu();
    void unreadableLogLater();
    void exportFileNames_data();
    void exportFileNames();
    void exportReplacingThroughRealDialogs();
    void worksheetTooLargeOffersCsv();
    void damagedLogReportedOnce();
    void typingIntoPicker_data();
    void typingIntoPicker();
    void typedDateAfterLatest();
    void calendarPickBuildsAtOnce();
    void exportReplacing();
    void exportReversedCsvAndWorksheet();
    void oldLogTab();
    void oldLogPickers();
    void saveOldLog();
    void oldLogFilledInPieces();
    void closeStoresSettings();
    void standardWidths();
    void standardWidthsInSight();
    void failedLoadToldWithoutWaitWindow_data();
    void failedLoadToldWithoutWaitWindow();
    void helpKeywords();
};

void TestTFShowLog::initTestCase()
{
    // Qt's own file dialog, which a test can work, wherever a platform
    // dialog would come.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TestTFShowLog::look()
{
    // Not opened here, so the checks see the window as its constructor leaves it.
    Rig rig;
    TFShowLog& w = *rig.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Tallix - Auswertung der Log-Datei"));
    // Wider than it was for eight columns: the ninth, "Volumen", is in sight.
    QCOMPARE(w.height(), 502);
    QVERIFY(w.width() >= 690 && w.width() < 770);
    // Equal limits mean a window that cannot be resized.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    auto* tabs = rig.child<QTabWidget>("PCLog");
    const QStringList captions{
        "&Log-Tabelle",     "&Benutzer-Vergleich",      "&Provider-Vergleich",
        "&Tages-Vergleich", "St&atistische Auswertung", "A&lte Log-Datei"};
    const QStringList pages{"TLogTable", "TUserChart",      "TProviderChart",
                            "TDayChart", "TStatisticChart", "TOldLog"};
    QCOMPARE(tabs->count(), 6);
    // The order is part of the check: other tests switch tabs by index constants such as UserTab
    // and OldTab.
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(tabs->tabText(i), captions[i]);
        QCOMPARE(tabs->widget(i)->objectName(), pages[i]);
    }
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(rig.child<QCheckBox>("CTableAll")->text(),
             QStringLiteral("Alle in der Log-Datei gefundenen Einträge anzeigen."));
    const QList<QPair<const char*, QString>> buttons{{"BClose", "&OK"},
                                                     {"BCancel", "&Abbrechen"},
                                                     {"BHelp", "&Hilfe"},
                                                     {"BSetStandard", "&Standardbreite"},
                                                     {"BSave", "&Einträge exportieren..."},
                                                     {"BSaveOld", "&Einträge speichern..."}};
    for (const auto& [name, text] : buttons)
        QCOMPARE(rig.child<QPushButton>(name)->text(), text);
    QCOMPARE(rig.totals(), (QStringList{"Zeitraum: 0 Tage", "Verbindungen: 0", "Dauer (insges.): 0",
                                        "Kosten (insges.): 0"}));
    QCOMPARE(rig.label("LOldPeriod"), QStringLiteral("(Zeitraum: 0 Tage)"));
    for (const char* gauge : {"PTable", "PUser", "PProvider", "PDay", "PStatistic", "POld"}) {
        QVERIFY(!rig.child<QProgressBar>(gauge)->isTextVisible());
        QCOMPARE(rig.child<QProgressBar>(gauge)->value(), 0);
    }
    QVERIFY(rig.child<QPlainTextEdit>("ROld")->isReadOnly());
    QStringList headings;
    for (QLabel* label : w.findChildren<QLabel*>())
        // The named bold labels are the charts' and the statistics' own.
        if (label->font().bold() && label->objectName().isEmpty())
            headings << label->text();
    // findChildren returns labels in the order of the object tree; sorting takes that order out of
    // the comparison.
    headings.sort();
    QCOMPARE(headings,
             (QStringList{"Früheres Log-Dateiformat:", "Online-Kosten im Tagesvergleich:",
                          "Statistische Auswertung:", "Vergleich der verschiedenen Benutzer:",
                          "Vergleich der verschiedenen Provider:"}));
    auto* menu = rig.child<QMenu>("LogMenu");
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions()[0]->objectName(), QStringLiteral("DeleteEntry"));
    QCOMPARE(menu->actions()[0]->text(), QStringLiteral("&Einträge löschen"));
}

void TestTFShowLog::pickersStart_data()
{
    // Byte arrays because Rig's helpers take a const char*, to which QByteArray converts by
    // itself.
    QTest::addColumn<QByteArray>("begin");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<double>("beginValue");
    QTest::addColumn<double>("endValue");

    QTest::newRow("table") << QByteArray("TableBegin") << QByteArray("TableEnd") << 45990.5
                           << kToday;
    QTest::newRow("users") << QByteArray("UserBegin") << QByteArray("UserEnd") << 45991.25
                           << kToday;
    QTest::newRow("providers") << QByteArray("ProviderBegin") << QByteArray("ProviderEnd")
                               << 45992.75 << kToday;
    // The one begin that does not come from the settings: four weeks before today. Accordingly
    // closeStoresSettings() finds nowhere to keep it.
    QTest::newRow("days") << QByteArray("DayBegin") << QByteArray("DayEnd") << kToday - 28 << kNow;
    QTest::newRow("statistics") << QByteArray("StatisticBegin") << QByteArray("StatisticEnd")
                                << 45993.5 << kNow;
    QTest::newRow("old") << QByteArray("OldBegin") << QByteArray("OldEnd") << 45994.5 << kToday;
}

void TestTFShowLog::pickersStart()
{
    QFETCH(QByteArray, begin);
    QFETCH(QByteArray, end);
    QFETCH(double, beginValue);
    QFETCH(double, endValue);
    Rig rig;
    // QCOMPARE allows doubles a relative difference of about 1e-12. At these day numbers that is
    // some 4 ms, enough for the rounding on the way through QDateTime.
    QCOMPARE(rig.value(begin), beginValue);
    QCOMPARE(rig.value(end), endValue);
    // Neither picker goes past the end's first day.
    QCOMPARE(rig.picker(end)->maximumDate(), dateOf(endValue));
    QCOMPARE(rig.picker(begin)->maximumDate(), dateOf(endValue));
    QVERIFY(rig.picker(begin)->calendarPopup());
    QCOMPARE(rig.picker(begin)->displayFormat(), QStringLiteral("dd.MM.yyyy"));
}

void TestTFShowLog::openingLoadsTable()
{
    Rig rig;
    rig.open();
    QCOMPARE(rig.window->waitSteps(),
             (QStringList{"(Log-Tabelle wird initialisiert...)", "(Log-Tabelle wird geladen...)"}));
    QCOMPARE(rig.rows(), (QStringList{kNewestRow, kMiddleRow, kOldestRow, kEmptyRow}));
    const QAbstractItemModel* m = rig.list()->model();
    QStringList newest;
    for (int c = 0; c < LogColumnCount; ++c) {
        newest << m->index(0, c).data().toString();
        QCOMPARE(m->index(3, c).data().toString(), QString());
        QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), logTableHeaders()[size_t(c)]);
        // Matches the 70 to 78 of fixtureSettings(), so each column must have got its own stored
        // width.
        QCOMPARE(rig.list()->columnWidth(c), 70 + c);
    }
    // The end is shown as a time without its day: 06:00 plus 36 hours is 18:00 of the next day.
    QCOMPARE(newest, (QStringList{"11.12.25", "06:00:00", "18:00:00", "36:00:00", "0,50 Euro",
                                  "0,58 Euro", "Unbekannt", "Hans \"HH\" M.", ""}));
    // From 29.11.2025 12:00 to 14.12.2025 00:00.
    QCOMPARE(rig.totals(), (QStringList{"Zeitraum: 15 Tage", "Verbindungen: 3",
                                        "Dauer (insges.): 37:45:00", "Kosten (insges.): 4,06"}));
    // Opening has finished by the time open() returns, with the controls enabled and the progress
    // bar back at 0.
    QVERIFY(!rig.window->isBusy());
    QVERIFY(rig.window->isEnabled() && rig.list()->isEnabled());
    QCOMPARE(rig.child<QProgressBar>("PTable")->value(), 0);
    QVERIFY(rig.script.boxes.isEmpty());
}

void TestTFShowLog::missingAndUnreadableLog()
{
    {
        Rig rig(QByteArray{});
        QFile::remove(rig.log);
        rig.open();
        // A log that does not exist counts as an empty one, so there is no error box, unlike a log
        // that is there but cannot be read.
        QCOMPARE(rig.rows(), QStringList{kEmptyRow});
        QCOMPARE(rig.label("LReceivedEntries"), QStringLiteral("Verbindungen: 0"));
        QVERIFY(rig.script.boxes.isEmpty());
    }
    {
        Rig rig;
        rig.open();
        // Replaced by something that cannot be read: the table stays.
        QFile::remove(rig.log);
        // A folder under the log's name cannot be opened as a file. Unlike taking away read
        // permission, this also works for a user whom permissions do not stop.
        QVERIFY(QDir().mkdir(rig.log));
        // Moving the begin makes the window load the table again, this time in vain.
        rig.pick("TableBegin", 46001);
        QCOMPARE(rig.script.boxes.size(), 1);
        QCOMPARE(rig.script.boxes[0].title, QStringLiteral("Tallix - Fehlercode 1278"));
        QCOMPARE(rig.script.boxes[0].icon, MessageIcon::Error);
        QCOMPARE(rig.script.boxes[0].text,
                 QStringLiteral("Die Log-Datei konnte nicht geöffnet werden, es trat ein interner "
                                "Fehler auf.\n\nFalls Sie diese Meldung schon mehrmals erhalten "
                                "haben, setzen Sie sich bitte mit dem Autor in Verbindung (Bitte "
                                "auch die Fehler-Nummer aus der Titelleiste mit angeben)."));
        QCOMPARE(rig.rows(), (QStringList{kNewestRow, kMiddleRow, kOldestRow, kEmptyRow}));
        QVERIFY(!rig.window->isBusy());
    }
}

void TestTFShowLog::loadingKeepsWindowAlive()
{
    // Another process (here: this test) holds the log's lock and lets go
    // only when the window's own thread tells it to: a load on that thread
    // would wait for ever (here: until the helper below gives up waiting).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tallix.LOG"));
    QVERIFY(writeBytes(path, fixtureLog()));
    std::mutex heldMutex;
    auto held = std::make_unique<LogFileLock>(path, LogFileLock::Mode::Write);
    QVERIFY(held->locked());
    // Set by whichever thread releases the lock first, the window's or the helper's.
    std::atomic<bool> fed{false};
    const auto feed = [&] {
        // exchange() returns the old value in one indivisible step, so two threads arriving
        // together cannot both go on to the release.
        if (fed.exchange(true))
            return;
        const std::lock_guard lock(heldMutex);
        // Destroying the lock object lets the waiting load proceed.
        held.reset();
    };
    Settings settings = fixtureSettings();
    // Answers the box about the fixture's damaged section. A real box would wait for a user at
    // this point.
    Script script;
    TFShowLog window(settings, path, kNow);
    bool fedByWindowThread = false;
    bool busy = false;
    QString waitStep;
    bool waitEnabled = false;
    // Fires while FormShow() is still running, provided that call processes events during the
    // load. This is the very thing the test is after.
    QTimer::singleShot(200, &window, [&] {
        busy = window.isBusy() && !window.findChild<QTableView*>()->isEnabled();
        if (auto* wait = window.findChild<TFWait*>(); wait && wait->isVisible()) {
            waitStep = wait->step();
            waitEnabled = wait->isEnabled();
        }
        // Read before feed() sets the flag: true means the helper had not given up yet, so the
        // window's thread was alive during the load.
        fedByWindowThread = !fed;
        feed();
    });
    std::thread helper([&] {
        // Gives up after 100 times 50 ms, about 5 seconds, so a blocked window makes the test fail
        // rather than hang.
        for (int i = 0; i < 100 && !fed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        feed();
    });
    window.show();
    window.FormShow();
    // Has to come before the first check. A failed QVERIFY returns from the function, and
    // destroying a std::thread that has not been joined ends the program.
    helper.join();
    QVERIFY(fedByWindowThread);
    QVERIFY(busy);
    QCOMPARE(waitStep, QStringLiteral("(Log-Tabelle wird geladen...)"));
    QVERIFY(waitEnabled);
    QCOMPARE(window.model().table().entryCount, 3);
    QVERIFY(!window.isBusy());
    // The wait window belongs to one load and is deleted afterwards, not just hidden.
    QVERIFY(!window.findChild<TFWait*>());
}

void TestTFShowLog::orderByDatumHeader()
{
    Rig rig;
    rig.open();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    QHeaderView* header = rig.list()->horizontalHeader();
    const auto click = [&](int section) {
        // Mouse events of a header go to its viewport. The point lies 10 pixels into the section,
        // away from the border that would resize it.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 10, 5));
    };
    click(0);
    QVERIFY(rig.window->reversedOrder());
    QCOMPARE(rig.rows(), (QStringList{kOldestRow, kMiddleRow, kNewestRow, kEmptyRow}));
    click(1); // another header cell changes nothing
    QCOMPARE(rig.rows(), (QStringList{kOldestRow, kMiddleRow, kNewestRow, kEmptyRow}));
    // Loading keeps the order chosen.
    rig.pick("TableBegin", 45999.5);
    // Three rows again, because the new begin, 08.12. at noon, is still before the oldest entry.
    QCOMPARE(rig.rows(), (QStringList{kOldestRow, kMiddleRow, kNewestRow, kEmptyRow}));
    click(0);
    QVERIFY(!rig.window->reversedOrder());
    QCOMPARE(rig.rows(), (QStringList{kNewestRow, kMiddleRow, kOldestRow, kEmptyRow}));
    // The header keeps its own flag for the triangle, which must agree with the window's order.
    QVERIFY(!static_cast<LogTableHeader*>(header)->reversed());
}

void TestTFShowLog::triangleCorners_data()
{
    QTest::addColumn<QSize>("section");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<QPolygon>("corners");

    // The right corner is the last pixel of the section, 81 - 1 = 80; the left one lies 8 before
    // it and the tip halfway at 76. The top is (15 - 4) / 2 = 5 in whole numbers, and the triangle
    // is 4 high.
    QTest::newRow("newest first: down")
        << QSize(81, 15) << false << QPolygon({QPoint(72, 5), QPoint(80, 5), QPoint(76, 9)});
    QTest::newRow("oldest first: up")
        << QSize(81, 15) << true << QPolygon({QPoint(76, 5), QPoint(80, 9), QPoint(72, 9)});
    QTest::newRow("even height") << QSize(100, 24) << false
                                 << QPolygon({QPoint(91, 10), QPoint(99, 10), QPoint(95, 14)});
}

void TestTFShowLog::triangleCorners()
{
    QFETCH(QSize, section);
    QFETCH(bool, reversed);
    QFETCH(QPolygon, corners);
    // Polygons are compared point by point, so the sequence of the corners counts as well as their
    // places.
    QCOMPARE(LogTableHeader::triangle(section, reversed), corners);
}

void TestTFShowLog::triangleDrawn()
{
    Rig rig;
    rig.open();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    QHeaderView* header = rig.list()->horizontalHeader();
    const int w = header->sectionSize(0);
    // The same top edge as in triangle(), computed here from the real height of the header.
    const int y = (header->height() - 4) / 2;
    const auto colour = [&](int x, int yy) {
        // Paints the header afresh on each call, so a change of order shows without waiting for a
        // repaint.
        return header->viewport()->grab().toImage().pixelColor(x, yy);
    };
    // One row below the top the downward triangle spans w - 8 to w - 2, the upward one w - 6 to w
    // - 4; three rows down it is the other way round. The point w - 5 is in both, while the points
    // nearer the sides tell them apart.
    QCOMPARE(colour(w - 5, y + 1), QColor(Qt::black));
    QVERIFY(colour(w - 2, y + 3) != QColor(Qt::black)); // inside the upward one only
    rig.window->toggleOrder();
    QCOMPARE(colour(w - 5, y + 3), QColor(Qt::black));
    QVERIFY(colour(w - 8, y + 1) != QColor(Qt::black)); // inside the downward one only
    // No other header cell carries one.
    const int w1 = header->sectionViewportPosition(1) + header->sectionSize(1);
    // The point tested is on the axis, where a triangle of either direction would be black.
    QVERIFY(colour(w1 - 5, y + 3) != QColor(Qt::black));
}

void TestTFShowLog::tablePickers_data()
{
    QTest::addColumn<QByteArray>("picker");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("begin");
    QTest::addColumn<double>("end");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("days");

    // The last millisecond of today: 86399999 of 86400000 parts of the day.
    const double endOfToday = kToday + (kMsPerDay - 1) / double(kMsPerDay);
    // The days are end - begin + 1, cut to a whole number: 46005 - 46002 + 1 = 4. The next row
    // gives 46001.5 - 45990.5 + 1 = 12.
    QTest::newRow("begin inside") << QByteArray("TableBegin") << 46002.0 << 46002.0 << kToday
                                  << QStringList{kNewestRow, kEmptyRow} << "Zeitraum: 4 Tage";
    QTest::newRow("end inside") << QByteArray("TableEnd") << 46001.5 << 45990.5 << 46001.5
                                << QStringList{kMiddleRow, kOldestRow, kEmptyRow}
                                << "Zeitraum: 12 Tage";
    QTest::newRow("end before begin: begin = end - 1")
        << QByteArray("TableEnd") << 45980.25 << 45979.25 << 45980.25 << QStringList{kEmptyRow}
        << "Zeitraum: 2 Tage";
    // Today as begin: end + 1 day would be tomorrow, which the end refuses.
    QTest::newRow("begin today, end clamped")
        << QByteArray("TableBegin") << kToday + 0.5 << kToday + 0.5 << endOfToday
        << QStringList{kEmptyRow} << "Zeitraum: 1 Tage";
}

void TestTFShowLog::tablePickers()
{
    QFETCH(QByteArray, picker);
    QFETCH(double, value);
    QFETCH(double, begin);
    QFETCH(double, end);
    QFETCH(QStringList, rows);
    QFETCH(QString, days);
    Rig rig;
    rig.open();
    // True for the last row alone, whose begin is 12:00 today. With the end still at today's
    // midnight or earlier, the new begin lies after it and pushes it forward.
    if (value > kToday) // the end before the new begin first
        rig.pick("TableEnd", 46001);
    rig.pick(picker, value);
    QCOMPARE(rig.value("TableBegin"), begin);
    QCOMPARE(rig.value("TableEnd"), end);
    QCOMPARE(rig.rows(), rows);
    QCOMPARE(rig.label("LAllDays"), days);
    QVERIFY(!rig.window->isBusy());
    QVERIFY(rig.script.boxes.isEmpty());
}

void TestTFShowLog::allEntriesCheckBox()
{
    Rig rig;
    rig.open();
    rig.pick("TableBegin", 46002);
    QCOMPARE(rig.rows(), (QStringList{kNewestRow, kEmptyRow}));
    auto* all = rig.child<QCheckBox>("CTableAll");
    QTest::mouseClick(all, Qt::LeftButton);
    QVERIFY(all->isChecked());
    // The box sets the pickers to the first and last day found in the log, here 09.12. and 11.12.
    QCOMPARE(rig.value("TableBegin"), 46000.0);
    QCOMPARE(rig.value("TableEnd"), 46002.0);
    QCOMPARE(rig.rows(), (QStringList{kNewestRow, kMiddleRow, kOldestRow, kEmptyRow}));
    QCOMPARE(rig.label("LAllDays"), QStringLiteral("Zeitraum: 3 Tage"));
    // A begin after the first day leaves a section out: the box unticks.
    rig.pick("TableBegin", 46001);
    QVERIFY(!all->isChecked());
    QCOMPARE(rig.rows(), (QStringList{kNewestRow, kEmptyRow}));
    // Unticking by hand loads nothing.
    QTest::mouseClick(all, Qt::LeftButton);
    QCOMPARE(rig.rows(), (QStringList{kNewestRow, kMiddleRow, kOldestRow, kEmptyRow}));
    // Empties the file behind the window's back. Had unticking loaded the log again, the table
    // would now be empty.
    QVERIFY(writeBytes(rig.log, QByteArray()));
    QTest::mouseClick(all, Qt::LeftButton);
    QVERIFY(!all->isChecked());
    QCOMPARE(rig.rows(), (QStringList{kNewestRow, kMiddleRow, kOldestRow, kEmptyRow}));
    QCOMPARE(rig.value("TableBegin"), 46000.0);
}

void TestTFShowLog::deleteOnlyRecordOfDay()
{
    Rig rig;
    rig.open();
    bool busyWhileAsked = false;
    // Runs while the question is up, the one moment at which the busy state can be seen from
    // outside.
    rig.script.duringBox = [&] {
        busyWhileAsked = rig.window->isBusy() && !rig.list()->isEnabled() &&
                         rig.window->cursor().shape() == Qt::WaitCursor;
    };
    // Row 0 is the newest entry, the one record of day 46002.
    rig.selectRows(0, 0);
    rig.window->DeleteEntryClick();
    QCOMPARE(rig.script.boxes.size(), 1);
    QCOMPARE(rig.script.boxes[0].title, QStringLiteral("Tallix - Einträge löschen..."));
    QCOMPARE(rig.script.boxes[0].text,
             QStringLiteral("Sind Sie sicher, dass Sie die gewählten Einträge aus der Log-Datei "
                            "löschen wollen?"));
    QCOMPARE(rig.script.boxes[0].icon, MessageIcon::Question);
    QCOMPARE(rig.script.boxes[0].buttons, MessageButtons::YesNo);
    QVERIFY(busyWhileAsked);
    // The day's section goes with its last record; the other day's section stays.
    QVERIFY(!readBytes(rig.log).contains("[46002]"));
    QVERIFY(readBytes(rig.log).contains("[46000]"));
    QCOMPARE(rig.rows(), (QStringList{kMiddleRow, kOldestRow, kEmptyRow}));
    // The deleted entry took 36:00:00 and 0,58 with it: 37:45:00 becomes 01:45:00 and 4,06 becomes
    // 3,48. The period does not depend on the entries and stays.
    QCOMPARE(rig.totals(), (QStringList{"Zeitraum: 15 Tage", "Verbindungen: 2",
                                        "Dauer (insges.): 01:45:00", "Kosten (insges.): 3,48"}));
    // The first two steps belong to opening the window.
    QCOMPARE(rig.window->waitSteps().mid(2),
             (QStringList{"(Einträge werden gelöscht...)", "(Log-Tabelle wird aktualisiert...)"}));
    QVERIFY(!rig.window->isBusy() && rig.list()->isEnabled());
    QCOMPARE(rig.window->cursor().shape(), Qt::ArrowCursor);
}

void TestTFShowLog::deleteSelectionWithEmptyRow_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<int>("recordsLeft");

    // Row 3 is the empty one below the three entries. It may be part of a selection, but deleting
    // passes over it.
    QTest::newRow("last entry and the empty row")
        << 2 << 3 << QStringList{kNewestRow, kMiddleRow, kEmptyRow} << "Verbindungen: 2" << 2;
    QTest::newRow("only the empty row")
        << 3 << 3 << QStringList{kNewestRow, kMiddleRow, kOldestRow, kEmptyRow} << "Verbindungen: 3"
        << 3;
    QTest::newRow("everything") << 0 << 3 << QStringList{kEmptyRow} << "Verbindungen: 0" << 0;
}

void TestTFShowLog::deleteSelectionWithEmptyRow()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QStringList, rows);
    QFETCH(QString, entries);
    QFETCH(int, recordsLeft);
    Rig rig;
    rig.open();
    rig.selectRows(first, last);
    rig.window->DeleteEntryClick();
    QCOMPARE(rig.rows(), rows);
    QCOMPARE(rig.label("LReceivedEntries"), entries);
    // Counts in the file itself, where a record has one _Event= line, so a row that had merely
    // left the table would be noticed.
    QCOMPARE(int(readBytes(rig.log).count("_Event=")) - 1 /* the damaged section */, recordsLeft);
}

void TestTFShowLog::deleteAskedFirst()
{
    Rig rig;
    rig.open();
    rig.script.answer = MessageAnswer::No;
    rig.selectRows(0, 1);
    rig.window->DeleteEntryClick();
    QCOMPARE(rig.script.boxes.size(), 1);
    // Byte for byte the same: after "No" the file has not even been rewritten.
    QCOMPARE(readBytes(rig.log), fixtureLog());
    QCOMPARE(rig.rows(), (QStringList{kNewestRow, kMiddleRow, kOldestRow, kEmptyRow}));
    QVERIFY(!rig.window->isBusy());
}

void TestTFShowLog::deleteKeyAndMenu()
{
    Rig rig;
    rig.open();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    rig.window->activateWindow();
    // Without an active window the focus checks below would not hold.
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    rig.selectRows(1, 1);
    // Puts the focus elsewhere first, so that finding it on the list afterwards proves the window
    // brought it back.
    rig.child<QPushButton>("BClose")->setFocus();
    // Deleting happens when the key is released. The event goes straight to the list, although a
    // button has the focus.
    QTest::keyRelease(rig.list(), Qt::Key_Delete);
    QCOMPARE(rig.script.boxes.size(), 1);
    QCOMPARE(rig.rows(), (QStringList{kNewestRow, kOldestRow, kEmptyRow}));
    QCOMPARE(rig.window->focusWidget(), rig.list());

    // A right click outside the selection moves it to the row clicked.
    rig.selectRows(0, 0);
    auto* menu = rig.child<QMenu>("LogMenu");
    const QPoint onRow1 = rig.list()->visualRect(rig.list()->model()->index(1, 2)).center();
    // Sends the signal a right click would cause, with a point in the middle of row 1, while row 0
    // is selected.
    emit rig.list()->customContextMenuRequested(onRow1);
    // The menu may need the event loop to come up, so its appearance is awaited.
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 60000);
    // Closed before its action is triggered by hand, since an open pop-up keeps mouse and keyboard
    // to itself.
    menu->hide();
    QCOMPARE(rig.list()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(rig.list()->selectionModel()->selectedRows()[0].row(), 1);
    menu->actions()[0]->trigger();
    QCOMPARE(rig.rows(), (QStringList{kNewestRow, kEmptyRow}));
}

void TestTFShowLog::unreadableLogLater()
{
    Rig rig;
    rig.open();
    QFile::remove(rig.log);
    QVERIFY(QDir().mkdir(rig.log));
    // Deleting: told with its own code; the row still leaves the table.
    rig.selectRows(0, 0);
    rig.window->DeleteEntryClick();
    // The question comes first and the error second, hence index 1 below.
    QCOMPARE(rig.script.boxes.size(), 2);
    QCOMPARE(rig.script.boxes[1].title, QStringLiteral("Tallix - Fehlercode 1298"));
    QCOMPARE(rig.script.boxes[1].icon, MessageIcon::Error);
    QVERIFY(rig.script.boxes[1].text.startsWith(
        QStringLiteral("Die Log-Datei konnte nicht geöffnet werden, es trat ein interner Fehler")));
    QCOMPARE(rig.rows(), (QStringList{kMiddleRow, kOldestRow, kEmptyRow}));
    // The count stays at 3 although two entries are left in the table.
    QCOMPARE(rig.label("LReceivedEntries"), QStringLiteral("Verbindungen: 3"));
    // The old layout keeps what it showed.
    rig.child<QTabWidget>("PCLog")->setCurrentIndex(TFShowLog::OldTab);
    QCOMPARE(rig.script.boxes.size(), 3);
    // The same text under another number: the number in the title tells which action failed.
    QCOMPARE(rig.script.boxes[2].title, QStringLiteral("Tallix - Fehlercode 1059"));
    QCOMPARE(rig.script.boxes[2].text, rig.script.boxes[1].text);
    QVERIFY(rig.child<QPlainTextEdit>("ROld")->toPlainText().isEmpty());
    QVERIFY(!rig.window->isBusy());
}

void TestTFShowLog::exportFileNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("start");

    const QByteArray csv("\"Datum\",");
    // The length is given because the last byte is zero, where reading it as a C string would stop
    // one byte short.
    const QByteArray xls("\x09\x08\x06\x00", 4);
    // The rows fix one rule: the filter's suffix is added unless the name already ends in it, in
    // upper or lower case. A different suffix is kept as part of the name, so c.txt becomes
    // c.txt.csv and f.csv under the Excel filter f.csv.xls.
    QTest::newRow("csv, name with .csv") << "a.csv" << 1 << "a.csv" << csv;
    QTest::newRow("csv, bare name") << "b" << 1 << "b.csv" << csv;
    QTest::newRow("upper-case CSV kept") << "b.CSV" << 1 << "b.CSV" << csv;
    QTest::newRow("txt with csv filter") << "c.txt" << 1 << "c.txt.csv" << csv;
    QTest::newRow("xls") << "d" << 0 << "d.xls" << xls;
    QTest::newRow("xls kept") << "e.XLS" << 0 << "e.XLS" << xls;
    QTest::newRow("csv name with excel filter") << "f.csv" << 0 << "f.csv.xls" << xls;
}

// Through the real save dialog (Qt's own, as on a desktop without a
// platform dialog): the filter chosen in its list decides the format.
void TestTFShowLog::exportFileNames()
{
    QFETCH(QString, chosen);
    QFETCH(int, filter);
    QFETCH(QString, written);
    QFETCH(QByteArray, start);
    Rig rig;
    rig.open();
    // Created after the Rig, as its constructor has to remove the answerers that the Rig's Script
    // has just installed.
    RealDialogs dialogs;
    dialogs.saveAs(filter, rig.dir.path(), chosen);
    // Returns once the export is over; the step queued above runs meanwhile, inside the dialog's
    // event loop.
    QTest::mouseClick(rig.child<QPushButton>("BSave"), Qt::LeftButton);
    QVERIFY(dialogs.steps.isEmpty());
    QCOMPARE(dialogs.seen,
             QStringList{QStringLiteral("Log-Datei exportieren...|Microsoft Excel (*.xls);CSV "
                                        "(Trennzeichen (*.csv))")});
    QVERIFY(readBytes(rig.dir.filePath(written)).startsWith(start));
    // Nothing else was written.
    QCOMPARE(filesIn(rig.dir.path()), sortedNames({QStringLiteral("Tallix.LOG"), written}));
    QVERIFY(!rig.window->isBusy());
}

// An existing file: the program asks once (the dialog does not), and "Nein"
// keeps it.
void TestTFShowLog::exportReplacingThroughRealDialogs()
{
    Rig rig;
    rig.open();
    const QString path = rig.dir.filePath(QStringLiteral("out.csv"));
    QVERIFY(writeBytes(path, "old"));
    const QString asked = QStringLiteral(
        "Tallix - Datei ersetzen|Die Datei ist bereits vorhanden. Soll sie ersetzt werden?");
    {
        RealDialogs dialogs;
        dialogs.saveAs(1, rig.dir.path(), QStringLiteral("out"));
        dialogs.answer(QMessageBox::No);
        rig.window->BSaveClick();
        QVERIFY(dialogs.steps.isEmpty());
        // The file dialog and one question. A second question, from the dialog itself, would have
        // been a third entry or taken the answer meant for the program's.
        QCOMPARE(dialogs.seen.size(), 2);
        QCOMPARE(dialogs.seen[1], asked);
        QCOMPARE(readBytes(path), QByteArray("old"));
    }
    // A fresh object starts with an empty `seen` and no remembered dialog. This time the name is
    // typed with its suffix; both spellings lead to out.csv.
    RealDialogs dialogs;
    dialogs.saveAs(1, rig.dir.path(), QStringLiteral("out.csv"));
    dialogs.answer(QMessageBox::Yes);
    rig.window->BSaveClick();
    QVERIFY(dialogs.steps.isEmpty());
    QCOMPARE(dialogs.seen.size(), 2);
    QCOMPARE(dialogs.seen[1], asked);
    QVERIFY(readBytes(path).startsWith("\"Datum\""));
    QVERIFY(!rig.window->isBusy());
}

// More entries than an Excel file of this kind holds: the program names the
// limit and offers CSV; "Nein" writes nothing, "Ja" the CSV file.
void TestTFShowLog::worksheetTooLargeOffersCsv()
{
    LogBuilder log;
    // One more than the 16.377 entries that fit beside the heading and the summary.
    const int entries = 16378;
    // Spreads the entries over ten days from 45995 on: n % 10 picks the day, and n / 10 adds a
    // second each round to a start at 06:00. All of them fall between the stored begin and today,
    // so the table shows them without moving a picker.
    for (int n = 0; n < entries; ++n)
        log.add(45995 + n % 10 + 0.25 + n / 10 * (1.0 / 86400), 60.0 / 86400, 0.01);
    Rig rig(log.bytes());
    rig.open();
    QCOMPARE(rig.label("LReceivedEntries"), QStringLiteral("Verbindungen: 16378"));
    const QString question =
        QStringLiteral("Tallix - Excel-Datei zu klein|Die Tabelle hat 16.378 Einträge. Eine "
                       "Excel-Datei dieses Formats (Excel 2.1) fasst höchstens 16.384 Zeilen, "
                       "also 16.377 Einträge mit Kopfzeile und Zusammenfassung.\n\nSoll die "
                       "Tabelle stattdessen als CSV-Datei gespeichert werden?");
    {
        RealDialogs dialogs;
        dialogs.saveAs(0, rig.dir.path(), QStringLiteral("gross.xls"));
        dialogs.answer(QMessageBox::No);
        rig.window->BSaveClick();
        QVERIFY(dialogs.steps.isEmpty());
        // value() gives an empty string if the question never came, where an index beyond the end
        // would stop the program.
        QCOMPARE(dialogs.seen.value(1), question);
        QCOMPARE(filesIn(rig.dir.path()), sortedNames({QStringLiteral("Tallix.LOG")}));
    }
    RealDialogs dialogs;
    dialogs.saveAs(0, rig.dir.path(), QStringLiteral("gross.xls"));
    dialogs.answer(QMessageBox::Yes);
    rig.window->BSaveClick();
    QVERIFY(dialogs.steps.isEmpty());
    QCOMPARE(dialogs.seen.size(), 2);
    // The suffix is exchanged, not added: gross.xls was chosen and gross.csv is written, with no
    // Excel file beside it.
    QCOMPARE(filesIn(rig.dir.path()),
             sortedNames({QStringLiteral("Tallix.LOG"), QStringLiteral("gross.csv")}));
    const QByteArray csv = readBytes(rig.dir.filePath(QStringLiteral("gross.csv")));
    QVERIFY(csv.startsWith("\"Datum\","));
    // One line for each entry and one for the heading, each ending in CR LF.
    QCOMPARE(csv.count("\r\n"), entries + 1);
    QVERIFY(!rig.window->isBusy());
}

// A damaged log is reported once per opening, in a message box; the
// window's tabs and pickers do not bring it again.
void TestTFShowLog::damagedLogReportedOnce()
{
    // The fixture brings a damaged section of its own. Two more kinds of damage are added to day
    // 46002: a record numbered 3, though the day has just one proper record, and the line
    // "kaputt".
    QByteArray bytes = fixtureLog();
    // A record behind a gap, a line without "=".
    bytes.replace("[46002]\r\n", "[46002]\r\n3_Event=Event_Offline\r\n3_Cost=1\r\nkaputt\r\n");
    Rig rig(bytes);
    // Takes the boxes away from the Rig's Script, so the message is read from the real box and
    // rig.damageBoxes stays empty.
    RealDialogs dialogs;
    dialogs.answer(QMessageBox::Ok);
    rig.open();
    QVERIFY(dialogs.steps.isEmpty());
    QCOMPARE(dialogs.seen,
             QStringList{QStringLiteral(
                 "Tallix - Log-Datei beschädigt|Die Log-Datei ist beschädigt:\n\n- 1 Eintrag "
                 "mit fehlenden oder unlesbaren Werten, die als 0 (Namen als „Unbekannt“) "
                 "zählen.\n- 1 Eintrag hinter einer Lücke in der Nummerierung, den Grafiken und "
                 "Statistik nicht zählen.\n- 1 Eintrag in einem Abschnitt, dessen Name keine "
                 "Tagesnummer ist oder dessen Tag schon einen Abschnitt hat; er wird nirgends "
                 "gezählt.\n- 1 Zeile ohne „=“, die übergangen wird.\n\nDie Auswertung zeigt, "
                 "was sich lesen lässt.")});
    // Tabs, pickers and the check box load again without a word.
    dialogs.answer(QMessageBox::Ok);
    auto* tabs = rig.child<QTabWidget>("PCLog");
    // Visits the tabs after the table in turn; each has to read the damaged log without reporting
    // it again.
    for (int tab = TFShowLog::UserTab; tab < TFShowLog::TabCount; ++tab)
        tabs->setCurrentIndex(tab);
    tabs->setCurrentIndex(TFShowLog::TableTab);
    rig.pick("TableBegin", 45999.5);
    rig.child<QCheckBox>("CTableAll")->click();
    // Time for about five looks of the 20 ms timer, in case a box is still on its way.
    QTest::qWait(100);
    // The answer queued above is still unused, which proves that no further box appeared.
    QCOMPARE(dialogs.steps.size(), 1);
    QCOMPARE(dialogs.seen.size(), 1);
    // Dropped so that it cannot be spent on a later dialog.
    dialogs.steps.clear();

    // A whole log: nothing to say.
    Rig clean(LogBuilder().add(46000.5, 0.01, 1.0).bytes());
    // This second Rig has installed a Script of its own, so boxes are recorded again instead of
    // shown.
    clean.open();
    QVERIFY(clean.damageBoxes.isEmpty());
    QVERIFY(clean.script.boxes.isEmpty());
}

void TestTFShowLog::exportReplacing()
{
    Rig rig;
    rig.open();
    const QString path = rig.dir.filePath(QStringLiteral("out.csv"));
    QVERIFY(writeBytes(path, "old"));
    // The number is the filter's index: 1 for CSV, 0 for Excel.
    rig.script.file = {path, 1};
    rig.script.answer = MessageAnswer::No;
    rig.window->BSaveClick();
    QCOMPARE(rig.script.boxes.size(), 1);
    QCOMPARE(rig.script.boxes[0].title, QStringLiteral("Tallix - Datei ersetzen"));
    QCOMPARE(rig.script.boxes[0].text,
             QStringLiteral("Die Datei ist bereits vorhanden. Soll sie ersetzt werden?"));
    QCOMPARE(rig.script.boxes[0].icon, MessageIcon::Question);
    QCOMPARE(readBytes(path), QByteArray("old"));

    rig.script.answer = MessageAnswer::Yes;
    rig.window->BSaveClick();
    QVERIFY(readBytes(path).startsWith("\"Datum\""));

    // Cancelled: nothing asked, nothing written.
    rig.script.file = {};
    rig.window->BSaveClick();
    // The two earlier saves asked once each; the cancelled one adds nothing.
    QCOMPARE(rig.script.boxes.size(), 2);

    // An existing "file" that cannot be removed (a folder with something in it).
    const QString kept = rig.dir.filePath(QStringLiteral("kept.xls"));
    QVERIFY(QDir().mkpath(kept + QStringLiteral("/inside")));
    rig.script.file = {kept, 0};
    rig.window->BSaveClick();
    QCOMPARE(rig.script.boxes.size(), 4); // asked to replace, then told
    QCOMPARE(rig.script.boxes.last().title, QStringLiteral("Tallix - Fehler aufgetreten"));
    QCOMPARE(rig.script.boxes.last().text,
             QStringLiteral("Die Datei konnte nicht überschrieben werden.\nDatei konnte nicht "
                            "gespeichert werden."));
    QCOMPARE(rig.script.boxes.last().icon, MessageIcon::Error);
    // The folder and its content survive the failed attempt to replace it.
    QVERIFY(QFileInfo(kept + QStringLiteral("/inside")).isDir());
    // The CSV variant of the text.
    const QString keptCsv = rig.dir.filePath(QStringLiteral("kept.csv"));
    QVERIFY(QDir().mkpath(keptCsv + QStringLiteral("/inside")));
    rig.script.file = {keptCsv, 1};
    rig.window->BSaveClick();
    QCOMPARE(rig.script.boxes.last().text,
             QStringLiteral("Die alte Datei konnte nicht überschrieben werden.\nLog-Datei konnte "
                            "nicht gespeichert werden."));
    QVERIFY(!rig.window->isBusy());
}

void TestTFShowLog::exportReversedCsvAndWorksheet()
{
    Rig rig;
    rig.open();
    // Turns the table to oldest first; both exports below have to follow the order on screen.
    rig.window->toggleOrder();
    const QString csv = rig.dir.filePath(QStringLiteral("r.csv"));
    rig.script.file = {csv, 1};
    rig.window->BSaveClick();
    const QList<QByteArray> lines = readBytes(csv).split('\n');
    // The fifth part is the empty remainder after the final line end. The table's empty last row
    // is not exported; it would make a sixth.
    QCOMPARE(lines.size(), 5); // header, three rows, nothing after the last CR LF
    QVERIFY(lines[1].startsWith("\"09.12.25\",\"12:00:00\""));
    QVERIFY(lines[3].startsWith("\"11.12.25\",\"06:00:00\""));

    // The worksheet's summary is the totals line as shown.
    const QString xls = rig.dir.filePath(QStringLiteral("r.xls"));
    rig.script.file = {xls, 0};
    rig.window->BSaveClick();
    const QByteArray sheet = readBytes(xls);
    QVERIFY(sheet.contains("Zeitraum: 15 Tage"));
    QVERIFY(sheet.contains("Kosten (insges.): 4,06"));
    // Compares positions in the raw bytes: the older date has to come first in the worksheet too.
    QVERIFY(sheet.indexOf("09.12.25") < sheet.indexOf("11.12.25"));
}

void TestTFShowLog::typingIntoPicker_data()
{
    // `picker` is the begin under test, `tab` the page it is on and `periodLabel` the label that
    // shows the resulting period.
    QTest::addColumn<QString>("picker");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("periodLabel");
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<int>("keyGap"); // ms between keys

    // The pause before typed digits count is 150 ms here: keys 300 ms apart
    // are a slow typist, whose half dates get built.
    const int table = TFShowLog::TableTab;
    const QByteArray date("15.06.2024");
    QTest::newRow("table, keys at once") << "TableBegin" << table << "LAllDays" << date << 0;
    QTest::newRow("table, slow keys") << "TableBegin" << table << "LAllDays" << date << 300;
    // The same date without the dots: the picker has to move on to the next section by itself.
    QTest::newRow("table, digits only")
        << "TableBegin" << table << "LAllDays" << QByteArray("15062024") << 300;
    QTest::newRow("users, keys at once")
        << "UserBegin" << int(TFShowLog::UserTab) << "LUserPeriod" << date << 0;
    QTest::newRow("old layout, slow keys")
        << "OldBegin" << int(TFShowLog::OldTab) << "LOldPeriod" << date << 300;
}

// 15.06.2024 typed into a begin picker, the keys going where a person's
// go (to the widget with the focus): the picker keeps the focus and every
// key, and the tab ends up built for the date typed.
void TestTFShowLog::typingIntoPicker()
{
    QFETCH(QString, picker);
    QFETCH(int, tab);
    QFETCH(QString, periodLabel);
    QFETCH(QByteArray, keys);
    QFETCH(int, keyGap);
    const int pause = PeriodPicker::typingPause();
    PeriodPicker::setTypingPause(150);
    // The pause is a static setting shared by all pickers, so it is put back even if a check fails
    // and returns early.
    const auto restore = qScopeGuard([pause] { PeriodPicker::setTypingPause(pause); });
    Rig rig;
    rig.open();
    rig.child<QTabWidget>("PCLog")->setCurrentIndex(tab);
    auto* edit = rig.window->findChild<PeriodPicker*>(picker);
    QVERIFY(edit);
    QVERIFY(edit->calendarPopup());
    rig.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    // The active window and the focus are both needed: the keys below go to the window, which
    // hands them to whatever has the focus.
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // Typing has to begin with the day, whichever section the picker selected when it got the
    // focus.
    edit->setSelectedSection(QDateTimeEdit::DaySection);

    QSignalSpy tableLoads(const_cast<LogTableModel*>(&rig.window->model()),
                          &QAbstractItemModel::modelReset);
    // Counts the builds since opening: table loads by the resets of the model, other tabs by the
    // wait steps that contain "erstellt".
    const auto builds = [&] {
        if (tab == TFShowLog::TableTab)
            return int(tableLoads.size());
        return int(rig.window->waitSteps().filter(QStringLiteral("erstellt")).size());
    };
    // Taken after the tab was opened, so what that built does not count.
    const int before = builds();
    QStringList lost;
    for (const char key : keys) {
        QTest::keyClick(rig.window->windowHandle(), key);
        if (keyGap > 0)
            QTest::qWait(keyGap);
        // Looked at after each key and its pause. If a build took the focus or disabled the
        // picker, the next keys would be lost, and the list names where it happened.
        if (!edit->hasFocus() || !edit->isEnabled())
            lost << QString(QLatin1Char(key));
    }
    QCOMPARE(lost, QStringList());
    QCOMPARE(edit->date(), QDate(2024, 6, 15));
    // Built for that date once the keys rest.
    QTRY_VERIFY_WITH_TIMEOUT(!edit->choicePending() && !rig.window->isBusy(), 20000);
    // Twice the typing pause, long enough for a belated second build to show itself.
    QTest::qWait(300);
    QVERIFY(!edit->choicePending());
    const double begin = rig.value(picker.toLatin1().constData());
    QCOMPARE(dateOf(begin), QDate(2024, 6, 15));
    const QString endName = QString(picker).replace(QStringLiteral("Begin"), QStringLiteral("End"));
    const double end = rig.value(endName.toLatin1().constData());
    // Two ways of counting. The table cuts end - begin + 1 with its fractions: 46005 - 45990.5 + 1
    // = 15.5 gives 15. The other tabs subtract whole days: 46005 - 45994 = 11.
    const QString expected =
        tab == TFShowLog::TableTab
            ? QStringLiteral("Zeitraum: %1 Tage").arg(qint64(std::trunc(end - begin + 1)))
            : QStringLiteral("(Zeitraum: %1 Tage)")
                  .arg(qint64(std::floor(end)) - qint64(std::floor(begin)));
    QCOMPARE(rig.label(periodLabel.toLatin1().constData()), expected);
    QVERIFY(rig.script.boxes.isEmpty());
    // Keys at once: one build, for the whole date.
    if (keyGap == 0)
        QCOMPARE(builds() - before, 1);
    else
        QVERIFY(builds() - before >= 1);
    // The build at the end must not have taken the focus either, as the user may want to type on.
    QVERIFY(edit->hasFocus());
}

// A typed date after the picker's latest comes down to it when it counts;
// the latest stays what it was.
void TestTFShowLog::typedDateAfterLatest()
{
    Rig rig;
    rig.open();
    rig.child<QTabWidget>("PCLog")->setCurrentIndex(TFShowLog::OldTab);
    auto* edit = rig.window->findChild<PeriodPicker*>(QStringLiteral("OldBegin"));
    rig.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->setSelectedSection(QDateTimeEdit::DaySection);
    for (const char key : QByteArray("20.12.2025"))
        QTest::keyClick(rig.window->windowHandle(), key);
    // While the date is being typed it may lie past the latest one. Cutting it down after each key
    // would spoil the digits still to come.
    QCOMPARE(edit->date(), QDate(2025, 12, 20));
    // Return makes the typed date count at once instead of after the pause.
    QTest::keyClick(rig.window->windowHandle(), Qt::Key_Return);
    QTRY_VERIFY(!edit->choicePending() && !rig.window->isBusy());
    QCOMPARE(edit->date(), dateOf(kToday));
    QCOMPARE(edit->maximumDate(), dateOf(kToday));
    // Begin and end are now the same day, and this tab counts the difference.
    QCOMPARE(rig.label("LOldPeriod"), QStringLiteral("(Zeitraum: 0 Tage)"));
    QVERIFY(rig.script.boxes.isEmpty());
}

// A date taken from the calendar pop-up builds at once, as before.
void TestTFShowLog::calendarPickBuildsAtOnce()
{
    Rig rig;
    rig.open();
    rig.child<QTabWidget>("PCLog")->setCurrentIndex(TFShowLog::OldTab);
    auto* edit = rig.window->findChild<PeriodPicker*>(QStringLiteral("OldBegin"));
    const QDate before = edit->date();
    // The number of steps so far; what the calendar causes is looked for behind it.
    const qsizetype builds = rig.window->waitSteps().size();
    rig.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    edit->setFocus();
    // The arrow at the right end opens the calendar.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 5, edit->height() / 2));
    QCalendarWidget* calendar = edit->calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    // The days of the calendar are the cells of an item view inside it, and that view takes the
    // arrow keys. Left goes one day back.
    auto* days = calendar->findChild<QAbstractItemView*>();
    QTest::keyClick(days, Qt::Key_Left);
    // No pause awaited: the day before is built already.
    QCOMPARE(edit->date(), before.addDays(-1));
    QCOMPARE(rig.window->waitSteps().mid(builds),
             QStringList{QStringLiteral("(Alte Log-Datei wird erstellt...)")});
    // Confirms and closes the pop-up. The date has not changed since the arrow key, so there must
    // be no second build.
    QTest::keyClick(days, Qt::Key_Return);
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(rig.window->waitSteps().size(), builds + 1);
    QVERIFY(!edit->choicePending());
}

void TestTFShowLog::oldLogTab()
{
    Rig rig;
    rig.open();
    auto* tabs = rig.child<QTabWidget>("PCLog");
    tabs->setCurrentIndex(TFShowLog::OldTab);
    // Opening the tab says "erzeugt", a moved picker "erstellt"; other tests tell the two apart by
    // this word.
    QCOMPARE(rig.window->waitSteps().last(), QStringLiteral("(Alte Log-Datei wird erzeugt...)"));
    const QStringList lines = rig.child<QPlainTextEdit>("ROld")->toPlainText().split('\n');
    // Five lines for each of the three records and seven for the summary, 22 in all.
    QCOMPARE(lines.size(), 3 * 5 + 7);
    QCOMPARE(lines[0], QStringLiteral("Verbindung gestartet am 09.12.2025 um 12:00:00 Uhr."));
    QCOMPARE(lines.last(), QStringLiteral("Dauer:        37:45:00"));
    // 03.12.2025 to 14.12.2025.
    QCOMPARE(rig.label("LOldPeriod"), QStringLiteral("(Zeitraum: 11 Tage)"));
    // Back to the table: loaded again.
    tabs->setCurrentIndex(TFShowLog::TableTab);
    QCOMPARE(rig.window->waitSteps().last(), QStringLiteral("(Log-Tabelle wird geladen...)"));
}

void TestTFShowLog::oldLogPickers()
{
    Rig rig;
    rig.open();
    rig.child<QTabWidget>("PCLog")->setCurrentIndex(TFShowLog::OldTab);
    auto* text = rig.child<QPlainTextEdit>("ROld");
    // A period without records.
    rig.pick("OldEnd", 45999.5);
    // The new end, 08.12., is before the fixture's first day, so what follows is the summary
    // alone.
    QCOMPARE(rig.window->waitSteps().last(), QStringLiteral("(Alte Log-Datei wird erstellt...)"));
    QCOMPARE(text->toPlainText().split('\n'),
             (QStringList{" ", " ", "    Gesamt:", "=================", "Verbindungen: 0",
                          "Kosten:       0,00", "Dauer:        00:00:00"}));
    // 45999 - 45994; the times of day do not count here.
    QCOMPARE(rig.label("LOldPeriod"), QStringLiteral("(Zeitraum: 5 Tage)"));
    // An end before the begin moves the begin.
    rig.pick("OldEnd", 45990.25);
    // The begin goes to one day before the new end, 45990.25 - 1, and keeps its time of day.
    QCOMPARE(rig.value("OldBegin"), 45989.25);
    // Today as begin with the end before it: the end comes down to today.
    rig.pick("OldBegin", kToday + 0.5);
    // One day after the begin would be tomorrow, later than the end picker allows, so it stops at
    // today.
    QCOMPARE(dateOf(rig.value("OldEnd")), dateOf(kToday));
    QCOMPARE(rig.label("LOldPeriod"), QStringLiteral("(Zeitraum: 0 Tage)"));
    QVERIFY(rig.script.boxes.isEmpty());
    QVERIFY(!rig.window->isBusy());
}

void TestTFShowLog::saveOldLog()
{
    Rig rig;
    rig.open();
    rig.child<QTabWidget>("PCLog")->setCurrentIndex(TFShowLog::OldTab);
    // A name without a suffix; the ".txt" is added on saving.
    rig.script.file = {rig.dir.filePath(QStringLiteral("alt")), 0};
    QTest::mouseClick(rig.child<QPushButton>("BSaveOld"), Qt::LeftButton);
    QCOMPARE(rig.script.dialogs.size(), 1);
    QCOMPARE(rig.script.dialogs[0].title, QStringLiteral("Altes Log-Format speichern..."));
    QCOMPARE(rig.script.dialogs[0].filters.size(), size_t(1));
    QCOMPARE(rig.script.dialogs[0].filters[0].text, QStringLiteral("Text-Datei (*.txt)"));
    QCOMPARE(rig.script.dialogs[0].defaultSuffix, QStringLiteral("txt"));
    const QByteArray saved = readBytes(rig.dir.filePath(QStringLiteral("alt.txt")));
    QVERIFY(saved.startsWith("Verbindung gestartet am 09.12.2025 um 12:00:00 Uhr.\r\n"));
    QVERIFY(saved.endsWith("Dauer:        37:45:00\r\n"));
    // The 22 lines of oldLogTab(), each ended by CR LF, the last one included.
    QCOMPARE(saved.count("\r\n"), 22);
}

// A long period goes into the text box a piece at a time, the window
// taking its events in between; at the end the text is the whole layout.
void TestTFShowLog::oldLogFilledInPieces()
{
    // 6000 records, 0.0016 of a day or some 138 seconds apart and 86 seconds long, so they do not
    // overlap. The last one starts at about 46004.6, before today, and the whole log lies in the
    // default period.
    LogBuilder builder;
    for (int i = 0; i < 6000; ++i)
        builder.add(45995 + i * 0.0016, 0.001, 0.25 + (i % 7) * 0.5,
                    QStringLiteral("Nutzer %1").arg(i % 3));
    const QByteArray bytes = builder.bytes();
    Rig rig(bytes);
    rig.open();
    auto* text = rig.child<QPlainTextEdit>("ROld");
    rig.child<QTabWidget>("PCLog")->setCurrentIndex(TFShowLog::OldTab);
    // Choosing the tab returns while the text is still being filled in. Even so the window is not
    // busy and can be used.
    QVERIFY(rig.window->oldLogFilling());
    QVERIFY(!rig.window->isBusy());

    EvaluationFormat format;
    // The format has to follow the same settings as the window, or the texts compared at the end
    // would differ in their amounts.
    format.decimals = rig.settings.Round;
    format.mwst = rig.settings.MWST;
    LogReader reader(format.point);
    reader.loadBytes(bytes);
    // The whole layout in one go, for the period the pickers start with. It is the measure for
    // what arrives piece by piece.
    const QString whole =
        buildOldLog(reader, qint64(rig.settings.StartOld), qint64(kToday), format).lines.join('\n');
    QCOMPARE(whole.count('\n') + 1, 6000 * 5 + 7);

    // Each look in between finds more of the text, and never all of it
    // before the filling ends.
    QList<int> seen{text->document()->blockCount()};
    QVERIFY(seen.first() < 6000 * 5);
    // The macro evaluates the expression again and again, with events processed in between. So the
    // function also notes each new number of lines, one block being one line.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const int blocks = text->document()->blockCount();
            if (blocks != seen.last())
                seen << blocks;
            return !rig.window->oldLogFilling();
        }(),
        120000);
    // Two different counts are the least that shows filling in steps.
    QVERIFY2(seen.size() >= 2, "filled at once");
    // Sorted means that the text has grown from look to look and was never cleared and begun
    // again.
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    QCOMPARE(text->toPlainText(), whole);
    QCOMPARE(rig.child<QProgressBar>("POld")->value(), 0);
}

void TestTFShowLog::closeStoresSettings()
{
    {
        Rig rig;
        rig.open();
        rig.pick("TableBegin", 45999.5);
        rig.pick("OldBegin", 45998.75);
        rig.list()->setColumnWidth(3, 120);
        // Cancelling drops the moved pickers and the changed width; the settings keep the values
        // of fixtureSettings().
        QTest::mouseClick(rig.child<QPushButton>("BCancel"), Qt::LeftButton);
        QCOMPARE(rig.window->result(), int(QDialog::Rejected));
        QCOMPARE(rig.settings.StartTable, 45990.5);
        QCOMPARE(rig.settings.StartOld, 45994.5);
        QCOMPARE(rig.settings.Width[3], 73);
    }
    // A new window with fresh settings for the other way out. Its begins differ from each other,
    // so one stored in the wrong place would show.
    Rig rig;
    rig.open();
    rig.pick("TableBegin", 45999.5);
    rig.pick("UserBegin", 45998.25);
    rig.pick("ProviderBegin", 45997.25);
    rig.pick("StatisticBegin", 45996.25);
    rig.pick("OldBegin", 45998.75);
    rig.pick("DayBegin", 45970); // not kept
    rig.list()->setColumnWidth(3, 120);
    QTest::mouseClick(rig.child<QPushButton>("BClose"), Qt::LeftButton);
    QCOMPARE(rig.window->result(), int(QDialog::Accepted));
    QCOMPARE(rig.settings.StartTable, 45999.5);
    QCOMPARE(rig.settings.StartUser, 45998.25);
    QCOMPARE(rig.settings.StartProvider, 45997.25);
    QCOMPARE(rig.settings.StartStatistic, 45996.25);
    QCOMPARE(rig.settings.StartOld, 45998.75);
    // The dragged column has its new width, and the others keep theirs.
    QCOMPARE(rig.settings.Width, (std::array<int, 9>{70, 71, 72, 120, 74, 75, 76, 77, 78}));
}

void TestTFShowLog::standardWidths()
{
    Rig rig;
    rig.open();
    QTest::mouseClick(rig.child<QPushButton>("BSetStandard"), Qt::LeftButton);
    // The expected widths are measured in the header's own font, so the test holds for whatever
    // font the machine has.
    const QFontMetrics metrics = rig.list()->horizontalHeader()->fontMetrics();
    for (int c = 0; c < LogColumnCount; ++c) {
        const int width = rig.list()->columnWidth(c);
        const int text = metrics.horizontalAdvance(logTableHeaders()[size_t(c)]);
        // The whole header; no more room than it and the column's usual
        // texts need.
        QVERIFY2(width >= text && width <= qMax(81, text) + 40,
                 qPrintable(logTableHeaders()[size_t(c)]));
    }
    // The names keep 81 pixels; "Kosten (o. MwSt)" needs more in the test's
    // font too.
    QCOMPARE(rig.list()->columnWidth(ColConnection), 81);
    QCOMPARE(rig.list()->columnWidth(ColUser), 81);
    QVERIFY(rig.list()->columnWidth(ColNetCost) > 81);
    QCOMPARE(rig.settings.Width[0], 70); // kept only by OK

    // Widths stored as the standard one open as the standard one.
    Rig standard;
    // Changed after the window was built but before it is opened. That works because the window
    // refers to these settings and takes the widths from them on opening.
    standard.settings.Width.fill(81);
    standard.open();
    for (int c = 0; c < LogColumnCount; ++c)
        QCOMPARE(standard.list()->columnWidth(c), rig.list()->columnWidth(c));
    // OK with nothing changed stores the standard width, not what it
    // measured in this font.
    QTest::mouseClick(standard.child<QPushButton>("BClose"), Qt::LeftButton);
    QCOMPARE(standard.settings.Width, (std::array<int, 9>{81, 81, 81, 81, 81, 81, 81, 81, 81}));
    // So does OK after "Standard".
    QTest::mouseClick(rig.child<QPushButton>("BClose"), Qt::LeftButton);
    QCOMPARE(rig.settings.Width, (std::array<int, 9>{81, 81, 81, 81, 81, 81, 81, 81, 81}));
}

// At the standard widths every column of the table is in sight, beside the
// scroll bar of a log longer than the table: no sideways scrolling.
void TestTFShowLog::standardWidthsInSight()
{
    LogBuilder log;
    // Ten days with six entries each: i / 6 is the day in whole numbers, and the starts run from
    // 0.05 to 0.55 of the day.
    for (int i = 0; i < 60; ++i)
        log.add(45995 + i / 6 + (i % 6) * 0.1 + 0.05, 0.01, 0.25);
    Rig rig(log.bytes());
    rig.settings.Width.fill(81);
    rig.open();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    QTableView* table = rig.list();
    // The 60 entries and the empty last row.
    QCOMPARE(table->model()->rowCount(), 61);
    // Awaited, because the bar appears with the layout; it takes width from the table and so has
    // to be there before the columns are measured.
    QTRY_VERIFY(table->verticalScrollBar()->isVisible());
    const QHeaderView* header = table->horizontalHeader();
    const int last = LogColumnCount - 1;
    QVERIFY2(header->sectionViewportPosition(last) + header->sectionSize(last) <=
                 table->viewport()->width(),
             qPrintable(QStringLiteral("%1 of %2 pixels")
                            .arg(table->viewport()->width())
                            .arg(header->length())));
    QVERIFY(!table->horizontalScrollBar()->isVisible());
    // A range that ends at 0 leaves nothing to scroll sideways, even by keyboard.
    QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
    // Each text is whole in its column, the room a cell keeps beside it
    // counted.
    const QFontMetrics metrics(table->font());
    // Row 0 stands for the rest, as the entries are alike in the length of their texts.
    for (int c = 0; c < LogColumnCount; ++c) {
        const QString text = table->model()->index(0, c).data().toString();
        QVERIFY2(metrics.horizontalAdvance(text) + 6 <= table->columnWidth(c), qPrintable(text));
    }
    // Still a window of fixed size, inside the screen the test has.
    QCOMPARE(rig.window->minimumSize(), rig.window->maximumSize());
    QCOMPARE(rig.window->height(), 502);
}

// A load that fails is told with the wait window gone: that window stays on
// top of all others and would lie over the box.
void TestTFShowLog::failedLoadToldWithoutWaitWindow_data()
{
    QTest::addColumn<QString>("load");
    QTest::addColumn<QString>("title");
    QTest::newRow("opening") << "opening" << QStringLiteral("Tallix - Fehlercode 1278");
    QTest::newRow("table tab") << "table" << QStringLiteral("Tallix - Fehlercode 1278");
    QTest::newRow("old layout tab") << "old" << QStringLiteral("Tallix - Fehlercode 1059");
    QTest::newRow("deleting") << "delete" << QStringLiteral("Tallix - Fehlercode 1298");
}

void TestTFShowLog::failedLoadToldWithoutWaitWindow()
{
    QFETCH(QString, load);
    QFETCH(QString, title);
    Rig rig;
    QStringList underWait; // boxes that came while a wait window was shown
    // Exists before the window is opened, so a wait window during the first load is counted too.
    WaitWatcher watcher;
    // The box is already in the script's list at this point, so its title can be noted if the wait
    // window is still in sight.
    rig.script.duringBox = [&] {
        const auto* wait = rig.window->findChild<TFWait*>();
        if (wait && wait->isVisible())
            underWait << rig.script.boxes.constLast().title;
    };
    const auto unreadable = [&] {
        QFile::remove(rig.log);
        QVERIFY(QDir().mkdir(rig.log));
    };
    auto* tabs = rig.child<QTabWidget>("PCLog");
    if (load == QLatin1String("opening")) {
        // For this row the log has to be spoilt before the first load; the others open it intact
        // and spoil it afterwards.
        unreadable();
        rig.open();
    } else {
        rig.open();
        // The wait window shows only while no date is being typed.
        rig.list()->setFocus();
        // Leaves the table tab while the log can still be read. Choosing a tab that is already
        // current would start no load.
        if (load == QLatin1String("table"))
            tabs->setCurrentIndex(TFShowLog::StatisticTab);
        unreadable();
        if (load == QLatin1String("table")) {
            tabs->setCurrentIndex(TFShowLog::TableTab);
        } else if (load == QLatin1String("old")) {
            tabs->setCurrentIndex(TFShowLog::OldTab);
        } else {
            rig.selectRows(0, 0);
            rig.window->DeleteEntryClick();
        }
    }
    QVERIFY(!rig.script.boxes.isEmpty());
    QCOMPARE(rig.script.boxes.constLast().title, title);
    // A wait window did come up in the course of the test. Otherwise its absence under the box
    // would prove nothing.
    QVERIFY(watcher.shown > 0);
    QVERIFY2(underWait.isEmpty(), qPrintable(underWait.join(QLatin1String(", "))));
    QVERIFY(!rig.window->isBusy());
    QVERIFY(!rig.window->findChild<TFWait*>());
}

void TestTFShowLog::helpKeywords()
{
    QTemporaryDir dir;
    Settings settings = fixtureSettings();
    QStringList asked;
    // Built without a Rig, since the function for the help keywords is handed over here. The log
    // does not exist, so the tabs stay empty and bring no box.
    TFShowLog window(settings, dir.filePath(QStringLiteral("none.LOG")), kNow, nullptr,
                     [&](const QString& keyword) { asked << keyword; });
    Script script;
    window.FormShow();
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("PCLog"));
    for (int i = 0; i < tabs->count(); ++i) {
        // Index 0 is already current in the first round, so this changes nothing then; the help
        // button has to know its tab all the same.
        tabs->setCurrentIndex(i);
        window.findChild<QPushButton*>(QStringLiteral("BHelp"))->click();
    }
    // One keyword for each tab, in tab order. They are not the captions: "Tagesvergleich", for
    // instance, belongs to the tab "Tages-Vergleich".
    QCOMPARE(asked, (QStringList{"Log-Tabelle", "Benutzer-Vergleich", "Provider-Vergleich",
                                 "Tagesvergleich", "Statistische Auswertung", "Alte Log-Datei"}));
}

QTEST_MAIN(TestTFShowLog)
#include "tst_tfshowlog.moc"
