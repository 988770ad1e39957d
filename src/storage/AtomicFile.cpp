#include "storage/AtomicFile.h"

#include <QSaveFile>

namespace tallix {

bool writeFileAtomically(const QString& path, std::initializer_list<QByteArrayView> parts)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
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
