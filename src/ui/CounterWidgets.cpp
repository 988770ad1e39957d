#include "ui/CounterWidgets.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QStyleOptionProgressBar>
#include <QTextLayout>
#include <map>

namespace tallix {

StylePictureKey StylePictureKey::of(const QWidget* widget, QStyle::State state)
{
    StylePictureKey key;
    key.size = widget->size();
    key.pixelRatio = widget->devicePixelRatioF();
    key.state = int(state);
    key.palette = widget->palette().cacheKey();
    key.style = widget->style();
    key.sheet = widget->styleSheet();
    return key;
}

namespace {

// A picture of the widget's size at its pixel ratio, filled with the
// widget's background where it covers what lies beneath (transparent where
// it lets its parent show).
QPixmap pictureFor(const QWidget* widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    QPixmap picture(widget->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    if (widget->autoFillBackground() || widget->testAttribute(Qt::WA_OpaquePaintEvent)) {
        QPainter painter(&picture);
        painter.fillRect(widget->rect(), widget->palette().brush(widget->backgroundRole()));
    }
    return picture;
}

} // namespace

CounterField::CounterField(QWidget* parent) : QLineEdit(parent)
{
    // Counters are digits and a unit: no script that needs shaping, and the
    // line edit lays out its text on every change.
    QFont plain = font();
    plain.setStyleStrategy(QFont::PreferNoShaping);
    setFont(plain);
    // Its picture covers all of it, background included.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CounterField::paintsPlainText() const
{
    return !hasSelectedText() && !hasFocus() && echoMode() == QLineEdit::Normal &&
           layoutDirection() == Qt::LeftToRight &&
           (!text().isEmpty() || placeholderText().isEmpty());
}

// A style, font or palette set on the field or above it (a style sheet, a
// font family of the same advances) may change its look beyond what the key
// of its pictures holds: both are made anew.
void CounterField::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
        m_panelKey = StylePictureKey();
        m_rendered = QPixmap();
        update();
        break;
    default:
        break;
    }
}

void CounterField::paintEvent(QPaintEvent* event)
{
    const bool plain = paintsPlainText();
    if (plain && render()) {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_rendered);
        return;
    }
    // A text that no longer fits (the field narrower, another font) shows
    // its beginning, as one set too long for it does.
    if (plain && cursorPosition() != 0)
        setCursorPosition(0);
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().brush(backgroundRole()));
    }
    QLineEdit::paintEvent(event); // it scrolls a long text as far as it must
}

// The line edit keeps its cursor where the text ends; a text wider than the
// field then shows its end. The counters show the beginning of theirs.
void CounterField::setCounterText(const QString& text)
{
    setText(text);
    if (text != m_laidOut || font() != m_rawFontOf)
        layOutText(text);
    const bool measured = !m_panel.isNull() && m_panel.deviceIndependentSize() == QSizeF(size());
    if (!measured || m_textWidth > lineArea().width())
        setCursorPosition(0);
}

// Placed as the line edit places a text that fits: two pixels in from either
// side, one more kept for the cursor, centred in height.
QRect CounterField::lineArea() const
{
    const int margin = 2;
    const int height = fontMetrics().height();
    return QRect(m_textArea.x() + margin, m_textArea.y() + (m_textArea.height() - height + 1) / 2,
                 m_textArea.width() - 2 * margin, height);
}

bool CounterField::render()
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const StylePictureKey key = StylePictureKey::of(this, panel.state);
    if (key != m_panelKey || hasFrame() != m_panelFramed || textMargins() != m_panelMargins) {
        m_panelFramed = hasFrame();
        m_panelMargins = textMargins();
        m_panel = pictureFor(this);
        QPainter painter(&m_panel);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
        m_textArea = style()
                         ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                         .marginsRemoved(textMargins());
        m_panelKey = key;
        m_rendered = QPixmap(); // drawn anew
    }
    const QString shown = text();
    if (shown != m_laidOut || font() != m_rawFontOf)
        layOutText(shown);

    const QRect line = lineArea();
    if (m_textWidth > line.width())
        return false;
    const QFontMetrics metrics = fontMetrics();
    int indent = 0;
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignRight)
        indent = line.width() - m_textWidth - 1;
    else if (horizontal & Qt::AlignHCenter)
        indent = (line.width() - m_textWidth) / 2;
    const QPointF origin(line.x() + indent, line.y() + metrics.ascent());

    if (!m_asGlyphs) {
        m_rendered = m_panel;
        QPainter painter(&m_rendered);
        painter.setClipRect(m_textArea);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(origin, shown);
        m_drawnAsGlyphs = false;
        return true;
    }
    QList<QPointF> positions = m_glyphs.positions();
    for (QPointF& position : positions)
        position += origin;
    redrawGlyphs(m_glyphs.glyphIndexes(), positions);
    return true;
}

