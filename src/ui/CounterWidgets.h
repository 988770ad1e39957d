#pragma once

#include <QGlyphRun>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QRawFont>
#include <QRect>
#include <QStyle>

namespace tallix {

// What a style painted for a widget, kept while everything it was painted
// from stays the same: size, pixel ratio, state, palette, style and sheet.
class StylePictureKey
{
public:
    bool operator==(const StylePictureKey&) const = default;
    static StylePictureKey of(const QWidget* widget, QStyle::State state);

private:
    QSize size;
    qreal pixelRatio = 0;
    int state = 0;
    qint64 palette = 0;
    const QStyle* style = nullptr;
    QString sheet;
};

// A read-only counter field of the cost window. Its text changes on every
// tick while online. The field keeps a picture of itself: the style's panel
// (costly to paint: rounded and shaded outlines) is painted once, and a new
// text redraws only the glyphs that changed (the seconds, mostly); a paint
// puts the picture on the screen. Whatever the field shows beyond a plain
// text that fits (a selection, the focus, a text too long for it) is painted
// by the line edit itself.
class CounterField : public QLineEdit
{
    Q_OBJECT
public:
    explicit CounterField(QWidget* parent = nullptr);
    // Shows `text`; one too long for the field from its beginning.
    void setCounterText(const QString& text);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool paintsPlainText() const;
    QRect lineArea() const; // where a text that fits stands
    bool render();          // false: the text does not fit
    void layOutText(const QString& text);
    bool placedByAdvances(const QString& text);
    void redrawGlyphs(const QList<quint32>& glyphs, const QList<QPointF>& positions);

    StylePictureKey m_panelKey;
    bool m_panelFramed = true;
    QMargins m_panelMargins;
    QPixmap m_panel; // background and panel
    QRect m_textArea;
    QPixmap m_rendered; // the panel with the text
    // The glyphs in m_rendered, where they stand in the field; none where
    // it holds a text drawn as text.
    QList<quint32> m_drawnGlyphs;
    QList<QPointF> m_drawnPositions;
    bool m_drawnAsGlyphs = false;

    // The text as glyphs of the font's own face, placed by their advances,
    // without the text layout a text would need (the field's font asks for
    // no shaping, which for simple scripts also leaves out kerning). Only characters
    // whose pairs a text layout places the same way are drawn so (checked
    // once per font and character); a text with any other character, or one
    // the face lacks, is drawn as text.
    struct Placing
    {
        QString byAdvances, shapedOnly;
    };
    QFont m_rawFontOf;
    QRawFont m_rawFont;
    Placing* m_placing = nullptr; // shared by the fields of one font
    QString m_laidOut;            // the text m_glyphs and m_textWidth are for
    QGlyphRun m_glyphs;           // placed from the origin of the text
    bool m_asGlyphs = false;
    int m_textWidth = 0; // as the line edit counts it: the advance and one for the cursor
};

// The gauge of the current billing unit. It moves on every tick; the style
// (a style sheet's colours over the style's frame) paints it empty and full
// once, and a tick puts the full one over the empty one as far as the value
// goes. Without a style sheet, or as a busy indicator (no range), it is
// painted by the progress bar itself.
// It paints all of itself, the background under the style's rounded corners
// too, so what lies beneath (the frame and label beside it) is not painted
// again with it; a style sheet would make it transparent.
class UnitGauge : public QProgressBar
{
    Q_OBJECT
public:
    explicit UnitGauge(QWidget* parent = nullptr);
    // Range (if `maximum` >= 0) and value. Where the progress bar would
    // repaint itself at once, the gauge is painted with the window's other
    // changes, and only once its fill has moved by a pixel.
    void setProgress(int maximum, int value);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int filledWidth() const;

    int m_filled = -1; // as last painted
    StylePictureKey m_key;
    QPixmap m_empty, m_full;
    QRect m_contents;
};

} // namespace tallix
