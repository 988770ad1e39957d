#include "ui/ScreenFit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

namespace tallix {

void fitToScreen(QWidget* window, QWidget* content)
{
    const QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QLayout* layout = window->layout();
    if (!screen || !layout || !content)
        return;
    layout->activate();
    const QSize wanted = window->size().expandedTo(window->minimumSize());
    const QRect area = screen->availableGeometry();
    // The frame is not known before the window is shown: leave a title bar
    // and borders of a few lines' height.
    const int line = window->fontMetrics().height();
    const QSize room = area.size() - QSize(2 * line, 4 * line);
    if (wanted.width() <= room.width() && wanted.height() <= room.height())
        return;

    // The content keeps the size it was laid out for and scrolls instead.
    // (Before the window is shown its children are not placed yet.)
    layout->setGeometry(QRect(QPoint(0, 0), wanted));
    content->setMinimumSize(content->size().expandedTo(content->minimumSizeHint()));
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("ScreenFitScroll"));
    scroll->setAccessibleName(content->accessibleName());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    delete layout->replaceWidget(content, scroll);
    scroll->setWidget(content);

    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // A scroll bar for the one way takes room from the other.
    QSize size = wanted;
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    if (wanted.width() > room.width())
        size.rheight() += bar;
    if (wanted.height() > room.height())
        size.rwidth() += bar;
    window->resize(size.boundedTo(room));
    const QSize frame(line, 3 * line);
    window->move(area.x() + std::max(0, (area.width() - window->width() - frame.width()) / 2),
                 area.y() + std::max(0, (area.height() - window->height() - frame.height()) / 2));
}

} // namespace tallix
