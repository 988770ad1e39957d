#pragma once

#include "common/Formatting.h"
#include "storage/DataFile.h"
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
    // Bytes received and sent; none when the record does not say (older
    // records) or says it in no whole number.
    std::optional<quint64> received, sent;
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

    // Read in pieces: the whole file is never held. Shares the log's lock
    // with other readers (log/LogFileLock.h) and writes nothing: an append
    // cut short by a crash is read as the writer will complete it. Only a
    // regular file up to kMaxDataFileSize is read; problem() tells why a
    // file was Unreadable.
    Status load(const QString& path);
    DataFileStatus problem() const { return m_problem; }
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
    // A key's value as the pass keeps it: for a name, the index of its text
    // in m_spans; for a number, the double's bits, or kBadNumber when it does
    // not parse. kAbsent when the key is missing.
    using Value = quint64;
    static constexpr Value kAbsent = ~Value(0);
    static constexpr Value kBadNumber = ~Value(1); // a NaN no parse gives
    static constexpr quint32 kNoText = ~quint32(0);
    // Names first, then numbers: each kind has its own array in a slot.
    enum Field
    {
        Event,
        Connection,
        User,
        Unit,
        Start,
        Duration,
        Cost,
        RxBytes,
        TxBytes,
        FieldCount,
    };
    static constexpr int kTextFields = Start;
    // 56 bytes a record: a log of decades holds millions of them.
    struct Slot
    {
        Value numbers[FieldCount - kTextFields] = {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent};
        quint32 texts[kTextFields] = {kNoText, kNoText, kNoText, kNoText};

        bool has(int field) const
        {
            return field < kTextFields ? texts[field] != kNoText
                                       : numbers[field - kTextFields] != kAbsent;
        }
        void set(int field, Value value)
        {
            if (field < kTextFields)
                texts[field] = quint32(value);
            else
                numbers[field - kTextFields] = value;
        }
    };
    // Large arrays on huge pages where the system allows: a fresh page costs
    // a fault, and 4 KB ones cost thousands for a long log.
    template <typename T> struct LargeAllocator
    {
        using value_type = T;
        LargeAllocator() = default;
        template <typename U> LargeAllocator(const LargeAllocator<U>&) {}
        T* allocate(size_t n) { return static_cast<T*>(allocateLarge(n * sizeof(T))); }
        void deallocate(T* p, size_t n) { deallocateLarge(p, n * sizeof(T)); }
        template <typename U> bool operator==(const LargeAllocator<U>&) const { return true; }
    };
    static void* allocateLarge(size_t bytes);
    static void deallocateLarge(void* p, size_t bytes);
    struct Day
    {
        qint64 day;
        // Record n at m_slots[first + n], for 0 <= n < size; every record
        // that can be counted lies there.
        size_t first = 0;
        quint32 size = 0;
        int count = 0;   // records from 0 up
        int highest = 0; // records from 1 up
        // Other numbers (negative ones, or far beyond the section's lines)
        // in m_sparse[sparse], ascending; -1 when there are none.
        int sparse = -1;
    };
    using Sparse = std::vector<std::pair<int, Slot>>;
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
        quint32 ids[4] = {kNoText, kNoText, kNoText, kNoText};
        QString texts[4];
        int next = 0;
    };

    QByteArray m_texts; // the names' bytes, each repeated run once
    // Where each name lies in m_texts: offset << 16 | length (values are cut
    // to 2047 characters).
    std::vector<quint64> m_spans;
    mutable TextCache m_cache[kTextFields];
    QString m_point;
    DataFileStatus m_problem = DataFileStatus::Ok;
    QByteArray m_pointBytes;                      // empty when the point cannot occur in the file
    std::vector<Day, LargeAllocator<Day>> m_days; // ascending by day, each day once
    std::vector<Slot, LargeAllocator<Slot>> m_slots; // the days' records in file order
    std::vector<Sparse> m_sparse;
};

} // namespace tallix
