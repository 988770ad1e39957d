// The cost window's counter fields and unit gauge paint themselves from
// pictures and glyphs kept between ticks; they must look exactly as the line
// edit and the progress bar they stand for, in every state they can be in.
#include "ui/CounterWidgets.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

using namespace tallix;

namespace {

// Both kinds of field set up as the cost window sets up its counters.
void setUpField(QLineEdit& field, const QString& text, Qt::Alignment alignment, int width,
                int pixelSize)
{
    // The size is changed in a copy of the font the field already has, so its family and other
    // settings stay; a line edit to be compared needs the counter's font before it comes here.
    QFont font = field.font();
    font.setPixelSize(pixelSize);
    field.setFont(font);
    field.setReadOnly(true);
    field.setFocusPolicy(Qt::NoFocus);
    field.setAlignment(alignment);
    field.setBackgroundRole(QPalette::Window);
    field.setAutoFillBackground(true);
    field.setFixedWidth(width);
    field.setText(text);
    // setText leaves the cursor at the end, which would scroll a text too long for the field to
    // its last characters; position 0 brings the beginning into view.
    field.setCursorPosition(0);
}

// Gives all three colour groups the same colours, so the picture does not depend on whether the
// window is active, and a disabled field shows the background asked for and not the one of its own
// Disabled group.
void paintAs(QLineEdit& field, const QColor& background, const QColor& text, bool enabled)
{
    QPalette palette = field.palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, background);
        palette.setColor(group, QPalette::Text, text);
    }
    field.setPalette(palette);
    field.setEnabled(enabled);
}

// grab() paints the widget into a pixmap whether or not it is on the screen. The fixed format lets
// pictures be compared bit for bit and gives each pixel as 0xAARRGGBB.
QImage picture(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Where two pictures differ by more than `tolerance` in a colour channel;
// empty where they do not.
QByteArray firstDifference(const QImage& a, const QImage& b, int tolerance = 0)
{
    if (a.size() != b.size())
        return QByteArray("sizes differ");
    // Each channel counts by itself: with a tolerance of 2, a blue of 128 matches 126 to 130, but
    // 131 is a difference even if the other channels are equal.
    const auto apart = [tolerance](QRgb p, QRgb q) {
        return qAbs(qRed(p) - qRed(q)) > tolerance || qAbs(qGreen(p) - qGreen(q)) > tolerance ||
               qAbs(qBlue(p) - qBlue(q)) > tolerance || qAbs(qAlpha(p) - qAlpha(q)) > tolerance;
    };
    // Goes row by row from the top and stops at the first pixel apart, which it reports in
    // hexadecimal: the value of a first, then that of b, the expected one.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (apart(a.pixel(x, y), b.pixel(x, y)))
                return QStringLiteral("pixel %1,%2: %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16)
                    .toLatin1();
    return {};
}

} // namespace

// Each test builds a plain Qt widget beside the one under test, brings both into the same state
// and compares their pictures, so no reference images are stored. Qt Test runs a slot once for
// every row its _data slot adds.
class TestCounterWidgets : public QObject
{
    Q_OBJECT
private slots:
    void fieldLooksLikeLineEdit_data();
    void fieldLooksLikeLineEdit();
    void fieldFollowsItsTexts_data();
    void fieldFollowsItsTexts();
    void longTextShowsItsBeginning();
    void fieldFollowsChangesOfItsLook_data();
    void fieldFollowsChangesOfItsLook();
    void gaugeLooksLikeProgressBar_data();
    void gaugeLooksLikeProgressBar();
    void gaugeRepaintsAfterBusyIndicator();
};

void TestCounterWidgets::fieldLooksLikeLineEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QColor>("background"); // set after a first paint in white
    QTest::addColumn<bool>("enabled");      // likewise
    QTest::addColumn<bool>("selectAll");

    // The alignment travels as an int because a row's values must have exactly the types of their
    // columns; the bare flag would be of another type. The test turns it back into Qt::Alignment.
    const int right = int(Qt::AlignRight);
    const int left = int(Qt::AlignLeft);
    const QColor white(Qt::white);
    QTest::newRow("money") << "4,37 Euro" << right << 73 << 11 << white << true << false;
    QTest::newRow("time") << "00:04:48" << right << 60 << 11 << white << true << false;
    QTest::newRow("largest money")
        << "999999,99 Euro" << right << 90 << 11 << white << true << false;
    QTest::newRow("date, left") << "15.12.2026 um 09:36:00 Uhr" << left << 160 << 11 << white
                                << true << false;
    QTest::newRow("centred") << "12:00" << int(Qt::AlignHCenter) << 60 << 11 << white << true
                             << false;
    QTest::newRow("empty") << "" << right << 73 << 11 << white << true << false;
    QTest::newRow("own unit") << "1.234,50 \u20ac / Fr." << right << 120 << 11 << white << true
                              << false;
    QTest::newRow("characters of another face")
        << "12 \u6f22\u5b57 \U0001F600" << right << 120 << 11 << white << true << false;
    QTest::newRow("too long: scrolled as a line edit does")
        << "999999,99 Euro" << right << 40 << 11 << white << true << false;
    QTest::newRow("large font") << "1,21 Euro" << right << 150 << 24 << white << true << false;
    QTest::newRow("limit passed") << "31,90 Euro" << right << 73 << 11 << QColor(Qt::red) << true
                                  << false;
    QTest::newRow("greyed while busy")
        << "0,00 Euro" << right << 73 << 11 << QColor(0xef, 0xef, 0xef) << false << false;
    QTest::newRow("selected") << "4,37 Euro" << right << 73 << 11 << white << true << true;
}

