#pragma once

#include <QFont>
#include <QWidget>

namespace tallix {

// The small windows are drawn for fonts of fixed pixel sizes; where Arial is
// missing any sans-serif font takes its place.
inline QFont arial(int pixels, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A sans-serif font that runs wider than Arial would cut a text laid out for
// Arial; its size comes down a pixel at a time, to `smallest` at most, until
// the widget's size hint fits `width`.
inline void shrinkToFit(QWidget* widget, int width, int smallest = 8)
{
    QFont font = widget->font();
    while (widget->sizeHint().width() > width && font.pixelSize() > smallest) {
        font.setPixelSize(font.pixelSize() - 1);
        widget->setFont(font);
    }
}

} // namespace tallix
