#include "dialup/IniDocument.h"

#include <QStringDecoder>

namespace tallix {

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a comment begins: ";" at the start or after a blank.
qsizetype commentStart(const QString& line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char(';') && (i == 0 || line[i - 1].isSpace()))
            return i;
    }
    return line.size();
}

QString singleLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

IniDocument::Line IniDocument::parseLine(const QString& raw)
{
    Line line;
    line.raw = raw;
    const QString content = raw.left(commentStart(raw));
    const QString trimmed = content.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('[')) &&
        trimmed.endsWith(QLatin1Char(']'))) {
        line.kind = Line::Header;
        line.name = trimmed.mid(1, trimmed.size() - 2).trimmed();
        return line;
    }
    const qsizetype eq = content.indexOf(QLatin1Char('='));
    if (eq < 0 || content.left(eq).trimmed().isEmpty())
        return line;
    line.kind = Line::Key;
    line.key = content.left(eq).trimmed();
    qsizetype start = eq + 1;
    while (start < content.size() && content[start].isSpace())
        ++start;
    line.value = content.mid(start).trimmed();
    line.valueStart = start;
    line.valueEnd = start + line.value.size();
    return line;
}

IniDocument IniDocument::fromUtf8(const QByteArray& text)
{
    IniDocument document;
    QByteArray body = text;
    if (body.startsWith("\xEF\xBB\xBF")) {
        document.m_byteOrderMark = true;
        body.remove(0, 3);
    }
    for (const QByteArray& raw : body.split('\n')) {
        // A mark at the start of a line is text like any other: it goes back
        // into the file as it came.
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                        QStringDecoder::Flag::ConvertInitialBom);
        document.m_lines << parseLine(decode(raw));
    }
    document.reindex();
    return document;
}

QByteArray IniDocument::toUtf8() const
{
    QStringList lines;
    for (const Line& line : m_lines)
        lines << line.raw;
    QByteArray text = lines.join(QLatin1Char('\n')).toUtf8();
    // A first line that begins with the mark as text (one that was further
    // down before an edit) needs a mark of the file's own in front, or the
    // next read takes its mark for the file's.
    if (m_byteOrderMark || text.startsWith("\xEF\xBB\xBF"))
        text.prepend("\xEF\xBB\xBF");
    return text;
}

QStringList IniDocument::owners() const
{
    QStringList owners;
    QString current;
    for (const Line& line : m_lines) {
        if (line.kind == Line::Header)
            current = line.name;
        owners << current;
    }
    return owners;
}

QString IniDocument::valueKey(const QString& section, const QString& key)
{
    return section.toCaseFolded() + QChar(0) + key.toCaseFolded();
}

// Lookups run for every entry on every query: one pass builds them all.
void IniDocument::reindex()
{
    m_sections.clear();
    m_sectionSet.clear();
    m_values.clear();
    QString current;
    for (const Line& line : std::as_const(m_lines)) {
        if (line.kind == Line::Header) {
            current = line.name;
            const QString folded = current.toCaseFolded();
            if (!m_sectionSet.contains(folded)) {
                m_sectionSet.insert(folded, true);
                m_sections << current;
            }
        } else if (line.kind == Line::Key) {
            m_values.insert(valueKey(current, line.key), line.value);
        }
    }
}

QStringList IniDocument::sections() const
{
    return m_sections;
}

bool IniDocument::hasSection(const QString& section) const
{
    return m_sectionSet.contains(section.toCaseFolded());
}

QString IniDocument::value(const QString& section, const QString& key) const
{
    return m_values.value(valueKey(section, key));
}

bool IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    const QStringList owner = owners();
    for (qsizetype i = m_lines.size() - 1; i >= 0; --i) {
        Line& line = m_lines[i];
        if (line.kind != Line::Key || !sameName(owner[i], section) || !sameName(line.key, key))
            continue;
        const QString text = singleLine(value);
        QString rest = line.raw.mid(line.valueEnd);
        // After an empty value a comment may follow the blank before it:
        // the new value must not take that comment's blank away.
        if (rest.startsWith(QLatin1Char(';')) && !text.isEmpty() && !text.back().isSpace())
            rest.prepend(QLatin1Char(' '));
        line = parseLine(line.raw.left(line.valueStart) + text + rest);
        reindex();
        return true;
    }
    return false;
}

void IniDocument::removeSection(const QString& section)
{
    const QStringList owner = owners();
    // Comments and blanks after a removed section's last key most likely
    // introduce what follows; they stay.
    QList<bool> remove(m_lines.size(), false);
    qsizetype i = 0;
    while (i < m_lines.size()) {
        if (m_lines[i].kind != Line::Header || !sameName(owner[i], section)) {
            ++i;
            continue;
        }
        qsizetype end = i; // last line of the block to remove
        for (qsizetype j = i + 1; j < m_lines.size() && m_lines[j].kind != Line::Header; ++j) {
            if (m_lines[j].kind == Line::Key)
                end = j;
        }
        for (qsizetype j = i; j <= end; ++j)
            remove[j] = true;
        // Between blank lines: take one blank along, so no gap grows.
        const auto blank = [&](qsizetype j) { return m_lines[j].raw.trimmed().isEmpty(); };
        if ((i == 0 || blank(i - 1)) && end + 1 < m_lines.size() && blank(end + 1))
            remove[++end] = true;
        i = end + 1;
    }
    QList<Line> kept;
    for (qsizetype j = 0; j < m_lines.size(); ++j) {
        if (!remove[j])
            kept << m_lines[j];
    }
    m_lines = kept;
    reindex();
}

} // namespace tallix