void TestCounterWidgets::fieldLooksLikeLineEdit()
{
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QFETCH(int, width);
    QFETCH(int, pixelSize);
    QFETCH(QColor, background);
    QFETCH(bool, enabled);
    QFETCH(bool, selectAll);

    QLineEdit lineEdit;
    CounterField field;
    lineEdit.setFont(field.font()); // a counter's font, not laid out by shaping
    // The braces need one common pointer type, hence the cast of the field.
    for (QLineEdit* edit : {&lineEdit, static_cast<QLineEdit*>(&field)}) {
        setUpField(*edit, text, Qt::Alignment(alignment), width, pixelSize);
        paintAs(*edit, Qt::white, Qt::black, true);
    }
    // Rows that stay white and enabled skip this and are painted for the first time further down.
    // For "limit passed" both are first compared in white, which gives the field something to
    // keep, and then turned red.
    if (!enabled || background != Qt::white) {
        // What was kept from the first paint must not show afterwards.
        QCOMPARE(picture(field), picture(lineEdit));
        for (QLineEdit* edit : {&lineEdit, static_cast<QLineEdit*>(&field)})
            paintAs(*edit, background, Qt::black, enabled);
    }
    // Selected last, since setText and setCursorPosition in setUpField would drop the selection
    // again.
    if (selectAll) {
        lineEdit.selectAll();
        field.selectAll();
    }
    const QImage painted = picture(field);
    const QImage expected = picture(lineEdit);
    QVERIFY2(painted == expected, firstDifference(painted, expected).constData());
}

// A field redraws only the glyphs that changed since it was last painted;
// after each text it must look as the line edit does with that text.
void TestCounterWidgets::fieldFollowsItsTexts_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("texts");

    const int right = int(Qt::AlignRight);
    // From 00:04:48 to 00:04:49 one digit changes, from 00:04:50 to 00:05:00 two, and from
    // 00:59:59 to 01:00:00 five, while the colons stay as they are.
    QTest::newRow("seconds ticking")
        << right << 60
        << QStringList{"00:04:48", "00:04:49", "00:04:50", "00:05:00", "00:59:59", "01:00:00"};
    QTest::newRow("money growing a digit")
        << right << 90 << QStringList{"9,98 Euro", "9,99 Euro", "10,00 Euro", "100,01 Euro"};
    // The text shrinks from 13 characters to 9, so with right alignment the pixels of the dropped
    // characters on the left must be cleared as well.
    QTest::newRow("money cleared")
        << right << 90 << QStringList{"1.000,00 Euro", "0,00 Euro", "0,01 Euro"};
    QTest::newRow("hours growing a digit")
        << right << 70 << QStringList{"99:59:59", "100:00:00", "99:59:59"};
    QTest::newRow("date, left") << int(Qt::AlignLeft) << 160
                                << QStringList{"15.12.2026 um 09:36:00 Uhr",
                                               "15.12.2026 um 09:36:01 Uhr",
                                               "16.12.2026 um 10:00:00 Uhr"};
    QTest::newRow("through characters of another face")
        << right << 90 << QStringList{"12 Euro", "12 \u6f22", "13 Euro", "13 Eurx"};
    QTest::newRow("through a text too long")
        << right << 60 << QStringList{"1,00 Euro", "999999,99 Euro", "1,01 Euro"};
    QTest::newRow("through nothing") << right << 60 << QStringList{"1,00 Euro", "", "1,00 Euro"};
}

