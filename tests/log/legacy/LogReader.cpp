#include "log/legacy/LogReader.h"

#include "common/Windows1252.h"
#include "log/LogFileLock.h"
#include "log/LogFormat.h"
#include "storage/ProfileDocument.h"
#include "storage/ProfileValues.h"
#include "storage/TailJournal.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallix::legacy {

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
    // Words from both ends, which may overlap, folded alike.
    const auto folded = [](const char* a, const char* b, auto word) {
        decltype(word) x;
        decltype(word) y;
        std::memcpy(&x, a, sizeof x);
        std::memcpy(&y, b, sizeof y);
        return decltype(word)(x | decltype(word)(0x2020202020202020)) == y;
    };
    if (n >= 8)
        return folded(s, lower, quint64()) && folded(s + n - 8, lower + n - 8, quint64());
    if (n >= 4)
        return folded(s, lower, quint32()) && folded(s + n - 4, lower + n - 4, quint32());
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
    if (end - s > 19)
        return std::nullopt;
    quint64 value = 0;
    for (; s < end; ++s) {
        if (!isDigit(*s))
            return std::nullopt;
        value = value * 10 + quint64(*s - '0');
    }
    constexpr quint64 max = quint64(std::numeric_limits<qint64>::max());
    if (value > max + (negative ? 1 : 0))
        return std::nullopt;
    return negative ? qint64(0 - value) : qint64(value);
}

// Only names of up to 15 digits are listed as days (logDayOfSection), though
// a longer one is found by its name.
bool listed(qint64 day)
{
    constexpr qint64 bound = 999'999'999'999'999; // 15 digits
    return day >= -bound && day <= bound;
}

