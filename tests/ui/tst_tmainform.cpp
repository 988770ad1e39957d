#include "storage/ProfileDocument.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "ui/Contrast.h"
#include "ui/MessageBoxes.h"
#include "ui/TFSmallCost.h"
#include "ui/TMainForm.h"
#include "ui/UrlOpener.h"
#include "ui/showlog/TFShowLog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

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
        // A quit asked for by an earlier test would end every modal window
        // at once; running the application's loop once clears it.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        QFile help(dir.filePath("help.html"));
        help.open(QIODevice::WriteOnly);
        MessageBoxes::setAnswerer([this](const MessageBox& box) {
            shown << box;
            return answer;
        });
        const EngineFiles files = engineFilesIn(dir.path());
        writeProfile(files.configFile, quietConfiguration(config));
        // Offscreen there is no tray; the window hides into one here.
        TMainForm::setTrayAvailability([this] { return trayThere; });
        form = std::make_unique<TMainForm>(clock, &probe, files);
    }
    ~Rig()
    {
        MessageBoxes::setAnswerer({});
        TMainForm::setTrayAvailability({});
    }
    bool trayThere = true;

    template <typename T> T* child(const char* name)
    {
        return form->findChild<T*>(QLatin1String(name));
    }
    QString text(const char* name) { return child<QLineEdit>(name)->text(); }
};

// The width a line edit has for its text: inside the frame, less the two
// pixels Qt keeps free on either side of the text.
int textRoom(QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    const QRect inner = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit) -
                        edit->textMargins();
    return inner.width() - 2 * 2;
}

// A colour from the middle of a field's background, beside its text.
QColor background(QLineEdit* edit)
{
    const QImage image = edit->grab().toImage();
    const int x = edit->alignment() & Qt::AlignRight ? 4 : image.width() - 5;
    return image.pixelColor(x, image.height() / 2);
}

// Runs `inspect` on the next modal window that opens.
void inspectNextModal(std::function<void(QWidget*)> inspect)
{
    QTimer::singleShot(0, [inspect] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        inspect(modal);
        modal->close();
    });
}

// Real message boxes, as a person meets them: each one that comes on screen
// is noted and handed to `act`, which by default presses "OK" (or "Nein").
// A box that a quit closed before anyone saw it is not noted.
struct BoxWatcher
{
    QStringList titles;
    QStringList texts;
    std::function<void(QMessageBox*)> act;
    QTimer timer;

    BoxWatcher()
    {
        MessageBoxes::setAnswerer({});
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { look(); });
        timer.start();
    }
    void look()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (!box || !box->isVisible() || box->property("noted").toBool())
                continue;
            box->setProperty("noted", true);
            titles << box->windowTitle();
            texts << box->text();
            if (act) {
                act(box);
            } else if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                ok->click();
            } else if (QAbstractButton* no = box->button(QMessageBox::No)) {
                no->click();
            }
        }
    }
};

// An update file that cannot be deleted: a file marked immutable.
bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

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
    void withoutTrayTheWindowStaysReachable();
    void countersReadUnderEveryPalette_data();
    void countersReadUnderEveryPalette();
    void quitFromTrayMenu();
    void comeForwardShowsWindow();
    void busyGreysAndRestoresMarks();
    void labelTexts();
    void shareHintsFollowTheCounters();
    void countersHoldBigValues_data();
    void countersHoldBigValues();
    void windowKeepsItsSize();
    void longAccountNameIsCut();
    void titleBarButtons_data();
    void titleBarButtons();
    void busyGreysLastConnection();
    void helpWithoutBrowserNamesThePage();
    void hiddenWindowCatchesUpWhenShown_data();
    void hiddenWindowCatchesUpWhenShown();
    void trayIsToldOnlyChanges();
    void messageOverTheOpenDialog();
    void dialogsBelongToTheOverview_data();
    void dialogsBelongToTheOverview();
    void logEvaluationOpens_data();
    void logEvaluationOpens();
    void quitDuringDialerQuestionChangesNothing_data();
    void quitDuringDialerQuestionChangesNothing();
    void messagesOnTheWayOutAreShown_data();
    void messagesOnTheWayOutAreShown();
    void dialogOpenAtQuitClosesAsCancelled();
    void messageOpenAtQuitCloses();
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
    rig.form->comeForward(); // the counters are filled in when the window is shown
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
    rig.form->comeForward();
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
                              60000);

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

