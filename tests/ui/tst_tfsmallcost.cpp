#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "ui/MessageBoxes.h"
#include "ui/TFSmallCost.h"
#include "ui/TMainForm.h"
#include "ui/UrlOpener.h"
#include "ui/settings/TFSettings.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace tallix;
using namespace tallix::test;

namespace {

// The nine display switches in their order, "1" on and "0" off:
// ActualCost, ActualDuration, ActualAllCost, ActualAllDuration, AllCost,
// AllDuration, LastCost, LastDuration, Connect.
QByteArray switches(const char* mask, bool closeButton = true)
{
    const char* keys[] = {"ActualCost",        "ActualDuration", "ActualAllCost",
                          "ActualAllDuration", "AllCost",        "AllDuration",
                          "LastCost",          "LastDuration",   "Connect"};
    QByteArray text = "[Overview]\nOnTop=1\nShowCloseButton=" + QByteArray(closeButton ? "1" : "0");
    for (int i = 0; i < 9; ++i)
        text += "\n" + QByteArray(keys[i]) + "=" + QByteArray(1, mask[i]);
    return text + "\n";
}

struct Rig
{
    QTemporaryDir dir;
    VirtualClock clock;
    FakeProbe probe;
    QList<MessageBox> shown;
    std::unique_ptr<TMainForm> form;
    bool down = false;

    explicit Rig(const QByteArray& config = {})
    {
        // A quit asked for by an earlier test would end every modal window
        // at once; running the application's loop once clears it.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        MessageBoxes::setAnswerer([this](const MessageBox& box) {
            shown << box;
            return MessageAnswer::No;
        });
        const EngineFiles files = engineFilesIn(dir.path());
        // No minimise hint: nothing would answer it.
        writeProfile(files.configFile,
                     quietConfiguration(config + "[Hint]\nShowNoHint0=1\n[Connect 0]\nName=Test\n"
                                                 "HourCost 0=3,9\n"));
        // Offscreen there is no tray; the cost window hides into one here.
        TMainForm::setTrayAvailability([] { return true; });
        form = std::make_unique<TMainForm>(clock, &probe, files);
        form->start();
    }
    ~Rig()
    {
        if (!down)
            form->shutdown();
        MessageBoxes::setAnswerer({});
        TMainForm::setTrayAvailability({});
        TFSmallCost::setMover({});
    }

    ChargeEngine& engine() { return form->engine(); }
    TFSmallCost* small() { return form->overview(); }
    template <typename T> T* child(const char* name)
    {
        return small()->findChild<T*>(QLatin1String(name));
    }
    QAction* item(const char* name) { return child<QAction>(name); }
    // Opens the overview the way the tray menu does.
    TFSmallCost* open()
    {
        form->findChild<QAction*>(QStringLiteral("PSmallCost"))->trigger();
        return small();
    }
};

// A colour from a label's background, away from its text.
QColor background(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    return image.pixelColor(image.width() - 1, 0);
}

// Runs `inspect` once on the next modal window, as soon as it is open.
void whenModal(std::function<void(QWidget*)> inspect)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, inspect] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            inspect(modal);
        }
    });
    poll->start();
}

QColor buttonFace()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

} // namespace

class TestSmallCost : public QObject
{
    Q_OBJECT

private slots:
    void windowOfItsOwn();
    void controlsAndLook();
    void heights_data();
    void heights();
    void singleGroupAtTop_data();
    void singleGroupAtTop();
    void toggleCloseButton();
    void nothingToShow_data();
    void nothingToShow();
    void placement_data();
    void placement();
    void keptInsideWorkArea();
    void connectionText();
    void connectionVolume();
    void refreshKeepsFrames();
    void forecastLine();
    void labelTexts();
    void closing_data();
    void closing();
    void closedFromOutside_data();
    void closedFromOutside();
    void opensAtStart_data();
    void opensAtStart();
    void opensAtConnectionStart_data();
    void opensAtConnectionStart();
    void limitMarks();
    void accountSwitchRewritesCaptions();
    void longTextsStayWhole();
    void dragging_data();
    void dragging();
    void popupOnEveryPart_data();
    void popupOnEveryPart();
    void settingsFromItsMenu();
    void helpFromItsMenu();
};