// Brings m_rendered to the given glyphs: all of them on a fresh picture;
// otherwise only where glyphs differ from those drawn (not the same glyph at
// the same place), with what their ink may reach, the panel put back
// beneath and every glyph reaching into it drawn again.
void CounterField::redrawGlyphs(const QList<quint32>& glyphs, const QList<QPointF>& positions)
{
    const bool fresh = m_rendered.isNull() || !m_drawnAsGlyphs;
    QRect dirty = m_textArea;
    if (!fresh) {
        const qsizetype oldCount = m_drawnGlyphs.size(), newCount = glyphs.size();
        qsizetype head = 0;
        while (head < oldCount && head < newCount && m_drawnGlyphs[head] == glyphs[head] &&
               m_drawnPositions[head] == positions[head])
            ++head;
        qsizetype tail = 0;
        while (tail < oldCount - head && tail < newCount - head &&
               m_drawnGlyphs[oldCount - 1 - tail] == glyphs[newCount - 1 - tail] &&
               m_drawnPositions[oldCount - 1 - tail] == positions[newCount - 1 - tail])
            ++tail;
        QRectF ink;
        for (qsizetype i = head; i < oldCount - tail; ++i)
            ink |= m_rawFont.boundingRect(m_drawnGlyphs[i]).translated(m_drawnPositions[i]);
        for (qsizetype i = head; i < newCount - tail; ++i)
            ink |= m_rawFont.boundingRect(glyphs[i]).translated(positions[i]);
        if (ink.isEmpty() && oldCount - tail == head && newCount - tail == head)
            return; // the same glyphs in the same places
        // Antialiasing and hinting may reach a pixel beyond the outline.
        dirty = ink.toAlignedRect().adjusted(-2, -2, 2, 2) & m_textArea;
    }

    if (fresh)
        m_rendered = m_panel;
    QPainter painter(&m_rendered);
    if (!fresh) {
        const qreal ratio = m_panel.devicePixelRatio();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawPixmap(QRectF(dirty), m_panel,
                           QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.setClipRect(dirty);
    painter.setPen(palette().color(QPalette::Text));
    QList<quint32> reaching;
    QList<QPointF> reachingAt;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        if (fresh || m_rawFont.boundingRect(glyphs[i])
                         .translated(positions[i])
                         .adjusted(-2, -2, 2, 2)
                         .intersects(dirty)) {
            reaching.append(glyphs[i]);
            reachingAt.append(positions[i]);
        }
    }
    QGlyphRun run;
    run.setRawFont(m_rawFont);
    run.setGlyphIndexes(reaching);
    run.setPositions(reachingAt);
    painter.drawGlyphRun(QPointF(), run);
    m_drawnGlyphs = glyphs;
    m_drawnPositions = positions;
    m_drawnAsGlyphs = true;
}

void CounterField::layOutText(const QString& text)
{
    if (font() != m_rawFontOf) {
        m_rawFontOf = font();
        m_rawFont = QRawFont::fromFont(m_rawFontOf);
        m_drawnAsGlyphs = false; // glyphs of another face: drawn anew
        // By font; a map keeps its values where they are as it grows.
        static std::map<QString, Placing> placings;
        m_placing = &placings[m_rawFontOf.key()];
    }
    m_laidOut = text;
    const QList<quint32> glyphs =
        m_rawFont.isValid() ? m_rawFont.glyphIndexesForString(text) : QList<quint32>();
    m_asGlyphs = !text.isEmpty() && glyphs.size() == text.size() && !glyphs.contains(0u) &&
                 placedByAdvances(text);
    if (!m_asGlyphs) {
        m_textWidth = qRound(QFontMetricsF(m_rawFontOf).horizontalAdvance(text)) + 1;
        return;
    }
    const QList<QPointF> advances = m_rawFont.advancesForGlyphIndexes(glyphs);
    QList<QPointF> positions;
    positions.reserve(advances.size());
    QPointF at;
    for (const QPointF& advance : advances) {
        positions.append(at);
        at += advance;
    }
    m_glyphs.setRawFont(m_rawFont);
    m_glyphs.setGlyphIndexes(glyphs);
    m_glyphs.setPositions(positions);
    m_textWidth = qRound(at.x()) + 1;
}

UnitGauge::UnitGauge(QWidget* parent) : QProgressBar(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// As far as the style fills a bar: the share of its contents' width,
// rounded down.
int UnitGauge::filledWidth() const
{
    const double share =
        double(qint64(value()) - minimum()) / double(qint64(maximum()) - minimum());
    return std::max(0, static_cast<int>(m_contents.width() * share));
}

void UnitGauge::setProgress(int newMaximum, int newValue)
{
    const bool wasPainting = !testAttribute(Qt::WA_UpdatesDisabled);
    setAttribute(Qt::WA_UpdatesDisabled, true); // no repaint from setValue()
    if (newMaximum >= 0)
        setMaximum(newMaximum);
    setValue(newValue);
    setAttribute(Qt::WA_UpdatesDisabled, !wasPainting);
    if (minimum() >= maximum() || m_key == StylePictureKey() || filledWidth() != m_filled)
        update();
}

void UnitGauge::changeEvent(QEvent* event)
{
    QProgressBar::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_OpaquePaintEvent);
}

void UnitGauge::paintEvent(QPaintEvent* event)
{
    // A style sheet fills the bar as a plain rectangle, as far as the value
    // goes; a style's own bar may round or shade its end, and a range of none
    // is a busy indicator: those are painted by the progress bar.
    if (styleSheet().isEmpty() || minimum() >= maximum() || orientation() != Qt::Horizontal ||
        invertedAppearance() || layoutDirection() != Qt::LeftToRight || isTextVisible()) {
        {
            QPainter painter(this);
            painter.fillRect(rect(), palette().brush(backgroundRole()));
        }
        QProgressBar::paintEvent(event);
        // The next plain paint goes through the style again (which also ends
        // a busy indicator's animation) and is not skipped as unmoved.
        m_key = StylePictureKey();
        m_filled = -1;
        return;
    }
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    const StylePictureKey key = StylePictureKey::of(this, option.state);
    if (key != m_key) {
        for (auto [picture, progress] :
             {std::pair{&m_empty, option.minimum}, std::pair{&m_full, option.maximum}}) {
            *picture = pictureFor(this);
            QStyleOptionProgressBar drawn = option;
            drawn.progress = progress;
            QPainter painter(picture);
            style()->drawControl(QStyle::CE_ProgressBar, &drawn, &painter, this);
        }
        m_contents = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
        m_key = key;
    }

    const int filled = filledWidth();
    m_filled = filled;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_empty);
    if (filled > 0) {
        const QRectF part(0, 0, m_contents.x() + filled, height());
        const qreal ratio = m_full.devicePixelRatio();
        painter.drawPixmap(part, m_full, QRectF(part.topLeft() * ratio, part.size() * ratio));
    }
}

