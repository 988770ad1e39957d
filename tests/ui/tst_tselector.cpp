/*
 * Checks the account selection dialog on a real ChargeEngine that runs on a virtual clock and a
 * fake front end. A test first sets names or the active user in the engine and only then builds
 * the dialog, since texts, enabled states and the checked button are compared with no refresh in
 * between. Choices are made through simulated clicks and read back from the engine's status and
 * the dialog's result. Buttons are looked up by object name, so those names are part of what is
 * tested.
 */
#include "engine/ChargeEngine.h"
#include "support/FakeFrontEnd.h"
#include "support/VirtualClock.h"
#include "ui/TSelector.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

class TestSelector : public QObject
{
    Q_OBJECT

private slots:
    void showsAccounts();
    void okChangesActiveAccount();
    void doubleClickChooses();
    void invalidActiveAccount();
    void helpOpensTopic();
    void captionFitsTitleBar();
};

namespace {
struct Rig
{
    VirtualClock clock;
    FakeFrontEnd front;
    // Declared last because it is built from the clock and the front end; members are destroyed in
    // reverse, so both also outlive the engine.
    ChargeEngine engine{clock, front, nullptr};
};

// Takes a zero-based account index, while the object names count from one: index 0 finds RUser1.
// An unknown index gives null, which the callers do not check for.
QRadioButton* radio(TSelector& dialog, int i)
{
    return dialog.findChild<QRadioButton*>(QStringLiteral("RUser%1").arg(i + 1));
}
} // namespace

void TestSelector::showsAccounts()
{
    Rig rig;
    // An empty name is what marks an account as missing: its button must show the placeholder and
    // be disabled, while its neighbours stay usable.
    rig.engine.users[1].Name.clear();
    rig.engine.st.ActualUser = 2;
    TSelector dialog(rig.engine);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Benutzerauswahl"));
    QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(dialog.findChild<QGroupBox*>()->title(), QStringLiteral("Benutzerauswahl: "));
    QCOMPARE(radio(dialog, 0)->text(), QStringLiteral("Nutzer 1"));
    QCOMPARE(radio(dialog, 1)->text(), QStringLiteral("- kein Benutzer vorhanden - "));
    QVERIFY(!radio(dialog, 1)->isEnabled());
    QVERIFY(radio(dialog, 0)->isEnabled());
    QVERIFY(radio(dialog, 2)->isChecked());
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("BOK"));
    QCOMPARE(ok->text(), QStringLiteral("&OK"));
    QVERIFY(ok->isDefault() && ok->isEnabled());
    QVERIFY(rig.front.messages.isEmpty());
}

void TestSelector::okChangesActiveAccount()
{
    Rig rig;
    TSelector dialog(rig.engine);
    radio(dialog, 1)->setChecked(true);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BOK")), Qt::LeftButton);
    QCOMPARE(rig.engine.st.ActualUser, 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(rig.front.trayPicture, 1); // offline
}

void TestSelector::doubleClickChooses()
{
    Rig rig;
    TSelector dialog(rig.engine);
    dialog.show();
    QTest::mouseDClick(radio(dialog, 2), Qt::LeftButton);
    QCOMPARE(rig.engine.st.ActualUser, 2);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestSelector::invalidActiveAccount()
{
    Rig rig;
    rig.engine.users[0].Name.clear();
    // The tests use indices 0 to 2, so 3 names no account. With account 0 emptied as well, the
    // selection has to fall to index 1, the first one that still has a name.
    rig.engine.st.ActualUser = 3;
    TSelector dialog(rig.engine);
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Fehlercode 100"});
    QVERIFY(radio(dialog, 1)->isChecked());
}

void TestSelector::helpOpensTopic()
{
    Rig rig;
    // Declared before the dialog, whose help callback writes to it by reference.
    QString opened;
    TSelector dialog(rig.engine, nullptr, [&](const QString& keyword) { opened = keyword; });
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BHelp")), Qt::LeftButton);
    QCOMPARE(opened, QStringLiteral("Aktiver Benutzer"));
}

// With short names the dialog is still wide enough for its caption beside a
// title bar's icon and three buttons (24 pixels each at least).
void TestSelector::captionFitsTitleBar()
{
    Rig rig;
    rig.engine.users[0].Name = QStringLiteral("Al");
    rig.engine.users[1].Name = QStringLiteral("Bo");
    rig.engine.users[2].Name = QStringLiteral("Cy");
    TSelector dialog(rig.engine);
    QFont bold = dialog.font();
    bold.setBold(true);
    const int caption = QFontMetrics(bold).horizontalAdvance(QStringLiteral("Benutzerauswahl"));
    // The icon and three buttons count as four widths of 24 pixels: a caption of 100 pixels needs
    // a dialog at least 196 wide.
    QVERIFY2(dialog.width() >= caption + 4 * 24,
             qPrintable(
                 QStringLiteral("%1 px for a caption of %2 px").arg(dialog.width()).arg(caption)));
    // Equal minimum, maximum and current size mean that the user cannot resize the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.size());
    QCOMPARE(dialog.maximumSize(), dialog.size());
}

QTEST_MAIN(TestSelector)
#include "tst_tselector.moc"