// No notification area at start (a desktop without one, or a login that
// starts the program before its panel): the cost window comes up even when
// the program should start hidden, says once where the program is, and
// minimises to the task bar rather than into nothing. A tray that comes
// later takes the notice away.
void TestMainForm::withoutTrayTheWindowStaysReachable()
{
    Rig rig("[General]\nAskUser=0\nShowOnStart=2\n");
    rig.trayThere = false;
    rig.form->start();
    QVERIFY(rig.form->isVisible());
    QPointer<QMessageBox> notice = rig.form->findChild<QMessageBox*>("NoTrayNotice");
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QVERIFY(!notice->isModal());
    QCOMPARE(notice->windowTitle(), QStringLiteral("Tallix - Information"));
    QVERIFY(notice->text().contains(QStringLiteral("Infobereich")));
    QCOMPARE(rig.form->findChildren<QMessageBox*>().size(), 1);
    // The icon is asked for all the same, so Qt docks it when a tray comes.
    QVERIFY(rig.form->trayIcon().isVisible());

    QVERIFY(!rig.form->close()); // no hint about the tray: nothing would answer it
    QVERIFY(rig.form->isVisible());
    QVERIFY(rig.form->isMinimized());
    QVERIFY(!rig.form->terminationRequested());

    rig.trayThere = true;
    QTRY_VERIFY_WITH_TIMEOUT(!notice || !notice->isVisible(), 30000);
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
    const QColor red(Qt::red);
    const QColor white(Qt::white);
    const QColor greyed = rig.form->palette().color(QPalette::Active, QPalette::Window);
    QCOMPARE(background(rig.child<QLineEdit>("EUser2")), red);
    QCOMPARE(background(rig.child<QLineEdit>("ETime2")), red);

    engine.MainBuild(true);
    QVERIFY(!rig.child<QWidget>("GStatus")->isEnabled());
    QCOMPARE(rig.child<QLabel>("Status")->text(), QString());
    QCOMPARE(rig.child<QLabel>("Status")->toolTip(), QString());
    QCOMPARE(background(rig.child<QLineEdit>("EUser2")), greyed);
    engine.users[1].LimitReported = false; // marks stay greyed while busy
    engine.CheckLimits();
    QCOMPARE(background(rig.child<QLineEdit>("EUser2")), greyed);

    engine.MainBuild(false);
    QVERIFY(rig.child<QWidget>("GStatus")->isEnabled());
    QCOMPARE(rig.child<QLabel>("Status")->text(), QStringLiteral("Offline"));
    QCOMPARE(background(rig.child<QLineEdit>("EUser2")), red);
    QCOMPARE(background(rig.child<QLineEdit>("EUser1")), white);
    rig.form->shutdown();
}

// Money with the configured decimals, shares without dividing by zero, and
// accounts without a name.
void TestMainForm::labelTexts()
{
    Rig rig("[Anzeige]\nRound=3\n[User 0]\nName=Anna\nAllCost=3\n[User 1]\nName=\nAllCost=1\n");
    rig.form->start();
    rig.form->comeForward();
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

// The share hints are made again only when the share leaves the tenth of a
// percent it was shown to; they must still follow every change, also to
// and from a share that lies on a rounding edge.
void TestMainForm::shareHintsFollowTheCounters()
{
    Rig rig("[User 0]\nName=Anna\n[User 1]\nName=Bernd\n");
    rig.form->start();
    rig.form->comeForward();
    struct Step
    {
        double first, second;
        const char *firstHint, *secondHint;
    };
    const Step steps[] = {
        {3, 1, "entspricht 75,0%", "entspricht 25,0%"},
        {3.0001, 1, "entspricht 75,0%", "entspricht 25,0%"},       // inside the tenth
        {3.009, 1, "entspricht 75,1%", "entspricht 24,9%"},        // across its edge
        {49, 351, "entspricht 12,3%", "entspricht 87,8%"},         // 12.25 and 87.75: on edges
        {49.0000001, 351, "entspricht 12,3%", "entspricht 87,7%"}, // just off them
        {48.9, 351, "entspricht 12,2%", "entspricht 87,8%"},
        {0, 0, "", ""},
        {0, 2, "entspricht 0,0%", "entspricht 100,0%"},
    };
    for (const Step& step : steps) {
        rig.form->engine().users[0].AllTime = step.first;
        rig.form->engine().users[1].AllTime = step.second;
        rig.form->engine().UpdateLabels();
        const QString at =
            QStringLiteral("%1 / %2").arg(step.first, 0, 'g', 12).arg(step.second, 0, 'g', 12);
        QVERIFY2(
            rig.child<QLineEdit>("ETimeAll1")->toolTip() == QString::fromUtf8(step.firstHint),
            qPrintable(at + QStringLiteral(": ") + rig.child<QLineEdit>("ETimeAll1")->toolTip()));
        QVERIFY2(
            rig.child<QLineEdit>("ETimeAll2")->toolTip() == QString::fromUtf8(step.secondHint),
            qPrintable(at + QStringLiteral(": ") + rig.child<QLineEdit>("ETimeAll2")->toolTip()));
    }
    rig.form->shutdown();
}

// What users add up over the years stays whole in the fields: six-digit
// money with its unit and ten thousand hours.
void TestMainForm::countersHoldBigValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    const auto row = [](const char* field, const char* text) {
        QTest::newRow(field) << QString::fromLatin1(field) << QString::fromUtf8(text);
    };
    row("EUser1", "999999,99 Euro");
    row("ETime2", "9999:59:59");
    row("EUserAll3", "999999,99 Euro");
    row("ETimeAll1", "9999:59:59");
    row("EUserAll", "999999,99 Euro");
    row("ETimeAll", "9999:59:59");
    row("ELastCost", "999999,99 Euro");
    row("ELastDuration", "9999:59:59");
}