// Its own top-level window without a frame, owned by no other window, with
// a task-bar entry; it stays on screen while the cost window is hidden.
void TestSmallCost::windowOfItsOwn()
{
    for (const bool onTop : {true, false}) {
        Rig rig("[Overview]\nOnTop=" + QByteArray(onTop ? "1" : "0") + "\n");
        rig.form->comeForward();
        QVERIFY(rig.form->isVisible());
        TFSmallCost* small = rig.open();
        QVERIFY(small);
        QVERIFY(rig.form->isOverviewShown());
        QCOMPARE(small->windowTitle(), QStringLiteral("Tallix - Kleines Kosten-Fenster"));
        QVERIFY(small->isWindow());
        QCOMPARE(small->parentWidget(), nullptr);
        QVERIFY(small->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(small->windowFlags() & Qt::WindowType_Mask, Qt::Window); // not a tool window
        QCOMPARE(bool(small->windowFlags() & Qt::WindowStaysOnTopHint), onTop);
        QVERIFY(small->isVisible());
        QVERIFY(!rig.form->isVisible());
        QVERIFY(!rig.engine().st.Busy);
    }
}

void TestSmallCost::controlsAndLook()
{
    Rig rig(switches("111111111"));
    rig.probe.online = true;
    rig.engine().TimerTimer();
    TFSmallCost* small = rig.open();
    QVERIFY(small);
    QVERIFY(rig.child<QFrame>("Panel1"));
    QCOMPARE(rig.child<QFrame>("Panel1")->frameShadow(), QFrame::Raised);
    const QList<std::tuple<const char*, const char*, const char*, QColor>> groups{
        {"GActual", "LCost", "LDuration", QColor(0, 128, 128)},
        {"GActualAll", "LAllCost", "LAllDuration", QColor(0, 0, 255)},
        {"GAll", "LACost", "LADuration", QColor(0, 0, 128)},
        {"GLast", "LLCost", "LLDuration", QColor(255, 0, 0)}};
    for (const auto& [box, cost, duration, colour] : groups) {
        auto* group = rig.child<QGroupBox>(box);
        QVERIFY2(group && group->isVisible(), box);
        QCOMPARE(group->palette().color(QPalette::WindowText), colour);
        for (const char* name : {cost, duration}) {
            auto* label = rig.child<QLabel>(name);
            QVERIFY2(label && label->isVisible(), name);
            QCOMPARE(label->parentWidget(), group);
            QCOMPARE(label->font().pixelSize(), 13);
            QCOMPARE(label->font().bold(), name == cost);
            QCOMPARE(label->palette().color(QPalette::WindowText), colour);
        }
    }
    auto* connectLabel = rig.child<QLabel>("LConnect");
    QCOMPARE(connectLabel->font().pixelSize(), 11);
    QCOMPARE(connectLabel->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    auto* close = rig.child<QPushButton>("BClose");
    QCOMPARE(close->size(), QSize(81, 22));

    // The move cursor everywhere but on the share hints and the button.
    for (const char* name : {"Panel1", "GActual", "GLast", "LACost", "LLDuration", "LConnect"})
        QCOMPARE(rig.child<QWidget>(name)->cursor().shape(), Qt::SizeAllCursor);
    for (const char* name : {"LCost", "LDuration", "LAllCost", "LAllDuration", "BClose"})
        QCOMPARE(rig.child<QWidget>(name)->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(small->cursor().shape(), Qt::SizeAllCursor);

    QStringList items, captions;
    for (QAction* action : small->popSmall()->actions()) {
        items << action->objectName();
        captions << action->text();
    }
    QCOMPARE(items, (QStringList{"PClose", "PShowClose", "PSettings", "PHelp"}));
    QCOMPARE(captions, (QStringList{"&Schließen", "\"S&chließen\" ausblenden", "&Einstellungen...",
                                    "&Hilfe"}));

    // Busy: everything disabled under the hourglass; then back.
    small->setBusy(true);
    QVERIFY(!close->isEnabled() && !rig.child<QLabel>("LCost")->isEnabled());
    for (const char* name : {"Panel1", "GAll", "LCost", "LConnect", "BClose"})
        QCOMPARE(rig.child<QWidget>(name)->cursor().shape(), Qt::WaitCursor);
    small->setBusy(false);
    QVERIFY(close->isEnabled() && rig.child<QLabel>("LCost")->isEnabled());
    QCOMPARE(rig.child<QWidget>("LCost")->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(rig.child<QWidget>("GAll")->cursor().shape(), Qt::SizeAllCursor);
}

// The window's height follows its rows: per group the labels' height and
// 20 pixels, the connection text and 3, the button 25, and 2 above and below.
void TestSmallCost::heights_data()
{
    QTest::addColumn<QByteArray>("mask");
    QTest::addColumn<bool>("closeButton");
    QTest::addColumn<int>("groups");
    QTest::newRow("one group, close button") << QByteArray("110000000") << true << 1;
    QTest::newRow("one group, cost only") << QByteArray("100000000") << true << 1;
    QTest::newRow("one group, no button") << QByteArray("010000000") << false << 1;
    QTest::newRow("two groups") << QByteArray("001100010") << true << 2;
    QTest::newRow("all groups and connection") << QByteArray("111111111") << true << 4;
    QTest::newRow("all groups, no button") << QByteArray("111111110") << false << 4;
}

void TestSmallCost::heights()
{
    QFETCH(QByteArray, mask);
    QFETCH(bool, closeButton);
    QFETCH(int, groups);
    Rig rig(switches(mask.constData(), closeButton));
    TFSmallCost* small = rig.open();
    QVERIFY(small);
    // A 13-pixel label is 16 pixels high.
    const int labels = 16;
    for (const char* name : {"LCost", "LDuration", "LAllCost", "LADuration", "LLDuration"})
        if (rig.child<QLabel>(name)->isVisible())
            QCOMPARE(rig.child<QLabel>(name)->height(), labels);
    int height = 2 + groups * (labels + 20);
    if (auto* connectLabel = rig.child<QLabel>("LConnect"); connectLabel->isVisible())
        height += connectLabel->height() + 3;
    if (closeButton)
        height += 25;
    height += 2;
    QCOMPARE(small->height(), height);
    QCOMPARE(rig.child<QFrame>("Panel1")->geometry(), QRect(QPoint(0, 0), small->size()));
    QCOMPARE(rig.child<QPushButton>("BClose")->isVisible(), closeButton);
    if (mask == "110000000") {
        // The example: the group from 2 to 35, the button from 41 to 63.
        QCOMPARE(small->height(), 65);
        QCOMPARE(rig.child<QGroupBox>("GActual")->geometry().top(), 2);
        QCOMPARE(rig.child<QGroupBox>("GActual")->geometry().bottom(), 34);
        QCOMPARE(rig.child<QPushButton>("BClose")->geometry().top(), 41);
        QCOMPARE(rig.child<QPushButton>("BClose")->geometry().bottom(), 62);
    }
    // All frames as wide as the widest content; the button centred.
    const int W = small->width() - 5;
    for (const char* name : {"GActual", "GActualAll", "GAll", "GLast"})
        if (rig.child<QGroupBox>(name)->isVisible())
            QCOMPARE(rig.child<QGroupBox>(name)->width(), W);
    if (closeButton)
        QCOMPARE(rig.child<QPushButton>("BClose")->x(), (W + 4 - 81) / 2);
    // Every label inside its frame, every frame inside the window.
    for (QLabel* label : small->findChildren<QLabel*>()) {
        if (!label->isVisible())
            continue;
        const QRect inWindow(label->mapTo(small, QPoint(0, 0)), label->size());
        QVERIFY2(small->rect().contains(inWindow), qPrintable(label->objectName()));
        if (auto* box = qobject_cast<QGroupBox*>(label->parentWidget()))
            QVERIFY2(box->rect().contains(label->geometry()), qPrintable(label->objectName()));
    }
}

// Groups that are switched off leave no gap: the one that is shown comes
// first, at the top.
void TestSmallCost::singleGroupAtTop_data()
{
    QTest::addColumn<QByteArray>("mask");
    QTest::addColumn<QString>("group");
    QTest::newRow("last connection") << QByteArray("000000100") << "GLast";
    QTest::newRow("last duration") << QByteArray("000000010") << "GLast";
    QTest::newRow("all users") << QByteArray("000010000") << "GAll";
    QTest::newRow("account totals") << QByteArray("000100000") << "GActualAll";
}

void TestSmallCost::singleGroupAtTop()
{
    QFETCH(QByteArray, mask);
    QFETCH(QString, group);
    Rig rig(switches(mask.constData()));
    TFSmallCost* small = rig.open();
    QVERIFY(small);
    for (auto* box : small->findChildren<QGroupBox*>()) {
        QCOMPARE(box->isVisible(), box->objectName() == group);
        QCOMPARE(box->isEnabled(), box->objectName() == group);
    }
    QCOMPARE(rig.child<QGroupBox>(qPrintable(group))->pos(), QPoint(2, 2));
    QCOMPARE(small->height(), 65);
}

// From its menu: the button goes and comes back, the window shrinks and
// grows by 25 pixels below its unmoved top-left corner.
void TestSmallCost::toggleCloseButton()
{
    Rig rig;
    TFSmallCost* small = rig.open();
    QVERIFY(small);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    small->move(work.topLeft() + QPoint(100, 100));
    const QPoint corner = small->pos();
    const int height = small->height();
    QAction* showClose = rig.item("PShowClose");

    small->PopSmallPopup();
    QCOMPARE(showClose->text(), QStringLiteral("\"S&chließen\" ausblenden"));
    showClose->trigger();
    QVERIFY(!rig.engine().settings.ShowCloseButton);
    QVERIFY(!rig.child<QPushButton>("BClose")->isVisible());
    QCOMPARE(small->height(), height - 25);
    QCOMPARE(small->pos(), corner);
    QCOMPARE(rig.engine().settings.SmallXPos, double(corner.x()));
    QCOMPARE(rig.engine().settings.SmallYPos, double(corner.y()));

    small->PopSmallPopup();
    QCOMPARE(showClose->text(), QStringLiteral("\"S&chließen\" einblenden"));
    showClose->trigger();
    QVERIFY(rig.engine().settings.ShowCloseButton);
    QVERIFY(rig.child<QPushButton>("BClose")->isVisible());
    QCOMPARE(small->height(), height);
    QCOMPARE(small->pos(), corner);
}

// With no counter switched on the window does not open; the connection
// alone does not count.
void TestSmallCost::nothingToShow_data()
{
    QTest::addColumn<QByteArray>("mask");
    QTest::addColumn<bool>("costWindowShown");
    QTest::newRow("only the connection") << QByteArray("000000001") << false;
    QTest::newRow("nothing") << QByteArray("000000000") << true;
}

void TestSmallCost::nothingToShow()
{
    QFETCH(QByteArray, mask);
    QFETCH(bool, costWindowShown);
    Rig rig(switches(mask.constData()));
    if (costWindowShown)
        rig.form->comeForward();
    rig.open();
    QVERIFY(!rig.small());
    QVERIFY(!rig.form->isOverviewShown());
    QCOMPARE(rig.form->isVisible(), costWindowShown);
    QCOMPARE(rig.shown.size(), 1);
    QCOMPARE(rig.shown[0].title, QStringLiteral("Tallix - Information"));
    QCOMPARE(rig.shown[0].icon, MessageIcon::Information);
    QCOMPARE(rig.shown[0].text,
             QStringLiteral("Sie haben in den Einstellungen keine Anzeige für das "
                            "Übersichts-Fenster aktiviert. Aus diesem Grund kann dieses Fenster "
                            "nicht angezeigt werden."));
    QVERIFY(!rig.engine().st.Busy);
}

// The stored place when the whole window fits on the screen there, else the
// bottom-right corner of the work area.
void TestSmallCost::placement_data()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("stored");
    QTest::newRow("stored") << 40 << 30 << true;
    QTest::newRow("top-left") << 0 << 0 << true;
    QTest::newRow("default") << -1 << -1 << false;
    QTest::newRow("only x stored") << 40 << -1 << false;
    QTest::newRow("partly off at the right") << screen.width() - 20 << 30 << false;
    QTest::newRow("partly off at the bottom") << 40 << screen.height() - 20 << false;
}

void TestSmallCost::placement()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, stored);
    Rig rig("[Position]\nSmallXPos=" + QByteArray::number(x) +
            "\nSmallYPos=" + QByteArray::number(y) + "\n");
    TFSmallCost* small = rig.open();
    QVERIFY(small);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint expected = stored ? QPoint(x, y)
                                   : QPoint(work.x() + work.width() - small->width(),
                                            work.y() + work.height() - small->height());
    QCOMPARE(small->pos(), expected);
    QCOMPARE(small->frameGeometry().topLeft(), expected);
}

// Growing at the right or bottom edge moves the window back inside; the
// left and top edges are left alone.
void TestSmallCost::keptInsideWorkArea()
{
    Rig rig;
    TFSmallCost* small = rig.open();
    QVERIFY(small);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint corner(work.x() + work.width() - small->width(),
                        work.y() + work.height() - small->height());
    QCOMPARE(small->pos(), corner);
    rig.item("PShowClose")->trigger(); // smaller: stays where it is
    QCOMPARE(small->pos(), corner);
    rig.item("PShowClose")->trigger(); // larger: back inside at the bottom
    QCOMPARE(small->pos(), corner);
    QCOMPARE(small->geometry().bottom(), work.bottom());

    small->move(work.x() - 30, work.y() - 20);
    small->ResetSmallWindow();
    QCOMPARE(small->pos(), QPoint(work.x() - 30, work.y() - 20));
    small->move(work.right() - 10, work.y() + 5);
    small->ResetSmallWindow();
    QCOMPARE(small->geometry().right(), work.right());
    QCOMPARE(small->y(), work.y() + 5);
}

// While online a new connection text lays the window out again; going
// offline only writes "Keine Verbindung".
void TestSmallCost::connectionText()
{
    Rig rig(switches("110000001"));
    TFSmallCost* small = rig.open();
    QVERIFY(small);
    auto* connectLabel = rig.child<QLabel>("LConnect");
    QCOMPARE(connectLabel->text(), QStringLiteral("Keine Verbindung"));
    small->move(50, 60);

    rig.probe.online = true;
    rig.engine().TimerTimer();
    QCOMPARE(connectLabel->text(), QStringLiteral("Online\n(3,9 Cent/Min.)"));
    const QSize online = small->size();
    QCOMPARE(online.height(), 2 + 36 + connectLabel->height() + 3 + 25 + 2);

    // A rate with more digits: the window grows around the longer text.
    rig.engine().connections.entries[0].weekday.HourCost[0] = 3.98765432109;
    rig.engine().settings.KleineEinheit = QStringLiteral("Hundertstel eines Euros");
    rig.engine().TimerTimer();
    QCOMPARE(connectLabel->text(),
             QStringLiteral("Online\n(3,98765432109 Hundertstel eines Euros/Min.)"));
    const QSize longer = small->size();
    QVERIFY2(longer.width() > online.width(), qPrintable(QString::number(longer.width())));
    QCOMPARE(longer.width(), connectLabel->width() + 6 + 5);
    QCOMPARE(small->pos(), QPoint(50, 60));
    QCOMPARE(rig.engine().settings.SmallXPos, 50.0);
    QCOMPARE(rig.engine().settings.SmallYPos, 60.0);

    rig.probe.online = false;
    rig.engine().TimerTimer();
    QCOMPARE(connectLabel->text(), QStringLiteral("Keine Verbindung"));
    QCOMPARE(small->size(), longer); // no new layout
    QVERIFY(rig.form->isOverviewShown());
}

// The running connection's volume and the account's below the rate; the
// window grows when the text no longer fits, not on every change of it.
void TestSmallCost::connectionVolume()
{
    Rig rig(switches("110000001"));
    TFSmallCost* small = rig.open();
    QVERIFY(small);
    auto* connectLabel = rig.child<QLabel>("LConnect");
    rig.engine().users[0].ActualVolume = 3450000000; // from earlier connections
    rig.probe.online = true;
    rig.probe.counters = ByteCounters{QStringLiteral("wwan0"), 1000, 100};
    rig.engine().TimerTimer();
    QCOMPARE(connectLabel->text(),
             QStringLiteral("Online\n(3,9 Cent/Min.)\nVolumen: 0 B (Konto: 3,45 GB)"));
    small->move(50, 60);

    rig.probe.counters = ByteCounters{QStringLiteral("wwan0"), 1200000 + 1000, 100};
    rig.engine().TimerTimer();
    QCOMPARE(connectLabel->text(),
             QStringLiteral("Online\n(3,9 Cent/Min.)\nVolumen: 1,2 MB (Konto: 3,45 GB)"));
    const QSize grown = small->size();
    QVERIFY(connectLabel->width() >= connectLabel->sizeHint().width());
    QCOMPARE(small->pos(), QPoint(50, 60));

    // A text as long: the window stays as it is.
    rig.probe.counters = ByteCounters{QStringLiteral("wwan0"), 1300000 + 1000, 100};
    rig.engine().TimerTimer();
    QCOMPARE(connectLabel->text(),
             QStringLiteral("Online\n(3,9 Cent/Min.)\nVolumen: 1,3 MB (Konto: 3,45 GB)"));
    QCOMPARE(small->size(), grown);
    QCOMPARE(small->pos(), QPoint(50, 60));

    rig.probe.online = false;
    rig.engine().TimerTimer();
    QCOMPARE(connectLabel->text(), QStringLiteral("Keine Verbindung"));
    // Nothing counts: no volume line.
    rig.probe.online = true;
    rig.probe.counters.reset();
    rig.engine().TimerTimer();
    QCOMPARE(connectLabel->text(), QStringLiteral("Online\n(3,9 Cent/Min.)"));
}

// Counters that outgrow their labels widen the labels, not the frames.
void TestSmallCost::refreshKeepsFrames()
{
    Rig rig(switches("110000000"));
    TFSmallCost* small = rig.open();
    QVERIFY(small);
    auto* cost = rig.child<QLabel>("LCost");
    auto* duration = rig.child<QLabel>("LDuration");
    const QSize window = small->size();
    const QRect group = rig.child<QGroupBox>("GActual")->geometry();
    const int costWidth = cost->width();
    const QPoint durationAt = duration->pos();

    rig.engine().users[0].ActualCost = 12345.67;
    rig.engine().UpdateLabels();
    QCOMPARE(cost->text(), QStringLiteral("Kosten: 12345,67 Euro"));
    QVERIFY(cost->width() > costWidth);
    QCOMPARE(cost->width(), cost->sizeHint().width());
    QCOMPARE(small->size(), window);
    QCOMPARE(rig.child<QGroupBox>("GActual")->geometry(), group);
    QCOMPARE(duration->pos(), durationAt);

    // A layout, as the settings dialog starts one, takes the new widths.
    small->SizeSmallWindow();
    QVERIFY(small->width() > window.width());
}

// One more line while the counters are cleared daily or monthly: where the
// active account's period is heading.
void TestSmallCost::forecastLine()
{
    Rig rig(switches("110000000") +
            "Forecast=1\n[Kosten]\nDeleteDayCounter=4\n[User 0]\nName=Nutzer 1\nActualCost=2\n");
    TFSmallCost* small = rig.open();
    QVERIFY(small);
    auto* line = rig.child<QLabel>("LForecast");
    QVERIFY(!line->isHidden());
    // 2 Euro by noon: 4 Euro by midnight.
    QCOMPARE(line->text(), QStringLiteral("Prognose bis 06.03.: 4,00 Euro; 00:00:00"));
    const int withLine = small->height();
    QCOMPARE(line->y(), 2 + 36);

    rig.engine().users[0].ActualCost = 3;
    rig.engine().UpdateLabels();
    QCOMPARE(line->text(), QStringLiteral("Prognose bis 06.03.: 6,00 Euro; 00:00:00"));
    QCOMPARE(small->height(), withLine);

    // A volume counted: 1,5 MB by noon, 3 MB by midnight, and the line
    // still shows whole.
    rig.engine().users[0].ActualVolume = 1500000;
    rig.engine().UpdateLabels();
    QCOMPARE(line->text(), QStringLiteral("Prognose bis 06.03.: 6,00 Euro; 00:00:00; 3 MB"));
    QVERIFY(line->width() >= line->sizeHint().width());
    QVERIFY(line->geometry().right() < small->width());

    // No period, no line: the window is laid out without it.
    rig.engine().settings.DeleteDayCounter = 1;
    rig.engine().UpdateLabels();
    QVERIFY(line->isHidden());
    QCOMPARE(small->height(), withLine - line->height() - 3);
}

void TestSmallCost::labelTexts()
{
    Rig rig(switches("111111110") + "[Anzeige]\nRound=3\n[General]\nAskUser=0\nActualUser=1\n"
                                    "[User 0]\nName=Anna\nActualCost=1\nAllCost=3\nAllTime=0,5\n"
                                    "[User 1]\nName=Bernd\nActualCost=0\nAllCost=1,23456\n"
                                    "ActualTime=0,0625\nAllTime=0,5\n"
                                    "[Last Connection]\nLastCost=0,5\nLastDuration=0,01\n");
    TFSmallCost* small = rig.open();
    QVERIFY(small);
    const QList<std::tuple<const char*, QString, QString>> expected{
        {"LCost", "Kosten: 0,000 Euro", "entspricht 0,0%"},
        {"LDuration", "Dauer: 01:30:00", "entspricht 100,0%"},
        {"LAllCost", "Kosten: 1,235 Euro", "entspricht 29,2%"},
        {"LAllDuration", "Dauer: 12:00:00", "entspricht 50,0%"},
        {"LACost", "Kosten: 4,23 Euro", ""},
        {"LADuration", "Dauer: 24:00:00", ""},
        {"LLCost", "Kosten: 0,500 Euro", ""},
        {"LLDuration", "Dauer: 00:14:24", ""}};
    for (const auto& [name, text, hint] : expected) {
        auto* label = rig.child<QLabel>(name);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->toolTip(), hint);
        QCOMPARE(label->size(), label->sizeHint()); // whole
    }
    QCOMPARE(rig.child<QGroupBox>("GActual")->title(),
             QStringLiteral("Einstell. Zähler von Bernd "));
    QCOMPARE(rig.child<QGroupBox>("GActualAll")->title(),
             QStringLiteral("Gesamtzähler von Bernd "));
    QCOMPARE(rig.child<QGroupBox>("GAll")->title(), QStringLiteral("Gesamt: "));
    QCOMPARE(rig.child<QGroupBox>("GLast")->title(), QStringLiteral("Letzte Verbindung: "));

    // No share while the sum is 0.
    for (auto& user : rig.engine().users)
        user.ActualTime = 0;
    rig.engine().UpdateLabels();
    QCOMPARE(rig.child<QLabel>("LDuration")->toolTip(), QString());
}

