/*
 * Builds a text field's context menu and opens Qt's own save dialog, reads the words off them and
 * compares these with the German ones; the save dialog must also start in the right folder. The
 * catalogue is installed once on the application before the other tests, which depend on it. As
 * the save dialog blocks its caller, a timer started beforehand reads and closes it, and the
 * checks follow when the call has returned.
 */
#include "ui/MessageBoxes.h"
#include "ui/QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tallix;

// Qt's own dialogs and menus speak German, and the save dialog starts where
// the user keeps files, not in the folder the program happened to start in.
class TestQtTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void contextMenuOfTextFields();
    void saveDialog_data();
    void saveDialog();
};

// Qt Test runs this slot first and skips the other tests if it fails, so a missing catalogue gives
// one clear message.
void TestQtTranslations::initTestCase()
{
    QVERIFY2(installGermanQtTranslations(*qApp),
             "Qt's German catalogue qtbase_de.qm is missing (Debian: qt6-translations-l10n)");
}

void TestQtTranslations::contextMenuOfTextFields()
{
    QLineEdit edit(QStringLiteral("Text"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    // Mnemonic marks and the shortcut after the tab go, so "&Kopieren", a tab and "Ctrl+C" leave
    // "Kopieren".
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            items << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    for (const char* german :
         {"Rückgängig", "Ausschneiden", "Kopieren", "Einfügen", "Löschen", "Alles auswählen"})
        QVERIFY2(items.contains(QString::fromUtf8(german)), qPrintable(items.join(", ")));
}

void TestQtTranslations::saveDialog_data()
{
    QTest::addColumn<bool>("ownDirectory");
    QTest::newRow("no folder asked for: home") << false;
    QTest::newRow("folder asked for") << true;
}

void TestQtTranslations::saveDialog()
{
    QFETCH(bool, ownDirectory);
    // Three different folders, so a dialog that starts in the wrong one cannot match by chance.
    QTemporaryDir home, working, data;
    const QByteArray oldHome = qgetenv("HOME");
    const QString oldWorking = QDir::currentPath();
    qputenv("HOME", QFile::encodeName(home.path()));
    QVERIFY(QDir::setCurrent(working.path()));

    QString startedIn, lookIn, fileName, accept;
    QTimer poll;
    poll.setInterval(20);
    // save() does not return while the dialog is open, but the dialog's event loop keeps the timer
    // running. The first tick that finds the dialog stops the timer, reads the folder and the
    // labels, and rejects, which lets save() return.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        startedIn = dialog->directory().absolutePath();
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel")))
            lookIn = label->text();
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel")))
            fileName = label->text();
        if (auto* box = dialog->findChild<QDialogButtonBox*>())
            if (QPushButton* button = box->button(QDialogButtonBox::Save))
                accept = button->text();
        dialog->reject();
    });
    poll.start();
    SaveFileRequest request;
    request.title = QStringLiteral("Log-Datei exportieren...");
    request.filters = {{QStringLiteral("CSV (*.csv)"), QStringLiteral("*.csv")}};
    if (ownDirectory)
        request.directory = data.path();
    const SaveFileAnswer answer = FileDialogs::save(nullptr, request);

    // Restored before the checks, because a failing one leaves the function at once.
    QDir::setCurrent(oldWorking);
    qputenv("HOME", oldHome);
    QVERIFY(answer.path.isEmpty());
    QCOMPARE(startedIn, QDir(ownDirectory ? data.path() : home.path()).absolutePath());
    QCOMPARE(lookIn, QStringLiteral("Suchen in:"));
    QCOMPARE(fileName.remove(QLatin1Char('&')), QStringLiteral("Dateiname:"));
    QCOMPARE(accept.remove(QLatin1Char('&')), QStringLiteral("Speichern"));
}

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
