// The append journal beside a log: what a reader makes of it, and its
// replay by the writer. Journals are built by the writer's own function from
// the input's choices (whole, torn at any byte, or with a byte garbled, with
// or without the patch that turns a moved section's old lines into
// comments) or taken as they stand. Checked: a reader changes neither the
// log nor the journal and reads the log as the replay leaves it; a replay
// writes the journal's change exactly (nothing outside its tail and patch)
// or, for a journal that is not whole or does not fit, nothing at all;
// the journal is gone afterwards; a whole journal is always applied, and
// applied again it changes nothing.
//
// The input: a byte n, n bytes of choices, then the log and the new tail
// (split where the choices say).
#include "FuzzSupport.h"
#include "LogCompare.h"
#include "storage/TailJournal.h"

#include <QFileInfo>
#include <algorithm>
#include <fuzzer/FuzzedDataProvider.h>

using namespace tallix;
using namespace tallix::fuzz;

namespace {

QString folder;

enum class Kind
{
    Whole,
    Torn,
    Garbled,
    AsItStands,
};

// A number of bytes near the interesting ends of [0, limit].
qint64 pick(FuzzedDataProvider& choose, qint64 limit)
{
    switch (choose.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return 0;
    case 1:
        return limit;
    case 2:
        return std::max<qint64>(0, limit - choose.ConsumeIntegralInRange(0, 8));
    default:
        return choose.ConsumeIntegralInRange<qint64>(0, std::max<qint64>(0, limit));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    initialise(argc, argv);
    folder = scratchFolder("journal");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chosen = std::min<size_t>(data[0] & 0x1f, size - 1);
    FuzzedDataProvider choose(data + 1, chosen);
    const QByteArrayView rest(reinterpret_cast<const char*>(data) + 1 + chosen,
                              qsizetype(size - 1 - chosen));
    const auto kind = Kind(choose.ConsumeIntegralInRange(0, 3));
    const qsizetype split = qsizetype(pick(choose, rest.size()));
    const QByteArrayView log = rest.first(split);
    const QByteArrayView material = rest.sliced(split);

    QByteArray journal;
    bool whole = false;  // a journal the writer wrote completely, fitting the file
    QByteArray expected; // the log after it
    if (kind == Kind::AsItStands) {
        journal = material.toByteArray();
    } else {
        // The journal's change: the file as it stands is before it, after it
        // or part way through it.
        const qint64 offset = pick(choose, log.size());
        const QByteArrayView newTail = material;
        const int state = choose.ConsumeIntegralInRange(0, 2);
        qint64 oldLength = log.size();
        if (state == 1) // the file holds the new tail already: the old one was any length
            oldLength = offset + pick(choose, 64);
        else if (state == 2) // part way: the file ends anywhere between the two
            oldLength = offset + pick(choose, std::max<qint64>(0, log.size() - offset) + 64);
        std::optional<TailPatch> patch;
        QByteArray patchBytes;
        if (choose.ConsumeBool()) {
            const qint64 at = pick(choose, offset);
            const qint64 length = pick(choose, offset - at);
            patchBytes = QByteArray(qsizetype(length), ';');
            patch = TailPatch{at, patchBytes, patchBytes};
        }
        journal =
            tailJournal(offset, QByteArray(qsizetype(oldLength - offset), 'x'), newTail, patch);
        const qint64 newLength = offset + newTail.size();
        whole = log.size() >= std::min(oldLength, newLength) &&
                log.size() <= std::max(oldLength, newLength);
        expected = log.first(qsizetype(offset)).toByteArray();
        if (patch)
            expected.replace(qsizetype(patch->offset), patchBytes.size(), patchBytes);
        expected += newTail;
        if (kind == Kind::Torn && !journal.isEmpty()) {
            journal.truncate(qsizetype(pick(choose, journal.size() - 1)));
            whole = false;
        } else if (kind == Kind::Garbled && !journal.isEmpty()) {
            const qsizetype at = qsizetype(pick(choose, journal.size() - 1));
            journal[at] = char(journal[at] ^ (1 << choose.ConsumeIntegralInRange(0, 7)));
            whole = false;
        }
    }

    const QString path = folder + QStringLiteral("/Tallix.log");
    const QString journalPath = tailJournalPath(path);
    replaceFile(path, log);
    replaceFile(journalPath, journal);

    // What a reader sees, without changing anything.
    const std::optional<PendingTail> pending = pendingTailJournal(path, log.size());
    const QString point = QStringLiteral(",");
    LogReader reader(point);
    FUZZ_CHECK(reader.load(path) == LogReader::Status::Loaded);
    FUZZ_CHECK(readFile(path) == log);
    FUZZ_CHECK(readFile(journalPath) == journal);
    if (kind != Kind::AsItStands)
        FUZZ_CHECK(bool(pending) == whole || (!whole && kind != Kind::Whole));
    if (kind == Kind::Whole)
        FUZZ_CHECK(bool(pending) == whole);

    const TailReplay replay = replayTailJournal(path);
    FUZZ_CHECK(!QFileInfo::exists(journalPath));
    const QByteArray after = readFile(path);
    if (pending) {
        FUZZ_CHECK(replay == TailReplay::Applied);
        QByteArray mine = log.first(qsizetype(pending->offset)).toByteArray();
        mine.replace(qsizetype(pending->patchOffset), pending->patch.size(), pending->patch);
        mine += pending->tail;
        FUZZ_CHECK(after == mine);
        if (kind == Kind::Whole)
            FUZZ_CHECK(after == expected);
    } else {
        FUZZ_CHECK(replay == TailReplay::Discarded);
        FUZZ_CHECK(after == log);
    }

    // The reader read the log as the replay left it.
    LogReader replayed(point);
    replayed.loadBytes(after);
    checkSameLog(reader, replayed);

    // Nothing left to replay; a whole journal found again (a power cut after
    // the replay) changes nothing.
    FUZZ_CHECK(replayTailJournal(path) == TailReplay::None);
    if (pending) {
        writeFile(journalPath, journal);
        FUZZ_CHECK(replayTailJournal(path) == TailReplay::Applied);
        FUZZ_CHECK(readFile(path) == after);
    }
    return 0;
}
