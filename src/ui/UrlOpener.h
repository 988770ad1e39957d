#pragma once

#include <functional>

class QUrl;

namespace tallix {

// Links and mail addresses are handed to the desktop through here, so tests
// can record what would be opened and make the desktop refuse.
class UrlOpener
{
public:
    using Opener = std::function<bool(const QUrl&)>;

    // False when the desktop could not open the URL.
    static bool open(const QUrl& url);
    // An empty opener brings back the desktop's own.
    static void setOpener(Opener opener);
};

} // namespace tallix
