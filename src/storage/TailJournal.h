#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace tallix {

// Rewriting the end of a file in place without a window in which a crash
// leaves it torn: the new tail goes first into a journal beside the file
// (synced, with a checksum), then into the file, and the journal is removed.
// A journal found later is complete only if its checksum holds; a complete
// one is applied again (which changes nothing when it had been applied), an
// incomplete one is thrown away, since the file was not touched before the
// journal was whole on disk.
//
// A journal may carry one more change of the same kind: bytes before the
// tail replaced by as many others (a patch), applied together with the tail.

QString tailJournalPath(const QString& path);

// Bytes at `offset`, before the tail, that become `after` (as long as
// `before`).
struct TailPatch
{
    qint64 offset = 0;
    QByteArrayView before;
    QByteArrayView after;
};

// The journal of replacing the bytes from `offset` on (`oldTail`, up to the
// end of the file) by `newTail`, and of applying `patch` when there is one.
QByteArray tailJournal(qint64 offset, QByteArrayView oldTail, QByteArrayView newTail,
                       const std::optional<TailPatch>& patch = std::nullopt);

// Replaces the file's bytes from `offset` to its end (`oldTail`) by `newTail`,
// applies `patch` (which must lie before `offset`) and syncs. On failure the
// file is put back as it was where that is possible; otherwise the journal
// stays, and the next replay completes the change.
bool writeTailDurably(const QString& path, qint64 offset, QByteArrayView oldTail,
                      QByteArrayView newTail, const std::optional<TailPatch>& patch = std::nullopt);

enum class TailReplay
{
    None,      // no journal
    Applied,   // a complete journal was applied and removed
    Discarded, // a torn journal, or one that does not fit the file, was removed
    Failed,    // the file could not be written; the journal stays
};

// To be called by the file's writer, holding its lock, before the file is
// changed. A journal or file that is a link, or not a regular file, is never
// written through.
TailReplay replayTailJournal(const QString& path);

// What a reader makes of a journal it finds: the file of `size` bytes reads
// as its first `offset` bytes, with `patch` laid over them at `patchOffset`,
// followed by `tail`. Empty when there is no whole journal that fits the
// file. Changes nothing: only the writer completes or removes a journal.
struct PendingTail
{
    qint64 offset = 0;
    QByteArray tail;
    qint64 patchOffset = 0;
    QByteArray patch; // empty: none

    // Lays the patch over `bytes`, which were read from `at` on.
    void patchRead(char* bytes, qint64 size, qint64 at) const;
};
std::optional<PendingTail> pendingTailJournal(const QString& path, qint64 size);

} // namespace tallix
