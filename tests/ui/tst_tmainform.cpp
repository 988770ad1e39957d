#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "ui/MessageBoxes.h"
#include "ui/TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tallix;
using namespace tallix::test;

namespace {

struct Rig
{
    QTemporaryDir dir;
    VirtualClock clock;
    FakeProbe probe;
    QList<MessageBox> shown;
    MessageAnswer answer = MessageAnswer::No;
    std::unique_ptr<TMainForm> form;

    explicit Rig(const QByteArray& config = {})
    {
        QFile help(dir.filePath("help.html"));
        help.open(QIODevice::WriteOnly);
        MessageBoxes::setAnswerer([this](const MessageBox& box) {
            shown << box;
            return answer;
        });
        const EngineFiles files = engineFilesIn(dir.path());
        writeProfile(files.configFile, quietConfiguration(config));
        form = std::make_unique<TMainForm>(clock, &probe, files);
    }
    ~Rig() { MessageBoxes::setAnswerer({}); }

    template <typename T> T* child(const char* name)
    {
        return form->findChild<T*>(QLatin1String(name));
    }
    QString text(const char* name) { return child<QLineEdit>(name)->text(); }
};

} // namespace

class TestMainForm : public QObject
{
    Q_OBJECT

private slots:
    void controlsCarryTheirNames();
    void trayMenu();
    void startShowsCounters();
    void placement_data();
    void placement();
    void onlineConnectionOnScreen();
    void closeHidesIntoTray();
    void quitFromTrayMenu();
    void comeForwardShowsWindow();
    void busyGreysAndRestoresMarks();
    void labelTexts();
};

void TestMainForm::controlsCarryTheirNames()
{
    Rig rig;
    QCOMPARE(rig.form->windowTitle(), QStringLiteral("Tallix - Kosten-Fenster"));
    for (const char* name :
         {"EUser1", "EUser2", "EUser3", "ETime1", "ETime2", "ETime3", "EUserAll1", "EUserAll2",
          "EUserAll3", "ETimeAll1", "ETimeAll2", "ETimeAll3", "EUserAll", "ETimeAll", "ELastStart",
          "ELastDuration", "ELastCost"})
        QVERIFY2(rig.child<QLineEdit>(name), name);
    for (const char* name : {"Status", "LUser1", "LUser2", "LUser3", "LUserAll", "LAUnit",
                             "LLastStart", "LLastDuration", "LLastCost"})
        QVERIFY2(rig.child<QLabel>(name), name);
    const QList<std::pair<const char*, QString>> buttons{{"BUser1", "&Löschen"},
                                                         {"BUser2", "L&öschen"},
                                                         {"BUser3", "Lö&schen"},
                                                         {"BDeleteAll", "Lös&chen"},
                                                         {"BActiveUser", "&Aktiver Benutzer..."},
                                                         {"BSmallWindow", "&Übersichts-Fenster"},
                                                         {"BSettings", "&Einstellungen..."},
                                                         {"BLog", "&Log-Datei auswerten..."}};
    for (const auto& [name, caption] : buttons) {
        QVERIFY2(rig.child<QPushButton>(name), name);
        QCOMPARE(rig.child<QPushButton>(name)->text(), caption);
    }
    QVERIFY(rig.child<QProgressBar>("PUnit"));
    QCOMPARE(rig.child<QWidget>("GStatus")->property("title").toString(),
             QStringLiteral("Status: "));
}

void TestMainForm::trayMenu()
{
    Rig rig;
    QStringList names;
    for (QAction* action : rig.form->trayMenu()->actions())
        names << action->objectName();
    QCOMPARE(names,
             (QStringList{"PCost", "PSmallCost", "N1", "Reactivate", "PActiveSelect", "PActiveUser",
                          "PSettings", "PLog", "N2", "PHelp", "PAbout", "N3", "PClose"}));
    auto* reactivate = rig.form->findChild<QAction*>("Reactivate");
    QCOMPARE(reactivate->text(), QStringLiteral("&Fehlersperre aufheben"));
    QCOMPARE(rig.form->findChild<QAction*>("PClose")->text(), QStringLiteral("&Programm beenden"));
    QCOMPARE(rig.form->trayMenu()->defaultAction()->objectName(), QStringLiteral("PCost"));

    rig.form->IconPopPopup();
    QVERIFY(!reactivate->isVisible());
    rig.form->engine().st.ErrorLock = true;
    rig.form->IconPopPopup();
    QVERIFY(reactivate->isVisible());
    reactivate->trigger();
    QVERIFY(!rig.form->engine().st.ErrorLock);

    rig.form->engine().users[1].Name.clear();
    rig.form->IconPopPopup();
    auto* user1 = rig.form->findChild<QAction*>("PUser1");
    auto* user2 = rig.form->findChild<QAction*>("PUser2");
    QCOMPARE(user1->text(), QStringLiteral("Nutzer 1"));
    QVERIFY(user1->isChecked() && user1->isEnabled());
    QCOMPARE(user2->text(), QStringLiteral("- kein Benutzer -"));
    QVERIFY(!user2->isEnabled());

    // An account index out of range: message 154, the first named account checked.
    rig.form->engine().st.ActualUser = 5;
    rig.form->IconPopPopup();
    QCOMPARE(rig.shown.size(), 1);
    QCOMPARE(rig.shown[0].title, QStringLiteral("Tallix - Fehlercode 154"));
    QVERIFY(user1->isChecked());
    QCOMPARE(rig.form->engine().st.ActualUser, 5);

    // While the program is busy with a dialog the menu offers nothing.
    rig.form->engine().st.ActualUser = 0;
    rig.form->engine().st.Busy = true;
    rig.form->IconPopPopup();
    for (QAction* action : rig.form->trayMenu()->actions())
        QVERIFY2(!action->isEnabled() || action->isSeparator(), qPrintable(action->objectName()));
    QCOMPARE(rig.shown.size(), 1);
}