void TestCounterWidgets::fieldFollowsItsTexts()
{
    QFETCH(int, alignment);
    QFETCH(int, width);
    QFETCH(QStringList, texts);

    QLineEdit lineEdit;
    CounterField field;
    lineEdit.setFont(field.font());
    // Both start with the first text, which the loop sets once more; from the second text on, the
    // field is painted over what it kept from the one before.
    for (QLineEdit* edit : {&lineEdit, static_cast<QLineEdit*>(&field)}) {
        setUpField(*edit, texts.first(), Qt::Alignment(alignment), width, 11);
        paintAs(*edit, Qt::white, Qt::black, true);
    }
    for (const QString& text : texts) {
        for (QLineEdit* edit : {&lineEdit, static_cast<QLineEdit*>(&field)}) {
            edit->setText(text);
            edit->setCursorPosition(0);
        }
        const QImage painted = picture(field);
        const QImage expected = picture(lineEdit);
        QVERIFY2(painted == expected,
                 qPrintable(text + QLatin1String(": ") + firstDifference(painted, expected)));
    }
}

// A counter too long for its field shows its beginning, as a line edit does
// with its cursor at the start; one that fits shows whole, before the field
// was ever painted too.
void TestCounterWidgets::longTextShowsItsBeginning()
{
    QLineEdit lineEdit;
    CounterField field;
    lineEdit.setFont(field.font());
    for (QLineEdit* edit : {&lineEdit, static_cast<QLineEdit*>(&field)}) {
        setUpField(*edit, QString(), Qt::AlignRight, 60, 11);
        paintAs(*edit, Qt::white, Qt::black, true);
    }
    // One that fits, two too long in a row, and one that fits: the last must stand at the right
    // edge again after the long ones.
    const QStringList texts{"1,00 Euro", "999999,99 Euro", "123456789:00:00", "2,00 Euro"};
    for (const QString& text : texts) {
        // The field gets nothing but setCounterText, which has to bring the beginning into view by
        // itself; the line edit needs its cursor moved by hand for the same picture.
        field.setCounterText(text);
        lineEdit.setText(text);
        lineEdit.setCursorPosition(0);
        QCOMPARE(field.text(), text);
        const QImage painted = picture(field);
        const QImage expected = picture(lineEdit);
        QVERIFY2(painted == expected,
                 qPrintable(text + QLatin1String(": ") + firstDifference(painted, expected)));
    }
}

// What the field keeps from an earlier paint must give way to a new look
// whichever way it comes, also where its key does not change.
void TestCounterWidgets::fieldFollowsChangesOfItsLook_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("bold font") << "bold";
    QTest::newRow("italic font, the same advances") << "italic";
    QTest::newRow("no frame") << "frame";
    QTest::newRow("text margins") << "margins";
    QTest::newRow("narrower: the beginning shows") << "narrower";
    QTest::newRow("style sheet of the parent") << "sheet";
}

void TestCounterWidgets::fieldFollowsChangesOfItsLook()
{
    QFETCH(QString, change);
    // Each widget has its own parent because the style sheet row sets the sheet on the parent. The
    // parents also delete the widgets, which are made with new, at the end of the test.
    QWidget parentOfLineEdit, parentOfField;
    auto* lineEdit = new QLineEdit(&parentOfLineEdit);
    auto* field = new CounterField(&parentOfField);
    lineEdit->setFont(field->font());
    for (QLineEdit* edit : {lineEdit, static_cast<QLineEdit*>(field)}) {
        setUpField(*edit, QStringLiteral("1.234,56 Euro"), Qt::AlignRight, 100, 11);
        paintAs(*edit, Qt::white, Qt::black, true);
    }
    // This paint and the next fill what the field keeps, in the old look; without them the changes
    // below would meet a field that has nothing outdated to show.
    QCOMPARE(picture(*field), picture(*lineEdit));
    // As the window sets a counter: its cursor stays at the end while it fits.
    field->setCounterText(QStringLiteral("1.234,57 Euro"));
    lineEdit->setText(QStringLiteral("1.234,57 Euro"));
    QCOMPARE(picture(*field), picture(*lineEdit));
    for (QLineEdit* edit : {lineEdit, static_cast<QLineEdit*>(field)}) {
        QFont font = edit->font();
        if (change == QLatin1String("bold"))
            font.setBold(true);
        if (change == QLatin1String("italic"))
            font.setItalic(true);
        edit->setFont(font);
        if (change == QLatin1String("frame"))
            edit->setFrame(false);
        if (change == QLatin1String("margins"))
            edit->setTextMargins(3, 2, 9, 0);
        // At 100 pixels the amount was shown whole, at 50 it is too long. The field must turn to
        // its beginning without a further call that sets its text or cursor; only the line edit
        // gets its cursor moved below.
        if (change == QLatin1String("narrower"))
            edit->setFixedWidth(50);
        if (change == QLatin1String("sheet"))
            edit->parentWidget()->setStyleSheet(
                QStringLiteral("QLineEdit { padding: 0 6px; border: 2px solid green; }"));
    }
    lineEdit->setCursorPosition(0);
    const QImage painted = picture(*field);
    const QImage expected = picture(*lineEdit);
    QVERIFY2(painted == expected, firstDifference(painted, expected).constData());
}