// Closing keeps the place and brings the cost window back only when it was
// shown before the overview opened.
void TestSmallCost::closing_data()
{
    QTest::addColumn<bool>("costWindowShown");
    QTest::addColumn<QString>("how");
    QTest::newRow("hidden, button") << false << "BClose";
    QTest::newRow("hidden, menu") << false << "PClose";
    QTest::newRow("shown, button") << true << "BClose";
    QTest::newRow("shown, menu") << true << "PClose";
    QTest::newRow("shown, cost window button") << true << "BSmallWindow";
}

void TestSmallCost::closing()
{
    QFETCH(bool, costWindowShown);
    QFETCH(QString, how);
    Rig rig;
    if (costWindowShown)
        rig.form->comeForward();
    QPointer<TFSmallCost> small;
    if (how == QLatin1String("BSmallWindow")) {
        rig.form->findChild<QPushButton*>(QStringLiteral("BSmallWindow"))->click();
        small = rig.small();
    } else {
        small = rig.open();
    }
    QVERIFY(small);
    QVERIFY(small->isVisible());
    QVERIFY(!rig.form->isVisible());
    QVERIFY(!rig.engine().st.Busy);
    small->move(70, 80);

    if (how == QLatin1String("PClose"))
        rig.item("PClose")->trigger();
    else
        rig.child<QPushButton>("BClose")->click();
    QVERIFY(!rig.form->isOverviewShown());
    QCOMPARE(rig.form->isVisible(), costWindowShown);
    QCOMPARE(rig.engine().settings.SmallXPos, 70.0);
    QCOMPARE(rig.engine().settings.SmallYPos, 80.0);
    // Until it is freed, closing it again gives nothing back twice.
    QVERIFY(small);
    rig.form->hide();
    small->close();
    rig.form->closeOverview();
    QVERIFY(!rig.form->isVisible());
    QTRY_VERIFY(!small); // freed

    // Opened again, it comes back where it was.
    QVERIFY(rig.open());
    QCOMPARE(rig.small()->pos(), QPoint(70, 80));
}