void TestMainForm::startShowsCounters()
{
    Rig rig;
    rig.form->start();
    QVERIFY(rig.shown.isEmpty());
    QVERIFY(!rig.form->isVisible()); // only the tray at start
    QCOMPARE(rig.child<QLabel>("Status")->text(), QStringLiteral("Offline"));
    QCOMPARE(rig.child<QLabel>("Status")->toolTip(),
             QStringLiteral("Es besteht keine Internet-Verbindung"));
    QCOMPARE(rig.text("ELastStart"), QStringLiteral("---"));
    QCOMPARE(rig.text("EUser1"), QStringLiteral("0,00 Euro"));
    QCOMPARE(rig.text("ETimeAll"), QStringLiteral("00:00:00"));
    QCOMPARE(rig.child<QLabel>("LUser2")->text(), QStringLiteral("Nutzer 2"));
    QCOMPARE(rig.child<QLabel>("StatusBarPanel0")->text(), QStringLiteral("Keine Verbindung"));
    QCOMPARE(rig.child<QLabel>("StatusBarPanel1")->text(),
             QStringLiteral("Mittwoch, 6. März 2024  "));
    QVERIFY(rig.child<QWidget>("GStatus")->isEnabled());
    rig.form->shutdown();
}

void TestMainForm::placement_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("stored");
    QTest::newRow("top-left") << 0 << 0 << true;
    QTest::newRow("stored") << 40 << 30 << true;
    QTest::newRow("default") << -1 << -1 << false;
    QTest::newRow("off screen") << 5000 << 10 << false;
}

void TestMainForm::placement()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, stored);
    Rig rig("[Position]\nMainXPos=" + QByteArray::number(x) +
            "\nMainYPos=" + QByteArray::number(y) + "\n");
    rig.form->start();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = rig.form->frameGeometry().size();
    const QPoint expected = stored ? QPoint(x, y)
                                   : QPoint(work.x() + work.width() - size.width(),
                                            work.y() + work.height() - size.height());
    QCOMPARE(rig.form->pos(), expected);
    rig.form->shutdown();
}

void TestMainForm::onlineConnectionOnScreen()
{
    Rig rig("[Connect 0]\nName=Test\nHourCost 0=3,9\n");
    rig.form->start();
    rig.probe.online = true;
    rig.form->engine().TimerTimer();
    QCOMPARE(rig.text("EUser1"), QStringLiteral("0,04 Euro"));
    QCOMPARE(rig.text("EUserAll"), QStringLiteral("0,04 Euro"));
    QCOMPARE(rig.text("ELastCost"), QStringLiteral("0,04 Euro"));
    QCOMPARE(rig.text("ELastStart"), QStringLiteral("06.03.2024 um 12:00:00 Uhr"));
    auto* status = rig.child<QLabel>("Status");
    QCOMPARE(status->toolTip(), QStringLiteral("Online (3,9 Cent/Min.)"));
    QCOMPARE(status->text(), QStringLiteral("Online (3,9 Cent/Min.)        "));
    // The connection text runs through the panel.
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("nline (3,9 Cent/Min.)        O"),
                              1000);

    rig.clock.advanceSeconds(75);
    rig.form->engine().TimerTimer();
    QCOMPARE(rig.text("EUser1"), QStringLiteral("0,08 Euro"));
    QCOMPARE(rig.text("ETime1"), QStringLiteral("00:01:15"));
    QCOMPARE(rig.child<QProgressBar>("PUnit")->maximum(), 60);
    QCOMPARE(rig.child<QProgressBar>("PUnit")->value(), 15);

    rig.probe.online = false;
    rig.form->engine().TimerTimer();
    QCOMPARE(status->text(), QStringLiteral("Offline"));
    QCOMPARE(rig.child<QProgressBar>("PUnit")->value(), 0);
    QTest::qWait(300);
    QCOMPARE(status->text(), QStringLiteral("Offline")); // scrolling stopped
    rig.form->shutdown();
}

