#pragma once

#include "common/Formatting.h"
#include "storage/ProfileDocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

namespace tallix {

// One record as the readers see it. A damaged record (a key missing, a
// number that does not parse) still reads: numbers as 0, the unit empty,
// connection and user as absent.
struct LogRecord
{
    int number = 0;
    QString event;
    std::optional<QString> connection;
    std::optional<QString> user;
    double start = 0;
    double duration = 0;
    double cost = 0;
    QString unit;
    bool damaged = false;

    // What the table and the charts show: "Unbekannt" when absent.
    QString connectionOrUnknown() const;
    QString userOrUnknown() const;
};

// Read access to the log for the evaluation window. A record exists while
// its section has the event key of its number; records are counted from 0
// upward and the first missing number ends them.
//
// The file is read as the profile document reads it (names without regard
// to case, the first section of a name and the first line of a key count,
// blanks around "=" and one pair of quotes around a value are no part of
// it), but in one pass over its bytes that puts each value in its record's
// slot: numbers parsed, names kept as bytes and decoded when a record is
// asked for.
class LogReader
{
public:
    enum class Status
    {
        Loaded,
        Missing,    // no file: an empty log, nothing to tell the user
        Unreadable, // the file is there but cannot be read
    };

    explicit LogReader(QString point = decimalPoint());
    // The document as it would be saved; text it cannot hold in Windows-1252
    // reads as "?".
    explicit LogReader(const ProfileDocument& document, QString point = decimalPoint());

    // Read in pieces: the whole file is never held.
    Status load(const QString& path);
    void loadBytes(QByteArrayView bytes);

    // Days that have a section, ascending; sections whose name is not a day
    // number are passed over.
    std::vector<qint64> days() const;
    std::vector<qint64> days(qint64 first, qint64 last) const;
    bool hasDay(qint64 day) const;

    // Records 0 .. recordCount - 1 exist.
    int recordCount(qint64 day) const;
    // The log table's count: from 0 up while the next number has an event
    // key, so a missing record 0 does not hide the ones above it. 0 for a
    // day without records.
    int highestRecordNumber(qint64 day) const;
    // Empty when the record has no event key.
    std::optional<LogRecord> record(qint64 day, int number) const;
    std::vector<LogRecord> records(qint64 day) const;

private:
    // A key's value as the pass keeps it: for a name, where its text lies in
    // m_texts (offset << 16 | length; values are cut to 2047 characters); for
    // a number, the double's bits, or kBadNumber when it does not parse.
    // kAbsent when the key is missing.
    using Value = quint64;
    static constexpr Value kAbsent = ~Value(0);
    static constexpr Value kBadNumber = ~Value(1); // a NaN no parse gives
    enum Field
    {
        Event,
        Connection,
        User,
        Start,
        Duration,
        Cost,
        Unit,
        FieldCount,
    };
    struct Slot
    {
        Value values[FieldCount] = {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent};
    };
    struct Day
    {
        qint64 day;
        // Record n at m_slots[first + n], for 0 <= n < size; every record
        // that can be counted lies there.
        size_t first = 0;
        size_t size = 0;
        // Other numbers (negative ones, or far beyond the section's lines),
        // ascending.
        std::vector<std::pair<int, Slot>> sparse;
        int count = 0;   // records from 0 up
        int highest = 0; // records from 1 up
    };
    class Parser;

    void clear();
    const Day* findDay(qint64 day) const;
    const Slot* findSlot(const Day& day, int number) const;
    void reserveFor(qint64 bytes);
    LogRecord makeRecord(const Slot& slot, int number) const;

    // The last texts decoded for each field: names repeat from record to
    // record. So even const reads are not for concurrent threads.
    struct TextCache
    {
        Value spans[4] = {kAbsent, kAbsent, kAbsent, kAbsent};
        QString texts[4];
        int next = 0;
    };

    QByteArray m_texts; // the names' bytes, each repeated run once
    mutable TextCache m_cache[FieldCount];
    QString m_point;
    QByteArray m_pointBytes;   // empty when the point cannot occur in the file
    std::vector<Day> m_days;   // ascending by day, each day once
    std::vector<Slot> m_slots; // the days' records in file order
};

} // namespace tallix