// Whatever brings up the cost window closes the overview; the end of the
// program closes it too, keeping its place for the next start.
void TestSmallCost::closedFromOutside_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("costWindowShown");
    QTest::newRow("tray menu") << "PCost" << true;
    QTest::newRow("second copy") << "comeForward" << true;
    QTest::newRow("limit") << "limit" << true;
    QTest::newRow("end of the program") << "shutdown" << false;
}

void TestSmallCost::closedFromOutside()
{
    QFETCH(QString, how);
    QFETCH(bool, costWindowShown);
    Rig rig("[Limits]\nLimitMessage=0\nLimitShowCost=1\n");
    QPointer<TFSmallCost> small = rig.open();
    QVERIFY(small);
    small->move(70, 80);
    if (how == QLatin1String("PCost")) {
        rig.form->findChild<QAction*>(QStringLiteral("PCost"))->trigger();
    } else if (how == QLatin1String("comeForward")) {
        rig.form->comeForward();
    } else if (how == QLatin1String("limit")) {
        rig.engine().users[0].Limit = 1.0;
        rig.engine().users[0].ActualCost = 2.0;
        rig.engine().CheckLimits();
    } else {
        rig.form->shutdown();
        rig.down = true;
        const QByteArray saved = readBytes(rig.engine().files().configFile);
        QVERIFY2(saved.contains("SmallXPos=70\r\nSmallYPos=80\r\n"), saved.constData());
    }
    QVERIFY(!rig.form->isOverviewShown());
    QCOMPARE(rig.form->isVisible(), costWindowShown);
    QCOMPARE(rig.engine().settings.SmallXPos, 70.0);
    QCOMPARE(rig.engine().settings.SmallYPos, 80.0);
    QTRY_VERIFY_WITH_TIMEOUT(!small, 60000);
}

