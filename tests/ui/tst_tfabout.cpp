/*
 * Works the about window as a user would, with mouse clicks and hover events, and checks its
 * texts, the addresses its links open and the error box that follows a refused open. Tests that
 * touch a link create a Desktop before the window; it replaces the opener and the message box
 * answerer with recording functions, so the tests see each request instead of a browser or mail
 * program. Rows from a _data function feed the test body of the same name, one run per row.
 */
#include "engine/FrontEnd.h"
#include "ui/MessageBoxes.h"
#include "ui/TFAbout.h"
#include "ui/UrlOpener.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

using namespace tallix;

namespace {
// Has the form that texts() expects from mailLinkFor, with the spaces of the subject as %20. It is
// written out in full, so the link tests do not lean on that function.
const QString kMail = QStringLiteral("mailto:tallix@example.org?Subject=Tallix%20Version%202.5.1");
const QString kWeb = QStringLiteral("https://tallix.example.org/");
// Names the bare address, without "mailto:" and subject, although the window is given the whole of
// kMail.
const QString kMailFailure = QStringLiteral(
    "Bei dem Versuch, ihr Emailprogramm zu öffnen, ist ein Fehler aufgetreten. Bitte öffnen Sie "
    "selbst ihr Emailprogramm und schicken Sie die Email an \"tallix@example.org\".");
const QString kWebFailure = QStringLiteral(
    "Bei dem Versuch, ihren Internet-Browser zu öffnen, ist ein Fehler aufgetreten. Bitte starten "
    "Sie ihren Browser selbst und rufen Sie die Seite \"https://tallix.example.org/\" auf.");

// Stands in for the desktop: records what would be opened and may refuse.
struct Desktop
{
    // In order of request. A refused URL is listed too, because the opener appends before it
    // returns.
    QList<QUrl> opened;
    QList<MessageBox> boxes;
    bool works = true;

    Desktop()
    {
        // Both functions capture this, so the Desktop must stay where it is while they are
        // installed.
        UrlOpener::setOpener([this](const QUrl& url) {
            opened << url;
            return works;
        });
        MessageBoxes::setAnswerer([this](const MessageBox& box) {
            boxes << box;
            return MessageAnswer::Ok;
        });
    }
    ~Desktop()
    {
        // Takes the functions out again; a call after this point would reach a destroyed Desktop.
        UrlOpener::setOpener({});
        MessageBoxes::setAnswerer({});
    }
};

QLabel* label(TFAbout& about, const QString& name)
{
    // findChild gives null for an unknown name or another type. qFatal ends the whole program
    // then, so callers may use the result unchecked.
    auto* found = about.findChild<QLabel*>(name);
    if (!found)
        qFatal("no label %s", qPrintable(name));
    return found;
}
} // namespace

class TestTFAbout : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void addressOfLink_data();
    void addressOfLink();
    void linksOpen_data();
    void linksOpen();
    void releaseOutsideOpensNothing();
    void failedOpenIsReported_data();
    void failedOpenIsReported();
    void emailLabelColours();
};

void TestTFAbout::texts_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("address");

    QTest::newRow("ours") << QStringLiteral("2.5.1") << TFAbout::makerEmail();
    QTest::newRow("other address") << QStringLiteral("0.1.0") << QStringLiteral("info@host.de");
}

void TestTFAbout::texts()
{
    QFETCH(QString, version);
    QFETCH(QString, address);

    const QString link = TFAbout::mailLinkFor(address, version);
    QCOMPARE(link, QStringLiteral("mailto:") + address +
                       QStringLiteral("?Subject=Tallix%20Version%20") + version);
    TFAbout about(version, link, kWeb);
    QCOMPARE(about.windowTitle(), QStringLiteral("Tallix - Info..."));
    QCOMPARE(about.size(), QSize(337, 272));
    // Goes the way back: the window was given the link and has to cut the address out of it again.
    QCOMPARE(about.emailAddress(), address);
    QCOMPARE(label(about, "LTitle")->text(), QStringLiteral("Tallix"));
    QCOMPARE(label(about, "LVersion")->text(), QStringLiteral("Version: ") + version);
    QCOMPARE(label(about, "LEmail")->text(),
             QStringLiteral(">> Email an ") + address + QStringLiteral(" <<"));
    QCOMPARE(label(about, "Image1")->toolTip(), QStringLiteral("Web-Seite von Tallix besuchen."));
    QVERIFY(!label(about, "LInfo")->text().isEmpty());
    QVERIFY(!label(about, "Label1")->text().isEmpty());
    auto* ok = about.findChild<QPushButton*>(QStringLiteral("BOK"));
    QCOMPARE(ok->text(), QStringLiteral("&OK"));
    QVERIFY(ok->isDefault());
}

