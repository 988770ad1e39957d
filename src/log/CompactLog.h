#pragma once

#include <QByteArrayView>
#include <QHash>
#include <optional>

namespace tallix {

// A log file laid out exactly as the writer lays it out: each section its
// "[name]" line, key lines "key=value" with nothing blank around key or
// value, and one empty line; CR LF; nothing before the first section, not
// even a byte order mark (the rebuild drops it). Such a
// file comes back unchanged from a read and a rewrite, so adding a record
// changes only the bytes of its own day's section and the rest of the file
// can be copied as it stands instead of being parsed and rebuilt.
class CompactLog
{
public:
    // From its "[" to the end of its empty line.
    struct Span
    {
        qsizetype begin = 0;
        qsizetype end = 0;
    };

    // Empty when `bytes` is laid out in any other way. The bytes must outlive
    // the result.
    static std::optional<CompactLog> index(QByteArrayView bytes);

    // The first section of the name. Names are compared byte for byte, which
    // is what case-insensitive comparison amounts to for day numbers.
    std::optional<Span> section(QByteArrayView name) const;
    QByteArrayView bytes(Span span) const
    {
        return m_bytes.sliced(span.begin, span.end - span.begin);
    }
    qsizetype size() const { return m_bytes.size(); }
    // The file's last section, whatever its name; empty for an empty file.
    std::optional<Span> lastSection() const { return m_last; }
    // Each name once, with its first section.
    const QHash<QByteArrayView, Span>& sections() const { return m_sections; }

private:
    QByteArrayView m_bytes;
    QHash<QByteArrayView, Span> m_sections;
    std::optional<Span> m_last;
};

} // namespace tallix
