#include "log/LogFileLock.h"

namespace tallix {

std::mutex& logFileMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace tallix
