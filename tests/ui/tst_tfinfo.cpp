/*
 * Tests the frameless hint window: the content of its pages, the check box value handed to a
 * callback on OK, the fly-out towards the bottom-right corner and dragging by its surface. The
 * fly-out path is a static function of window and screen rectangle, so it is checked on invented
 * screens first and then against the geometry in which the real window ends. Drags are built from
 * single mouse events with global positions. One test covers shrinkToFit, which makes a font
 * smaller until a control fits a width.
 */
#include "ui/Fonts.h"
#include "ui/TFInfo.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <array>

using namespace tallix;

namespace {
const QString kMinimiseText = QStringLiteral(
    "Wenn Sie Tallix minimieren bzw. schließen, wird das Programm rechts unten neben der Uhr "
    "abgelegt. Durch einen Doppelklick auf das Symbol erscheint es wieder auf dem Bildschirm.");
const QString kDialerText = QStringLiteral(
    "Sie haben die Überprüfung durch den \"Dialer-Schutz\" für eine Verbindung deaktiviert.\n"
    "Wieder aktivieren können Sie die Überwachung über Einstellungen | DFÜ/Abrechnung. Dort die "
    "Verbindung per Doppelklick auswählen und das Häkchen setzen.");

QRect screenRect()
{
    // The full screen, including any strip that panels take up, which availableGeometry() would
    // leave out.
    return QGuiApplication::primaryScreen()->geometry();
}

template <typename T> T* child(QWidget& parent, const char* name)
{
    // Looks through all levels below the parent. A control with the right name but another type
    // counts as missing; qFatal then ends the program, so callers need no check for null.
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// Sends one mouse event to a widget, placed by its global position. `held` is the set of buttons
// down after the event, hence NoButton for a release; a move has no causing button at all.
void sendMouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButtons held)
{
    // Worked out anew for each event, because the window, and the target with it, moves during a
    // drag.
    const QPoint local = target->mapFromGlobal(global);
    QMouseEvent event(type, local, global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}
} // namespace

class TestTFInfo : public QObject
{
    Q_OBJECT

private slots:
    void pages_data();
    void pages();
    void shrinkToFit_data();
    void shrinkToFit();
    void okStoresNoHint_data();
    void okStoresNoHint();
    void flyOutPath_data();
    void flyOutPath();
    void flyOutFromTheMiddle();
    void nearCornerClosesAtOnce();
    void dragging_data();
    void dragging();
};

void TestTFInfo::pages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("picture0");
    QTest::addColumn<bool>("picture1");

    QTest::newRow("minimise") << 0 << QStringLiteral("Tallix minimieren") << kMinimiseText << true
                              << false;
    QTest::newRow("dialer") << 1 << QStringLiteral("\"Dialer-Schutz\" wieder aktivieren")
                            << kDialerText << false << true;
    // A page number outside 0 and 1 is no error: title and text stay empty and neither picture
    // shows.
    QTest::newRow("unknown 2") << 2 << QString() << QString() << false << false;
    QTest::newRow("negative") << -1 << QString() << QString() << false << false;
}

void TestTFInfo::pages()
{
    QFETCH(int, page);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, picture0);
    QFETCH(bool, picture1);

    TFInfo info(page, {});
    // Must come before the picture checks: isVisible() is false for a child as long as its window
    // is hidden.
    info.show();
    QCOMPARE(info.windowTitle(), QStringLiteral("Tallix - Info"));
    QVERIFY(info.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(info.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(info.size(), QSize(332, 215));
    QCOMPARE(info.geometry().center(), screenRect().center());
    QCOMPARE(child<QLabel>(info, "LTitle")->text(), title);
    QCOMPARE(child<QLabel>(info, "LText")->text(), text);
    QCOMPARE(child<QLabel>(info, "HelpImg0")->isVisible(), picture0);
    QCOMPARE(child<QLabel>(info, "HelpImg1")->isVisible(), picture1);
    QCOMPARE(child<QPushButton>(info, "BOK")->text(), QStringLiteral("&In Ordnung"));
    auto* noInfo = child<QCheckBox>(info, "CNoInfo");
    QCOMPARE(noInfo->text(),
             QStringLiteral("Dieses Fenster beim nächsten Mal nicht mehr anzeigen."));
    QVERIFY(!noInfo->isChecked());
    // Its text is whole, inside the window.
    QVERIFY2(
        noInfo->sizeHint().width() <= noInfo->width(),
        qPrintable(
            QStringLiteral("%1 px in %2 px").arg(noInfo->sizeHint().width()).arg(noInfo->width())));
    QVERIFY(noInfo->geometry().right() < info.width());
}

// Whatever font stands in for Arial, a text laid out for Arial fits: a wider
// one is made smaller, one that fits keeps its size.
void TestTFInfo::shrinkToFit_data()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("Arial or its stand-in") << "Arial";
    QTest::newRow("wide sans-serif") << "DejaVu Sans";
    QTest::newRow("monospace") << "DejaVu Sans Mono";
    QTest::newRow("narrow") << "Nimbus Sans Narrow";
}

