/*
 * Measures how well the texts of four windows stand out from their background, once under the
 * desktop's palette and once under a dark one. Each test sets the palette, builds and shows its
 * window and has it grabbed as an image; each text's rectangle in it is then judged by its pixels,
 * not by palette entries. Weak texts are collected as lines, and the test fails at the end with
 * the whole list. The palette and the message answerer are shared by the whole application, so
 * both are reset after each run.
 */
#include "engine/ChargeEngine.h"
#include "evaluation/Fixture.h"
#include "support/FakeFrontEnd.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "ui/Contrast.h"
#include "ui/MessageBoxes.h"
#include "ui/TFInfo.h"
#include "ui/editor/TNewConnect.h"
#include "ui/settings/TFSettings.h"
#include "ui/showlog/TFShowLog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

// Every text of the dialogs reads on what it is drawn on (4.5:1), under a
// light and a dark palette: where a window forces a background it brings the
// text colour that belongs to it, and its own colours keep to the desktop's.
class TestTextContrast : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void settingsDialog_data() { palettes(); }
    void settingsDialog();
    void connectionEditor_data() { palettes(); }
    void connectionEditor();
    void logEvaluation_data() { palettes(); }
    void logEvaluation();
    void hintWindow_data() { palettes(); }
    void hintWindow();

private:
    void palettes();
    QPalette m_old;
};

namespace {

// Works on a copy of the desktop's palette; setColor without a group changes the active, inactive
// and disabled colours alike, and roles not named here keep the desktop's.
QPalette darkPalette(QPalette palette)
{
    palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    return palette;
}

// The strongest contrast of any pixel in `area` against the colour most of
// the area shows: for a text, its glyphs against their ground.
double textContrast(const QImage& image, const QRect& area, QRgb* groundOut = nullptr)
{
    // The rectangle's pixels are counted by colour, with any part outside the image cut off.
    // Glyphs cover less than their ground, so the most frequent colour is taken for the ground.
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb ground = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    // 1 is the lowest contrast there is: a rectangle of one colour, such as white on white, stays
    // at 1 and becomes a finding. The maximum is taken because the soft edges of glyphs are blends
    // that lie nearer to the ground than the full text colour.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrastRatio(QColor(it.key()), QColor(ground)));
    if (groundOut)
        *groundOut = ground;
    return best;
}

// Every visible, enabled text label, check box and radio button of `window`
// as the window draws it. Push buttons are the style's own, in the desktop's
// button colours.
QStringList findingsIn(QWidget* window, const QString& where)
{
    QCoreApplication::processEvents();
    const QImage image = window->grab().toImage();
    QStringList findings;
    const auto check = [&](QWidget* widget, const QString& text) {
        // Widgets on tab pages behind the current one are not visible and wait for their page; a
        // label without text has no glyphs and would be reported at 1:1.
        if (!widget->isVisible() || !widget->isEnabled() || text.trimmed().isEmpty())
            return;
        // Measured in the picture of the whole window, so a label without a background of its own
        // is judged on what the widgets beneath it draw.
        const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
        QRgb ground = 0;
        const double contrast = textContrast(image, area, &ground);
        if (contrast < kTextContrast)
            findings << QStringLiteral("%1: %2 '%3' %4:1 on %5")
                            .arg(where, widget->objectName(), text.left(30))
                            .arg(contrast, 0, 'f', 2)
                            .arg(QColor(ground).name());
    };
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->pixmap().isNull())
            check(label, label->text());
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (!qobject_cast<QPushButton*>(button))
            check(button, button->text());
    return findings;
}

// Turns the pages one after the other, as a page's widgets are visible only while it is current,
// and leaves the last one open; a caller that needs a certain page must select it afterwards, as
// logEvaluation does. The tab's title names the page in each finding.
QStringList findingsOnEveryPage(QWidget* window, QTabWidget* pages)
{
    QStringList findings;
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        findings << findingsIn(window, pages->tabText(i).remove(QLatin1Char('&')));
    }
    return findings;
}

