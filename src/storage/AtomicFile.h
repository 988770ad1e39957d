#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <initializer_list>
#include <memory>

class QSaveFile;

namespace tallix {

// Writes `parts` one after the other to a temporary file beside `path`,
// syncs it and renames it over `path`. On failure the previous file stays as
// it was and no temporary file is left. A new file is made readable by its
// owner only; a file that exists keeps its mode. Refused (false) where
// `path` is a link of another user's or anything but a regular file.
bool writeFileAtomically(const QString& path, std::initializer_list<QByteArrayView> parts);

// The same for a file written as it comes, a piece at a time: nothing of it
// is seen under `path` before commit(), and a writer dropped without commit
// leaves the previous file and no temporary one.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const QString& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False once anything failed, opening included.
    bool ok() const { return m_ok; }
    bool write(QByteArrayView bytes);
    bool commit();

private:
    bool flushBuffer();

    std::unique_ptr<QSaveFile> m_file;
    QByteArray m_buffer;
    bool m_ok = false;
};

} // namespace tallix