void TestTFInfo::shrinkToFit()
{
    QFETCH(QString, family);
    QCheckBox box(QStringLiteral("Dieses Fenster beim nächsten Mal nicht mehr anzeigen."));
    QFont font(family);
    font.setPixelSize(11);
    box.setFont(font);
    // Measured before the call, which may change the font. It decides which of the two outcomes at
    // the end is right.
    const bool fitted = box.sizeHint().width() <= 316;
    tallix::shrinkToFit(&box, 316);
    QVERIFY2(box.sizeHint().width() <= 316, qPrintable(QString::number(box.sizeHint().width())));
    // The lower limit: the text has to fit without falling below 8 pixels.
    QVERIFY(box.font().pixelSize() >= 8);
    if (fitted)
        QCOMPARE(box.font().pixelSize(), 11);
    else
        QVERIFY(box.font().pixelSize() < 11);
}

void TestTFInfo::okStoresNoHint_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("ticked");

    QTest::newRow("page 0 ticked") << 0 << true;
    QTest::newRow("page 0 not ticked") << 0 << false;
    QTest::newRow("page 1 ticked") << 1 << true;
    QTest::newRow("page 1 not ticked") << 1 << false;
}

void TestTFInfo::okStoresNoHint()
{
    QFETCH(int, page);
    QFETCH(bool, ticked);

    // Every setting starts opposite to the box, so a write to the wrong page shows.
    std::array<bool, 10> showNoHint;
    showNoHint.fill(!ticked);
    // Counts the calls, since a second write of the same value would leave no trace in the array.
    int writes = 0;
    // Holds references to the locals above, which are declared before the window and so outlive
    // it.
    TFInfo info(page, [&](bool value) {
        ++writes;
        showNoHint[page] = value;
    });
    info.show();
    // In the corner, so the fly-out takes no steps.
    info.move(screenRect().bottomRight() - QPoint(10, 10));
    child<QCheckBox>(info, "CNoInfo")->setChecked(ticked);
    QTest::mouseClick(child<QPushButton>(info, "BOK"), Qt::LeftButton);

    QCOMPARE(writes, 1);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(showNoHint[i], i == page ? ticked : !ticked);
    // No waiting between click and check: the window is closed by the time the click returns.
    QVERIFY(!info.isVisible());
    QCOMPARE(info.result(), int(QDialog::Accepted));
}

void TestTFInfo::flyOutPath_data()
{
    QTest::addColumn<QRect>("start");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QRect>("last");

    const QRect screen(0, 0, 800, 600);
    // The zero rows fit one rule: no step is taken once the left edge is within 20 pixels of the
    // screen's right end, or the top within 20 of its bottom. On 800 x 600 these limits are 780
    // and 580, and reaching one of them is enough.
    QTest::newRow("bottom-right corner") << QRect(790, 590, 332, 215) << screen << 0 << QRect();
    QTest::newRow("right edge only") << QRect(780, 0, 332, 215) << screen << 0 << QRect();
    QTest::newRow("bottom edge only") << QRect(0, 580, 332, 215) << screen << 0 << QRect();
    // 700 -> 780 in four steps; the width loses 4 x 9, the height 4 x 9.
    QTest::newRow("near the right")
        << QRect(700, 0, 332, 215) << screen << 4 << QRect(780, 60, 296, 179);
    // The bottom stops it: top 500 -> 515 -> ... -> 590 in six steps.
    QTest::newRow("near the bottom")
        << QRect(0, 500, 332, 215) << screen << 6 << QRect(120, 590, 278, 161);
    // Sizes stop shrinking once they are 9 or less.
    QTest::newRow("tiny window") << QRect(700, 0, 20, 12) << screen << 4 << QRect(780, 60, 2, 3);
    // A second monitor to the right: its own edges count, not the first one's.
    QTest::newRow("second monitor")
        << QRect(2620, 0, 332, 215) << QRect(1920, 0, 800, 600) << 4 << QRect(2700, 60, 296, 179);
}

