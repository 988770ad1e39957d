#include "log/CompactLog.h"

#include <cstring>

namespace tallix {

namespace {

// The characters a profile read trims from names and values.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// A line that a profile read takes for a section: "[" first and a "]"
// somewhere after it.
bool isHeader(QByteArrayView line)
{
    return !line.isEmpty() && line.front() == '[' && line.indexOf(']') > 0;
}

// A header that would be written back as it stands: "[name]" with nothing
// after the first "]" and no blanks around the name.
bool isCompactHeader(QByteArrayView line)
{
    if (!isHeader(line) || line.indexOf(']') != line.size() - 1)
        return false;
    const QByteArrayView name = line.sliced(1, line.size() - 2);
    return name.isEmpty() || (!isBlank(name.front()) && !isBlank(name.back()));
}

// A key line that would be written back as it stands: not a comment or a
// header, a non-empty key before the first "=", no blanks around key or
// value.
bool isCompactKeyLine(QByteArrayView line)
{
    if (line.isEmpty() || line.front() == ';' || isBlank(line.front()) || isBlank(line.back()) ||
        isHeader(line))
        return false;
    // Keys are short: a plain loop beats a library search here.
    qsizetype at = 0;
    while (at < line.size() && line[at] != '=')
        ++at;
    if (at == 0 || at == line.size())
        return false;
    if (isBlank(line[at - 1]))
        return false;
    return at + 1 == line.size() || !isBlank(line[at + 1]);
}

} // namespace

std::optional<CompactLog> CompactLog::index(QByteArrayView bytes)
{
    CompactLog log;
    log.m_bytes = bytes;
    const char* const data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype pos = 0;
    std::optional<Span> open; // the section whose key lines are being read
    QByteArrayView openName;
    while (pos < size) {
        const void* found = std::memchr(data + pos, '\n', size_t(size - pos));
        if (!found)
            return std::nullopt; // the last line has no line end
        const qsizetype lf = static_cast<const char*>(found) - data;
        if (lf == pos || data[lf - 1] != '\r')
            return std::nullopt; // LF without CR
        const QByteArrayView line(data + pos, lf - 1 - pos);
        const qsizetype next = lf + 1;
        if (!open) {
            if (!isCompactHeader(line))
                return std::nullopt; // text outside a section, or a blank too many
            open = Span{pos, 0};
            openName = line.sliced(1, line.size() - 2);
        } else if (line.isEmpty()) {
            open->end = next;
            log.m_last = *open;
            if (!log.m_sections.contains(openName))
                log.m_sections.insert(openName, *open);
            open.reset();
        } else if (!isCompactKeyLine(line)) {
            return std::nullopt;
        }
        pos = next;
    }
    if (open)
        return std::nullopt; // the last section lacks its empty line
    return log;
}

std::optional<CompactLog::Span> CompactLog::section(QByteArrayView name) const
{
    const auto it = m_sections.constFind(name);
    if (it == m_sections.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace tallix
