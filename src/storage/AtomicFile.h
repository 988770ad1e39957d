#pragma once

#include <QByteArrayView>
#include <QString>
#include <initializer_list>

namespace tallix {

// Writes `parts` one after the other to a temporary file beside `path`,
// syncs it and renames it over `path`. On failure the previous file stays as
// it was and no temporary file is left. A new file is made readable by its
// owner only; a file that exists keeps its mode. Refused (false) where
// `path` is a link of another user's or anything but a regular file.
bool writeFileAtomically(const QString& path, std::initializer_list<QByteArrayView> parts);

} // namespace tallix