void TestCounterWidgets::gaugeLooksLikeProgressBar_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QList<int>>("values");

    const QString shown = QStringLiteral("QProgressBar { background: white; } "
                                         "QProgressBar::chunk { background: navy; }");
    const QString busy = QStringLiteral("QProgressBar { background: palette(window); } "
                                        "QProgressBar::chunk { background: grey; }");
    const QList<int> minute{0, 1, 7, 15, 29, 30, 59, 60};
    QTest::newRow("a minute") << shown << 60 << minute;
    QTest::newRow("greyed") << busy << 60 << minute;
    // Over the full 129 pixels of the test's gauge one pixel stands for 3600 / 129, about 27.9
    // units, so 27 is still below the first whole pixel (0.97) and 28 just above it (1.003).
    QTest::newRow("an hour") << shown << 3600 << QList<int>{0, 1, 27, 28, 1799, 3599, 3600};
    QTest::newRow("a second") << shown << 1 << QList<int>{0, 1};
    QTest::newRow("no range: busy indicator") << shown << 0 << QList<int>{0};
    QTest::newRow("the style's own look") << QString() << 60 << minute;
}

void TestCounterWidgets::gaugeLooksLikeProgressBar()
{
    QFETCH(QString, sheet);
    QFETCH(int, maximum);
    QFETCH(QList<int>, values);

    QProgressBar bar;
    UnitGauge gauge;
    for (QProgressBar* each : {&bar, static_cast<QProgressBar*>(&gauge)}) {
        each->setTextVisible(false);
        each->setFixedSize(129, 11);
        each->setStyleSheet(sheet);
        // The range must be set before the values: a QProgressBar ignores a value outside it, and
        // its default maximum would drop 3599.
        each->setRange(0, maximum);
    }
    for (const int value : values) {
        bar.setValue(value);
        gauge.setValue(value);
        // The gauge's pictures are painted apart from the window: the
        // antialiased edges of its frame may blend a level differently.
        const QByteArray difference = firstDifference(picture(gauge), picture(bar), 2);
        QVERIFY2(difference.isEmpty(), (QByteArray::number(value) + ": " + difference).constData());
    }
}

// A gauge that was a busy indicator shows its fill again when it has a
// range once more, though the fill is as wide as before the busy time: on
// the screen, not only when asked for a picture.
void TestCounterWidgets::gaugeRepaintsAfterBusyIndicator()
{
    const QString sheet = QStringLiteral("QProgressBar { background: white; } "
                                         "QProgressBar::chunk { background: navy; }");
    UnitGauge gauge;
    QProgressBar bar;
    for (QProgressBar* each : {static_cast<QProgressBar*>(&gauge), &bar}) {
        each->setTextVisible(false);
        each->setFixedSize(129, 11);
        each->setStyleSheet(sheet);
    }
    // The window has to be up, as the test reads the screen; the bar is not shown and serves
    // through picture() alone.
    gauge.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gauge));
    // Reads what the window system shows. picture() would not do here, since grab() paints the
    // gauge afresh and so hides a missing repaint.
    const auto onScreen = [&] {
        return gauge.screen()
            ->grabWindow(gauge.winId())
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    };
    // Puts both into the same state and polls the screen for up to 5000 ms, because a repaint
    // arrives through the event loop some time after the call. Returns false if the pictures did
    // not come within 2 levels of each other.
    const auto shows = [&](int maximum, int value) {
        gauge.setProgress(maximum, value);
        bar.setRange(0, maximum);
        bar.setValue(value);
        const QImage expected = picture(bar);
        return QTest::qWaitFor([&] { return firstDifference(onScreen(), expected, 2).isEmpty(); },
                               5000);
    };
    QVERIFY(shows(60, 30));
    QVERIFY(shows(0, 0)); // busy
    // Back to 30 of 60, half the width as before the busy phase, so neither value nor fill differs
    // from the first step. Spelled out without shows() because the message needs the expected
    // picture.
    gauge.setProgress(60, 30);
    bar.setRange(0, 60);
    bar.setValue(30);
    const QImage expected = picture(bar);
    QVERIFY2(
        QTest::qWaitFor([&] { return firstDifference(onScreen(), expected, 2).isEmpty(); }, 5000),
        firstDifference(onScreen(), expected, 2).constData());
}

// Makes the QApplication that widgets need before the test object runs. The include after it
// brings in the moc code for the class, which is declared in this source file.
QTEST_MAIN(TestCounterWidgets)
#include "tst_counterwidgets.moc"
