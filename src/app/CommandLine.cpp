#include "app/CommandLine.h"

namespace tallix {

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        QString* target = nullptr;
        QString name;
        if (arg == QLatin1String("--help")) {
            result.help = true;
            continue;
        }
        for (const auto& [option, field] :
             {std::pair{QStringLiteral("--home"), &result.home},
              std::pair{QStringLiteral("--simulate"), &result.simulate}}) {
            if (arg == option || arg.startsWith(option + QLatin1Char('='))) {
                target = field;
                name = option;
            }
        }
        if (!target) {
            result.error = QStringLiteral("Unbekannte Option: ") + arg;
            return result;
        }
        QString value;
        if (arg.size() > name.size()) {
            value = arg.mid(name.size() + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        }
        if (value.isEmpty()) {
            result.error =
                QStringLiteral("Die Option ") + name + QStringLiteral(" braucht einen Wert.");
            return result;
        }
        *target = value;
    }
    return result;
}

QString commandLineHelp()
{
    return QStringLiteral(
        "Aufruf: tallix [Optionen]\n"
        "\n"
        "Tallix erfasst die Kosten zeitabhängig abgerechneter Internet-Verbindungen.\n"
        "\n"
        "Optionen:\n"
        "  --home VERZEICHNIS   Daten (Tallix.ini, Tallix.LOG, ...) in VERZEICHNIS statt in\n"
        "                       $XDG_DATA_HOME/Tallix ablegen.\n"
        "  --simulate DATEI     Online-Zustand und DFÜ-Netzwerk aus der INI-Datei DATEI\n"
        "                       lesen statt vom System (für Tests ohne Modem).\n"
        "  --help               Diese Hilfe anzeigen.\n");
}

} // namespace tallix
