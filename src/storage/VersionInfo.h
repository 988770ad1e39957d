#pragma once

#include <QString>

namespace tallix {

// The program's version, set by the build.
class TVersionInfo
{
public:
    // False when the build carries no version text.
    bool GetFileVersion(QString& text) const;
};

} // namespace tallix
