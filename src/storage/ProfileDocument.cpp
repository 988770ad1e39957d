#include "storage/ProfileDocument.h"

#include "common/Windows1252.h"
#include "storage/AtomicFile.h"
#include "storage/DataFile.h"
#include "storage/ProfileValues.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace tallix {

// One line of a section. Lines as read are views into the document's text;
// lines the program writes own their text. A key line also knows where its
// key and value lie; every other line (blank, comment, text without "=") is
// kept for its text alone.
struct ProfileDocument::Line
{
    QString own;
    QStringView text; // into `own` or into ProfileDocument::m_text
    qint32 keyBegin = 0;
    qint32 keyEnd = 0;
    qint32 valueBegin = 0;
    qint32 valueEnd = 0;

    bool isKey() const { return keyEnd > keyBegin; }
    QStringView key() const { return text.sliced(keyBegin, keyEnd - keyBegin); }
    QStringView value() const { return text.sliced(valueBegin, valueEnd - valueBegin); }

    static Line parsed(QStringView text);
    static Line keyValue(QStringView key, QStringView value);
};

struct ProfileDocument::Section
{
    QString header; // as read, "[name]" when written by us
    QString name;
    std::vector<Line> lines;
    // One past the last key line: where a new key goes. Every key line lies
    // before it, so inserting there never moves an indexed line.
    qsizetype keysEnd = 0;
    // Key to line, first occurrence; views into the lines' texts. Built on
    // first use. QString data does not move when `lines` reallocates.
    mutable QHash<NameRef, qsizetype> keyIndex;
    mutable bool indexed = false;

    qsizetype find(QStringView key) const
    {
        if (!indexed) {
            keyIndex.reserve(qsizetype(lines.size()));
            for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
                const Line& line = lines[size_t(i)];
                if (line.isKey() && !keyIndex.contains(NameRef{line.key()}))
                    keyIndex.insert(NameRef{line.key()}, i);
            }
            indexed = true;
        }
        return keyIndex.value(NameRef{key}, -1);
    }

    void dropIndex()
    {
        keyIndex.clear();
        indexed = false;
    }
};

bool operator==(ProfileDocument::NameRef a, ProfileDocument::NameRef b) noexcept
{
    return a.name.compare(b.name, Qt::CaseInsensitive) == 0;
}

size_t qHash(ProfileDocument::NameRef ref, size_t seed) noexcept
{
    // FNV-1a over case-folded code units, matching the comparison above.
    // Surrogates are left out so that the hash never disagrees with it.
    size_t h = seed ^ size_t(0xcbf29ce484222325ull);
    for (const QChar c : ref.name) {
        char32_t u = c.unicode();
        if (u < 0x80) {
            if (u >= 'A' && u <= 'Z')
                u += 'a' - 'A';
        } else if (QChar::isSurrogate(u)) {
            continue;
        } else {
            u = QChar::toCaseFolded(u);
        }
        h = (h ^ u) * size_t(0x100000001b3ull);
    }
    return h;
}