// "ShowOnStart" 1 opens the overview during start-up.
void TestSmallCost::opensAtStart_data()
{
    QTest::addColumn<int>("showOnStart");
    QTest::newRow("cost window") << 0;
    QTest::newRow("overview") << 1;
    QTest::newRow("tray only") << 2;
}

void TestSmallCost::opensAtStart()
{
    QFETCH(int, showOnStart);
    Rig rig("[General]\nAskUser=0\nShowOnStart=" + QByteArray::number(showOnStart) + "\n");
    QCOMPARE(rig.form->isOverviewShown(), showOnStart == 1);
    QVERIFY(!rig.engine().st.Busy);
    if (showOnStart == 1) {
        QVERIFY(rig.small()->isVisible());
        QVERIFY(!rig.form->isVisible());
        QCOMPARE(rig.child<QLabel>("LCost")->text(), QStringLiteral("Kosten: 0,00 Euro"));
    }
}

// With "OnOnline" the window comes up when a connection starts, unless the
// cost window is on screen, and goes when it ends.
void TestSmallCost::opensAtConnectionStart_data()
{
    QTest::addColumn<bool>("onOnline");
    QTest::addColumn<bool>("costWindowShown");
    QTest::addColumn<bool>("opens");
    QTest::newRow("switched on") << true << false << true;
    QTest::newRow("switched off") << false << false << false;
    QTest::newRow("cost window shown") << true << true << false;
}