void TestTFAbout::addressOfLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("address");

    QTest::newRow("with subject") << kMail << QStringLiteral("tallix@example.org");
    QTest::newRow("no subject") << QStringLiteral("mailto:a@b.de") << QStringLiteral("a@b.de");
    QTest::newRow("first ? counts")
        << QStringLiteral("mailto:a@b.de?x=1?y=2") << QStringLiteral("a@b.de");
    QTest::newRow("empty address") << QStringLiteral("mailto:?Subject=x") << QString();
    // No "mailto:" to strip and no question mark to stop at; the result is empty. QCOMPARE treats
    // a null and an empty QString as equal.
    QTest::newRow("empty link") << QString() << QString();
}

void TestTFAbout::addressOfLink()
{
    QFETCH(QString, link);
    QFETCH(QString, address);
    QCOMPARE(TFAbout::addressOf(link), address);
}

void TestTFAbout::linksOpen_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("url");

    // The buttons differ between the rows because a link reacts to more than the left one.
    QTest::newRow("e-mail, left") << QStringLiteral("LEmail") << Qt::LeftButton << kMail;
    QTest::newRow("e-mail, right") << QStringLiteral("LEmail") << Qt::RightButton << kMail;
    QTest::newRow("picture, left") << QStringLiteral("Image1") << Qt::LeftButton << kWeb;
    QTest::newRow("picture, middle") << QStringLiteral("Image1") << Qt::MiddleButton << kWeb;
}

void TestTFAbout::linksOpen()
{
    QFETCH(QString, control);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, url);

    Desktop desktop;
    TFAbout about(QStringLiteral("2.5.1"), kMail, kWeb);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QTest::mouseClick(label(about, control), button);
    // Compares the whole list, so a link that opened on press and again on release would fail with
    // two entries.
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl(url)});
    QVERIFY(desktop.boxes.isEmpty());
    QVERIFY(about.isVisible());
}

void TestTFAbout::releaseOutsideOpensNothing()
{
    Desktop desktop;
    TFAbout about(QStringLiteral("2.5.1"), kMail, kWeb);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QLabel* email = label(about, "LEmail");
    QTest::mousePress(email, Qt::LeftButton);
    // The position is relative to the label: 20 pixels beyond its right edge and 10 above it. The
    // label still gets the release and has to notice that the mouse has left it.
    QTest::mouseRelease(email, Qt::LeftButton, {}, QPoint(email->width() + 20, -10));
    QVERIFY(desktop.opened.isEmpty());
}

void TestTFAbout::failedOpenIsReported_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");

    QTest::newRow("e-mail") << QStringLiteral("LEmail") << kMailFailure;
    QTest::newRow("picture") << QStringLiteral("Image1") << kWebFailure;
}

void TestTFAbout::failedOpenIsReported()
{
    QFETCH(QString, control);
    QFETCH(QString, text);

    Desktop desktop;
    desktop.works = false;
    TFAbout about(QStringLiteral("2.5.1"), kMail, kWeb);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QTest::mouseClick(label(about, control), Qt::LeftButton);
    // One entry means one attempt: a refusal leads to the box, not to a second try.
    QCOMPARE(desktop.opened.size(), 1);
    QCOMPARE(desktop.boxes.size(), 1);
    QCOMPARE(desktop.boxes[0].title, QStringLiteral("Tallix - Fehler aufgetreten"));
    QCOMPARE(desktop.boxes[0].text, text);
    QCOMPARE(desktop.boxes[0].icon, MessageIcon::Error);
    QCOMPARE(desktop.boxes[0].buttons, MessageButtons::Ok);
}

void TestTFAbout::emailLabelColours()
{
    Desktop desktop;
    TFAbout about(QStringLiteral("2.5.1"), kMail, kWeb);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QLabel* email = label(about, "LEmail");
    const QColor normal = about.palette().color(QPalette::WindowText);
    // If the normal colour were red already, the comparisons with red below would hold without the
    // label changing at all.
    QVERIFY(normal != QColor(Qt::red));
    // Fetches the palette anew on each call, so it shows the state after the latest event.
    auto colour = [&] { return email->palette().color(QPalette::WindowText); };

    QCOMPARE(colour(), normal);
    QVERIFY(!email->font().underline());

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), email->mapToGlobal(QPointF(5, 5)));
    // sendEvent delivers at once, so the label has reacted before the next line; the hover does
    // not depend on where the real pointer is.
    QCoreApplication::sendEvent(email, &enter);
    QCOMPARE(colour(), QColor(Qt::red));
    QVERIFY(email->font().underline());

    // Pressed and dragged off the label: still red, no longer underlined.
    QTest::mousePress(email, Qt::LeftButton);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(email, &leave);
    QCOMPARE(colour(), QColor(Qt::red));
    QVERIFY(!email->font().underline());

    // The release ends the red that the held button kept up. It lies outside the label, so no link
    // opens.
    QTest::mouseRelease(email, Qt::LeftButton, {}, QPoint(-10, -10));
    QCOMPARE(colour(), normal);
    QVERIFY(desktop.opened.isEmpty());
}

// Supplies main() with a QApplication. The moc file is included below it because the class with
// Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestTFAbout)
#include "tst_tfabout.moc"
