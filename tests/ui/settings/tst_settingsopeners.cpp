/*
 * Drives the main form through its ways into the modal settings dialog and checks which page comes
 * up and what is left behind after it closes. A Rig builds the form on files in a temporary folder
 * and answers message boxes. A DialogDriver must exist before the opener is called, because the
 * opener returns only once the dialog has closed; the driver's timer fires inside the dialog's own
 * event loop, runs the test's handler there and lets it press a button. The tests then read the
 * engine or the saved configuration.
 */
#include "support/FakeDialUp.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "ui/MessageBoxes.h"
#include "ui/TMainForm.h"
#include "ui/editor/TNewConnect.h"
#include "ui/settings/TFSettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tallix;
using namespace tallix::test;

namespace {

// Answers the settings dialog whenever one is open: the handler sees it and
// closes it.
class DialogDriver : public QObject
{
public:
    explicit DialogDriver(std::function<void(TFSettings&)> handler) : m_handler(std::move(handler))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<TFSettings*>(QApplication::activeModalWidget());
            // A null cast covers both no modal window and a modal window of another kind, such as
            // the connection editor.
            if (!dialog || dialog == m_last)
                return;
            // Remembered before the handler runs, so a dialog that is still up at a later tick is
            // not answered twice. The pointer is compared and not dereferenced, so it may outlive
            // its dialog.
            m_last = dialog;
            ++seen;
            m_handler(*dialog);
        });
        m_timer.start(10);
    }
    int seen = 0;

private:
    std::function<void(TFSettings&)> m_handler;
    QTimer m_timer;
    TFSettings* m_last = nullptr;
};

// Runs the handler on the next modal dialog of type T, once it is up.
template <typename T> void onNextModal(std::function<void(T&)> handler)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    // The handler is captured by copy because the call returns long before the dialog appears;
    // what the handler itself captures by reference must live until then.
    QObject::connect(timer, &QTimer::timeout, [timer, handler] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped first, so that an event loop started by the handler cannot run it again. The
        // timer goes by deleteLater() because its own slot is still executing.
        timer->stop();
        timer->deleteLater();
        handler(*dialog);
    });
    timer->start();
}

void click(QWidget& dialog, const char* name)
{
    dialog.findChild<QPushButton*>(QLatin1String(name))->click();
}

// The form is declared last and so destroyed first, while the clock, the probe and the folder it
// was built with still exist.
struct Rig
{
    QTemporaryDir dir;
    VirtualClock clock;
    FakeProbe probe;
    QList<MessageBox> shown;
    EngineFiles files;
    std::unique_ptr<TMainForm> form;

    explicit Rig(const QByteArray& config)
    {
        // The automatic start entry goes into the test's folder.
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        QFile help(dir.filePath("help.html"));
        help.open(QIODevice::WriteOnly);
        // Set before the form is built, so its first box is already recorded and answered. The
        // title decides first: the offer to open the settings gets Yes, another Yes/No question
        // No, and the rest Ok.
        MessageBoxes::setAnswerer([this](const MessageBox& box) {
            shown << box;
            return box.title == QLatin1String("Tallix - Einstellungen aufrufen?")
                       ? MessageAnswer::Yes
                   : box.buttons == MessageButtons::YesNo ? MessageAnswer::No
                                                          : MessageAnswer::Ok;
        });
        files = engineFilesIn(dir.path());
        // An empty configuration writes no file at all, which is how the first-start tests get a
        // new user.
        if (!config.isEmpty())
            writeProfile(files.configFile, quietConfiguration(config));
        form = std::make_unique<TMainForm>(clock, &probe, files);
    }
    // The answerer holds a pointer to this Rig and is taken out before the members go.
    ~Rig() { MessageBoxes::setAnswerer({}); }
};

} // namespace

class TestSettingsOpeners : public QObject
{
    Q_OBJECT

private slots:
    void trayMenuAndButton_data();
    void trayMenuAndButton();
    void tariffPageForEngine();
    void overviewBringsIntoRange();
    void firstStart();
    void firstStartTariff();
};

void TestSettingsOpeners::trayMenuAndButton_data()
{
    QTest::addColumn<bool>("fromButton");
    QTest::newRow("tray menu") << false;
    QTest::newRow("cost window button") << true;
}