void TestMainForm::countersHoldBigValues()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    Rig rig;
    rig.form->start();
    ChargeEngine& engine = rig.form->engine();
    const double money = 999999.99;
    const double time = (9999 * 3600 + 59 * 60 + 59) / 86400.0;
    engine.users[0].ActualCost = money;
    engine.users[1].ActualTime = time;
    engine.users[2].AllCost = money;
    engine.users[0].AllTime = time;
    engine.st.LastCost = money;
    engine.st.LastDuration = time;
    engine.UpdateLabels();
    rig.form->PCostClick();
    QVERIFY(QTest::qWaitForWindowExposed(rig.form.get()));

    auto* edit = rig.child<QLineEdit>(qPrintable(field));
    QCOMPARE(edit->text(), text);
    const int needed = edit->fontMetrics().horizontalAdvance(text);
    QVERIFY2(needed <= textRoom(edit),
             qPrintable(QStringLiteral("%1 px of text in %2 px").arg(needed).arg(textRoom(edit))));
    rig.form->shutdown();
}

// The window has one size, whatever it shows: a window manager offers no
// maximise for it, and long texts do not push it wider.
void TestMainForm::windowKeepsItsSize()
{
    Rig rig;
    rig.form->start();
    const QSize size = rig.form->size();
    QCOMPARE(rig.form->minimumSize(), size);
    QCOMPARE(rig.form->maximumSize(), size);

    ChargeEngine& engine = rig.form->engine();
    engine.users[0].Name = QStringLiteral("Maximiliane Mustermann-Lüdenscheidt");
    engine.users[1].Name = QString(80, QLatin1Char('W'));
    engine.users[2].AllCost = 999999.99;
    engine.UpdateLabels();
    rig.form->setDatePanel(QStringLiteral(
        "Donnerstag, 26. Dezember 2024 Zweiter Weihnachtsfeiertag und noch viel mehr Text  "));
    StatusView status;
    status.online = true;
    status.caption = QString(120, QLatin1Char('x'));
    status.ratePanel = QStringLiteral("Wochenende: 1,23456789012345 Cent/Min. ") + QString(80, 'y');
    rig.form->showStatus(status);
    rig.form->PCostClick();
    QVERIFY(QTest::qWaitForWindowExposed(rig.form.get()));
    engine.MainBuild(true);
    engine.MainBuild(false);
    QApplication::processEvents();

    QCOMPARE(rig.form->size(), size);
    QCOMPARE(rig.form->minimumSize(), size);
    QCOMPARE(rig.form->maximumSize(), size);
    rig.form->shutdown();
}

// A name longer than its label is cut with an ellipsis; the whole name is
// its hint, and the bold mark of the active account keeps it inside too.
void TestMainForm::longAccountNameIsCut()
{
    Rig rig;
    rig.form->start();
    rig.form->comeForward();
    auto* label = rig.child<QLabel>("LUser1");
    const int width = label->width();
    const QString name = QStringLiteral("Maximiliane Mustermann-Lüdenscheidt");
    rig.form->engine().users[0].Name = name;
    rig.form->engine().UpdateLabels();
    QVERIFY(label->font().bold());
    QCOMPARE(label->width(), width);
    QVERIFY2(label->text().endsWith(QChar(0x2026)), qPrintable(label->text()));
    QVERIFY(name.startsWith(label->text().chopped(1)));
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());
    QCOMPARE(label->toolTip(), name);

    // A short name is shown whole and needs no hint.
    rig.form->engine().users[0].Name = QStringLiteral("Anna");
    rig.form->engine().UpdateLabels();
    QCOMPARE(label->text(), QStringLiteral("Anna"));
    QCOMPARE(label->toolTip(), QString());
    rig.form->shutdown();
}

