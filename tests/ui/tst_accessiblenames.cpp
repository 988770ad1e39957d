#include "engine/ChargeEngine.h"
#include "evaluation/Fixture.h"
#include "support/FakeFrontEnd.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "ui/MessageBoxes.h"
#include "ui/TFAbout.h"
#include "ui/TFInfo.h"
#include "ui/TFSmallCost.h"
#include "ui/TMainForm.h"
#include "ui/editor/TFFeiertage.h"
#include "ui/editor/TFWeekend.h"
#include "ui/editor/TNewConnect.h"
#include "ui/settings/TFSettings.h"
#include "ui/showlog/TFShowLog.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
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
    void settingsPages();
    void settingsNames_data();
    void settingsNames();
    void limitFieldsKeepTheirValue();
    void limitNamesFollowTheAccountsPage_data();
    void limitNamesFollowTheAccountsPage();
    void connectionEditor();
    void logEvaluation();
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
    case QAccessible::Chart:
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
        // A label's colon is read along; a name of nothing but one is none.
        const QString given = node->text(QAccessible::Name).trimmed();
        QString name = given;
        if (name.endsWith(QLatin1Char(':')))
            name = name.chopped(1).trimmed();
        const QString what = QStringLiteral("%1 (%2)").arg(
            node->object() ? node->object()->objectName() : QStringLiteral("?"),
            QString::number(node->role(), 16));
        // Qt falls back to the title of the group a control lies in: that
        // says which group, not which control.
        bool groupTitle = false;
        for (QAccessibleInterface* up = node->parent(); up && !groupTitle; up = up->parent())
            groupTitle = up->role() == QAccessible::Grouping &&
                         up->text(QAccessible::Name).trimmed() == given;
        const bool inComboBox = node->parent() && node->parent()->role() == QAccessible::ComboBox;
        if (name.isEmpty() || groupTitle)
            findings << QStringLiteral("%1 has no name ('%2')").arg(what, given);
        // The field of an editable drop-down list goes by the list's name.
        else if (names.contains(name) &&
                 !(inComboBox && node->parent()->text(QAccessible::Name) == given))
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

// The findings of every page of a window whose pages are tabs, page by page.
QStringList findingsOnEveryPage(QWidget* window, QTabWidget* pages)
{
    QStringList findings;
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        QCoreApplication::processEvents();
        for (const QString& finding : findingsIn(window))
            findings << pages->tabText(i).remove(QLatin1Char('&')) + QStringLiteral(": ") + finding;
    }
    return findings;
}

// An engine with two named accounts and two connections, for the dialogs.
struct EngineRig
{
    QTemporaryDir dir;
    VirtualClock clock;
    FakeFrontEnd front;
    ChargeEngine engine{clock, front, nullptr};
    EngineRig()
    {
        engine.ResetToDefaults();
        engine.settings.LogPath = dir.filePath(QStringLiteral("Tallix.LOG"));
        engine.users[0].Name = QStringLiteral("Anna");
        engine.users[1].Name = QStringLiteral("Ben");
        engine.users[2].Name.clear();
        for (const QString& name : {QStringLiteral("Arcor"), QStringLiteral("Mobil")}) {
            ConnectEntry entry = engine.FreshEntry();
            entry.Name = name;
            entry.Number = QStringLiteral("0191%1").arg(engine.connections.count);
            engine.connections.entries[static_cast<std::size_t>(engine.connections.count++)] =
                entry;
        }
        engine.tempConnections = engine.connections;
    }
    AutostartTarget autostart() const
    {
        return {dir.filePath(QStringLiteral("autostart/tallix.desktop")),
                QStringLiteral("/usr/bin/tallix"), QString()};
    }
};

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

void TestAccessibleNames::settingsPages()
{
    EngineRig rig;
    TFSettings dialog(rig.engine, rig.autostart());
    dialog.show();
    dialog.FormShow();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QStringList findings =
        findingsOnEveryPage(&dialog, dialog.findChild<QTabWidget*>(QStringLiteral("PageControl")));
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
}

