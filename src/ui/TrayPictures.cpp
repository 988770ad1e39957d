/*
 * Draws the small icons in code on a 16 by 16 image. trayPicture takes a motif from base and then
 * leaves it, crosses it out or greys it; the program's own picture uses the same globe.
 */
#include "ui/TrayPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace tallix {

namespace {

constexpr int kSize = 16;

void paintComputer(QPainter& p)
{
    p.setPen(QColor(40, 40, 40));
    p.setBrush(QColor(200, 200, 200));
    // With a one-pixel pen the outline reaches one pixel past the given size: 1 + 13 ends in
    // column 14, still inside the image.
    p.drawRect(1, 1, 13, 10); // monitor
    p.setBrush(QColor(30, 90, 200));
    p.drawRect(3, 3, 9, 6); // screen
    p.setBrush(QColor(170, 170, 170));
    p.drawRect(5, 12, 5, 1);  // stand
    p.drawRect(2, 14, 11, 1); // base
}

void paintGlobe(QPainter& p)
{
    p.setPen(QColor(10, 40, 120));
    p.setBrush(QColor(40, 110, 230));
    p.drawEllipse(1, 1, 13, 13);
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor(190, 220, 255));
    p.drawEllipse(5, 1, 5, 13); // meridian
    p.drawLine(2, 7, 13, 7);    // equator
    p.drawLine(3, 4, 12, 4);
    p.drawLine(3, 11, 12, 11);
}

QImage base(int set)
{
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, set == 1);
    if (set == 1)
        paintGlobe(p);
    else
        paintComputer(p);
    return image;
}

QImage grey(QImage image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int g = qGray(c.rgb());
            // Alpha is kept, so the background stays transparent and the globe's smoothed edges
            // stay soft.
            image.setPixelColor(x, y, QColor(g, g, g, c.alpha()));
        }
    }
    return image;
}

} // namespace

QPixmap trayPicture(int index)
{
    // Index 5, for example, gives set 1 and remainder 2: the grey globe.
    const int set = index >= 3 ? 1 : 0;
    QImage image = base(set);
    switch (index % 3) {
    case 1: {
        // The block ends this painter before the image is turned into a pixmap.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(220, 0, 0), 2.5));
        p.drawLine(2, 2, 14, 14);
        p.drawLine(14, 2, 2, 14);
        break;
    }
    case 2:
        image = grey(image);
        break;
    default:
        break;
    }
    return QPixmap::fromImage(image);
}

// The caller's painter keeps the changed pen, brush and render hint.
void paintProgramPicture(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlobe(painter);
}

QIcon programIcon()
{
    QIcon icon;
    icon.addPixmap(trayPicture(3));
    return icon;
}

} // namespace tallix