// Only close and minimise on the cost window, only close on the about box,
// the account choice and the message boxes; none can be maximised or resized.
void TestMainForm::titleBarButtons_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("minimise");
    QTest::newRow("cost window") << "TMainForm" << true;
    QTest::newRow("about box") << "TFAbout" << false;
    QTest::newRow("account choice") << "TSelector" << false;
    QTest::newRow("message box") << "QMessageBox" << false;
}

void TestMainForm::titleBarButtons()
{
    QFETCH(QString, window);
    QFETCH(bool, minimise);
    Rig rig;
    rig.form->start();

    Qt::WindowFlags flags;
    QSize minimum, maximum, shown;
    const auto inspect = [&](QWidget* w) {
        flags = w->windowFlags();
        minimum = w->minimumSize();
        maximum = w->maximumSize();
        shown = w->size();
    };
    if (window == "TMainForm") {
        rig.form->PCostClick();
        QVERIFY(QTest::qWaitForWindowExposed(rig.form.get()));
        inspect(rig.form.get());
    } else {
        QString seen;
        inspectNextModal([&](QWidget* modal) {
            seen = QString::fromLatin1(modal->metaObject()->className()).section("::", -1);
            inspect(modal);
        });
        if (window == "TFAbout") {
            rig.form->PAboutClick();
        } else if (window == "TSelector") {
            rig.form->engine().PActiveUserClick();
        } else {
            MessageBoxes::setAnswerer({}); // a real box this time
            rig.form->showMessage(MessageBox{QStringLiteral("Tallix - Fehlercode 7"),
                                             QStringLiteral("Text"), MessageIcon::Error});
        }
        QCOMPARE(seen, window);
    }
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QCOMPARE(bool(flags & Qt::WindowMinimizeButtonHint), minimise);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    QCOMPARE(minimum, shown);
    QCOMPARE(maximum, shown);
    rig.form->shutdown();
}

// The busy look greys the last connection's fields like the counters.
void TestMainForm::busyGreysLastConnection()
{
    Rig rig;
    rig.form->start();
    rig.form->PCostClick();
    QVERIFY(QTest::qWaitForWindowExposed(rig.form.get()));
    const QColor white(Qt::white);
    QCOMPARE(background(rig.child<QLineEdit>("ELastCost")), white);

    rig.form->engine().MainBuild(true);
    const QColor greyed = background(rig.child<QLineEdit>("EUser1"));
    QVERIFY(greyed != white);
    for (const char* name : {"ELastStart", "ELastDuration", "ELastCost", "ETimeAll"})
        QCOMPARE(background(rig.child<QLineEdit>(name)), greyed);

    rig.form->engine().MainBuild(false);
    for (const char* name : {"ELastStart", "ELastDuration", "ELastCost", "EUser1"})
        QCOMPARE(background(rig.child<QLineEdit>(name)), white);
    rig.form->shutdown();
}

void TestMainForm::countersReadUnderEveryPalette_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light palette") << false;
    QTest::newRow("dark palette") << true;
}

// The counter fields force their background (white, red at a limit, grey
// while busy); their text must read on it whatever the desktop's colours.
// Checked on the pixels drawn: the strongest text pixel against the field.
void TestMainForm::countersReadUnderEveryPalette()
{
    QFETCH(bool, dark);
    const QPalette old = QApplication::palette();
    QPalette palette = old;
    if (dark) {
        palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
        palette.setColor(QPalette::Text, Qt::white);
        palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
        palette.setColor(QPalette::ButtonText, Qt::white);
    }
    QApplication::setPalette(palette);
    {
        Rig rig("[User 0]\nName=Anna\nAllCost=3\nCost=3\n[Limits]\nLimitCost0=1\n");
        rig.form->start();
        rig.form->PCostClick();
        QVERIFY(QTest::qWaitForWindowExposed(rig.form.get()));
        const auto check = [&](const char* state) {
            for (QLineEdit* edit : rig.form->findChildren<QLineEdit*>()) {
                if (edit->text().isEmpty())
                    continue;
                const QImage image = edit->grab().toImage();
                const QColor ground = edit->palette().color(QPalette::Base);
                double best = 1;
                for (int y = 3; y < image.height() - 3; ++y)
                    for (int x = 3; x < image.width() - 3; ++x)
                        best = std::max(best, contrastRatio(image.pixelColor(x, y), ground));
                QVERIFY2(best >= kTextContrast,
                         qPrintable(QStringLiteral("%1 (%2): contrast %3")
                                        .arg(edit->objectName(), QLatin1String(state))
                                        .arg(best)));
            }
        };
        check("normal");
        rig.form->setLimitMark(0, true);
        check("limit");
        rig.form->engine().MainBuild(true);
        check("busy");
        rig.form->engine().MainBuild(false);
        rig.form->shutdown();
    }
    QApplication::setPalette(old);
}

