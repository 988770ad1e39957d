#pragma once

#include <QFont>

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

} // namespace tallix
