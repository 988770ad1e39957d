#include "storage/AtomicFile.h"

#include "storage/DataFile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <sys/stat.h>

namespace tallix {

bool writeFileAtomically(const QString& path, std::initializer_list<QByteArrayView> parts)
{
    // Never through a link someone else placed, never over a FIFO or a
    // device; QSaveFile would follow the one and write into the other.
    if (writableDataPath(path) != DataFileStatus::Ok)
        return false;
    const bool replacing = QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // The data files tell what the household spent online: a new one is for
    // its owner only. One that exists keeps its mode, which QSaveFile copies.
    if (!replacing && ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        file.cancelWriting();
        return false;
    }
    for (const QByteArrayView part : parts) {
        if (file.write(part.data(), part.size()) != part.size()) {
            file.cancelWriting();
            return false;
        }
    }
    // A write refused on the way (a full disk, a size limit) may only show
    // when the buffer is flushed; QSaveFile (Qt 6.4) would still commit a
    // cut-off file.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace tallix
