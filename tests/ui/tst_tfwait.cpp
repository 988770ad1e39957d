/*
 * Tests the wait window: its fixed look, that a step's text is painted before setStep returns, and
 * that centerOn puts it in the middle of another window. Each test builds its own TFWait and
 * checks it through its public calls and child controls. The two data-driven tests run once for
 * each row their _data slot adds.
 */
#include "ui/TFWait.h"

#include <QLabel>
#include <QTest>

using namespace tallix;

namespace {
// Counts paints of one control.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the label still paints itself; true would swallow it.
        return false;
    }
};

// Searches the whole child tree by object name; null when no QLabel has that name.
QLabel* label(TFWait& wait, const char* name)
{
    return wait.findChild<QLabel*>(QString::fromLatin1(name));
}
} // namespace

class TestTFWait : public QObject
{
    Q_OBJECT

private slots:
    void look();
    void stepShowsAtOnce_data();
    void stepShowsAtOnce();
    void centredOnAnotherWindow_data();
    void centredOnAnotherWindow();
};

void TestTFWait::look()
{
    TFWait wait;
    QCOMPARE(wait.windowTitle(), QStringLiteral("Tallix"));
    QVERIFY(wait.isWindow());
    QVERIFY(wait.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(wait.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(wait.size(), QSize(228, 56));
    QCOMPARE(label(wait, "Mess1")->text(), QStringLiteral("Bitte warten..."));
    QVERIFY(label(wait, "Mess2")->text().isEmpty());
    QVERIFY(wait.findChild<QWidget*>(QStringLiteral("PBack")));
}

void TestTFWait::stepShowsAtOnce_data()
{
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("one") << QStringList{QStringLiteral("(Log-Tabelle wird geladen...)")};
    QTest::newRow("sequence") << QStringList{QStringLiteral("(Benutzer-Grafik wird erstellt...)"),
                                             QStringLiteral("(Benutzer-Grafik wird erzeugt...)"),
                                             QStringLiteral("(Statistik wird erstellt...)")};
    // Clearing the text has to repaint too, or the old step would stay on screen.
    QTest::newRow("back to empty")
        << QStringList{QStringLiteral("(Einträge werden gelöscht...)"), QString()};
}

void TestTFWait::stepShowsAtOnce()
{
    QFETCH(QStringList, steps);

    TFWait wait;
    wait.show();
    // A window that is not on screen yet gets no paint events to count.
    QVERIFY(QTest::qWaitForWindowExposed(&wait));
    QLabel* mess2 = label(wait, "Mess2");
    PaintCounter counter;
    mess2->installEventFilter(&counter);
    for (const QString& step : steps) {
        // Taken anew for each step, so a paint from the step before cannot satisfy this one's
        // check.
        const int before = counter.paints;
        // No event loop between the text and the check: the work that follows
        // a step keeps it away as well.
        wait.setStep(step);
        QCOMPARE(mess2->text(), step);
        QCOMPARE(wait.step(), step);
        QVERIFY(counter.paints > before);
    }
}

void TestTFWait::centredOnAnotherWindow_data()
{
    QTest::addColumn<QRect>("other");

    QTest::newRow("evaluation window") << QRect(50, 40, 690, 502);
    // Smaller than the wait window: without frames, centring 228 x 56 on it gives x = (100 - 228)
    // / 2 = -64 and y = -13, so a position clamped to the screen would fail.
    QTest::newRow("small, near the corner") << QRect(0, 0, 100, 30);
}

void TestTFWait::centredOnAnotherWindow()
{
    QFETCH(QRect, other);

    QWidget owner;
    owner.setGeometry(other);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    TFWait wait(&owner);
    wait.centerOn(owner);
    wait.show();
    const QPoint offset = wait.frameGeometry().center() - owner.frameGeometry().center();
    // center() rounds to whole pixels, so an odd and an even size can differ by one.
    QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
             qPrintable(QStringLiteral("off by %1,%2").arg(offset.x()).arg(offset.y())));
}

QTEST_MAIN(TestTFWait)
#include "tst_tfwait.moc"