// With nothing to show the help page, the user is told where it is.
void TestMainForm::helpWithoutBrowserNamesThePage()
{
    Rig rig;
    rig.form->start();
    QList<QUrl> opened;
    UrlOpener::setOpener([&](const QUrl& url) {
        opened << url;
        return false;
    });
    rig.form->findChild<QAction*>("PHelp")->trigger();
    UrlOpener::setOpener({});

    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].fragment(), QStringLiteral("Willkommen"));
    const QString page = QDir::toNativeSeparators(opened[0].toLocalFile());
    QCOMPARE(rig.shown.size(), 1);
    QCOMPARE(rig.shown[0].title, QStringLiteral("Tallix - Fehler aufgetreten"));
    QCOMPARE(rig.shown[0].icon, MessageIcon::Error);
    QVERIFY2(rig.shown[0].text.contains("\n\"" + page + "\"\n"), qPrintable(rig.shown[0].text));

    // An opened page needs no message.
    UrlOpener::setOpener([](const QUrl&) { return true; });
    rig.form->findChild<QAction*>("PHelp")->trigger();
    UrlOpener::setOpener({});
    QCOMPARE(rig.shown.size(), 1);
    rig.form->shutdown();
}

void TestMainForm::logEvaluationOpens_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::newRow("tray menu") << QByteArray("PLog");
    QTest::newRow("cost window") << QByteArray("BLog");
    QTest::newRow("settings dialog") << QByteArray("BShowLog");
}

void TestMainForm::logEvaluationOpens()
{
    QFETCH(QByteArray, from);
    Rig rig;
    const QString logPath = rig.form->engine().settings.LogPath;
    QString seen, path, title;
    bool busy = false;
    const auto inspectLog = [&](QWidget* modal) {
        seen = QString::fromLatin1(modal->metaObject()->className()).section("::", -1);
        title = modal->windowTitle();
        if (auto* log = qobject_cast<TFShowLog*>(modal))
            path = log->logPath();
        busy = rig.form->engine().st.Busy;
    };
    if (from == "BShowLog") {
        inspectNextModal([&](QWidget* settings) {
            auto* show = settings->findChild<QPushButton*>(QStringLiteral("BShowLog"));
            QVERIFY(show->isEnabled());
            inspectNextModal(inspectLog);
            show->click();
        });
        rig.form->PSettingsClick();
    } else {
        inspectNextModal(inspectLog);
        if (from == "PLog")
            rig.child<QAction>("PLog")->trigger();
        else
            rig.child<QPushButton>("BLog")->click();
    }
    QCOMPARE(seen, QStringLiteral("TFShowLog"));
    QCOMPARE(title, QStringLiteral("Tallix - Auswertung der Log-Datei"));
    QCOMPARE(path, logPath);
    QVERIFY(busy);
    QVERIFY(!rig.form->engine().st.Busy);
}

// SIGTERM at logout while the dialer protection asks: the question closes
// with the answer that changes nothing, the one after it is not asked, and
// the entry stays watched, also after the next start.
void TestMainForm::quitDuringDialerQuestionChangesNothing_data()
{
    QTest::addColumn<int>("which"); // 0 the phonebook check, 1 a connection that came up
    QTest::addColumn<bool>("hungUpAtOnce");
    QTest::newRow("DFÜ-Eintrag entfernen?") << 0 << false;
    QTest::newRow("Verbindung trennen?") << 1 << false;
    QTest::newRow("hung up, warn again?") << 1 << true;
}

