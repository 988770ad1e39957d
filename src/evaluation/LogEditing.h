#pragma once

#include "evaluation/LogTable.h"

#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace tallix {

class ProfileDocument;

using LogTableCells = std::array<QString, LogColumnCount>;

// What removing one table row did to the log.
struct DeletedLogEntry
{
    bool deleted = false; // a record matched and is gone
    qint64 day = 0;
    int record = -1;
    double duration = 0;
    double cost = 0;
};

// Removes the first record of the row's day whose start, end, duration,
// cost, connection and user read as the row's cells (without regard to
// case); the records above it move down one number, and a day left without
// records loses its section. An empty or unreadable date cell (the table's
// empty last row) matches nothing.
DeletedLogEntry deleteLogEntry(ProfileDocument& log, const LogTableCells& cells,
                               const EvaluationFormat& format);

struct LogDeletion
{
    enum class Status
    {
        Done,
        NotOpened, // the log could not be read: nothing deleted
        NotSaved,  // writing it back failed: the file is as it was
    };
    Status status = Status::Done;
    std::vector<DeletedLogEntry> entries; // one per row, in order
};

// Deletes the rows' records from the log file in the order given and writes
// the file back once, atomically, if anything changed. The file is streamed
// through once: only a piece of it and one day's section are held at a time,
// and only the sections of the rows' days are parsed. `afterRow` is called
// with the number of rows done.
LogDeletion deleteLogEntries(const QString& path, const std::vector<LogTableCells>& rows,
                             const EvaluationFormat& format,
                             const std::function<void(int)>& afterRow = {});

} // namespace tallix