namespace {

bool isBlankLine(QStringView text)
{
    return trimmedProfileText(text).isEmpty();
}

// A section header as Windows reads one: "[" first (after blanks), the name
// up to the first "]", and whatever follows ("[Intern] ; Tick") ignored.
bool headerName(QStringView text, QStringView* name)
{
    const QStringView t = trimmedProfileText(text);
    if (t.isEmpty() || t.front() != u'[')
        return false;
    const qsizetype close = t.indexOf(u']', 1);
    if (close < 0)
        return false;
    *name = trimmedProfileText(t.sliced(1, close - 1));
    return true;
}

// One pair of double quotes around a whole value is not part of it, as for
// the Windows profile functions.
QStringView unquoted(QStringView value)
{
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        return value.sliced(1, value.size() - 2);
    return value;
}

QString oneLine(const QString& value)
{
    if (!value.contains(u'\n') && !value.contains(u'\r'))
        return value;
    QString v = value;
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    return v;
}

// The text that reads back as value: blanks at either end, or a pair of
// quotes around it, would be taken off by the reader, so such a value is put
// in quotes of its own.
QString storable(const QString& value)
{
    QString v = oneLine(value);
    if (trimmedProfileText(v).size() != v.size() || unquoted(v).size() != v.size())
        v = u'"' + v + u'"';
    return v;
}

// The value as a read gives it: unquoted, and cut to the longest length.
QStringView cut(QStringView value)
{
    value = unquoted(value);
    return value.size() > ProfileDocument::MaxValueLength
               ? value.first(ProfileDocument::MaxValueLength)
               : value;
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

} // namespace

ProfileDocument::Line ProfileDocument::Line::parsed(QStringView text)
{
    Line line;
    line.text = text;
    const QStringView t = trimmedProfileText(text);
    if (t.isEmpty() || t.front() == u';')
        return line;
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return line;
    const QStringView key = trimmedProfileText(text.first(eq));
    if (key.isEmpty())
        return line;
    const QStringView value = trimmedProfileText(text.sliced(eq + 1));
    line.keyBegin = qint32(key.data() - text.data());
    line.keyEnd = line.keyBegin + qint32(key.size());
    line.valueBegin = qint32(value.data() - text.data());
    line.valueEnd = line.valueBegin + qint32(value.size());
    return line;
}

ProfileDocument::Line ProfileDocument::Line::keyValue(QStringView key, QStringView value)
{
    Line line;
    line.own.reserve(key.size() + 1 + value.size());
    line.own.append(key).append(u'=').append(value);
    // QString keeps its data in place when moved, so the view stays valid.
    line.text = line.own;
    line.keyEnd = qint32(key.size());
    line.valueBegin = line.keyEnd + 1;
    line.valueEnd = qint32(line.own.size());
    return line;
}

ProfileDocument::ProfileDocument() = default;
ProfileDocument::~ProfileDocument() = default;
ProfileDocument::ProfileDocument(ProfileDocument&&) noexcept = default;
ProfileDocument& ProfileDocument::operator=(ProfileDocument&&) noexcept = default;

bool ProfileDocument::load(const QString& path)
{
    return loadFile(path) == DataFileStatus::Ok;
}

DataFileStatus ProfileDocument::loadFile(const QString& path)
{
    clear();
    const DataFileBytes file = readDataFile(path);
    if (file.ok())
        loadBytes(file.bytes);
    return file.status;
}

void ProfileDocument::loadBytes(QByteArrayView bytes)
{
    clear();
    // An editor may have put a UTF-8 byte order mark in front; it is not part
    // of the first line.
    if (bytes.startsWith(QByteArrayView(kByteOrderMark))) {
        m_byteOrderMark = true;
        bytes = bytes.sliced(3);
    }
    // One decoded copy of the whole file; lines stay views into it, which
    // keeps a large log from costing an allocation per line.
    m_text = fromWindows1252(bytes);
    const QStringView all(m_text);
    qsizetype pos = 0;
    while (pos < all.size()) {
        qsizetype end = all.indexOf(u'\n', pos);
        const qsizetype next = end < 0 ? all.size() : end + 1;
        if (end < 0)
            end = all.size();
        if (end > pos && all[end - 1] == u'\r')
            --end;
        appendLine(all.sliced(pos, end - pos));
        pos = next;
    }
}

void ProfileDocument::appendLine(QStringView text)
{
    QStringView name;
    if (headerName(text, &name)) {
        auto section = std::make_unique<Section>();
        // Days of a log look alike: guess the size from the section before.
        if (!m_sections.empty())
            section->lines.reserve(m_sections.back()->lines.size());
        section->header = text.toString();
        section->name = name.toString();
        if (!m_sectionIndex.contains(NameRef{section->name}))
            m_sectionIndex.insert(NameRef{section->name}, section.get());
        m_sections.push_back(std::move(section));
        return;
    }
    if (m_sections.empty()) {
        m_leading.append(text.toString());
        return;
    }
    Section& section = *m_sections.back();
    section.lines.push_back(Line::parsed(text));
    if (section.lines.back().isKey())
        section.keysEnd = qsizetype(section.lines.size());
}

QByteArray ProfileDocument::toBytes(Layout layout) const
{
    // Each character gives at most one byte; the compact form is never
    // longer than the lines it comes from.
    qsizetype bound = 3;
    for (const QString& line : m_leading)
        bound += line.size() + 2;
    for (const auto& section : m_sections) {
        bound += section->header.size() + section->name.size() + 8;
        for (const Line& line : section->lines)
            bound += line.text.size() + 2;
    }
    QByteArray out(bound, Qt::Uninitialized);
    char* p = out.data();
    const auto endLine = [&p] {
        *p++ = '\r';
        *p++ = '\n';
    };

    if (layout == Layout::Profile) {
        if (m_byteOrderMark)
            p = std::copy_n(kByteOrderMark, 3, p);
        for (const QString& line : m_leading) {
            p = encodeWindows1252(line, p);
            endLine();
        }
        for (const auto& section : m_sections) {
            p = encodeWindows1252(section->header, p);
            endLine();
            for (const Line& line : section->lines) {
                p = encodeWindows1252(line.text, p);
                endLine();
            }
        }
    } else {
        for (const auto& section : m_sections) {
            *p++ = '[';
            p = encodeWindows1252(section->name, p);
            *p++ = ']';
            endLine();
            for (const Line& line : section->lines) {
                if (!line.isKey())
                    continue;
                p = encodeWindows1252(line.key(), p);
                *p++ = '=';
                p = encodeWindows1252(line.value(), p);
                endLine();
            }
            endLine();
        }
    }
    out.truncate(p - out.constData());
    return out;
}

bool ProfileDocument::save(const QString& path, Layout layout) const
{
    const QByteArray bytes = toBytes(layout);
    return writeFileAtomically(path, {bytes});
}

void ProfileDocument::clear()
{
    m_sectionIndex.clear();
    m_sections.clear();
    m_leading.clear();
    m_text.clear();
    m_byteOrderMark = false;
}

bool ProfileDocument::isEmpty() const
{
    return m_sections.empty() && m_leading.isEmpty();
}

QStringList ProfileDocument::leadingLines() const
{
    return m_leading;
}

void ProfileDocument::setLeadingLines(const QStringList& lines)
{
    m_leading = lines;
}

QStringList ProfileDocument::sections() const
{
    QStringList names;
    names.reserve(qsizetype(m_sections.size()));
    for (const auto& section : m_sections) {
        if (m_sectionIndex.value(NameRef{section->name}) == section.get())
            names.append(section->name);
    }
    return names;
}

QStringList ProfileDocument::keys(const QString& section) const
{
    QStringList names;
    const Section* s = findSection(section);
    if (!s)
        return names;
    for (qsizetype i = 0; i < s->keysEnd; ++i) {
        const Line& line = s->lines[size_t(i)];
        if (line.isKey() && s->find(line.key()) == i)
            names.append(line.key().toString());
    }
    return names;
}

bool ProfileDocument::hasSection(const QString& section) const
{
    return findSection(section) != nullptr;
}

bool ProfileDocument::hasKey(const QString& section, const QString& key) const
{
    return findLine(section, key) != nullptr;
}

QString ProfileDocument::readString(const QString& section, const QString& key,
                                    const QString& defaultValue) const
{
    const Line* line = findLine(section, key);
    return line ? cut(line->value()).toString() : defaultValue;
}

int ProfileDocument::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const Line* line = findLine(section, key);
    return line ? parseProfileInteger(cut(line->value())).value_or(defaultValue) : defaultValue;
}