// Short texts compared in words rather than through a call.
inline bool sameBytes(const char* a, const char* b, size_t n)
{
    const auto word = [](const char* p) {
        quint64 w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    const auto half = [](const char* p) {
        quint32 w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8) {
            if (word(a + i) != word(b + i))
                return false;
        }
        return word(a + n - 8) == word(b + n - 8);
    }
    if (n >= 4)
        return half(a) == half(b) && half(a + n - 4) == half(b + n - 4);
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

constexpr quint64 kTens[] = {1,
                             10,
                             100,
                             1'000,
                             10'000,
                             100'000,
                             1'000'000,
                             10'000'000,
                             100'000'000,
                             1'000'000'000,
                             10'000'000'000,
                             100'000'000'000,
                             1'000'000'000'000,
                             10'000'000'000'000,
                             100'000'000'000'000,
                             1'000'000'000'000'000};

// Appends the run of digits at s to `mantissa` while it stays below 10^15,
// eight at a time where the text allows; false when it would not.
inline bool takeDigits(const char*& s, const char* end, quint64& mantissa)
{
    constexpr quint64 ones = 0x0101010101010101;
    while (end - s >= 8) {
        quint64 w;
        std::memcpy(&w, s, sizeof w);
        // Bytes 0x30..0x39 have the high nibble 3 before and after adding 6.
        const quint64 other =
            ((w & 0xF0 * ones) ^ 0x30 * ones) | (((w + 0x06 * ones) & 0xF0 * ones) ^ 0x30 * ones);
        const int run = other ? std::countr_zero(other) / 8 : 8;
        if (run > 0) {
            if (mantissa >= kTens[15 - run])
                return false;
            // The digits' values in the high bytes, zeros before them.
            quint64 d = (w & 0x0F * ones) << (8 * (8 - run));
            d = d * 10 + (d >> 8);
            d = (((d & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
                 (((d >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
                32;
            mantissa = mantissa * kTens[run] + d;
            s += run;
        }
        if (run < 8)
            return true;
    }
    for (; s < end && isDigit(*s); ++s) {
        if (mantissa >= kTens[14])
            return false;
        mantissa = mantissa * 10 + quint64(*s - '0');
    }
    return true;
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

} // namespace

// The pass: lines go in as they are read, each value goes straight into the
// slot of its record in the day being read.
class LogReader::Parser
{
public:
    explicit Parser(LogReader& reader) : m_reader(reader) {}

    // Handles the lines in [p, end) and returns where the first line without
    // its line end begins; with `last` that line is handled too.
    const char* lines(const char* p, const char* end, bool last)
    {
        while (p < end) {
            const char* newline = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            if (!newline && !last)
                return p;
            const char* lineEnd = newline ? newline : end;
            line(p, lineEnd);
            p = newline ? newline + 1 : end;
        }
        return p;
    }

    void finish()
    {
        endSection();
        auto& days = m_reader.m_days;
        if (!m_ascending) {
            // The first section of a name counts.
            std::stable_sort(days.begin(), days.end(),
                             [](const Day& a, const Day& b) { return a.day < b.day; });
            days.erase(std::unique(days.begin(), days.end(),
                                   [](const Day& a, const Day& b) { return a.day == b.day; }),
                       days.end());
        }
    }

private:
    // A key line whose number lay far beyond the lines of its section so
    // far: settled when the section ends.
    struct Stray
    {
        int number;
        int field;
        Value value;
    };

    void line(const char* s, const char* lineEnd)
    {
        while (s < lineEnd && isBlank(*s))
            ++s;
        if (s == lineEnd)
            return;
        if (*s == '[') {
            const char* close =
                static_cast<const char*>(std::memchr(s + 1, ']', size_t(lineEnd - s - 1)));
            if (close) {
                section(s + 1, close);
                return;
            }
        }
        if (!m_day)
            return;
        ++m_lines;

        // The record number, written as QString::number writes it.
        const char* k = s;
        const bool negative = *k == '-';
        if (negative)
            ++k;
        if (k == lineEnd || !isDigit(*k) ||
            (*k == '0' && (negative || (k + 1 < lineEnd && isDigit(k[1])))))
            return;
        qint64 number = 0;
        const char* digitsEnd = k;
        while (digitsEnd < lineEnd && isDigit(*digitsEnd) && digitsEnd - k < 11)
            number = number * 10 + (*digitsEnd++ - '0');
        if (negative)
            number = -number;
        if (number > std::numeric_limits<int>::max() || number < std::numeric_limits<int>::min())
            return;
        k = digitsEnd;
        if (k == lineEnd || *k != '_')
            return;
        ++k;

        // The suffix by its first letter (two begin with "u").
        int field = -1;
        const auto is = [&](const char* lower, qsizetype size, int which) {
            if (lineEnd - k < size || !sameLetters(k, lower, size))
                return false;
            k += size;
            field = which;
            return true;
        };
        if (k < lineEnd) {
            switch (static_cast<unsigned char>(*k) | 0x20) {
            case 'e':
                is("event", 5, Event);
                break;
            case 'v':
                is("verbindung", 10, Connection);
                break;
            case 'u':
                is("user", 4, User) || is("unit", 4, Unit);
                break;
            case 's':
                is("start", 5, Start);
                break;
            case 'd':
                is("duration", 8, Duration);
                break;
            case 'c':
                is("cost", 4, Cost);
                break;
            default:
                break;
            }
        }
        if (field < 0)
            return;
        while (k < lineEnd && isBlank(*k))
            ++k;
        if (k == lineEnd || *k != '=')
            return;

        // A number far beyond this section's lines cannot be counted; it
        // waits for the section's end instead of stretching the slots. Such a
        // line always comes before any line of its number that goes
        // straight into the slots, which are never shortened.
        Slot* slot = nullptr;
        if (number >= 0 && (number < qint64(m_day->size) || number <= 2 * m_lines + 64)) {
            slot = &dense(*m_day, size_t(number));
            if (slot->has(field))
                return; // the first line of a key counts
        }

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
        const Value value = field >= Start ? number_(v, vEnd) : text(field, v, vEnd);
        if (slot)
            slot->set(field, value);
        else
            m_strays.push_back(Stray{int(number), field, value});
    }

    void section(const char* name, const char* nameEnd)
    {
        endSection();
        while (name < nameEnd && isBlank(*name))
            ++name;
        while (nameEnd > name && isBlank(nameEnd[-1]))
            --nameEnd;
        const std::optional<qint64> number = dayOfName(name, nameEnd);
        if (!number)
            return;
        auto& days = m_reader.m_days;
        if (!days.empty() && *number <= days.back().day)
            m_ascending = false;
        days.push_back(Day{*number, m_reader.m_slots.size(), 0, 0, 0, -1});
        m_day = &days.back();
        m_lines = 0;
    }

    void endSection()
    {
        if (!m_day)
            return;
        Day& day = *m_day;
        // Every number that can be counted lies below this bound: counting up
        // to n takes n key lines.
        const qint64 bound = 2 * m_lines + 64;
        // Backwards, so that of two lines of a key the earlier one stays.
        for (auto it = m_strays.rbegin(); it != m_strays.rend(); ++it) {
            Slot* slot;
            if (it->number >= 0 && it->number < bound) {
                slot = &dense(day, size_t(it->number));
            } else {
                if (day.sparse < 0) {
                    day.sparse = int(m_reader.m_sparse.size());
                    m_reader.m_sparse.emplace_back();
                }
                Sparse& sparse = m_reader.m_sparse[size_t(day.sparse)];
                auto at = std::lower_bound(
                    sparse.begin(), sparse.end(), it->number,
                    [](const std::pair<int, Slot>& entry, int n) { return entry.first < n; });
                if (at == sparse.end() || at->first != it->number)
                    at = sparse.insert(at, {it->number, Slot{}});
                slot = &at->second;
            }
            slot->set(it->field, it->value);
        }
        m_strays.clear();

        const Slot* daySlots = m_reader.m_slots.data() + day.first;
        const auto exists = [&](size_t n) { return n < day.size && daySlots[n].has(Event); };
        while (exists(size_t(day.count)))
            ++day.count;
        while (exists(size_t(day.highest) + 1))
            ++day.highest;
        m_day = nullptr;
    }

    // The slot of record n of the day being read, made when missing: the
    // day's slots are the last ones.
    Slot& dense(Day& day, size_t n)
    {
        auto& all = m_reader.m_slots;
        if (n >= day.size) {
            day.size = quint32(n + 1);
            if (all.size() < day.first + day.size)
                all.resize(day.first + day.size);
        }
        return all[day.first + n];
    }

    // The common value, decimal digits with at most 15 significant ones, is
    // the integer of them over a power of ten, as the full parse gives it;
    // anything else goes to the full parse.
    Value number_(const char* v, const char* vEnd) const
    {
        static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const char* s = v;
        const bool negative = s < vEnd && *s == '-';
        if (s < vEnd && (negative || *s == '+'))
            ++s;
        const char* const digits = s;
        quint64 mantissa = 0;
        if (!takeDigits(s, vEnd, mantissa))
            return fullNumber(v, vEnd);
        const bool whole = s != digits;
        qsizetype decimals = 0;
        const QByteArray& point = m_reader.m_pointBytes;
        if (!point.isEmpty() && vEnd - s >= point.size() && *s == point.front() &&
            (point.size() == 1 ||
             std::memcmp(s + 1, point.constData() + 1, size_t(point.size() - 1)) == 0)) {
            s += point.size();
            const char* const fraction = s;
            if (!takeDigits(s, vEnd, mantissa))
                return fullNumber(v, vEnd);
            decimals = s - fraction;
        }
        if (s != vEnd || decimals > 22 || (!whole && decimals == 0))
            return fullNumber(v, vEnd);
        const double value = double(mantissa) / kPowers[decimals];
        return std::bit_cast<Value>(negative ? -value : value);
    }

    Value fullNumber(const char* v, const char* vEnd) const
    {
        const std::optional<double> parsed =
            parseProfileFloatBytes(QByteArrayView(v, vEnd - v), m_reader.m_pointBytes);
        return parsed ? std::bit_cast<Value>(*parsed) : kBadNumber;
    }

    // Names repeat from record to record: a text equal to one of the last
    // few of its field is kept once.
    Value text(int field, const char* v, const char* vEnd)
    {
        const size_t size = size_t(vEnd - v);
        Recent& recent = m_recent[field];
        const char* texts = m_reader.m_texts.constData();
        for (int i = 0; i < 4; ++i) {
            const Recent::Entry& entry = recent.entries[(recent.hit + i) & 3];
            if (entry.id != kNoText && entry.size == size &&
                sameBytes(v, texts + entry.offset, size)) {
                recent.hit = (recent.hit + i) & 3;
                return entry.id;
            }
        }
        QByteArray& all = m_reader.m_texts;
        const quint32 id = quint32(m_reader.m_spans.size());
        m_reader.m_spans.push_back(quint64(all.size()) << 16 | quint64(size));
        recent.entries[recent.next] = Recent::Entry{id, size, size_t(all.size())};
        recent.hit = recent.next;
        recent.next = (recent.next + 1) & 3;
        all.append(v, qsizetype(size));
        return id;
    }

    struct Recent
    {
        struct Entry
        {
            quint32 id = kNoText;
            size_t size = 0;
            size_t offset = 0;
        };
        Entry entries[4];
        int next = 0;
        int hit = 0; // the entry that matched last
    };

    LogReader& m_reader;
    Day* m_day = nullptr; // the section being read, null outside a day
    qint64 m_lines = 0;   // lines of that section so far
    std::vector<Stray> m_strays;
    bool m_ascending = true;
    Recent m_recent[kTextFields];
};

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

void* LogReader::allocateLarge(size_t bytes)
{
    constexpr size_t huge = size_t(2) << 20;
    if (bytes < 2 * huge)
        return ::operator new(bytes);
    const size_t rounded = (bytes + huge - 1) & ~(huge - 1);
    void* p = std::aligned_alloc(huge, rounded);
    if (!p)
        throw std::bad_alloc();
    madvise(p, rounded, MADV_HUGEPAGE); // only advice: without it the pages are small
    return p;
}

void LogReader::deallocateLarge(void* p, size_t bytes)
{
    if (bytes < 2 * (size_t(2) << 20))
        ::operator delete(p);
    else
        std::free(p);
}

void LogReader::clear()
{
    for (TextCache& cache : m_cache)
        cache = TextCache();
    m_texts.clear();
    m_spans.clear();
    m_days.clear();
    m_slots.clear();
    m_sparse.clear();
}

void LogReader::reserveFor(qint64 bytes)
{
    // A record the program writes takes some 160 bytes; a little more room
    // than that spares the copies of a growing vector.
    m_slots.reserve(size_t(bytes / 140 + 16));
    m_days.reserve(size_t(bytes / 1000 + 16));
}

LogReader::Status LogReader::load(const QString& path)
{
    clear();
    m_problem = DataFileStatus::Ok;
    const auto unreadable = [this](DataFileStatus why) {
        clear();
        m_problem = why;
        return Status::Unreadable;
    };
    // Shared with other readers; an append waits until this read is done.
    const LogFileLock lock(path, LogFileLock::Mode::Read);
    if (!lock.locked()) {
        if (lock.status() == DataFileStatus::Missing)
            return Status::Missing;
        return unreadable(lock.status());
    }
    const int fd = lock.handle();
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return unreadable(DataFileStatus::Unreadable);
    if (st.st_size > kMaxDataFileSize)
        return unreadable(DataFileStatus::TooLarge);
    // An append cut short by a crash reads as the next append will complete
    // it; only the writer changes the file or removes the journal.
    const std::optional<PendingTail> pending = pendingTailJournal(path, qint64(st.st_size));
    const qint64 fromFile = pending ? pending->offset : qint64(st.st_size);
    qint64 offset = 0;
    qsizetype fromTail = 0;
    // The next bytes: the file up to the journal's offset, then its tail.
    const auto read = [&](char* into, qsizetype room) -> qint64 {
        if (offset < fromFile) {
            for (;;) {
                const ssize_t n =
                    ::pread(fd, into, size_t(std::min<qint64>(room, fromFile - offset)), offset);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n > 0)
                    offset += n;
                if (n != 0 || !pending)
                    return n;
                break; // shorter than the journal says: the tail follows
            }
        }
        if (!pending)
            return 0;
        const qsizetype n = std::min(room, pending->tail.size() - fromTail);
        std::memcpy(into, pending->tail.constData() + fromTail, size_t(n));
        fromTail += n;
        return n;
    };

    // Pieces of the file through one buffer, as grep reads: a whole copy of
    // a large log would cost more in fresh memory than the pass itself.
    reserveFor(qint64(st.st_size));
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    qsizetype filled = 0;
    qint64 total = 0;
    bool atStart = true;
    Parser parser(*this);
    for (;;) {
        if (filled == buffer.size())
            buffer.resize(buffer.size() * 2); // a line longer than the buffer
        const qint64 got = read(buffer.data() + filled, buffer.size() - filled);
        if (got < 0)
            return unreadable(DataFileStatus::Unreadable);
        total += got;
        if (total > kMaxDataFileSize)
            return unreadable(DataFileStatus::TooLarge);
        filled += qsizetype(got);
        const bool last = got == 0;
        if (atStart && (filled >= 3 || last)) {
            atStart = false;
            if (QByteArrayView(buffer.constData(), filled).startsWith(kByteOrderMark)) {
                std::memmove(buffer.data(), buffer.constData() + 3, size_t(filled - 3));
                filled -= 3;
            }
        }
        if (atStart)
            continue;
        const char* rest = parser.lines(buffer.constData(), buffer.constData() + filled, last);
        filled -= rest - buffer.constData();
        std::memmove(buffer.data(), rest, size_t(filled));
        if (last)
            break;
    }
    parser.finish();
    return Status::Loaded;
}

void LogReader::loadBytes(QByteArrayView bytes)
{
    clear();
    if (bytes.startsWith(kByteOrderMark))
        bytes = bytes.sliced(3);
    reserveFor(bytes.size());
    Parser parser(*this);
    parser.lines(bytes.data(), bytes.data() + bytes.size(), true);
    parser.finish();
}

const LogReader::Day* LogReader::findDay(qint64 day) const
{
    const auto at = std::lower_bound(m_days.begin(), m_days.end(), day,
                                     [](const Day& d, qint64 n) { return d.day < n; });
    return at != m_days.end() && at->day == day ? &*at : nullptr;
}

const LogReader::Slot* LogReader::findSlot(const Day& day, int number) const
{
    if (number >= 0 && size_t(number) < day.size)
        return &m_slots[day.first + size_t(number)];
    if (day.sparse < 0)
        return nullptr;
    const Sparse& sparse = m_sparse[size_t(day.sparse)];
    const auto at = std::lower_bound(sparse.begin(), sparse.end(), number,
                                     [](const auto& entry, int n) { return entry.first < n; });
    return at != sparse.end() && at->first == number ? &at->second : nullptr;
}

LogRecord LogReader::makeRecord(const Slot& slot, int number) const
{
    LogRecord r;
    r.number = number;
    // Null when absent; else the text, decoded once for a run of records.
    const auto text = [&](int field) -> const QString* {
        const quint32 id = slot.texts[field];
        if (id == kNoText) {
            r.damaged = true;
            return nullptr;
        }
        TextCache& cache = m_cache[field];
        for (int i = 0; i < 4; ++i) {
            if (cache.ids[i] == id)
                return &cache.texts[i];
        }
        const int i = cache.next;
        cache.next = (i + 1) % 4;
        cache.ids[i] = id;
        const quint64 span = m_spans[id];
        cache.texts[i] = fromWindows1252(
            QByteArrayView(m_texts.constData() + (span >> 16), qsizetype(span & 0xFFFF)));
        return &cache.texts[i];
    };
    const auto number_ = [&](int field) {
        const Value value = slot.numbers[field - kTextFields];
        if (value == kAbsent || value == kBadNumber) {
            r.damaged = true;
            return 0.0;
        }
        return std::bit_cast<double>(value);
    };
    if (const QString* event = text(Event))
        r.event = *event;
    if (const QString* connection = text(Connection))
        r.connection = *connection;
    if (const QString* user = text(User))
        r.user = *user;
    r.start = number_(Start);
    r.duration = number_(Duration);
    r.cost = number_(Cost);
    if (const QString* unit = text(Unit))
        r.unit = *unit;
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
    if (!slot || !slot->has(Event))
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
        result.push_back(makeRecord(m_slots[d->first + size_t(n)], n));
    return result;
}

} // namespace tallix::legacy
