#pragma once

#include <QByteArrayView>
#include <QString>
#include <initializer_list>

namespace tallix {

// Writes `parts` one after the other to a temporary file beside `path`,
// syncs it and renames it over `path`. On failure the previous file stays as
// it was and no temporary file is left. A new file is made readable by its
// owner only; a file that exists keeps its mode.
bool writeFileAtomically(const QString& path, std::initializer_list<QByteArrayView> parts);

} // namespace tallix