void TestSettingsOpeners::trayMenuAndButton()
{
    QFETCH(bool, fromButton);
    Rig rig("[Anzeige]\nTrayIconIndex=0\n");
    rig.form->start();
    bool busyInside = false;
    int page = -1;
    DialogDriver driver([&](TFSettings& dialog) {
        busyInside = rig.form->engine().st.Busy;
        page = dialog.currentPage();
        dialog.findChild<QRadioButton*>(QStringLiteral("RIcon2"))->setChecked(true);
        click(dialog, "BOK");
    });
    if (fromButton)
        click(*rig.form, "BSettings");
    else
        rig.form->trayMenu()->findChild<QAction*>(QStringLiteral("PSettings"))->trigger();
    // The click or trigger above has returned, so the dialog is closed and the values taken by the
    // handler are final.
    QCOMPARE(driver.seen, 1);
    QCOMPARE(page, int(TFSettings::General));
    QVERIFY(busyInside);
    QVERIFY(!rig.form->engine().st.Busy);
    // The second icon is stored counting from zero, so RIcon2 turns the 0 of the configuration
    // into 1.
    QCOMPARE(rig.form->engine().settings.TrayIconIndex, 1);
    rig.form->shutdown();
}

void TestSettingsOpeners::tariffPageForEngine()
{
    Rig rig("[Connect 1]\nName=Zweite\n");
    rig.form->start();
    int page = -1;
    DialogDriver driver([&](TFSettings& dialog) {
        page = dialog.currentPage();
        // The text is emptied in the open list, and after Cancel the engine's entry must still
        // have its name.
        dialog.findChild<QListWidget*>(QStringLiteral("LDFU"))->item(0)->setText(QString());
        click(dialog, "BCancel");
    });
    QCOMPARE(rig.form->openSettings(TFSettings::Connections), DialogOutcome::Shown);
    QCOMPARE(page, int(TFSettings::Connections));
    QCOMPARE(rig.form->engine().connections.entries[0].Name, QStringLiteral("Test"));
    rig.form->shutdown();
}

// The overview's "Einstellungen..." takes what the dialog leaves into range,
// as every other opener does.
void TestSettingsOpeners::overviewBringsIntoRange()
{
    Rig rig("[Anzeige]\nTrayIconIndex=0\n");
    rig.form->start();
    rig.form->showOverview();
    QVERIFY(rig.form->overview());
    int page = -1;
    DialogDriver driver([&](TFSettings& dialog) {
        page = dialog.currentPage();
        // What a tick during the dialog might leave.
        rig.form->engine().users[0].AllCost = 1e300;
        click(dialog, "BOK");
    });
    rig.form->overviewSettings();
    QCOMPARE(driver.seen, 1);
    QCOMPARE(page, int(TFSettings::Overview));
    // The 1e300 written while the dialog was open has been cut to the upper bound 1e12 by the time
    // the opener returns.
    QCOMPARE(rig.form->engine().users[0].AllCost, 1e12);
    rig.form->shutdown();
}

// A new user: no configuration, no phonebook entries.
void TestSettingsOpeners::firstStart()
{
    Rig rig({});
    QList<int> pages;
    QStringList lines;
    DialogDriver driver([&](TFSettings& dialog) {
        pages << dialog.currentPage();
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("LDFU"));
        // Cleared for each dialog, so the lines compared at the end are those of the last one.
        lines.clear();
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        // Chosen in the first dialog and left alone in the second, so ShowOnStart=0 in the file
        // shows that the second OK kept it.
        if (pages.size() == 1)
            dialog.findChild<QRadioButton*>(QStringLiteral("RShowNormal"))->setChecked(true);
        click(dialog, "BOK");
    });
    rig.form->start();
    QStringList titles;
    for (const MessageBox& box : rig.shown)
        titles << box.title;
    QVERIFY2(titles.indexOf(QStringLiteral("Tallix - Keine DFÜ-Einträge gefunden")) <
                 titles.indexOf(QStringLiteral("Tallix - Einstellungen aufrufen?")),
             qPrintable(titles.join(QLatin1Char('|'))));
    // First the tariffs of the new entry, then the whole dialog once more.
    QCOMPARE(pages, (QList<int>{TFSettings::Connections, TFSettings::General}));
    QCOMPARE(lines, QStringList{QStringLiteral("Standardeintrag")});
    rig.form->shutdown();
    const QByteArray ini = readBytes(rig.files.configFile);
    QVERIFY(ini.contains("Name=Standardeintrag"));
    QVERIFY2(ini.contains("ShowOnStart=0"), ini.constData());
}

