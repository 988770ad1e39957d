#include "storage/ProfileValues.h"

#include <charconv>
#include <limits>
#include <string>

namespace tallix {
namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int hexDigit(QChar c)
{
    if (isDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

QStringView trimmedProfileText(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

std::optional<int> parseProfileInteger(QStringView text)
{
    text = trimmedProfileText(text);
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        text = text.sliced(1);
    }
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        quint64 bits = 0;
        for (const QChar c : text.sliced(2)) {
            const int d = hexDigit(c);
            if (d < 0)
                return std::nullopt;
            bits = bits * 16 + quint64(d);
            if (bits > 0xFFFFFFFFu)
                return std::nullopt;
        }
        quint32 pattern = quint32(bits);
        if (negative)
            pattern = 0u - pattern;
        return static_cast<int>(pattern);
    }
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > qint64(1) << 31)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

std::optional<double> parseProfileFloat(QStringView text, QStringView point)
{
    text = trimmedProfileText(text);
    // Rebuilt in the C form so that the conversion does not depend on the
    // process locale.
    std::string c;
    c.reserve(size_t(text.size()) + 1);
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        if (text[i] == u'-')
            c.push_back('-');
        ++i;
    }
    int digits = 0;
    while (i < n && isDigit(text[i])) {
        c.push_back(char(text[i++].unicode()));
        ++digits;
    }
    if (!point.isEmpty() && text.sliced(i).startsWith(point)) {
        i += point.size();
        c.push_back('.');
        while (i < n && isDigit(text[i])) {
            c.push_back(char(text[i++].unicode()));
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        c.push_back('e');
        ++i;
        if (i < n && (text[i] == u'-' || text[i] == u'+'))
            c.push_back(char(text[i++].unicode()));
        int exponentDigits = 0;
        while (i < n && isDigit(text[i])) {
            c.push_back(char(text[i++].unicode()));
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(c.data(), c.data() + c.size(), value);
    if (error != std::errc() || end != c.data() + c.size())
        return std::nullopt;
    return value;
}

} // namespace tallix
