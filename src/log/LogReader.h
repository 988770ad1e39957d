#pragma once

#include "common/Formatting.h"
#include "storage/ProfileDocument.h"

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
    explicit LogReader(ProfileDocument document, QString point = decimalPoint());

    Status load(const QString& path);

    // For deleting records: edit here, then save in the compact layout.
    const ProfileDocument& document() const { return m_doc; }
    ProfileDocument& document() { return m_doc; }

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
    std::optional<LogRecord> readRecord(const QString& section, int number) const;

    ProfileDocument m_doc;
    QString m_point;
};

} // namespace tallix