// Members are made in this order and destroyed in reverse, so clock and front exist before the
// engine that is given them and outlast it.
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
        ConnectEntry entry = engine.FreshEntry();
        entry.Name = QStringLiteral("Arcor");
        entry.Number = QStringLiteral("019101");
        engine.connections.entries[0] = entry;
        engine.connections.count = 1;
        // Copied last, so that tempConnections has the entry and the count of 1 too.
        engine.tempConnections = engine.connections;
    }
};

} // namespace

void TestTextContrast::palettes()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light palette") << false;
    QTest::newRow("dark palette") << true;
}

// Runs before each row: the palette is kept before the test replaces it, and message boxes are
// answered with Ok so that none waits for a user.
void TestTextContrast::init()
{
    m_old = QApplication::palette();
    MessageBoxes::setAnswerer([](const MessageBox&) { return MessageAnswer::Ok; });
}

void TestTextContrast::cleanup()
{
    MessageBoxes::setAnswerer({});
    // Without this the next init() would keep the dark palette as the old one, and a light row
    // after it would run dark.
    QApplication::setPalette(m_old);
}

void TestTextContrast::settingsDialog()
{
    QFETCH(bool, dark);
    // Set before the window is built, so that colours it picks while being constructed come from
    // this palette.
    QApplication::setPalette(dark ? darkPalette(m_old) : m_old);
    EngineRig rig;
    TFSettings dialog(rig.engine, {rig.dir.filePath(QStringLiteral("tallix.desktop")),
                                   QStringLiteral("/usr/bin/tallix"), QString()});
    dialog.show();
    dialog.FormShow();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QStringList findings =
        findingsOnEveryPage(&dialog, dialog.findChild<QTabWidget*>(QStringLiteral("PageControl")));
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
}

void TestTextContrast::connectionEditor()
{
    QFETCH(bool, dark);
    QApplication::setPalette(dark ? darkPalette(m_old) : m_old);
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
}

// With the fixture's entries, and with an empty log whose charts say that
// there is nothing to show.
void TestTextContrast::logEvaluation()
{
    QFETCH(bool, dark);
    QApplication::setPalette(dark ? darkPalette(m_old) : m_old);
    QStringList findings;
    for (const bool withEntries : {true, false}) {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("Tallix.LOG"));
        QVERIFY(writeBytes(log, withEntries ? fixtureLog() : QByteArray()));
        Settings settings;
        settings.StartTable = settings.StartUser = settings.StartProvider =
            settings.StartStatistic = settings.StartOld = kFixtureFirstDay;
        // Day numbers carry the time as a fraction: + 0.5 puts the window at noon of the fixture's
        // last day.
        TFShowLog window(settings, log, kFixtureLastDay + 0.5);
        window.show();
        window.FormShow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("PCLog"));
        findings << findingsOnEveryPage(&window, tabs);

        // The table's cells: its text against the white it forces.
        tabs->setCurrentIndex(0);
        auto* table = window.findChild<QTableView*>(QStringLiteral("LogList"));
        QCoreApplication::processEvents();
        if (withEntries) {
            QVERIFY(table->model()->rowCount() > 0);
            // visualRect counts from the viewport, so the viewport is grabbed and not the window.
            // The union of the cells in columns 0 and 3 spans the first row from one to the other.
            const QImage cells = table->viewport()->grab().toImage();
            const QRect row = table->visualRect(table->model()->index(0, 0))
                                  .united(table->visualRect(table->model()->index(0, 3)));
            const double contrast = textContrast(cells, row);
            if (contrast < kTextContrast)
                findings << QStringLiteral("log table: %1:1").arg(contrast, 0, 'f', 2);
        }
    }
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
}

// White on teal on every page of hints.
void TestTextContrast::hintWindow()
{
    QFETCH(bool, dark);
    QApplication::setPalette(dark ? darkPalette(m_old) : m_old);
    QStringList findings;
    // Pages 0 and 1 each get a window of their own, and the findings of both are gathered before
    // the test may fail on them.
    for (int page = 0; page < 2; ++page) {
        TFInfo info(page, [](bool) {});
        info.show();
        QVERIFY(QTest::qWaitForWindowExposed(&info));
        findings << findingsIn(&info, QStringLiteral("page %1").arg(page));
    }
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestTextContrast)
#include "tst_textcontrast.moc"