bool ProfileDocument::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    const Line* line = findLine(section, key);
    if (!line)
        return defaultValue;
    const std::optional<int> value = parseProfileInteger(cut(line->value()));
    return value ? *value != 0 : defaultValue;
}

double ProfileDocument::readFloat(const QString& section, const QString& key, double defaultValue,
                                  const QString& point) const
{
    const Line* line = findLine(section, key);
    return line ? parseProfileFloat(cut(line->value()), point).value_or(defaultValue)
                : defaultValue;
}

void ProfileDocument::writeString(const QString& section, const QString& key, const QString& value)
{
    if (trimmedProfileText(key).isEmpty())
        return; // a line "=value" would not read back as a key
    Section& s = sectionForWriting(section);
    Line line = Line::keyValue(key, storable(value));
    const qsizetype at = s.find(key);
    if (at >= 0) {
        // Out of the index before the old text (which the index points into)
        // goes away.
        s.keyIndex.remove(NameRef{key});
        s.lines[size_t(at)] = std::move(line);
        s.keyIndex.insert(NameRef{s.lines[size_t(at)].key()}, at);
        return;
    }
    const qsizetype at2 = s.keysEnd;
    s.lines.insert(s.lines.begin() + at2, std::move(line));
    s.keyIndex.insert(NameRef{s.lines[size_t(at2)].key()}, at2);
    s.keysEnd = at2 + 1;
}

