#pragma once

#include <QString>
#include <cstdio>

namespace tallix {

// The simulation file stands in for the whole network. One that cannot be
// read at start would only bring dial-up errors one after another, so the
// start ends instead: which file could not be read is said once on `errors`
// and once in a box. True when the file can be read.
bool checkSimulationFile(const QString& path, std::FILE* errors);

} // namespace tallix
