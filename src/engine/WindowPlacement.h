#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tallix {

// Where the cost window goes at start-up: the stored position when the whole
// window fits on the screen there, else the bottom-right corner of the work
// area (the desktop less its panels).
QPoint mainWindowPosition(QPoint stored, QSize window, QSize screen, QRect workArea);

} // namespace tallix