void TestTFInfo::flyOutPath()
{
    QFETCH(QRect, start);
    QFETCH(QRect, screen);
    QFETCH(int, steps);
    QFETCH(QRect, last);

    const QList<QRect> path = TFInfo::flyOutPath(start, screen);
    QCOMPARE(path.size(), steps);
    // An empty path has no last rectangle to compare.
    if (steps == 0)
        return;
    QCOMPARE(path.last(), last);
    // The path leaves out the start itself; its first entry is already one step on.
    QRect previous = start;
    for (const QRect& step : path) {
        QCOMPARE(step.topLeft(), previous.topLeft() + QPoint(20, 15));
        // A width of 20 goes 11, 2 and then stays 2, as 2 is not above 9. Subtracting further
        // would make it negative.
        QCOMPARE(step.width(), previous.width() > 9 ? previous.width() - 9 : previous.width());
        QCOMPARE(step.height(), previous.height() > 9 ? previous.height() - 9 : previous.height());
        previous = step;
    }
}

void TestTFInfo::flyOutFromTheMiddle()
{
    TFInfo info(0, {});
    info.show();
    const QRect start = info.geometry();
    // Taken from the geometry after show(), where the window is centred, so it is the path that OK
    // has to follow.
    const QList<QRect> path = TFInfo::flyOutPath(start, screenRect());
    // Makes sure there is a real flight to test; near an edge the path would be short or empty.
    QVERIFY(path.size() > 10);

    // The window was given an empty callback, so OK has to work with nothing to report to.
    QTest::mouseClick(child<QPushButton>(info, "BOK"), Qt::LeftButton);
    QVERIFY(!info.isVisible());
    // A hidden window keeps its geometry, so the end of the flight can still be read.
    QCOMPARE(info.geometry(), path.last());
    QVERIFY(info.width() < start.width());
    QVERIFY(info.height() < start.height());
    // The panel follows the shrinking window.
    QCOMPARE(child<QWidget>(info, "PBack")->geometry(), info.rect());
}

void TestTFInfo::nearCornerClosesAtOnce()
{
    TFInfo info(1, {});
    info.show();
    const QRect screen = screenRect();
    // 15 pixels from the right edge but 100 from the bottom: one near edge is enough to stop the
    // flight.
    const QRect start(QPoint(screen.right() - 15, screen.bottom() - 100), info.size());
    info.setGeometry(start);
    // Confirms that the window really took this place. Otherwise the same comparison after the
    // click would say nothing about the fly-out.
    QCOMPARE(info.geometry(), start);

    QTest::mouseClick(child<QPushButton>(info, "BOK"), Qt::LeftButton);
    QVERIFY(!info.isVisible());
    QCOMPARE(info.geometry(), start);
}

void TestTFInfo::dragging_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("handle");
    QTest::addColumn<bool>("moves");

    QTest::newRow("panel") << 0 << QStringLiteral("PBack") << true;
    QTest::newRow("title") << 0 << QStringLiteral("LTitle") << true;
    QTest::newRow("text") << 1 << QStringLiteral("LText") << true;
    QTest::newRow("first picture") << 0 << QStringLiteral("HelpImg0") << true;
    // The one handle that does not drag: its page shows the picture, yet the window stays where it
    // is.
    QTest::newRow("second picture") << 1 << QStringLiteral("HelpImg1") << false;
}

void TestTFInfo::dragging()
{
    QFETCH(int, page);
    QFETCH(QString, handle);
    QFETCH(bool, moves);

    TFInfo info(page, {});
    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    // A known place away from the centred start; the expected positions are counted from it.
    info.move(100, 100);
    auto* target = info.findChild<QWidget*>(handle);
    QVERIFY(target);

    // Fixed once in global coordinates. Computing it again later would include the distance the
    // window has moved.
    const QPoint grip = target->mapToGlobal(QPoint(3, 3));
    sendMouse(target, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    sendMouse(target, QEvent::MouseMove, grip + QPoint(10, 5), Qt::LeftButton);
    // Both offsets count from the press, so the window ends at 100 + 30 and 100 + 40. Adding up
    // the two moves would give 140, 145.
    sendMouse(target, QEvent::MouseMove, grip + QPoint(30, 40), Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, grip + QPoint(30, 40), Qt::NoButton);
    QCOMPARE(info.pos(), moves ? QPoint(130, 140) : QPoint(100, 100));

    // Once let go, the mouse no longer drags the window along.
    sendMouse(target, QEvent::MouseMove, grip + QPoint(80, 80), Qt::NoButton);
    QCOMPARE(info.pos(), moves ? QPoint(130, 140) : QPoint(100, 100));
}

QTEST_MAIN(TestTFInfo)
#include "tst_tfinfo.moc"
