#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;

namespace tallix {

// The six tray pictures: set 0 (pictures 0..2) a computer, set 1 (3..5) a
// globe; in each set online, offline (crossed out in red) and grey.
QPixmap trayPicture(int index);
QIcon programIcon();
// The program's picture (the online globe) on a 16 x 16 grid; the installed
// icons at every size and as SVG are drawn from it.
void paintProgramPicture(QPainter& painter);

} // namespace tallix
