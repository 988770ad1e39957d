// Draws the program icon for the desktop's icon theme from the picture the
// program shows itself: scalable/apps/tallix.svg and <size>x<size>/apps/tallix.png for each size
// given.
//   make_icons <output directory> <size>...

#include "ui/TrayPictures.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

using namespace tallix;

namespace {

constexpr int kGrid = 16;

// The picture fills pixels 1 to 14 of its grid; larger sizes show it in the
// middle.
void centred(QPainter& painter)
{
    painter.translate(0.5, 0.5);
}

bool writeSvg(const QString& path)
{
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(kGrid, kGrid));
    svg.setViewBox(QRect(0, 0, kGrid, kGrid));
    svg.setTitle(QStringLiteral("Tallix"));
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    centred(painter);
    paintProgramPicture(painter);
    return painter.end();
}

bool writePng(const QString& path, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(double(size) / kGrid, double(size) / kGrid);
        // 16 pixels: exactly the picture in the tray.
        if (size != kGrid)
            centred(painter);
        paintProgramPicture(painter);
    }
    return image.save(path, "PNG");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_icons <output directory> <size>...\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("scalable/apps"))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = writeSvg(out.filePath(QStringLiteral("scalable/apps/tallix.svg")));
    for (int i = 2; i < argc; ++i) {
        bool isNumber = false;
        const int size = QString::fromLatin1(argv[i]).toInt(&isNumber);
        if (!isNumber || size < 1) {
            std::fprintf(stderr, "not a size: %s\n", argv[i]);
            return 2;
        }
        const QString dir = QStringLiteral("%1x%1/apps").arg(size);
        ok = out.mkpath(dir) && writePng(out.filePath(dir + QStringLiteral("/tallix.png")), size) &&
             ok;
    }
    if (!ok)
        std::fprintf(stderr, "cannot write the icons into %s\n", argv[1]);
    return ok ? 0 : 1;
}
