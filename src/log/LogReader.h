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
// it), but in one pass over its bytes that notes where each record's values
// lie; values are decoded and numbers parsed when a record is asked for.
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

    Status load(const QString& path);
    void loadBytes(QByteArray bytes);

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
    // Where the value of one key lies in m_bytes: offset << 16 | length
    // (values are cut to 2047 characters), or kAbsent.
    using Span = quint64;
    static constexpr Span kAbsent = ~Span(0);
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
        Span values[FieldCount] = {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent};
    };
    // A key line whose number lay far beyond the lines of its section so far:
    // settled when the section ends.
    struct Stray
    {
        int number;
        int field;
        Span value;
    };
    struct Day
    {
        qint64 day;
        // Record n at n, for 0 <= n < size; every record that can be counted
        // lies here.
        std::vector<Slot> dense;
        // Other numbers (negative ones, or far beyond the section's lines),
        // ascending.
        std::vector<std::pair<int, Slot>> sparse;
        int count = 0;   // records from 0 up
        int highest = 0; // records from 1 up
    };

    void parse();
    void finishDay(Day& day, qint64 keyLines, std::vector<Stray>& strays);
    const Day* findDay(qint64 day) const;
    const Slot* findSlot(const Day& day, int number) const;
    LogRecord makeRecord(const Slot& slot, int number) const;
    QByteArrayView valueOf(Span span) const;

    // The last text decoded for each field: names repeat from record to
    // record. So even const reads are not for concurrent threads.
    struct TextCache
    {
        QByteArrayView bytes;
        QString text;
    };

    QByteArray m_bytes;
    mutable TextCache m_cache[FieldCount];
    QString m_point;
    QByteArray m_pointBytes; // empty when the point cannot occur in the file
    std::vector<Day> m_days; // ascending by day, each day once
};

} // namespace tallix