void ProfileDocument::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void ProfileDocument::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void ProfileDocument::writeFloat(const QString& section, const QString& key, double value,
                                 const QString& point)
{
    // An infinity or NaN would read back as the key's default, losing the
    // value silently; the engine keeps its numbers finite, this is the last
    // guard.
    writeString(section, key,
                std::isfinite(value) ? formatGeneral(value, point) : QStringLiteral("0"));
}

void ProfileDocument::eraseSection(const QString& section)
{
    // Out of the index first: its key is a view into the section's name.
    if (!m_sectionIndex.remove(NameRef{section}))
        return;
    std::erase_if(m_sections, [&](const std::unique_ptr<Section>& s) {
        return s->name.compare(section, Qt::CaseInsensitive) == 0;
    });
}

void ProfileDocument::eraseSections(const QStringList& sections)
{
    QSet<QString> doomed;
    for (const QString& section : sections) {
        if (m_sectionIndex.remove(NameRef{section}))
            doomed.insert(section.toCaseFolded());
    }
    if (doomed.isEmpty())
        return;
    std::erase_if(m_sections, [&](const std::unique_ptr<Section>& s) {
        return doomed.contains(s->name.toCaseFolded());
    });
}

void ProfileDocument::removeKey(const QString& section, const QString& key)
{
    Section* s = findSection(section);
    if (!s || s->find(key) < 0)
        return;
    s->dropIndex();
    std::erase_if(s->lines, [&](const Line& line) {
        return line.isKey() && line.key().compare(key, Qt::CaseInsensitive) == 0;
    });
    s->keysEnd = 0;
    for (qsizetype i = 0; i < qsizetype(s->lines.size()); ++i) {
        if (s->lines[size_t(i)].isKey())
            s->keysEnd = i + 1;
    }
}

ProfileDocument::Section* ProfileDocument::findSection(QStringView name) const
{
    return m_sectionIndex.value(NameRef{name}, nullptr);
}

const ProfileDocument::Line* ProfileDocument::findLine(QStringView section, QStringView key) const
{
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    const qsizetype at = s->find(key);
    return at < 0 ? nullptr : &s->lines[size_t(at)];
}

ProfileDocument::Section& ProfileDocument::sectionForWriting(const QString& name)
{
    if (Section* s = findSection(name))
        return *s;
    // Keep a blank line between the end of the file and the new section.
    if (!m_sections.empty()) {
        std::vector<Line>& lines = m_sections.back()->lines;
        if (lines.empty() || !isBlankLine(lines.back().text))
            lines.push_back(Line());
    } else if (!m_leading.isEmpty() && !isBlankLine(m_leading.back())) {
        m_leading.append(QString());
    }
    auto section = std::make_unique<Section>();
    section->header = u'[' + name + u']';
    section->name = name;
    section->lines.push_back(Line());
    section->indexed = true;
    m_sectionIndex.insert(NameRef{section->name}, section.get());
    m_sections.push_back(std::move(section));
    return *m_sections.back();
}

} // namespace tallix
