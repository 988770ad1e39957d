#include "log/LogReader.h"

#include "common/Windows1252.h"
#include "log/LogFormat.h"
#include "storage/ProfileDocument.h"
#include "storage/ProfileValues.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <limits>

namespace tallix {

QString LogRecord::connectionOrUnknown() const
{
    return connection.value_or(kUnknownName);
}

QString LogRecord::userOrUnknown() const
{
    return user.value_or(kUnknownName);
}

namespace {

// The blanks the profile document trims: ASCII only.
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// ASCII letters without regard to case: `lower` is a lower-case letter, and
// no other Windows-1252 character folds to one.
inline bool sameLetters(const char* s, const char* lower, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        if ((static_cast<unsigned char>(s[i]) | 0x20) != static_cast<unsigned char>(lower[i]))
            return false;
    }
    return true;
}

// The day a section name stands for when it is the name logSectionName
// gives: "-" or nothing, then digits without a leading zero.
std::optional<qint64> dayOfName(const char* s, const char* end)
{
    const bool negative = s < end && *s == '-';
    if (negative)
        ++s;
    if (s == end || (*s == '0' && (end - s > 1 || negative)))
        return std::nullopt;
    // 19 digits hold every qint64 but its lowest; that one is never a day.
    if (end - s > 19)
        return std::nullopt;
    quint64 value = 0;
    for (; s < end; ++s) {
        if (!isDigit(*s))
            return std::nullopt;
        value = value * 10 + quint64(*s - '0');
    }
    if (value > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return negative ? -qint64(value) : qint64(value);
}

// Only names of up to 15 digits are listed as days (logDayOfSection), though
// a longer one is found by its name.
bool listed(qint64 day)
{
    constexpr qint64 bound = 999'999'999'999'999; // 15 digits
    return day >= -bound && day <= bound;
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

} // namespace

LogReader::LogReader(QString point) : m_point(std::move(point))
{
    // A point with a character the code page lacks never occurs in the file:
    // then no fraction reads, as with an empty one.
    const QByteArray encoded = toWindows1252(m_point);
    if (fromWindows1252(encoded) == m_point)
        m_pointBytes = encoded;
}

LogReader::LogReader(const ProfileDocument& document, QString point) : LogReader(std::move(point))
{
    loadBytes(document.toBytes());
}

LogReader::Status LogReader::load(const QString& path)
{
    loadBytes(QByteArray());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QFileInfo::exists(path) ? Status::Unreadable : Status::Missing;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Status::Unreadable;
    loadBytes(std::move(bytes));
    return Status::Loaded;
}

void LogReader::loadBytes(QByteArray bytes)
{
    for (TextCache& cache : m_cache)
        cache = TextCache();
    m_bytes = std::move(bytes);
    parse();
}

// One pass over the lines: a section line opens a day (or a section passed
// over), a key line of a record number and one of the seven suffixes notes
// where its value lies; every other line carries nothing for the log.
void LogReader::parse()
{
    m_days.clear();
    const char* const base = m_bytes.constData();
    const char* const end = base + m_bytes.size();
    const char* p = base;
    if (QByteArrayView(m_bytes).startsWith(QByteArrayView(kByteOrderMark)))
        p += 3;

    Day* day = nullptr; // the section being read, null outside a day
    qint64 lines = 0;   // lines of that section so far
    std::vector<Stray> strays;
    size_t lastSize = 8;
    bool ascending = true;

    const auto finish = [&] {
        if (day) {
            finishDay(*day, lines, strays);
            lastSize = std::max<size_t>(day->dense.size(), 1);
        }
        day = nullptr;
    };

    while (p < end) {
        const char* newline = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = newline ? newline : end;
        const char* s = p;
        p = newline ? newline + 1 : end;
        while (s < lineEnd && isBlank(*s))
            ++s;
        if (s == lineEnd)
            continue;

        if (*s == '[') {
            const char* close =
                static_cast<const char*>(std::memchr(s + 1, ']', size_t(lineEnd - s - 1)));
            if (close) {
                finish();
                const char* nameBegin = s + 1;
                const char* nameEnd = close;
                while (nameBegin < nameEnd && isBlank(*nameBegin))
                    ++nameBegin;
                while (nameEnd > nameBegin && isBlank(nameEnd[-1]))
                    --nameEnd;
                if (const std::optional<qint64> number = dayOfName(nameBegin, nameEnd)) {
                    if (!m_days.empty() && *number <= m_days.back().day)
                        ascending = false;
                    m_days.push_back(Day{*number, {}, {}, 0, 0});
                    day = &m_days.back();
                    day->dense.reserve(lastSize);
                    lines = 0;
                }
                continue;
            }
        }
        if (!day)
            continue;
        ++lines;

        {
            // The record number, written as QString::number writes it.
            const char* k = s;
            const bool negative = *k == '-';
            if (negative)
                ++k;
            if (k == lineEnd || !isDigit(*k) ||
                (*k == '0' && (negative || (k + 1 < lineEnd && isDigit(k[1])))))
                continue;
            qint64 number = 0;
            const char* digitsEnd = k;
            while (digitsEnd < lineEnd && isDigit(*digitsEnd) && digitsEnd - k < 11)
                number = number * 10 + (*digitsEnd++ - '0');
            if (negative)
                number = -number;
            if (number > std::numeric_limits<int>::max() ||
                number < std::numeric_limits<int>::min())
                continue;
            k = digitsEnd;
            if (k == lineEnd || *k != '_')
                continue;
            ++k;

            // The suffix without regard to case.
            static constexpr struct
            {
                const char* lower;
                qsizetype size;
                int field;
            } kSuffixes[] = {
                {"event", 5, Event}, {"verbindung", 10, Connection}, {"user", 4, User},
                {"start", 5, Start}, {"duration", 8, Duration},      {"cost", 4, Cost},
                {"unit", 4, Unit},
            };
            int field = -1;
            for (const auto& suffix : kSuffixes) {
                if (lineEnd - k >= suffix.size && sameLetters(k, suffix.lower, suffix.size)) {
                    k += suffix.size;
                    field = suffix.field;
                    break;
                }
            }
            if (field < 0)
                continue;
            while (k < lineEnd && isBlank(*k))
                ++k;
            if (k == lineEnd || *k != '=')
                continue;

            // The value: blanks trimmed, one pair of quotes dropped, cut.
            const char* v = k + 1;
            const char* vEnd = lineEnd;
            while (v < vEnd && isBlank(*v))
                ++v;
            while (vEnd > v && isBlank(vEnd[-1]))
                --vEnd;
            if (vEnd - v >= 2 && *v == '"' && vEnd[-1] == '"') {
                ++v;
                --vEnd;
            }
            vEnd = std::min(vEnd, v + ProfileDocument::MaxValueLength);
            const Span span = Span(v - base) << 16 | Span(vEnd - v);

            // A number far beyond this section's lines cannot be counted;
            // it waits for the section's end instead of stretching the slots.
            if (number >= 0 && (number < qint64(day->dense.size()) || number <= 2 * lines + 64)) {
                if (number >= qint64(day->dense.size()))
                    day->dense.resize(size_t(number) + 1);
                Span& slot = day->dense[size_t(number)].values[field];
                if (slot == kAbsent) // the first line of a key counts
                    slot = span;
            } else {
                strays.push_back(Stray{int(number), field, span});
            }
        }
    }
    finish();

    if (!ascending) {
        // The first section of a name counts.
        std::stable_sort(m_days.begin(), m_days.end(),
                         [](const Day& a, const Day& b) { return a.day < b.day; });
        m_days.erase(std::unique(m_days.begin(), m_days.end(),
                                 [](const Day& a, const Day& b) { return a.day == b.day; }),
                     m_days.end());
    }
}

void LogReader::finishDay(Day& day, qint64 lines, std::vector<Stray>& strays)
{
    // Every number that can be counted is below this bound: counting up to n
    // takes n key lines.
    const qint64 bound = 2 * lines + 64;
    for (const Stray& stray : strays) {
        if (stray.number >= 0 && stray.number < bound) {
            if (size_t(stray.number) >= day.dense.size())
                day.dense.resize(size_t(stray.number) + 1);
            // Spans order as their offsets do: the earlier line counts.
            Span& slot = day.dense[size_t(stray.number)].values[stray.field];
            slot = std::min(slot, stray.value);
            continue;
        }
        auto at = std::lower_bound(day.sparse.begin(), day.sparse.end(), stray.number,
                                   [](const auto& entry, int n) { return entry.first < n; });
        if (at == day.sparse.end() || at->first != stray.number)
            at = day.sparse.insert(at, {stray.number, Slot{}});
        Span& slot = at->second.values[stray.field];
        slot = std::min(slot, stray.value);
    }
    strays.clear();

    const auto exists = [&](size_t n) {
        return n < day.dense.size() && day.dense[n].values[Event] != kAbsent;
    };
    while (exists(size_t(day.count)))
        ++day.count;
    while (exists(size_t(day.highest) + 1))
        ++day.highest;
    if (day.dense.capacity() > day.dense.size() + day.dense.size() / 2 + 4)
        day.dense.shrink_to_fit();
}

const LogReader::Day* LogReader::findDay(qint64 day) const
{
    const auto at = std::lower_bound(m_days.begin(), m_days.end(), day,
                                     [](const Day& d, qint64 n) { return d.day < n; });
    return at != m_days.end() && at->day == day ? &*at : nullptr;
}

const LogReader::Slot* LogReader::findSlot(const Day& day, int number) const
{
    if (number >= 0 && size_t(number) < day.dense.size())
        return &day.dense[size_t(number)];
    const auto at = std::lower_bound(day.sparse.begin(), day.sparse.end(), number,
                                     [](const auto& entry, int n) { return entry.first < n; });
    return at != day.sparse.end() && at->first == number ? &at->second : nullptr;
}

QByteArrayView LogReader::valueOf(Span span) const
{
    return QByteArrayView(m_bytes.constData() + (span >> 16), qsizetype(span & 0xFFFF));
}

LogRecord LogReader::makeRecord(const Slot& slot, int number) const
{
    LogRecord r;
    r.number = number;
    const auto text = [&](int field) -> std::optional<QString> {
        const Span span = slot.values[field];
        if (span == kAbsent) {
            r.damaged = true;
            return std::nullopt;
        }
        // Names repeat from record to record: decode each once in a row.
        const QByteArrayView bytes = valueOf(span);
        TextCache& cache = m_cache[field];
        if (cache.bytes != bytes) {
            cache.bytes = bytes;
            cache.text = fromWindows1252(bytes);
        }
        return cache.text;
    };
    const auto number_ = [&](int field) {
        const Span span = slot.values[field];
        if (span == kAbsent) {
            r.damaged = true;
            return 0.0;
        }
        const std::optional<double> value = parseProfileFloatBytes(valueOf(span), m_pointBytes);
        if (!value)
            r.damaged = true;
        return value.value_or(0.0);
    };
    r.event = *text(Event);
    r.connection = text(Connection);
    r.user = text(User);
    r.start = number_(Start);
    r.duration = number_(Duration);
    r.cost = number_(Cost);
    r.unit = text(Unit).value_or(QString());
    return r;
}

std::vector<qint64> LogReader::days() const
{
    return days(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

std::vector<qint64> LogReader::days(qint64 first, qint64 last) const
{
    std::vector<qint64> result;
    for (const Day& d : m_days) {
        if (d.day >= first && d.day <= last && listed(d.day))
            result.push_back(d.day);
    }
    return result;
}

bool LogReader::hasDay(qint64 day) const
{
    return findDay(day) != nullptr;
}

int LogReader::recordCount(qint64 day) const
{
    const Day* d = findDay(day);
    return d ? d->count : 0;
}

int LogReader::highestRecordNumber(qint64 day) const
{
    const Day* d = findDay(day);
    return d ? d->highest : 0;
}

std::optional<LogRecord> LogReader::record(qint64 day, int number) const
{
    const Day* d = findDay(day);
    const Slot* slot = d ? findSlot(*d, number) : nullptr;
    if (!slot || slot->values[Event] == kAbsent)
        return std::nullopt;
    return makeRecord(*slot, number);
}

std::vector<LogRecord> LogReader::records(qint64 day) const
{
    std::vector<LogRecord> result;
    const Day* d = findDay(day);
    if (!d)
        return result;
    result.reserve(size_t(d->count));
    for (int n = 0; n < d->count; ++n)
        result.push_back(makeRecord(d->dense[size_t(n)], n));
    return result;
}

} // namespace tallix
