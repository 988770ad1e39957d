#pragma once

#include <QIcon>
#include <QPixmap>

namespace tallix {

// The six tray pictures: set 0 (pictures 0..2) a computer, set 1 (3..5) a
// globe; in each set online, offline (crossed out in red) and grey.
QPixmap trayPicture(int index);
QIcon programIcon();

} // namespace tallix