void TestMainForm::quitDuringDialerQuestionChangesNothing()
{
    QFETCH(int, which);
    QFETCH(bool, hungUpAtOnce);
    Rig rig("[Connect 0]\nName=Teuer\nNumber=+49 0190 123\nDialerCheck=1\n");
    ChargeEngine& engine = rig.form->engine();
    QVERIFY(engine.OpenFile());
    QCOMPARE(engine.connections.count, 1);
    QVERIFY(engine.connections.entries[0].DialerCheck);
    engine.settings.DNumberWarning = hungUpAtOnce;
    engine.settings.ShowNoHint[1] = true;

    BoxWatcher watcher;
    watcher.act = [&](QMessageBox*) { rig.form->requestTermination(); }; // as SIGTERM does
    if (which == 0)
        engine.DialerDFUMessage("Teuer", "+49 0190 123", 0, "0190");
    else
        engine.DialerDisconnectMessage("Teuer", "+49 0190 123", 0, "0190");
    QCOMPARE(watcher.titles.size(), 1);
    QVERIFY(engine.connections.entries[0].DialerCheck);
    QCOMPARE(engine.connections.count, 1);

    // What the shutdown saves, the next start reads.
    QVERIFY(engine.SaveFile());
    ProfileDocument saved;
    QVERIFY(saved.load(engineFilesIn(rig.dir.path()).configFile));
    QCOMPARE(saved.readInteger("Connect 0", "DialerCheck", -1), 1);
}

// A decision to end the program comes after the messages its way must show:
// each of them is on screen until the user confirms it.
void TestMainForm::messagesOnTheWayOutAreShown_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QStringList>("titles"); // in this order, others between them

    QTest::newRow("configuration a folder")
        << "folder"
        << QStringList{"Tallix - Zugriff auf Datei verweigert", "Tallix - Fehler aufgetreten",
                       "Tallix - Fehlercode 1000"};
    QTest::newRow("disk full at shutdown, configuration gone")
        << "full"
        << QStringList{"Tallix - Fehler aufgetreten", "Tallix - Fehlercode 3672",
                       "Tallix - Fehlercode 3672", "Tallix - Fehlercode 4560"};
    QTest::newRow("update ends the program and cannot be deleted")
        << "update"
        << QStringList{"Tallix - Update", "Tallix - Programm wird beendet",
                       "Tallix - Zugriff auf Datei verweigert"};
}

void TestMainForm::messagesOnTheWayOutAreShown()
{
    QFETCH(QString, way);
    QFETCH(QStringList, titles);
    Rig rig;
    const EngineFiles files = engineFilesIn(rig.dir.path());
    if (way == "folder") {
        QVERIFY(QFile::remove(files.configFile));
        QVERIFY(QDir().mkpath(files.configFile));
    } else if (way == "update") {
        writeProfile(files.updateFile, "[UserMessage]\nMessage=Neue Version\nResetCounter=1\n");
        if (!setImmutable(files.updateFile, true))
            QSKIP("no file can be made undeletable here");
    }
    BoxWatcher watcher;
    rig.form->start();
    if (way == "full") {
        QVERIFY(!rig.form->terminationRequested());
        QVERIFY(QFile::remove(files.configFile));
        FileSizeLimit limit(0);
        QVERIFY(limit.ok());
        rig.form->requestTermination();
        rig.form->shutdown();
    } else {
        QVERIFY(rig.form->terminationRequested());
        rig.form->shutdown();
    }
    if (way == "update")
        QVERIFY(setImmutable(files.updateFile, false));
    if (way == "folder")
        QVERIFY(watcher.texts.value(watcher.titles.indexOf("Tallix - Fehler aufgetreten"))
                    .contains("Bereich: OpenFile\nFehlerzeile: 3"));
    qsizetype at = 0;
    for (const QString& title : titles) {
        at = watcher.titles.indexOf(title, at);
        QVERIFY2(at >= 0, qPrintable(title + " missing from: " + watcher.titles.join(" | ")));
        ++at;
    }
}

// A settings dialog open when the program is asked to end closes as with
// "Abbrechen"; the messages of the shutdown after it still wait for the
// user.
void TestMainForm::dialogOpenAtQuitClosesAsCancelled()
{
    Rig rig;
    rig.form->start();
    const int trayIcons = rig.form->engine().settings.TrayIconIndex;
    QTimer::singleShot(50, rig.form.get(), [&] { rig.form->requestTermination(); });
    rig.form->openSettings(0);
    QVERIFY(rig.form->terminationRequested());
    QCOMPARE(rig.form->engine().settings.TrayIconIndex, trayIcons);

    BoxWatcher watcher;
    QVERIFY(QFile::remove(engineFilesIn(rig.dir.path()).configFile));
    FileSizeLimit limit(0);
    QVERIFY(limit.ok());
    rig.form->shutdown();
    QVERIFY2(watcher.titles.contains("Tallix - Fehlercode 4560"),
             qPrintable(watcher.titles.join(" | ")));
}