// A text layout applies what the face says of each pair of characters
// (kerning, ligatures, marks); whether that is just their advances is
// seen by laying out every pair of the characters known so far with the new
// one.
bool CounterField::placedByAdvances(const QString& text)
{
    for (const QChar c : text) {
        if (m_placing->byAdvances.contains(c))
            continue;
        if (m_placing->shapedOnly.contains(c))
            return false;
        const QString known = m_placing->byAdvances + c;
        QString pairs;
        for (const QChar other : known)
            pairs += QString(other) + c + other;
        QTextLayout layout(pairs, m_rawFontOf);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        const QList<quint32> glyphs = m_rawFont.glyphIndexesForString(pairs);
        bool same = runs.size() == 1 && runs.first().glyphIndexes() == glyphs;
        if (same) {
            const QList<QPointF> laidOut = runs.first().positions();
            const QList<QPointF> advances = m_rawFont.advancesForGlyphIndexes(glyphs);
            QPointF at = laidOut.value(0);
            for (qsizetype i = 0; same && i < laidOut.size(); ++i) {
                same = qAbs(laidOut[i].x() - at.x()) < 1.0 / 256 &&
                       qAbs(laidOut[i].y() - at.y()) < 1.0 / 256;
                at += advances[i];
            }
        }
        if (!same) {
            m_placing->shapedOnly += c;
            return false;
        }
        m_placing->byAdvances += c;
    }
    return true;
}

} // namespace tallix
