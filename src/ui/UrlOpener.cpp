/*
 * Keeps one callback for the whole program in a function-local static, built on first use, with
 * QDesktopServices as the fallback.
 */
#include "ui/UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace tallix {

namespace {
UrlOpener::Opener& opener()
{
    static UrlOpener::Opener instance;
    return instance;
}
} // namespace

bool UrlOpener::open(const QUrl& url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void UrlOpener::setOpener(Opener o)
{
    opener() = std::move(o);
}

} // namespace tallix
