#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "ui/MessageBoxes.h"
#include "ui/TFAbout.h"
#include "ui/TFInfo.h"
#include "ui/TFSmallCost.h"
#include "ui/TMainForm.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tallix;
using namespace tallix::test;

// What a screen reader reads: every control a user can reach or read a value
// from has a name, and no two such controls of a window share one (fifteen
// fields all called "Status: " tell nothing).
class TestAccessibleNames : public QObject
{
    Q_OBJECT

private slots:
    void costWindow();
    void costWindowNamesFollowTheAccounts();
    void smallWindows();
};

namespace {

bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::ProgressBar:
    case QAccessible::Graphic:
        return true;
    default:
        return false;
    }
}

// Walks the accessible tree below `root`: "role 'name'" of every visible
// control, and the findings.
void walk(QAccessibleInterface* node, QStringList& names, QStringList& findings, int depth = 0)
{
    if (!node || depth > 40)
        return;
    const QAccessible::State state = node->state();
    if (state.invisible)
        return;
    if (isControl(node->role())) {
        const QString name = node->text(QAccessible::Name).trimmed();
        const QString what = QStringLiteral("%1 (%2)").arg(
            node->object() ? node->object()->objectName() : QStringLiteral("?"),
            QString::number(node->role(), 16));
        if (name.isEmpty() || name.endsWith(QLatin1Char(':')))
            findings << QStringLiteral("%1 has no name ('%2')").arg(what, name);
        else if (names.contains(name))
            findings << QStringLiteral("%1 shares the name '%2'").arg(what, name);
        names << name;
    }
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), names, findings, depth + 1);
}

QStringList findingsIn(QWidget* window)
{
    QStringList names, findings;
    walk(QAccessible::queryAccessibleInterface(window), names, findings);
    return findings;
}

struct Rig
{
    QTemporaryDir dir;
    VirtualClock clock;
    FakeProbe probe;
    std::unique_ptr<TMainForm> form;
    explicit Rig(const QByteArray& config = {})
    {
        MessageBoxes::setAnswerer([](const MessageBox&) { return MessageAnswer::No; });
        const EngineFiles files = engineFilesIn(dir.path());
        writeProfile(files.configFile, quietConfiguration(config));
        TMainForm::setTrayAvailability([] { return true; });
        form = std::make_unique<TMainForm>(clock, &probe, files);
        form->start();
        form->PCostClick();
    }
    ~Rig()
    {
        form->shutdown();
        MessageBoxes::setAnswerer({});
        TMainForm::setTrayAvailability({});
    }
};

QString accessibleName(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

} // namespace

void TestAccessibleNames::costWindow()
{
    Rig rig("[User 0]\nName=Anna\n[User 1]\nName=Ben\n");
    QVERIFY(QTest::qWaitForWindowExposed(rig.form.get()));
    const QStringList findings = findingsIn(rig.form.get());
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
}

// The counters say whose they are, also for an account without a name, and
// follow a rename.
void TestAccessibleNames::costWindowNamesFollowTheAccounts()
{
    Rig rig("[User 0]\nName=Anna\n[User 1]\nName=\n");
    const auto field = [&](const char* name) {
        return rig.form->findChild<QWidget*>(QLatin1String(name));
    };
    QVERIFY(accessibleName(field("EUser1")).contains(QStringLiteral("Anna")));
    QVERIFY(accessibleName(field("ETimeAll1")).contains(QStringLiteral("Anna")));
    QVERIFY(accessibleName(field("BUser1")).contains(QStringLiteral("Anna")));
    QVERIFY(accessibleName(field("EUser2")).contains(QStringLiteral("Benutzer 2")));
    rig.form->engine().users[1].Name = QStringLiteral("Carla");
    rig.form->engine().UpdateLabels();
    QVERIFY(accessibleName(field("EUser2")).contains(QStringLiteral("Carla")));
    QVERIFY(accessibleName(field("BUser2")).contains(QStringLiteral("Carla")));
}

// The overview, the about box and the hint window.
void TestAccessibleNames::smallWindows()
{
    Rig rig("[User "
            "0]\nName=Anna\n[Hint]\nShowNoHint0=1\n[Overview]\nActualCost=1\nActualDuration="
            "1\nAllCost=1\n"
            "AllDuration=1\nLastCost=1\nLastDuration=1\n");
    rig.form->ShowSmallWindow();
    QVERIFY(rig.form->overview());
    QVERIFY(QTest::qWaitForWindowExposed(rig.form->overview()));
    QStringList findings = findingsIn(rig.form->overview());

    TFAbout about(QStringLiteral("0.1.0"), QStringLiteral("mailto:a@example.org?Subject=x"),
                  QStringLiteral("https://example.org/"));
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    findings << findingsIn(&about);

    TFInfo info(0, [](bool) {});
    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    findings << findingsIn(&info);
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"