// A message on screen when the program is asked to end (a limit message
// left open at logout) belongs to no way out: it closes, and what the
// interrupted tick still had to say goes to standard error only, so the
// program ends. The shutdown's messages are shown and wait.
void TestMainForm::messageOpenAtQuitCloses()
{
    Rig rig;
    rig.form->start();
    BoxWatcher watcher;
    watcher.act = [&](QMessageBox* box) {
        if (box->windowTitle() == "Tallix - Verbindung getrennt")
            rig.form->requestTermination();
        else
            box->button(QMessageBox::Ok)->click();
    };
    MessageBox open;
    open.title = "Tallix - Verbindung getrennt";
    open.text = "offen beim Beenden";
    QCOMPARE(rig.form->showMessage(open), MessageAnswer::Ok);
    MessageBox rest;
    rest.title = "Tallix - Geldbetrag überschritten";
    rest.text = "vom Rest des Ticks";
    QCOMPARE(rig.form->showMessage(rest), MessageAnswer::Ok);
    QCOMPARE(watcher.titles, QStringList{"Tallix - Verbindung getrennt"});

    QVERIFY(QFile::remove(engineFilesIn(rig.dir.path()).configFile));
    FileSizeLimit limit(0);
    QVERIFY(limit.ok());
    rig.form->shutdown();
    QVERIFY2(watcher.titles.contains("Tallix - Fehlercode 4560"),
             qPrintable(watcher.titles.join(" | ")));
}

QTEST_MAIN(TestMainForm)
#include "tst_tmainform.moc"

// While the window is hidden the ticks leave its fields and the scrolling
// status alone; whichever way it is shown again, it shows the counters of
// that moment and the status runs again.
void TestMainForm::hiddenWindowCatchesUpWhenShown_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("tray menu") << "PCost";
    QTest::newRow("second copy") << "comeForward";
    QTest::newRow("limit brings it up on the tick") << "RestoreOnTick";
}

void TestMainForm::hiddenWindowCatchesUpWhenShown()
{
    QFETCH(QString, way);
    Rig rig("[Connect 0]\nName=Test\nHourCost 0=3,9\n[Hint]\nShowNoHint0=1\n");
    rig.form->start();
    auto* scroll = rig.form->findChild<QTimer*>("ScrollTimer");
    QVERIFY(scroll);
    rig.form->comeForward();
    rig.probe.online = true;
    rig.form->engine().TimerTimer();
    QCOMPARE(rig.text("EUser1"), QStringLiteral("0,04 Euro"));
    QVERIFY(scroll->isActive());

    QVERIFY(!rig.form->close()); // into the tray
    QVERIFY(!rig.form->isVisible());
    QVERIFY(!scroll->isActive());
    const QString statusShown = rig.child<QLabel>("Status")->text();
    for (int i = 0; i < 3; ++i) {
        rig.clock.advanceSeconds(25);
        rig.form->engine().TimerTimer();
    }
    rig.form->engine().users[0].Name = QStringLiteral("Anna");
    rig.form->engine().UpdateLabels();
    // Nothing on the hidden window was touched, and nothing scrolls.
    QCOMPARE(rig.text("EUser1"), QStringLiteral("0,04 Euro"));
    QCOMPARE(rig.text("ETime1"), QStringLiteral("00:00:00"));
    QCOMPARE(rig.child<QLabel>("LUser1")->text(), QStringLiteral("Nutzer 1"));
    QVERIFY(!scroll->isActive());
    QTest::qWait(300);
    QCOMPARE(rig.child<QLabel>("Status")->text(), statusShown);

    if (way == QLatin1String("PCost"))
        rig.form->findChild<QAction*>("PCost")->trigger();
    else if (way == QLatin1String("comeForward"))
        rig.form->comeForward();
    else {
        rig.form->engine().st.RestoreOnTick = true;
        rig.form->engine().TimerTimer();
    }
    QVERIFY(rig.form->isVisible());
    QCOMPARE(rig.text("EUser1"), QStringLiteral("0,08 Euro"));
    QCOMPARE(rig.text("ETime1"), QStringLiteral("00:01:15"));
    QCOMPARE(rig.text("EUserAll"), QStringLiteral("0,08 Euro"));
    QCOMPARE(rig.text("ELastDuration"), QStringLiteral("00:01:15"));
    QCOMPARE(rig.child<QLabel>("LUser1")->text(), QStringLiteral("Anna"));
    QVERIFY(scroll->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(rig.child<QLabel>("Status")->text() != statusShown, 60000);

    // Offline while hidden: shown again, nothing scrolls.
    QVERIFY(!rig.form->close());
    rig.probe.online = false;
    rig.form->engine().TimerTimer();
    rig.form->comeForward();
    QVERIFY(!scroll->isActive());
    QCOMPARE(rig.child<QLabel>("Status")->text(), QStringLiteral("Offline"));
    rig.form->shutdown();
}

// A message raised while a dialog is open belongs to that dialog: it is
// centred over it and stays above it, not over the cost window.
void TestMainForm::messageOverTheOpenDialog()
{
    Rig rig;
    rig.form->start();
    rig.form->PCostClick();
    QVERIFY(QTest::qWaitForWindowExposed(rig.form.get()));
    MessageBoxes::setAnswerer({}); // real boxes
    QDialog dialog(rig.form.get());
    QWidget* owner = nullptr;
    QTimer::singleShot(0, &dialog, [&] {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            owner = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
        });
        rig.form->showMessage(MessageBox{QStringLiteral("Tallix - Information"),
                                         QStringLiteral("Text"), MessageIcon::Information});
        dialog.accept();
    });
    dialog.exec();
    QCOMPARE(owner, &dialog);
    rig.form->shutdown();
}

