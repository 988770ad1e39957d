#pragma once

#include "common/Formatting.h"
#include "log/LogFormat.h"

#include <QString>
#include <functional>
#include <optional>

namespace tallix {

class ProfileDocument;

// Making sure a log file exists before a record goes into it.
struct LogFileCheck
{
    enum class Status
    {
        Existed,    // a file was there already (at `path`)
        Created,    // a new file holding only the header line
        NotCreated, // creating it failed: a failure of CheckLogFileExist, step 0
    };
    Status status = Status::Existed;
    // The log path to use from now on: the given one, or the default one
    // when the given one's folder does not exist.
    QString path;
    // The folder of the given path was missing: tell the user (message
    // newLogFileText with the given path) and keep `path` as the new log path.
    bool movedToDefault = false;

    bool ok() const { return status != Status::NotCreated; }
};

// The file part of CheckLogFileExist. `now` dates the header line.
LogFileCheck checkLogFile(const QString& path, const QString& defaultPath, double now);

// One record as the engine hands it over.
struct LogEntry
{
    LogEvent event = LogEvent::Offline;
    // Without dial-up networking (GetOnline 0) the connection is not known
    // and is logged as "Unbekannt".
    bool dialUp = true;
    QString connection;
    QString user;
    double start = 0; // StartTime
    double now = 0;   // the duration runs up to here
    // The duration when it is known apart from the wall clock (which may
    // have changed meanwhile); otherwise now - start.
    std::optional<double> duration;
    double cost = 0; // the running cost of the whole connection (LastCost)
    // How many user-change records this connection has logged before; the
    // walk back takes no more off than these. A record left behind by a
    // crashed run belongs to no running connection. -1: as many as the log
    // shows.
    int earlierParts = -1;
    QString unit; // Einheit
    // Bytes received and sent in the logged time; none when nothing counted
    // them.
    std::optional<quint64> received, sent;
};

struct LogWriteResult
{
    enum class Status
    {
        Written,
        NotCreated, // no log file could be created: failure report of CheckLogFileExist
        NotOpened,  // the log could not be read: message 7327, nothing written
        NotSaved,   // writing it back failed: failure report of UpdateLog; the old file stays
        NotALog,    // the file holds something else (no day section): left as it is
    };
    Status status = Status::Written;
    // The last step reached, numbered as in the failure report of UpdateLog
    // (0 checking the file ... 9 writing it back); 0 for CheckLogFileExist.
    int step = 0;
    LogFileCheck check;
    qint64 day = 0;  // section of the record
    int record = -1; // its number there
    float cost = 0;  // what was written as its cost
    // Only the end of the file was written (the record's day's section, in
    // place or moved to the end); otherwise the file was written anew.
    bool inPlace = false;

    bool ok() const { return status == Status::Written; }
};

// UpdateLog on the file: checks the file (see checkLogFile), adds the record
// and writes it back so that a failure or a crash at any moment loses this
// record only. In a log in the writer's own layout only the section of the
// record's day is read, rebuilt and written again, at the end of the file
// through a journal (storage/TailJournal.h): in place when it is the last
// section, as a new last section when the day has none, and otherwise moved
// to the end, its old lines turned into comments of the same length (a log
// whose last section is dated later). The first append of a run passes once
// over the file for where its sections lie, piece by piece; that is kept for
// as long as the file stays as it was left. Any other log is read whole and
// written back whole and atomically. Floats use `point` as decimal
// separator.
LogWriteResult updateLogFile(const QString& path, const QString& defaultPath, const LogEntry& entry,
                             const QString& point = decimalPoint());

// Looks at the end of the log, as the first append of a run would, and
// keeps its last section if it is in the writer's layout. Does nothing when
// it is known already, and never changes the log (beyond completing an
// append cut short by a crash).
void indexLogFile(const QString& path);

// A file that holds no day section and anything but blank lines, comments
// and the header line of a new log is not a log: it is never written over.
bool isForeignToLog(QByteArrayView bytes);

// Adds the record to a loaded log: the record number is the first one of the
// day without a start key, so a record damaged there is written over.
// Returns that number and sets `*writtenCost`.
int appendLogRecord(ProfileDocument& log, const LogEntry& entry, const QString& point,
                    float* writtenCost = nullptr);

// The section of a day as far as a walk back through the log needs it: a
// document holding the section named after the day, or null when the log
// has no such section.
using LogDayLookup = std::function<const ProfileDocument*(qint64 day)>;

// As above, with `daySection` holding (at least) the section of the record's
// day and `earlierDays` giving the sections before it.
int appendLogRecord(ProfileDocument& daySection, const LogDayLookup& earlierDays,
                    const LogEntry& entry, const QString& point, float* writtenCost = nullptr);

// The running cost of a connection minus the costs of the user-change
// records written for it before, walking back from the new record (already
// in the log, at least its event key) through the sections of earlier days.
// Never negative. At most `earlierParts` records come off (-1: no limit).
float deleteOverlappingCost(const LogDayLookup& days, float cost, qint64 day,
                            const QString& point = decimalPoint(), int earlierParts = -1);

} // namespace tallix
