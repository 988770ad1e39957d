#pragma once

#include <mutex>

namespace tallix {

// Everything in this process that reads or changes a log file takes turns on
// this lock: the appends (which rewrite the file's end in place, from another
// thread than the window's), the deletion of records, and the readers of the
// evaluation. So no reader ever sees an end half rewritten, and no deletion
// writes back a file that misses a record appended meanwhile.
std::mutex& logFileMutex();

} // namespace tallix
