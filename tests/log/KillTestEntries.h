#pragma once

#include "log/LogWriter.h"

namespace tallix::test {

// The records the kill test appends, the same in the child that writes them
// and in the test that checks them: about seven a day, most of them user
// changes, so that the walk back often reads the day before. Most carry a
// data volume, every fourth none.
inline LogEntry killTestEntry(int i)
{
    LogEntry entry;
    entry.event = i % 3 == 2 ? LogEvent::Offline : LogEvent::UserChanged;
    entry.connection = QStringLiteral("Eintrag %1").arg(i % 2 + 1);
    entry.user = QStringLiteral("Nutzer %1").arg(i % 3 + 1);
    entry.start = 40000.0 + i * 0.15 + (i % 5) * 0.001;
    entry.now = entry.start + 0.1;
    entry.cost = (i % 3 + 1) * 1.25;
    entry.unit = QStringLiteral("Euro");
    if (i % 4 != 3) {
        entry.received = quint64(i) * 1000003 + 7;
        entry.sent = quint64(i) * 17;
    }
    return entry;
}

} // namespace tallix::test
