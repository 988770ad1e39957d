#include "storage/AtomicFile.h"

#include "storage/DataFile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <sys/stat.h>

namespace tallix {

bool writeFileAtomically(const QString& path, std::initializer_list<QByteArrayView> parts)
{
    AtomicFileWriter file(path);
    for (const QByteArrayView part : parts)
        file.write(part);
    return file.commit();
}

AtomicFileWriter::AtomicFileWriter(const QString& path)
{
    // Never through a link someone else placed, never over a FIFO or a
    // device; QSaveFile would follow the one and write into the other.
    if (writableDataPath(path) != DataFileStatus::Ok)
        return;
    const bool replacing = QFileInfo::exists(path);
    m_file = std::make_unique<QSaveFile>(path);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    // The data files tell what the household spent online: a new one is for
    // its owner only. One that exists keeps its mode, which QSaveFile copies.
    if (!replacing && ::fchmod(m_file->handle(), S_IRUSR | S_IWUSR) != 0) {
        m_file->cancelWriting();
        return;
    }
    m_ok = true;
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (m_file && m_file->isOpen())
        m_file->cancelWriting();
}

bool AtomicFileWriter::flushBuffer()
{
    if (m_ok && !m_buffer.isEmpty() &&
        m_file->write(m_buffer.constData(), m_buffer.size()) != m_buffer.size()) {
        m_file->cancelWriting();
        m_ok = false;
    }
    m_buffer.clear();
    return m_ok;
}

bool AtomicFileWriter::write(QByteArrayView bytes)
{
    if (!m_ok)
        return false;
    // Small pieces gather into writes of some hundred kilobytes.
    constexpr qsizetype kChunk = 256 * 1024;
    if (bytes.size() >= kChunk) {
        if (!flushBuffer())
            return false;
        if (m_file->write(bytes.data(), bytes.size()) != bytes.size()) {
            m_file->cancelWriting();
            m_ok = false;
        }
        return m_ok;
    }
    if (m_buffer.capacity() < kChunk)
        m_buffer.reserve(kChunk);
    m_buffer.append(bytes.data(), bytes.size());
    return m_buffer.size() < kChunk || flushBuffer();
}

bool AtomicFileWriter::commit()
{
    if (!flushBuffer())
        return false;
    // A write refused on the way (a full disk, a size limit) may only show
    // when the buffer is flushed; QSaveFile (Qt 6.4) would still commit a
    // cut-off file.
    if (!m_file->flush() || m_file->error() != QFileDevice::NoError) {
        m_file->cancelWriting();
        m_ok = false;
        return false;
    }
    m_ok = false;
    return m_file->commit();
}

} // namespace tallix