// The new user's first start, on to the tariff of "Standardeintrag" entered
// in the connection editor and a connection charged by it.
void TestSettingsOpeners::firstStartTariff()
{
    Rig rig({});
    FakeDialUp dialUp;
    rig.form->engine().setDialUpApi(&dialUp);
    rig.clock.set(QDateTime(QDate(2024, 3, 6), QTime(12, 0))); // a Wednesday
    QString edited;
    DialogDriver driver([&](TFSettings& dialog) {
        if (dialog.currentPage() == TFSettings::Connections) {
            // Armed before BEdit is pressed, because that click does not return until the editor
            // is closed.
            onNextModal<TNewConnect>([&](TNewConnect& editor) {
                const auto field = [&](const char* name) {
                    return editor.findChild<QLineEdit*>(QLatin1String(name));
                };
                edited = field("EName")->text();
                // Typed with the prefix 0049, while the phonebook below holds the number as 30 and
                // 1234; the connection must still be charged as entry 0.
                field("ENumber")->setText(QStringLiteral("0049301234"));
                editor.findChild<QCheckBox*>(QStringLiteral("CDetect"))->setChecked(true);
                editor.findChild<QRadioButton*>(QStringLiteral("RChange"))->setChecked(true);
                // Three bands: 3.9 up to 8 o'clock, 4.9 up to 18 and 2.9 up to 24. Rows count from
                // 1, the lists from 0.
                const QStringList ends{"8.00", "18.00", "24.00"};
                const QStringList rates{"3,9", "4,9", "2,9"};
                for (int row = 1; row <= 3; ++row) {
                    editor.findChild<QComboBox*>(QStringLiteral("CTo%1").arg(row))
                        ->setCurrentText(ends[row - 1]);
                    editor.findChild<QLineEdit*>(QStringLiteral("CCost%1").arg(row))
                        ->setText(rates[row - 1]);
                }
                click(editor, "BOK");
            });
            click(dialog, "BEdit");
        }
        click(dialog, "BOK");
    });
    rig.form->start();
    QCOMPARE(driver.seen, 2);
    QCOMPARE(edited, QStringLiteral("Standardeintrag"));
    ChargeEngine& engine = rig.form->engine();
    QCOMPARE(engine.connections.count, 1);
    const TariffTable& tariff = engine.connections.entries[0].weekday;
    // The table has five places, and the two unused ones hold -1.
    QCOMPARE(QList<int>(tariff.Hour.begin(), tariff.Hour.end()), (QList<int>{8, 18, 24, -1, -1}));

    // Each connection's first minute is charged at the rate of its hour.
    dialUp.addEntry(QStringLiteral("Anbieter"), QStringLiteral("30"), QStringLiteral("1234"));
    for (auto [hour, rate] : {std::pair{12, 4.9}, std::pair{20, 2.9}, std::pair{7, 3.9}}) {
        // Seven o'clock is put on the next day so the clock does not run backwards; 7 March 2024
        // is a Thursday, so the weekday table still applies.
        rig.clock.set(QDateTime(QDate(2024, 3, 6 + (hour < 12 ? 1 : 0)), QTime(hour, 0)));
        dialUp.dial(QStringLiteral("Anbieter"));
        engine.TimerTimer();
        QVERIFY2(engine.st.WasOnline, qPrintable(QString::number(hour)));
        QCOMPARE(engine.st.CurrentConnect, 0);
        // Rates are in Cent and the cost in Euro: 4.9 at 12 o'clock gives 0.049 after the first
        // tick.
        QVERIFY2(qFuzzyCompare(engine.st.LastCost, rate / 100),
                 qPrintable(QStringLiteral("%1 h: %2").arg(hour).arg(engine.st.LastCost)));
        dialUp.dropAll();
        // A tick after the drop lets the engine see the end, so the next round starts offline.
        engine.TimerTimer();
        QVERIFY(!engine.st.WasOnline);
    }
    rig.form->shutdown();
    const QByteArray ini = readBytes(rig.files.configFile);
    QVERIFY2(ini.contains("Hour 1=18"), ini.constData());
}

// The test class with Q_OBJECT lives in a .cpp file, so the moc output has to be included after
// it.
QTEST_MAIN(TestSettingsOpeners)
#include "tst_settingsopeners.moc"
