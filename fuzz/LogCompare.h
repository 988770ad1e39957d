#pragma once

// What two logs give their readers, compared record by record: the targets
// that change a log check the file they leave against the log as it is meant
// to turn out.
#include "FuzzSupport.h"
#include "log/LogReader.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <optional>

namespace tallix::fuzz {

inline quint64 bitsOf(double v)
{
    quint64 u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

inline bool sameRecord(const LogRecord& a, const LogRecord& b)
{
    return a.number == b.number && a.event == b.event && a.connection == b.connection &&
           a.user == b.user && bitsOf(a.start) == bitsOf(b.start) &&
           bitsOf(a.duration) == bitsOf(b.duration) && bitsOf(a.cost) == bitsOf(b.cost) &&
           a.unit == b.unit && a.received == b.received && a.sent == b.sent &&
           a.damaged == b.damaged;
}

// Every day, every record number a reader can ask for, and the counts;
// `skipped` days are left out.
inline void checkSameLog(const LogReader& a, const LogReader& b,
                         const std::vector<qint64>& skipped = {})
{
    const auto without = [&](std::vector<qint64> days) {
        std::erase_if(days, [&](qint64 d) {
            return std::find(skipped.begin(), skipped.end(), d) != skipped.end();
        });
        return days;
    };
    const std::vector<qint64> days = without(b.days());
    FUZZ_CHECK(without(a.days()) == days);
    for (const qint64 day : days) {
        FUZZ_CHECK(a.recordCount(day) == b.recordCount(day));
        FUZZ_CHECK(a.highestRecordNumber(day) == b.highestRecordNumber(day));
        const int highest = std::max(b.recordCount(day), b.highestRecordNumber(day));
        for (int n = -1; n <= highest + 1; ++n) {
            const std::optional<LogRecord> x = a.record(day, n);
            const std::optional<LogRecord> y = b.record(day, n);
            FUZZ_CHECK(bool(x) == bool(y));
            if (x)
                FUZZ_CHECK(sameRecord(*x, *y));
        }
    }
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::abort();
    }
    return file.readAll();
}

// A file written afresh: a new inode, so nothing known of the last input's
// file can be taken for this one.
inline void replaceFile(const QString& path, QByteArrayView bytes)
{
    QFile::remove(path);
    writeFile(path, bytes);
}

} // namespace tallix::fuzz