void TestSmallCost::opensAtConnectionStart()
{
    QFETCH(bool, onOnline);
    QFETCH(bool, costWindowShown);
    QFETCH(bool, opens);
    Rig rig("[Overview]\nOnOnline=" + QByteArray(onOnline ? "1" : "0") + "\n");
    if (costWindowShown)
        rig.form->comeForward();
    rig.engine().TimerTimer();
    QVERIFY(!rig.form->isOverviewShown());

    rig.probe.online = true;
    rig.engine().TimerTimer();
    QCOMPARE(rig.form->isOverviewShown(), opens);
    QCOMPARE(rig.form->isVisible(), costWindowShown);
    if (!opens)
        return;
    QVERIFY(rig.small()->isVisible());
    QCOMPARE(rig.child<QLabel>("LCost")->text(), QStringLiteral("Kosten: 0,04 Euro"));

    rig.probe.online = false;
    rig.engine().TimerTimer();
    QVERIFY(!rig.form->isOverviewShown());
    QVERIFY(!rig.form->isVisible());
}

// Limits mark the active account's adjustable counters and the all-users
// counters red; the busy state shows the button face until it ends.
void TestSmallCost::limitMarks()
{
    Rig rig(switches("111111000") + "[Limits]\nLimitMessage=0\nLimitShowCost=0\n");
    TFSmallCost* small = rig.open();
    QVERIFY(small);
    QVERIFY(QTest::qWaitForWindowExposed(small));
    ChargeEngine& engine = rig.engine();
    const QColor red(Qt::red);
    const auto colour = [&](const char* name) { return background(rig.child<QLabel>(name)); };
    for (const char* name : {"LCost", "LDuration", "LACost", "LADuration", "LAllCost"})
        QCOMPARE(colour(name), buttonFace());

    // Another account over its limit: nothing here.
    engine.users[1].Limit = 1.0;
    engine.users[1].ActualCost = 2.0;
    engine.CheckLimits();
    QVERIFY(rig.form->isOverviewShown());
    QCOMPARE(colour("LCost"), buttonFace());

    engine.users[0].Limit = 1.0;
    engine.users[0].ActualCost = 2.0;
    engine.CheckLimits();
    QCOMPARE(colour("LCost"), red);
    QCOMPARE(colour("LDuration"), red);
    QCOMPARE(colour("LAllCost"), buttonFace());
    QCOMPARE(colour("LACost"), buttonFace());

    engine.settings.AllUserLimit = 3.0;
    engine.users[0].AllCost = 2.0;
    engine.users[1].AllCost = 2.0;
    engine.CheckLimits();
    QCOMPARE(colour("LACost"), red);
    QCOMPARE(colour("LADuration"), red);

    engine.MainBuild(true);
    for (const char* name : {"LCost", "LDuration", "LACost", "LADuration"})
        QCOMPARE(colour(name), buttonFace());
    engine.MainBuild(false);
    for (const char* name : {"LCost", "LDuration", "LACost", "LADuration"})
        QCOMPARE(colour(name), red);

    // Re-armed: back to the button face.
    engine.users[0].Limit = 5.0;
    engine.settings.AllUserLimit = 10.0;
    engine.CheckLimits();
    for (const char* name : {"LCost", "LDuration", "LACost", "LADuration"})
        QCOMPARE(colour(name), buttonFace());
}

