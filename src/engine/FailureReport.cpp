#include "engine/FailureReport.h"

#include "common/Messages.h"

namespace tallix {

void reportFailure(FrontEnd& front, const char* area, int step)
{
    MessageBox box;
    box.title = messages::kFailureTitle;
    box.text = QStringLiteral("Fehler bei der Ausführung von Tallix aufgetreten.\n\n"
                              "Aufgezeichnete Fehlerwerte:\nBereich: ") +
               QString::fromUtf8(area) + QStringLiteral("\nFehlerzeile: ") + QString::number(step);
    box.icon = MessageIcon::Error;
    try {
        front.bringToFront();
        front.showMessage(box);
    } catch (...) {
        // The report itself must not fail; the program ends either way.
    }
    front.requestTermination();
}

} // namespace tallix
