#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "ui/MessageBoxes.h"
#include "ui/TMainForm.h"
#include "ui/settings/TFSettings.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tallix;
using namespace tallix::test;

namespace {

// Answers the settings dialog whenever one is open: the handler sees it and
// closes it.
class DialogDriver : public QObject
{
public:
    explicit DialogDriver(std::function<void(TFSettings&)> handler) : m_handler(std::move(handler))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<TFSettings*>(QApplication::activeModalWidget());
            if (!dialog || dialog == m_last)
                return;
            m_last = dialog;
            ++seen;
            m_handler(*dialog);
        });
        m_timer.start(10);
    }
    int seen = 0;

private:
    std::function<void(TFSettings&)> m_handler;
    QTimer m_timer;
    TFSettings* m_last = nullptr;
};

void click(QWidget& dialog, const char* name)
{
    dialog.findChild<QPushButton*>(QLatin1String(name))->click();
}

struct Rig
{
    QTemporaryDir dir;
    VirtualClock clock;
    FakeProbe probe;
    QList<MessageBox> shown;
    EngineFiles files;
    std::unique_ptr<TMainForm> form;

    explicit Rig(const QByteArray& config)
    {
        // The automatic start entry goes into the test's folder.
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        QFile help(dir.filePath("help.html"));
        help.open(QIODevice::WriteOnly);
        MessageBoxes::setAnswerer([this](const MessageBox& box) {
            shown << box;
            return box.title == QLatin1String("Tallix - Einstellungen aufrufen?")
                       ? MessageAnswer::Yes
                   : box.buttons == MessageButtons::YesNo ? MessageAnswer::No
                                                          : MessageAnswer::Ok;
        });
        files = engineFilesIn(dir.path());
        if (!config.isEmpty())
            writeProfile(files.configFile, quietConfiguration(config));
        form = std::make_unique<TMainForm>(clock, &probe, files);
    }
    ~Rig() { MessageBoxes::setAnswerer({}); }
};

} // namespace

class TestSettingsOpeners : public QObject
{
    Q_OBJECT

private slots:
    void trayMenuAndButton_data();
    void trayMenuAndButton();
    void tariffPageForEngine();
    void firstStart();
};

void TestSettingsOpeners::trayMenuAndButton_data()
{
    QTest::addColumn<bool>("fromButton");
    QTest::newRow("tray menu") << false;
    QTest::newRow("cost window button") << true;
}

void TestSettingsOpeners::trayMenuAndButton()
{
    QFETCH(bool, fromButton);
    Rig rig("[Anzeige]\nTrayIconIndex=0\n");
    rig.form->start();
    bool busyInside = false;
    int page = -1;
    DialogDriver driver([&](TFSettings& dialog) {
        busyInside = rig.form->engine().st.Busy;
        page = dialog.currentPage();
        dialog.findChild<QRadioButton*>(QStringLiteral("RIcon2"))->setChecked(true);
        click(dialog, "BOK");
    });
    if (fromButton)
        click(*rig.form, "BSettings");
    else
        rig.form->trayMenu()->findChild<QAction*>(QStringLiteral("PSettings"))->trigger();
    QCOMPARE(driver.seen, 1);
    QCOMPARE(page, int(TFSettings::General));
    QVERIFY(busyInside);
    QVERIFY(!rig.form->engine().st.Busy);
    QCOMPARE(rig.form->engine().settings.TrayIconIndex, 1);
    rig.form->shutdown();
}

void TestSettingsOpeners::tariffPageForEngine()
{
    Rig rig("[Connect 1]\nName=Zweite\n");
    rig.form->start();
    int page = -1;
    DialogDriver driver([&](TFSettings& dialog) {
        page = dialog.currentPage();
        dialog.findChild<QListWidget*>(QStringLiteral("LDFU"))->item(0)->setText(QString());
        click(dialog, "BCancel");
    });
    QCOMPARE(rig.form->openSettings(TFSettings::Connections), DialogOutcome::Shown);
    QCOMPARE(page, int(TFSettings::Connections));
    QCOMPARE(rig.form->engine().connections.entries[0].Name, QStringLiteral("Test"));
    rig.form->shutdown();
}

// A new user: no configuration, no phonebook entries.
void TestSettingsOpeners::firstStart()
{
    Rig rig({});
    QList<int> pages;
    QStringList lines;
    DialogDriver driver([&](TFSettings& dialog) {
        pages << dialog.currentPage();
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("LDFU"));
        lines.clear();
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        if (pages.size() == 1)
            dialog.findChild<QRadioButton*>(QStringLiteral("RShowNormal"))->setChecked(true);
        click(dialog, "BOK");
    });
    rig.form->start();
    QStringList titles;
    for (const MessageBox& box : rig.shown)
        titles << box.title;
    QVERIFY2(titles.indexOf(QStringLiteral("Tallix - Keine DFÜ-Einträge gefunden")) <
                 titles.indexOf(QStringLiteral("Tallix - Einstellungen aufrufen?")),
             qPrintable(titles.join(QLatin1Char('|'))));
    // First the tariffs of the new entry, then the whole dialog once more.
    QCOMPARE(pages, (QList<int>{TFSettings::Connections, TFSettings::General}));
    QCOMPARE(lines, QStringList{QStringLiteral("Standardeintrag")});
    rig.form->shutdown();
    const QByteArray ini = readBytes(rig.files.configFile);
    QVERIFY(ini.contains("Name=Standardeintrag"));
    QVERIFY2(ini.contains("ShowOnStart=0"), ini.constData());
}

QTEST_MAIN(TestSettingsOpeners)
#include "tst_settingsopeners.moc"
