// Renders the program's windows to PNG files, so their look can be checked
// without a display:  QT_QPA_PLATFORM=offscreen render_windows <directory>

#include "ui/TFAbout.h"
#include "ui/TFInfo.h"
#include "ui/TFWait.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <cstdio>

using namespace tallix;

namespace {

bool save(QWidget& window, const QDir& dir, const QString& name)
{
    // Shown first so the windows lay out and paint as on screen.
    window.show();
    QCoreApplication::processEvents();
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    const bool ok = window.grab().save(path);
    QTextStream(ok ? stdout : stderr) << (ok ? "" : "cannot write ") << path << Qt::endl;
    window.hide();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: render_windows <output directory>\n");
        return 2;
    }
    QDir dir(args.at(1));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(args.at(1)));
        return 1;
    }

    bool ok = true;
    for (int page : {0, 1}) {
        TFInfo info(page, {});
        ok &= save(info, dir, QStringLiteral("tfinfo_page%1").arg(page));
    }

    const QString version = QStringLiteral(TALLIX_VERSION);
    TFAbout about(version, TFAbout::mailLinkFor(TFAbout::makerEmail(), version),
                  TFAbout::webPage());
    ok &= save(about, dir, QStringLiteral("tfabout"));

    TFWait wait;
    wait.setStep(QStringLiteral("(Log-Tabelle wird geladen...)"));
    ok &= save(wait, dir, QStringLiteral("tfwait"));

    return ok ? 0 : 1;
}
