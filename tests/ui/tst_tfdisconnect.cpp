#include "engine/ChargeEngine.h"
#include "support/FakeFrontEnd.h"
#include "support/VirtualClock.h"
#include "ui/TFDisconnect.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

namespace {
struct Rig
{
    VirtualClock clock;
    FakeFrontEnd front;
    FakeProbe probe;
    ChargeEngine engine{clock, front, &probe};

    Rig()
    {
        engine.settings.GetOnline = 0;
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
};

void TestDisconnect::countdown()
{
    Rig rig;
    rig.engine.settings.LimitDisconnectTime = 10;
    TFDisconnect dialog(rig.engine);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Tallix - Limit überschritten..."));
    QCOMPARE(dialog.findChild<QPushButton*>("BCancel")->text(), QStringLiteral("&Abbrechen"));
    dialog.show();
    auto* progress = dialog.findChild<QProgressBar*>(QStringLiteral("Progress"));
    QCOMPARE(progress->maximum(), 80);
    QCOMPARE(info(dialog),
             QStringLiteral("Internet-Verbindung wird nach\n10 Sekunden getrennt..."));

    QStringList seconds;
    QList<int> pictures;
    for (int tick = 1; tick <= 80 && dialog.isVisible(); ++tick) {
        dialog.TimerTimer();
        seconds << info(dialog).section('\n', 1).section(' ', 0, 0);
        pictures << rig.front.trayPicture;
    }
    QVERIFY(!dialog.isVisible());
    QCOMPARE(progress->value(), 80);
    QCOMPARE(seconds.size(), 80);
    QCOMPARE(seconds.first(), QStringLiteral("9"));
    QCOMPARE(seconds.mid(72, 8), QStringList(8, QStringLiteral("0")));
    QCOMPARE(seconds.filter(QRegularExpression("^9$")).size(), 8);
    QCOMPARE(pictures.mid(0, 4), (QList<int>{1, 0, 1, 0}));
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
