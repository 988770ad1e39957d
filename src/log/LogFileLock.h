#pragma once

#include "storage/DataFile.h"

#include <QString>
#include <mutex>

namespace tallix {

// Everything in this process that reads or changes a log file takes turns on
// this lock: the appends (which rewrite the file's end in place, from another
// thread than the window's), the deletion of records, and the readers of the
// evaluation. So no reader ever sees an end half rewritten, and no deletion
// writes back a file that misses a record appended meanwhile.
std::mutex& logFileMutex();

// The lock between processes: the tray program's appends, the deletion of
// records, the evaluation window and `tallix report`/`export` agree on the
// log through a lock (flock) on the log file itself. Readers share it, a
// writer holds it alone, so a reader sees the log as it was before an append
// or as it is after it, and never meets an append's journal half done. A
// writer that replaces the file (a rename) leaves its lock on the old one;
// whoever waited for it finds the name moved on and takes the new file.
//
// The file is opened as a data file (storage/DataFile.h): a regular file, a
// link only of the user's own. The lock ends with the object.
class LogFileLock
{
public:
    enum class Mode
    {
        Read,  // shared; the file is opened for reading
        Write, // alone; the file is opened for reading and writing
    };

    // Waits for the lock.
    LogFileLock(const QString& path, Mode mode);
    ~LogFileLock();
    LogFileLock(const LogFileLock&) = delete;
    LogFileLock& operator=(const LogFileLock&) = delete;

    bool locked() const { return m_fd >= 0; }
    // Why there is no lock: the file is missing, or not one to open.
    DataFileStatus status() const { return m_status; }
    // The file locked, at its start; valid while the object lives.
    int handle() const { return m_fd; }

private:
    int m_fd = -1;
    DataFileStatus m_status = DataFileStatus::Unreadable;
};

} // namespace tallix