void TestMainForm::closeHidesIntoTray()
{
    Rig rig;
    rig.form->start();
    rig.form->PCostClick();
    QVERIFY(rig.form->isVisible());

    // The first time the hint comes up; ticking its box switches it off for good.
    QString hintTitle;
    QTimer::singleShot(0, [&] {
        QWidget* hint = QApplication::activeModalWidget();
        QVERIFY(hint);
        hintTitle = hint->findChild<QLabel*>("LTitle")->text();
        hint->findChild<QCheckBox*>("CNoInfo")->setChecked(true);
        hint->findChild<QPushButton*>("BOK")->click();
    });
    QVERIFY(!rig.form->close());
    QCOMPARE(hintTitle, QStringLiteral("Tallix minimieren"));
    QVERIFY(!rig.form->isVisible());
    QVERIFY(!rig.form->terminationRequested());
    QVERIFY(rig.form->engine().timer().isActive());
    QVERIFY(rig.form->engine().settings.ShowNoHint[0]);

    rig.form->PCostClick();
    QVERIFY(!rig.form->close()); // no hint this time: nothing would answer it
    QVERIFY(!rig.form->isVisible());
    rig.form->shutdown();
}

void TestMainForm::quitFromTrayMenu()
{
    Rig rig;
    rig.form->start();
    auto* close = rig.form->findChild<QAction*>("PClose");
    rig.answer = MessageAnswer::No;
    close->trigger();
    QCOMPARE(rig.shown.size(), 1);
    QCOMPARE(rig.shown[0].title, QStringLiteral("Tallix - Tallix beenden?"));
    QVERIFY(!rig.form->terminationRequested());
    QVERIFY(rig.child<QWidget>("GStatus")->isEnabled());

    rig.answer = MessageAnswer::Yes;
    close->trigger();
    QVERIFY(rig.form->terminationRequested());
    rig.form->shutdown();
}

void TestMainForm::comeForwardShowsWindow()
{
    Rig rig;
    rig.form->start();
    QVERIFY(!rig.form->isVisible());
    rig.form->comeForward();
    QVERIFY(rig.form->isVisible());
    rig.form->shutdown();
}

void TestMainForm::busyGreysAndRestoresMarks()
{
    Rig rig;
    rig.form->start();
    ChargeEngine& engine = rig.form->engine();
    engine.settings.LimitMessage = false;
    engine.users[1].Limit = 1.0;
    engine.users[1].ActualCost = 2.0;
    engine.CheckLimits();
    QCOMPARE(rig.child<QLineEdit>("EUser2")->styleSheet(), QStringLiteral("background: red"));

    engine.MainBuild(true);
    QVERIFY(!rig.child<QWidget>("GStatus")->isEnabled());
    QCOMPARE(rig.child<QLabel>("Status")->text(), QString());
    QCOMPARE(rig.child<QLabel>("Status")->toolTip(), QString());
    QCOMPARE(rig.child<QLineEdit>("EUser2")->styleSheet(),
             QStringLiteral("background: palette(window)"));
    engine.users[1].LimitReported = false; // marks stay greyed while busy
    engine.CheckLimits();
    QCOMPARE(rig.child<QLineEdit>("EUser2")->styleSheet(),
             QStringLiteral("background: palette(window)"));

    engine.MainBuild(false);
    QVERIFY(rig.child<QWidget>("GStatus")->isEnabled());
    QCOMPARE(rig.child<QLabel>("Status")->text(), QStringLiteral("Offline"));
    QCOMPARE(rig.child<QLineEdit>("EUser2")->styleSheet(), QStringLiteral("background: red"));
    QCOMPARE(rig.child<QLineEdit>("EUser1")->styleSheet(), QString());
    rig.form->shutdown();
}

// Money with the configured decimals, shares without dividing by zero, and
// accounts without a name.
void TestMainForm::labelTexts()
{
    Rig rig("[Anzeige]\nRound=3\n[User 0]\nName=Anna\nAllCost=3\n[User 1]\nName=\nAllCost=1\n");
    rig.form->start();
    QCOMPARE(rig.text("EUser1"), QStringLiteral("0,000 Euro"));
    QCOMPARE(rig.child<QLineEdit>("EUser1")->toolTip(), QString()); // all counters 0
    QCOMPARE(rig.text("EUserAll1"), QStringLiteral("3,000 Euro"));
    QCOMPARE(rig.child<QLineEdit>("EUserAll1")->toolTip(), QStringLiteral("entspricht 75,0%"));
    QCOMPARE(rig.child<QLineEdit>("EUserAll2")->toolTip(), QStringLiteral("entspricht 25,0%"));
    QCOMPARE(rig.child<QLineEdit>("EUserAll3")->toolTip(), QStringLiteral("entspricht 0,0%"));
    QCOMPARE(rig.text("EUserAll"), QStringLiteral("4,000 Euro"));
    QCOMPARE(rig.child<QLabel>("LUser2")->text(), QStringLiteral("- kein Benutzer -"));
    QCOMPARE(rig.text("EUserAll2"), QStringLiteral("1,000 Euro"));
    QVERIFY(rig.child<QLabel>("LUser1")->font().bold());
    QVERIFY(!rig.child<QLabel>("LUser3")->font().bold());
    rig.form->shutdown();
}

QTEST_MAIN(TestMainForm)
#include "tst_tmainform.moc"
