/*
 * Hands out the compiled-in TALLIX_VERSION text and reports whether it is non-empty.
 */
#include "storage/VersionInfo.h"

namespace tallix {

bool TVersionInfo::GetFileVersion(QString& text) const
{
    text = QStringLiteral(TALLIX_VERSION);
    return !text.isEmpty();
}

} // namespace tallix
