// The log writer on an existing log: the look at the file's layout, the
// append in place at its end (the last section rewritten, a new section
// added, or an earlier day's section moved to the end), the whole rewrite of
// any other log, and the walk back through earlier days at a user change.
// Every append is checked against the same record added to the log read
// whole: the file must read back as that log, with every earlier record and
// the new one, nothing lost or doubled. A file that is no log stays as it
// was, and no journal is left behind.
//
// The input: a byte n, n bytes that choose the appends, and the log file.
#include "FuzzSupport.h"
#include "LogCompare.h"
#include "log/LogWriter.h"
#include "storage/ProfileDocument.h"
#include "storage/TailJournal.h"

#include <QFileInfo>
#include <cmath>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits>

using namespace tallix;
using namespace tallix::fuzz;

namespace {

QString folder;

const QString kNames[] = {QStringLiteral("Eintrag 1"), QStringLiteral("Zoë"),
                          QStringLiteral("Preis €"),   QStringLiteral("名前"),
                          QStringLiteral("[45290]"),   QStringLiteral("a=b"),
                          QStringLiteral(" blank "),   QString()};

double costFrom(FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return std::numeric_limits<double>::quiet_NaN();
    case 1:
        return std::numeric_limits<double>::infinity();
    case 2:
        return -input.ConsumeIntegralInRange(0, 1000) / 100.0;
    case 3:
        return 1e300;
    default:
        return input.ConsumeIntegralInRange(0, 100000) / 100.0;
    }
}

LogEntry entryFrom(FuzzedDataProvider& input, const std::vector<qint64>& days)
{
    LogEntry entry;
    entry.event = input.ConsumeBool() ? LogEvent::UserChanged : LogEvent::Offline;
    qint64 day = 45290;
    if (!days.empty()) {
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0: // the last day: its section is the file's end in the usual log
            day = days.back();
            break;
        case 1: // any day: an earlier one moves to the end
            day = days[input.ConsumeIntegralInRange<size_t>(0, days.size() - 1)];
            break;
        case 2: // a day without a section, near the others
            day = days.back() + input.ConsumeIntegralInRange(-3, 3);
            break;
        default:
            day = input.ConsumeIntegral<qint32>();
            break;
        }
    }
    entry.start = double(day) + input.ConsumeIntegralInRange(0, 999) / 1000.0;
    if (day < 0)
        entry.start = double(day) - input.ConsumeIntegralInRange(0, 999) / 1000.0;
    entry.now = entry.start + input.ConsumeIntegralInRange(0, 10000) / 1000.0;
    if (input.ConsumeBool())
        entry.duration = input.ConsumeIntegralInRange(-100, 100000) / 1000.0;
    entry.dialUp = input.ConsumeBool();
    entry.connection = kNames[input.ConsumeIntegralInRange(0, 7)];
    entry.user = kNames[input.ConsumeIntegralInRange(0, 7)];
    entry.unit =
        input.ConsumeBool() ? QStringLiteral("Euro") : kNames[input.ConsumeIntegralInRange(0, 7)];
    entry.cost = costFrom(input);
    entry.earlierParts = input.ConsumeIntegralInRange(-1, 3);
    if (input.ConsumeBool()) {
        entry.received = input.ConsumeIntegral<quint64>();
        entry.sent = input.ConsumeIntegral<quint32>();
    }
    return entry;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    initialise(argc, argv);
    folder = scratchFolder("logwriter");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chosen = std::min<size_t>(data[0] & 0x3f, size - 1);
    FuzzedDataProvider choose(data + 1, chosen);
    const QByteArrayView log(reinterpret_cast<const char*>(data) + 1 + chosen,
                             qsizetype(size - 1 - chosen));
    const int appends = 1 + choose.ConsumeIntegralInRange(0, 2);

    const QString path = folder + QStringLiteral("/Tallix.log");
    const QString defaultPath = folder + QStringLiteral("/default.log");
    replaceFile(path, log);
    const QString point = QStringLiteral(",");

    for (int step = 0; step < appends; ++step) {
        const QByteArray before = readFile(path);
        LogReader old(point);
        old.loadBytes(before);
        const LogEntry entry = entryFrom(choose, old.days());

        const LogWriteResult result = updateLogFile(path, defaultPath, entry, point);
        const QByteArray after = readFile(path);
        FUZZ_CHECK(!QFileInfo::exists(tailJournalPath(path)));
        FUZZ_CHECK(!QFileInfo::exists(defaultPath));
        if (isForeignToLog(before)) {
            FUZZ_CHECK(result.status == LogWriteResult::Status::NotALog);
            FUZZ_CHECK(after == before);
            return 0;
        }
        FUZZ_CHECK(result.status == LogWriteResult::Status::Written);

        // The same record added to the log read whole.
        ProfileDocument expected;
        expected.loadBytes(before);
        float expectedCost = 0;
        const int record = appendLogRecord(expected, entry, point, &expectedCost);
        FUZZ_CHECK(result.record == record);
        FUZZ_CHECK(bitsOf(result.cost) == bitsOf(expectedCost));
        // The walk back never leaves a negative cost (an earlier part's
        // negative cost in a damaged log adds to it, though).
        FUZZ_CHECK(result.cost >= 0);

        LogReader written(point);
        written.loadBytes(after);
        checkSameLog(written, LogReader(expected, point));
        const std::optional<LogRecord> added = written.record(result.day, result.record);
        FUZZ_CHECK(added && added->event == (entry.event == LogEvent::Offline ? kEventOffline
                                                                              : kEventUserChanged));
    }
    return 0;
}
