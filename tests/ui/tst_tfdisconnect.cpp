/*
 * Runs the dialog that counts down to the hang-up, with a fake clock, front end and probe behind a
 * real ChargeEngine. The tests call TimerTimer themselves, eight calls to a second, and read
 * label, progress bar and tray picture after it. They cover three ways the dialog closes: the time
 * runs out, the connection ends by itself, or the user cancels. A further test measures the layout
 * under several fonts.
 */
#include "engine/ChargeEngine.h"
#include "support/FakeFrontEnd.h"
#include "support/VirtualClock.h"
#include "ui/TFDisconnect.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

namespace {
struct Rig
{
    VirtualClock clock;
    FakeFrontEnd front;
    FakeProbe probe;
    // Takes the three members above it, so they must be declared before it: they are then built
    // earlier and destroyed later than the engine.
    ChargeEngine engine{clock, front, &probe};

    Rig()
    {
        engine.settings.GetOnline = 0;
        // With the probe online the dialog goes on counting; connectionEndsByItself() switches it
        // off in mid-count.
        probe.online = true;
    }
};

QString info(TFDisconnect& dialog)
{
    return dialog.findChild<QLabel*>(QStringLiteral("LInfo"))->text();
}
} // namespace

class TestDisconnect : public QObject
{
    Q_OBJECT

private slots:
    void countdown();
    void connectionEndsByItself();
    void cancelKeepsConnection();
    void wholeCaptionFits_data();
    void wholeCaptionFits();
};

// The window manager shows the whole caption, which it writes in the
// desktop's title font: the window is wider than the caption in bold, in
// that font and in the dialog's own, with room for the window's icon; the
// button stays in the middle.
void TestDisconnect::wholeCaptionFits_data()
{
    QTest::addColumn<int>("pixelSize"); // of the application's font; 0: as it is
    QTest::newRow("the desktop's font") << 0;
    QTest::newRow("large font") << 20;
    QTest::newRow("very large font") << 32;
}

void TestDisconnect::wholeCaptionFits()
{
    QFETCH(int, pixelSize);
    const QFont before = QApplication::font();
    // Runs on an early return from a failed check as well. The application's font is shared, so a
    // large one would otherwise carry over into later rows and tests.
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    if (pixelSize > 0) {
        QFont large = before;
        large.setPixelSize(pixelSize);
        QApplication::setFont(large);
    }
    // The font has to be set by now, since the dialog built below gets its size from it.
    Rig rig;
    TFDisconnect dialog(rig.engine);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Tallix - Limit überschritten..."));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.height(), 92);
    QVERIFY(dialog.width() >= 265);
    for (QFont font : {QFontDatabase::systemFont(QFontDatabase::TitleFont), dialog.font()}) {
        font.setBold(true);
        const QFontMetrics metrics(font);
        // One line height is added as the room for the icon.
        const int needed = metrics.horizontalAdvance(dialog.windowTitle()) + metrics.height();
        QVERIFY2(dialog.minimumWidth() >= needed,
                 qPrintable(QStringLiteral("%1 pixels for a caption of %2 in %3")
                                .arg(dialog.minimumWidth())
                                .arg(needed)
                                .arg(font.toString())));
    }
    auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("BCancel"));
    // Compares doubled values to stay in whole pixels. A button of 80 in a width of 265 sits at
    // 92: 184 + 80 = 264, one off, which is as central as it can be.
    QVERIFY(qAbs(2 * cancel->x() + cancel->width() - dialog.width()) <= 1);
    for (const char* name : {"LInfo", "Progress"}) {
        const QRect area = dialog.findChild<QWidget*>(QLatin1String(name))->geometry();
        // QRect::right() is the last pixel inside the area, so at least 8 pixels stay free on the
        // left and 7 on the right.
        QVERIFY(area.left() >= 8 && area.right() < dialog.width() - 7);
    }
}

void TestDisconnect::countdown()
{
    Rig rig;
    rig.engine.settings.LimitDisconnectTime = 10;
    TFDisconnect dialog(rig.engine);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Tallix - Limit überschritten..."));
    QCOMPARE(dialog.findChild<QPushButton*>("BCancel")->text(), QStringLiteral("&Abbrechen"));
    dialog.show();
    auto* progress = dialog.findChild<QProgressBar*>(QStringLiteral("Progress"));
    // 10 seconds times 8 ticks.
    QCOMPARE(progress->maximum(), 80);
    QCOMPARE(info(dialog),
             QStringLiteral("Internet-Verbindung wird nach\n10 Sekunden getrennt..."));

    QStringList seconds;
    QList<int> pictures;
    for (int tick = 1; tick <= 80 && dialog.isVisible(); ++tick) {
        dialog.TimerTimer();
        // Takes the number out of the second line: "9 Sekunden getrennt..." gives "9".
        seconds << info(dialog).section('\n', 1).section(' ', 0, 0);
        pictures << rig.front.trayPicture;
    }
    QVERIFY(!dialog.isVisible());
    QCOMPARE(progress->value(), 80);
    QCOMPARE(seconds.size(), 80);
    // The seconds shown are (80 - tick) / 8 rounded down: 79 / 8 gives 9 at the first tick, 72 / 8
    // still 9 at the eighth, and ticks 73 to 80 give 0.
    QCOMPARE(seconds.first(), QStringLiteral("9"));
    QCOMPARE(seconds.mid(72, 8), QStringList(8, QStringLiteral("0")));
    QCOMPARE(seconds.filter(QRegularExpression("^9$")).size(), 8);
    QCOMPARE(pictures.mid(0, 4), (QList<int>{1, 0, 1, 0}));
    // By the alternation the even tick 80 would show 0, so the 1 comes from the closing step.
    QCOMPARE(pictures.last(), 1); // offline picture before the hang-up
}

void TestDisconnect::connectionEndsByItself()
{
    Rig rig;
    TFDisconnect dialog(rig.engine);
    dialog.show();
    dialog.TimerTimer();
    rig.probe.online = false;
    dialog.TimerTimer();
    QVERIFY(!dialog.isVisible());
    // The second tick finds the connection gone and closes before it counts, so the bar stays at
    // 1.
    QCOMPARE(dialog.findChild<QProgressBar*>(QStringLiteral("Progress"))->value(), 1);
}

void TestDisconnect::cancelKeepsConnection()
{
    Rig rig;
    rig.engine.users[0].LimitReported = true;
    TFDisconnect dialog(rig.engine);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BCancel")), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QVERIFY(rig.engine.users[0].LimitReported);
}

QTEST_MAIN(TestDisconnect)
#include "tst_tfdisconnect.moc"
