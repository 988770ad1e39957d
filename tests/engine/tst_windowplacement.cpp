/*
 * Checks where mainWindowPosition puts a 500 x 350 window: a stored corner that keeps the window
 * on the screen comes back unchanged, the other rows give the bottom-right corner of the work
 * area, (1280 - 500, 984 - 350) = (780, 634).
 */
#include "engine/WindowPlacement.h"

#include <QTest>

using namespace tallix;

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
};

void TestWindowPlacement::placement_data()
{
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QPoint>("expected");
    // Window 500 x 350 on a 1280 x 1024 screen whose panel takes the bottom 40 px.
    QTest::newRow("top-left corner") << QPoint(0, 0) << QPoint(0, 0);
    QTest::newRow("stored position") << QPoint(100, 200) << QPoint(100, 200);
    QTest::newRow("default") << QPoint(-1, -1) << QPoint(780, 634);
    QTest::newRow("only x set") << QPoint(100, -1) << QPoint(780, 634);
    // The stored corner is held against the whole screen, 1024 - 350 = 674, so a window may
    // overlap the panel; 634 matters just for the default.
    QTest::newRow("exactly fits") << QPoint(780, 674) << QPoint(780, 674);
    QTest::newRow("one pixel off to the right") << QPoint(781, 0) << QPoint(780, 634);
    QTest::newRow("off a smaller screen") << QPoint(1500, 900) << QPoint(780, 634);
}

void TestWindowPlacement::placement()
{
    QFETCH(QPoint, stored);
    QFETCH(QPoint, expected);
    const QRect workArea(0, 0, 1280, 984);
    QCOMPARE(mainWindowPosition(stored, QSize(500, 350), QSize(1280, 1024), workArea), expected);
}

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
