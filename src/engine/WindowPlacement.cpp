#include "engine/WindowPlacement.h"

namespace tallix {

QPoint mainWindowPosition(QPoint stored, QSize window, QSize screen, QRect workArea)
{
    if (stored.x() >= 0 && stored.y() >= 0 && screen.width() >= stored.x() + window.width() &&
        screen.height() >= stored.y() + window.height())
        return stored;
    // QRect's right()/bottom() are the last pixel inside; the corner is one past.
    return {workArea.x() + workArea.width() - window.width(),
            workArea.y() + workArea.height() - window.height()};
}

} // namespace tallix
