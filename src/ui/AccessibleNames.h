#pragma once

#include <QString>

class QComboBox;

namespace tallix {

// Gives a drop-down list a name a screen reader reads. Qt reads a combo box
// on Linux by its current text ("Kein Limit", "0,07"), which says nothing of
// what the field is; a box named here goes by its name, its text is its value.
void setAccessibleComboName(QComboBox* box, const QString& name);

} // namespace tallix
