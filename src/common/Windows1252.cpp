#include "common/Windows1252.h"

namespace tallix {
namespace {

// 0x80..0x9F; the rest of the code page equals Latin-1. Undefined bytes map to
// the C1 control of the same value, as Windows itself decodes them.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char encodeHigh(char16_t c)
{
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == c)
            return char(0x80 + i);
    }
    return '?';
}

} // namespace

QString fromWindows1252(QByteArrayView bytes)
{
    // Latin-1 first (Qt does that fast), then the few characters that differ.
    QString text = QString::fromLatin1(bytes);
    bool differs = false;
    for (const char b : bytes)
        differs |= (static_cast<unsigned char>(b) & 0xE0) == 0x80;
    if (differs) {
        for (QChar& c : text) {
            const char16_t u = c.unicode();
            if (u >= 0x80 && u < 0xA0)
                c = QChar(kHigh[u - 0x80]);
        }
    }
    return text;
}

char* encodeWindows1252(QStringView text, char* p)
{
    const char16_t* s = text.utf16();
    const char16_t* end = s + text.size();
    while (s < end) {
        const char16_t c = *s++;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            *p++ = char(c);
        } else if (QChar::isHighSurrogate(c) && s < end && QChar::isLowSurrogate(*s)) {
            ++s; // one "?" for the whole code point
            *p++ = '?';
        } else {
            *p++ = encodeHigh(c);
        }
    }
    return p;
}

void appendWindows1252(QByteArray& out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char* end = encodeWindows1252(text, out.data() + start);
    out.resize(end - out.constData());
}

QByteArray toWindows1252(QStringView text)
{
    QByteArray out;
    appendWindows1252(out, text);
    return out;
}

} // namespace tallix