// A few names as a screen reader reads them: what a field limits or shows,
// and whose it is; never its value.
void TestAccessibleNames::settingsNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("limit of the first account")
        << "CAccount1" << QStringLiteral("Limit von Konto 1 (Anna)");
    QTest::newRow("limit of an account without a name")
        << "CAccount3" << QStringLiteral("Limit von Konto 3");
    QTest::newRow("limit of all accounts") << "CAccountAll" << QStringLiteral("Limit aller Konten");
    QTest::newRow("volume limit of the first account")
        << "CVolume1" << QStringLiteral("Volumen-Limit von Konto 1 (Anna)");
    QTest::newRow("volume limit of an account without a name")
        << "CVolume3" << QStringLiteral("Volumen-Limit von Konto 3");
    QTest::newRow("volume limit of all accounts")
        << "CVolumeAll" << QStringLiteral("Volumen-Limit aller Konten");
    QTest::newRow("overview: cost of the adjustable counter")
        << "CSmallActualCost" << QStringLiteral("Einstellbarer Zähler: Kosten");
    QTest::newRow("overview: duration of the last connection")
        << "CSmallLastDuration" << QStringLiteral("Letzte Verbindung: Dauer");
    QTest::newRow("kind of the limits") << "LimitUnit" << QStringLiteral("Limit-Art");
    QTest::newRow("first icon set") << "RIcon1" << QStringLiteral("Symbol 1");
    QTest::newRow("connection list") << "LDFU" << QStringLiteral("Verbindungen");
}

void TestAccessibleNames::settingsNames()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    EngineRig rig;
    TFSettings dialog(rig.engine, rig.autostart());
    dialog.FormShow();
    auto* widget = dialog.findChild<QWidget*>(control);
    QVERIFY2(widget, qPrintable(control));
    QCOMPARE(accessibleName(widget), name);
}

// A limit field's value is still there to be read, as its value.
void TestAccessibleNames::limitFieldsKeepTheirValue()
{
    EngineRig rig;
    rig.engine.users[0].Limit = 20;
    TFSettings dialog(rig.engine, rig.autostart());
    dialog.FormShow();
    auto* field = dialog.findChild<QWidget*>(QStringLiteral("CAccount1"));
    QVERIFY(field);
    QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(field);
    QCOMPARE(readable->role(), QAccessible::ComboBox);
    QCOMPARE(readable->text(QAccessible::Value), QStringLiteral("20"));
    QCOMPARE(readable->text(QAccessible::Name), QStringLiteral("Limit von Konto 1 (Anna)"));
}

// A name changed on "&Konten" names the limit field at once, as a screen
// reader reads it, not only at the next opening of the dialog.
void TestAccessibleNames::limitNamesFollowTheAccountsPage_data()
{
    QTest::addColumn<int>("account");
    QTest::addColumn<QString>("typed"); // empty: "Konto n löschen" pressed
    QTest::addColumn<QString>("name");
    QTest::newRow("renamed") << 1 << QStringLiteral("Bert")
                             << QStringLiteral("Limit von Konto 1 (Bert)");
    QTest::newRow("named") << 3 << QStringLiteral("Carla")
                           << QStringLiteral("Limit von Konto 3 (Carla)");
    QTest::newRow("cleared by its button") << 2 << QString() << QStringLiteral("Limit von Konto 2");
    // Blanks are no name: the account goes on saving.
    QTest::newRow("blanked") << 1 << QStringLiteral(" ") << QStringLiteral("Limit von Konto 1");
}

