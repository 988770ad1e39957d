// Windows larger than the screen's free area stay usable: their content
// scrolls and their buttons stay on the screen. Runs twice, at scale 1 and
// at QT_SCALE_FACTOR=2 (the offscreen screen is then 400 x 300).
#include "engine/ChargeEngine.h"
#include "support/FakeFrontEnd.h"
#include "support/VirtualClock.h"
#include "ui/ScreenFit.h"
#include "ui/settings/TFSettings.h"
#include "ui/showlog/TFShowLog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace tallix;
using namespace tallix::test;

namespace {

constexpr double kNow = 46372.5; // 16.12.2026, 12:00

bool scaled()
{
    return qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2");
}

QScrollArea* fitScroll(QWidget& window)
{
    return window.findChild<QScrollArea*>(QStringLiteral("ScreenFitScroll"));
}

// A dialog of a content widget that wants `content` and a row of buttons.
struct PlainDialog
{
    QDialog dialog;
    QWidget* content = new QWidget(&dialog);
    QPushButton* ok = new QPushButton(QStringLiteral("&OK"), &dialog);

    explicit PlainDialog(QSize contentSize)
    {
        content->setMinimumSize(contentSize);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(content);
        layout->addLayout(buttons);
        dialog.adjustSize();
    }
};

// Shows `window` and checks it lies in the screen's free area with every
// push button outside the scrolled part whole on the screen.
void checkOnScreen(QWidget& window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect area = window.screen()->availableGeometry();
    QVERIFY2(area.contains(window.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                   .arg(window.x())
                                                                   .arg(window.y())
                                                                   .arg(window.width())
                                                                   .arg(window.height())));
    const QScrollArea* scroll = fitScroll(window);
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(&window) || (scroll && scroll->isAncestorOf(button)))
            continue;
        const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
        QVERIFY2(area.contains(global), qPrintable(button->objectName() + button->text()));
    }
}

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void plainDialog_data();
    void plainDialog();
    void settingsDialog();
    void logEvaluation();
};

void TestScreenFit::plainDialog_data()
{
    QTest::addColumn<QSize>("content");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("small") << QSize(200, 100) << false;
    QTest::newRow("too wide") << QSize(3000, 100) << true;
    QTest::newRow("too high") << QSize(200, 3000) << true;
    QTest::newRow("both") << QSize(3000, 3000) << true;
}

void TestScreenFit::plainDialog()
{
    QFETCH(QSize, content);
    QFETCH(bool, scrolls);
    PlainDialog plain(content);
    const QSize laidOut = plain.dialog.size();
    fitToScreen(&plain.dialog, plain.content);
    QScrollArea* scroll = fitScroll(plain.dialog);
    QCOMPARE(scroll != nullptr, scrolls);
    checkOnScreen(plain.dialog);
    if (!scrolls) {
        QCOMPARE(plain.dialog.size(), laidOut);
        return;
    }
    // The content keeps its size and scrolls where it does not fit; the
    // window can be resized.
    QCOMPARE(scroll->widget(), plain.content);
    QVERIFY(plain.content->width() >= content.width());
    QVERIFY(plain.content->height() >= content.height());
    QCOMPARE(scroll->horizontalScrollBar()->maximum() > 0, content.width() > 1000);
    QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, content.height() > 1000);
    QVERIFY(plain.dialog.minimumSize() != plain.dialog.maximumSize());
    QVERIFY(!plain.content->isAncestorOf(plain.ok));
}

void TestScreenFit::settingsDialog()
{
    VirtualClock clock;
    FakeFrontEnd front;
    ChargeEngine engine{clock, front, nullptr, EngineFiles{}};
    engine.ResetToDefaults();
    QTemporaryDir dir;
    TFSettings dialog(engine, {dir.filePath(QStringLiteral("tallix.desktop")),
                               QStringLiteral("/usr/bin/tallix"), QString()});
    if (scaled())
        QVERIFY(fitScroll(dialog));
    checkOnScreen(dialog);
    // Every page is still there and reachable.
    QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("BOK")));
    QVERIFY(dialog.findChild<QWidget*>(QStringLiteral("CStartOnStart")));
}

void TestScreenFit::logEvaluation()
{
    QTemporaryDir dir;
    Settings settings;
    TFShowLog window(settings, dir.filePath(QStringLiteral("none.LOG")), kNow);
    if (scaled())
        QVERIFY(fitScroll(window));
    else
        QVERIFY(!fitScroll(window)); // 690 x 502 fits the offscreen 800 x 600
    checkOnScreen(window);
}

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
