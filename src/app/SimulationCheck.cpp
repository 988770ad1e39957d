/*
 * Tries to open the simulation file for reading and, on failure, gives the same text to the stream
 * and to a message box, which needs a running QApplication.
 */
#include "app/SimulationCheck.h"

#include "engine/FrontEnd.h"
#include "ui/MessageBoxes.h"

#include <QFile>
#include <QFileInfo>

namespace tallix {

bool checkSimulationFile(const QString& path, std::FILE* errors)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        return true;
    const QString text =
        QStringLiteral("Die Simulationsdatei \"") + QFileInfo(path).absoluteFilePath() +
        QStringLiteral("\" kann nicht gelesen werden.\nDas Programm wird beendet.");
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), errors);
    // Flushed before the box is shown, so the line is already out while the box waits.
    std::fflush(errors);
    MessageBox box;
    box.title = QStringLiteral("Tallix - Fehler aufgetreten");
    box.text = text;
    box.icon = MessageIcon::Error;
    MessageBoxes::show(nullptr, box);
    return false;
}

} // namespace tallix