// A new active account renames the two account frames, without a new layout.
void TestSmallCost::accountSwitchRewritesCaptions()
{
    Rig rig(switches("110100000"));
    TFSmallCost* small = rig.open();
    QVERIFY(small);
    const QSize size = small->size();
    rig.engine().users[1].Name = QStringLiteral("Bernhardine Langername");
    rig.form->IconPopPopup();
    rig.form->findChild<QAction*>(QStringLiteral("PUser2"))->trigger();
    QCOMPARE(rig.engine().st.ActualUser, 1);
    QCOMPARE(rig.child<QGroupBox>("GActual")->title(),
             QStringLiteral("Einstell. Zähler von Bernhardine Langername "));
    QCOMPARE(rig.child<QGroupBox>("GActualAll")->title(),
             QStringLiteral("Gesamtzähler von Bernhardine Langername "));
    QCOMPARE(small->size(), size);
}

// "Keine Verbindung" after a connection with a short text is not cut; a very
// long account name ends in "…" with the whole caption as the box's hint,
// from a layout and from an account switch alike.
void TestSmallCost::longTextsStayWhole()
{
    Rig rig(switches("110000001"));
    TFSmallCost* small = rig.open();
    QVERIFY(small);
    auto* connectLabel = rig.child<QLabel>("LConnect");
    rig.probe.online = true;
    rig.engine().TimerTimer();
    QCOMPARE(connectLabel->text(), QStringLiteral("Online\n(3,9 Cent/Min.)"));
    rig.probe.online = false;
    rig.engine().TimerTimer();
    QCOMPARE(connectLabel->text(), QStringLiteral("Keine Verbindung"));
    QCOMPARE(connectLabel->width(), connectLabel->sizeHint().width());
    QVERIFY(connectLabel->x() + connectLabel->width() <= small->width());

    QString name;
    while (name.size() < 300)
        name += QStringLiteral("Bernhardine ");
    name = name.trimmed();
    const QString caption = QStringLiteral("Einstell. Zähler von ") + name;
    auto* box = rig.child<QGroupBox>("GActual");
    for (int user : {0, 1}) {
        rig.engine().users[size_t(user)].Name = name;
        if (user == 0) {
            small->SizeSmallWindow();
        } else {
            rig.form->IconPopPopup();
            rig.form->findChild<QAction*>(QStringLiteral("PUser2"))->trigger();
        }
        QVERIFY2(box->title().startsWith(QStringLiteral("Einstell. Zähler von Bernhardine")),
                 qPrintable(box->title()));
        QVERIFY2(box->title().contains(QChar(0x2026)), qPrintable(box->title()));
        QCOMPARE(box->toolTip(), caption);
    }
    small->SizeSmallWindow();
    // Before, 2671 px: off any screen.
    QVERIFY2(small->width() < small->screen()->availableGeometry().width(),
             qPrintable(QString::number(small->width())));
    QVERIFY(small->width() >= box->width());
}