void TestAccessibleNames::limitNamesFollowTheAccountsPage()
{
    QFETCH(int, account);
    QFETCH(QString, typed);
    QFETCH(QString, name);
    EngineRig rig;
    TFSettings dialog(rig.engine, rig.autostart());
    dialog.FormShow();
    dialog.setCurrentPage(TFSettings::Accounts);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("Account%1").arg(account));
    auto* limit = dialog.findChild<QComboBox*>(QStringLiteral("CAccount%1").arg(account));
    QVERIFY(nameField && limit);
    // The accessible reading of the field, made before the change.
    QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(limit);
    QVERIFY(readable);
    if (typed.isEmpty()) {
        auto* clear = dialog.findChild<QAbstractButton*>(QStringLiteral("BAccount%1").arg(account));
        QVERIFY(clear);
        QTest::mouseClick(clear, Qt::LeftButton);
    } else {
        nameField->setFocus();
        nameField->selectAll();
        QTest::keyClicks(nameField, typed);
    }
    QCOMPARE(readable->text(QAccessible::Name), name);
    // The field inside, which takes the keys, goes by the same name.
    QLineEdit* field = limit->lineEdit();
    QVERIFY(field);
    QCOMPARE(accessibleName(field), name);
    // The account's volume limit beside it follows as well.
    auto* volume = dialog.findChild<QComboBox*>(QStringLiteral("CVolume%1").arg(account));
    QVERIFY(volume && volume->lineEdit());
    QCOMPARE(QAccessible::queryAccessibleInterface(volume)->text(QAccessible::Name),
             QStringLiteral("Volumen-") + name);
    QCOMPARE(accessibleName(volume->lineEdit()), QStringLiteral("Volumen-") + name);
}

void TestAccessibleNames::connectionEditor()
{
    EngineRig rig;
    EditorRequest request;
    request.showTariffPage = [] {};
    request.country = [] { return 0; };
    request.chooseCountry = [](int) {};
    TNewConnect editor(rig.engine, request);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const QStringList findings =
        findingsOnEveryPage(&editor, editor.findChild<QTabWidget*>(QStringLiteral("PageControl")));
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
    // The weekend's tariffs and the holidays, opened from the editor.
    TFWeekend weekend(rig.engine, request);
    weekend.show();
    QVERIFY(QTest::qWaitForWindowExposed(&weekend));
    QStringList more = findingsIn(&weekend);
    TFFeiertage holidays(rig.engine, request);
    holidays.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holidays));
    more << findingsIn(&holidays);
    QVERIFY2(more.isEmpty(), qPrintable(more.join(QLatin1Char('\n'))));
    // The rates say which band they are for.
    QCOMPARE(accessibleName(editor.findChild<QWidget*>(QStringLiteral("CNoChange"))),
             QStringLiteral("Gebühr für den ganzen Tag"));
    QCOMPARE(accessibleName(editor.findChild<QWidget*>(QStringLiteral("CCost1"))),
             QStringLiteral("Tarifzeit 1: Gebühr ab 00.00 Uhr"));
    // The lists of the prices besides time go by what they choose, not by
    // their choice ("1 MB"); the fields by their captions.
    QCOMPARE(accessibleName(editor.findChild<QWidget*>(QStringLiteral("CVolumeBlock"))),
             QStringLiteral("Blockgröße"));
    QCOMPARE(accessibleName(editor.findChild<QWidget*>(QStringLiteral("CDayPassOver"))),
             QStringLiteral("Nach dem enthaltenen Volumen"));
    QCOMPARE(accessibleName(editor.findChild<QWidget*>(QStringLiteral("EDayPassVolume"))),
             QStringLiteral("Im Tagespass enthalten:"));
}

void TestAccessibleNames::logEvaluation()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("Tallix.LOG"));
    QVERIFY(writeBytes(log, fixtureLog()));
    MessageBoxes::setAnswerer([](const MessageBox&) { return MessageAnswer::Ok; });
    Settings settings;
    TFShowLog window(settings, log, 46005.4);
    window.show();
    window.FormShow();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList findings =
        findingsOnEveryPage(&window, window.findChild<QTabWidget*>(QStringLiteral("PCLog")));
    MessageBoxes::setAnswerer({});
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
    // The charts are drawn, not made of controls: each has a name of its own.
    QStringList chartNames;
    for (const char* chart : {"UserChart", "ProviderChart", "DayChart"}) {
        auto* view = window.findChild<QWidget*>(QLatin1String(chart));
        QVERIFY2(view, chart);
        chartNames << accessibleName(view);
        QVERIFY2(!chartNames.last().isEmpty(), chart);
    }
    chartNames.removeDuplicates();
    QCOMPARE(chartNames.size(), 3);
    QCOMPARE(accessibleName(window.findChild<QWidget*>(QStringLiteral("LogList"))),
             QStringLiteral("Log-Einträge"));
}

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"
