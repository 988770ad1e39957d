#pragma once

#include <QColor>
#include <cmath>

namespace tallix {

// Contrast of two colours as the Web Content Accessibility Guidelines
// measure it: 1 (the same) to 21 (black on white). Text wants 4.5 or more.
inline double relativeLuminance(const QColor& colour)
{
    const auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

inline double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr double kTextContrast = 4.5;
constexpr double kLargeTextContrast = 3.0; // large text, and what sets a colour apart
// With room for the lighter or darker face a style gives pages and frames.
constexpr double kRoomyTextContrast = 7.0;

// `wanted` when it reads on `background`, otherwise black or white,
// whichever reads better.
inline QColor readableOn(const QColor& background, const QColor& wanted)
{
    if (contrastRatio(wanted, background) >= kTextContrast)
        return wanted;
    return contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background)
               ? QColor(Qt::black)
               : QColor(Qt::white);
}

// `wanted` darkened on a light background or lightened on a dark one just
// enough to read on it (`contrast`): a warning stays red, only deeper or paler.
inline QColor readableShadeOn(const QColor& background, const QColor& wanted,
                              double contrast = kTextContrast)
{
    const QColor towards =
        contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background)
            ? QColor(Qt::black)
            : QColor(Qt::white);
    for (int step = 0; step <= 20; ++step) {
        const double share = step / 20.0;
        const QColor mixed = QColor::fromRgbF(
            static_cast<float>(wanted.redF() + (towards.redF() - wanted.redF()) * share),
            static_cast<float>(wanted.greenF() + (towards.greenF() - wanted.greenF()) * share),
            static_cast<float>(wanted.blueF() + (towards.blueF() - wanted.blueF()) * share));
        if (contrastRatio(mixed, background) >= contrast)
            return mixed;
    }
    return towards;
}

} // namespace tallix