// A left press on the panel, a frame or a label hands the window to the
// window manager's move; other buttons and the close button do not.
void TestSmallCost::dragging_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("moves");
    const int left = Qt::LeftButton;
    QTest::newRow("panel") << "Panel1" << left << true;
    QTest::newRow("frame") << "GAll" << left << true;
    QTest::newRow("share label") << "LCost" << left << true;
    QTest::newRow("all-users label") << "LADuration" << left << true;
    QTest::newRow("connection") << "LConnect" << left << true;
    QTest::newRow("right button") << "LCost" << int(Qt::RightButton) << false;
    QTest::newRow("middle button") << "Panel1" << int(Qt::MiddleButton) << false;
    QTest::newRow("close button") << "BClose" << left << false;
}

void TestSmallCost::dragging()
{
    QFETCH(QString, where);
    QFETCH(int, button);
    QFETCH(bool, moves);
    Rig rig(switches("111111111"));
    QList<QWindow*> moved;
    TFSmallCost::setMover([&](QWindow* window) {
        moved << window;
        return true;
    });
    TFSmallCost* small = rig.open();
    QVERIFY(small);
    QVERIFY(QTest::qWaitForWindowExposed(small));
    auto* widget = rig.child<QWidget>(qPrintable(where));
    QTest::mousePress(widget, Qt::MouseButton(button), {}, QPoint(2, 2));
    QCOMPARE(moved.size(), moves ? 1 : 0);
    if (moves)
        QCOMPARE(moved[0], small->windowHandle());
    QVERIFY(rig.form->isOverviewShown());
}

// The menu opens on the window, the panel, the frames and the labels, with
// the caption of its button item set for the moment; not on the button.
void TestSmallCost::popupOnEveryPart_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("closeButton");
    QTest::newRow("panel") << "Panel1" << true;
    QTest::newRow("frame") << "GActualAll" << false;
    QTest::newRow("label") << "LLDuration" << true;
    QTest::newRow("connection") << "LConnect" << false;
    QTest::newRow("window") << "TFSmallCost" << true;
    QTest::newRow("close button") << "BClose" << true;
}

void TestSmallCost::popupOnEveryPart()
{
    QFETCH(QString, where);
    QFETCH(bool, closeButton);
    Rig rig(switches("111111111", closeButton));
    TFSmallCost* small = rig.open();
    QVERIFY(small);
    QVERIFY(QTest::qWaitForWindowExposed(small));
    QWidget* widget =
        where == QLatin1String("TFSmallCost") ? small : rig.child<QWidget>(qPrintable(where));
    QVERIFY(widget);
    const QPoint at(2, 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    QMenu* menu = small->popSmall();
    const bool opens = where != QLatin1String("BClose");
    QCOMPARE(menu->isVisible(), opens);
    if (opens)
        QCOMPARE(rig.item("PShowClose")->text(), closeButton
                                                     ? QStringLiteral("\"S&chließen\" ausblenden")
                                                     : QStringLiteral("\"S&chließen\" einblenden"));
    menu->close();
}

// "Einstellungen..." opens the settings on the overview page; the window is
// laid out for what was set there.
void TestSmallCost::settingsFromItsMenu()
{
    Rig rig(switches("110000000"));
    TFSmallCost* small = rig.open();
    QVERIFY(small);
    small->move(30, 40);
    const int height = small->height();
    int page = -1;
    bool busy = false, smallEnabled = true;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TFSettings*>(modal);
        QVERIFY(dialog);
        page = dialog->currentPage();
        busy = rig.engine().st.Busy;
        smallEnabled = small->isEnabled();
        // As if the user switched on the last connection, chose other tray
        // pictures and said OK.
        rig.engine().settings.OvLastCost = true;
        rig.engine().settings.TrayIconIndex = 1;
        dialog->reject();
    });
    const qint64 trayPicture = rig.form->trayIcon().icon().cacheKey();
    rig.item("PSettings")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(page != -1, 60000);
    QVERIFY(rig.form->trayIcon().icon().cacheKey() != trayPicture);
    QCOMPARE(page, int(TFSettings::Overview));
    QVERIFY(busy);
    QVERIFY(!smallEnabled);
    QCOMPARE(rig.engine().settings.SmallXPos, 30.0);
    QCOMPARE(rig.engine().settings.SmallYPos, 40.0);
    QVERIFY(!rig.engine().st.Busy);
    QVERIFY(small->isEnabled());
    QVERIFY(rig.child<QGroupBox>("GLast")->isVisible());
    QCOMPARE(small->height(), height + 36);
    QCOMPARE(small->pos(), QPoint(30, 40));
}

void TestSmallCost::helpFromItsMenu()
{
    Rig rig;
    QList<QUrl> opened;
    UrlOpener::setOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    QVERIFY(rig.open());
    rig.item("PHelp")->trigger();
    UrlOpener::setOpener({});
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].fragment(), QStringLiteral("Übersichts-Fenster"));
}

QTEST_MAIN(TestSmallCost)
#include "tst_tfsmallcost.moc"