// The overview stays on top of all other windows. A dialog or message that
// opens while it is shown belongs to it, so the window manager keeps that
// window above the overview instead of under it.
void TestMainForm::dialogsBelongToTheOverview_data()
{
    QTest::addColumn<QString>("opener");
    QTest::newRow("settings from the overview's menu") << "overview";
    QTest::newRow("settings from the tray menu") << "tray";
    QTest::newRow("message") << "message";
}

void TestMainForm::dialogsBelongToTheOverview()
{
    QFETCH(QString, opener);
    Rig rig;
    rig.form->start();
    rig.form->PSmallCostClick();
    TFSmallCost* overview = rig.form->overview();
    QVERIFY(overview && overview->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(overview));
    QVERIFY(overview->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!rig.form->isVisible());
    MessageBoxes::setAnswerer({}); // real boxes
    // Each dialog or box that comes up is looked at and closed.
    QString title;
    const QWindow* owner = nullptr;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (title.isEmpty()) {
            title = modal->windowTitle();
            owner = modal->windowHandle() ? modal->windowHandle()->transientParent() : nullptr;
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    watch.start();
    if (opener == QLatin1String("overview")) {
        auto* settings = overview->popSmall()->findChild<QAction*>(QStringLiteral("PSettings"));
        QVERIFY(settings);
        // The menu's choice opens the dialog once the menu has closed.
        settings->trigger();
        QTRY_VERIFY(!title.isEmpty());
    } else if (opener == QLatin1String("tray")) {
        rig.form->PSettingsClick();
    } else {
        rig.form->showMessage(MessageBox{QStringLiteral("Tallix - Information"),
                                         QStringLiteral("Text"), MessageIcon::Information});
    }
    watch.stop();
    QVERIFY(!title.isEmpty());
    QVERIFY(rig.form->overview() == overview && overview->isVisible());
    QCOMPARE(owner, overview->windowHandle());
    rig.form->shutdown();
}

// The tray picture is set again only when it changes; the tooltip follows
// the counters.
void TestMainForm::trayIsToldOnlyChanges()
{
    Rig rig("[Connect 0]\nName=Test\nHourCost 0=3,9\n");
    rig.form->start();
    const QSystemTrayIcon& tray = rig.form->trayIcon();
    const qint64 offline = tray.icon().cacheKey();
    rig.form->engine().TimerTimer();
    QCOMPARE(tray.icon().cacheKey(), offline);

    rig.probe.online = true;
    rig.form->engine().TimerTimer();
    const qint64 online = tray.icon().cacheKey();
    QVERIFY(online != offline);
    const QString tip = tray.toolTip();
    // Set as the connection begins, before its first interval is charged.
    QCOMPARE(tip, QStringLiteral("Benutzer: Nutzer 1; Kosten: 0,00 Euro; Zeit: 00:00:00"));
    for (int i = 0; i < 3; ++i) {
        rig.clock.advanceSeconds(1);
        rig.form->engine().TimerTimer();
        QCOMPARE(tray.icon().cacheKey(), online);
    }
    QCOMPARE(tray.toolTip(),
             QStringLiteral("Benutzer: Nutzer 1; Kosten: 0,04 Euro; Zeit: 00:00:03"));

    rig.probe.online = false;
    rig.form->engine().TimerTimer();
    QVERIFY(tray.icon().cacheKey() != online);
    // The tray's picture is the program's icon: the windows and the task bar
    // show the same.
    for (const QIcon& icon : {rig.form->windowIcon(), QApplication::windowIcon()})
        QCOMPARE(icon.cacheKey(), tray.icon().cacheKey());
    rig.form->shutdown();
}
