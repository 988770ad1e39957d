#pragma once

#include "log/LogReader.h"

#include <QString>
#include <vector>

namespace tallix::test {

// Every record of a log, day by day in file order; none when it cannot be
// read.
inline std::vector<LogRecord> logRecordsOf(const QString& path)
{
    LogReader reader;
    if (reader.load(path) != LogReader::Status::Loaded)
        return {};
    std::vector<LogRecord> all;
    for (const qint64 day : reader.days()) {
        for (const LogRecord& r : reader.records(day))
            all.push_back(r);
    }
    return all;
}

} // namespace tallix::test
