/*
 * Turns the argument list into a CommandLine and holds the help text. One pass over the arguments
 * fixes the subcommand from the first word, steps over Qt's options while there is no subcommand,
 * and stores each option's value as text in its field. The subcommand decides which options are
 * known, so it has to come before them. The first bad argument ends the pass with a message in
 * error; rules that involve several fields are checked after the pass. Of the values, only that of
 * --dialup is compared with a fixed set here; dates, --by and --format are passed on unchecked.
 */
#include "app/CommandLine.h"

#include <utility>
#include <vector>

namespace tallix {

namespace {

// Qt's own options, which QApplication takes out of the arguments. The
// command line is read before QApplication exists (it needs a display), so
// they are passed over here. Qt accepts them with one dash or two.
struct QtOption
{
    // Without dashes, since qtOptionLength strips them before it compares.
    const char* name;
    // True if the argument after the option belongs to it, unless the value is joined with '='.
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"geometry", true},
    {"qwindowicon", true},
    {"icon", true},
    {"qwindowtitle", true},
    {"title", true},
    {"session", true},
    {"display", true},
    {"name", true},
    {"visual", true},
    {"style", true},
    {"stylesheet", true},
    {"qmljsdebugger", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"testability", false},
};

// How many arguments from `arg` on belong to one of Qt's options; 0 if none.
int qtOptionLength(const QString& arg, bool valueFollows)
{
    // Two dashes are tried first: with the single dash first, "--style" would become "-style" and
    // match nothing in the table.
    QStringView name(arg);
    if (name.startsWith(QLatin1String("--")))
        name = name.mid(2);
    else if (name.startsWith(QLatin1Char('-')))
        name = name.mid(1);
    else
        return 0;
    // For "-style=fusion" the '=' is at index 5 of the stripped name, which leaves "style" to look
    // up.
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    const bool joined = equals >= 0;
    if (joined)
        name = name.left(equals);
    for (const QtOption& option : kQtOptions) {
        if (name != QLatin1String(option.name))
            continue;
        if (joined || !option.takesValue)
            return 1;
        // As the last argument, the option counts alone, so the caller doesn't skip past the end
        // of the list.
        return valueFollows ? 2 : 1;
    }
    return 0;
}

} // namespace

// Expects the arguments without the program's name, as the subcommand is looked for at index 0. On
// an error the fields read so far stay filled, so a caller has to look at error first.
CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        QString* target = nullptr;
        QString name;
        // Help doesn't end the pass: a wrong argument after it still sets error.
        if (arg == QLatin1String("--help")) {
            result.help = true;
            continue;
        }
        // The first word names the subcommand; an export's one further word
        // is its file.
        if (!arg.startsWith(QLatin1Char('-'))) {
            // Only index 0 counts: in "--home X report" the word report arrives at index 2 and is
            // an unknown argument.
            if (i == 0 && arg == QLatin1String("report")) {
                result.subcommand = Subcommand::Report;
                continue;
            }
            if (i == 0 && arg == QLatin1String("export")) {
                result.subcommand = Subcommand::Export;
                continue;
            }
            if (result.subcommand == Subcommand::Export && result.file.isEmpty()) {
                result.file = arg;
                continue;
            }
            result.error = QStringLiteral("Unbekanntes Argument: ") + arg;
            return result;
        }
        // After report or export, Qt's options are unknown options. This check comes before the
        // program's own options, so a new one that shares a name with kQtOptions would be skipped
        // here and never stored.
        if (result.subcommand == Subcommand::None) {
            if (const int skip = qtOptionLength(arg, i + 1 < arguments.size())) {
                // The loop adds the remaining one: for "--style fusion" at index 0, skip is 2, i
                // becomes 1 and the next round starts at 2.
                i += skip - 1;
                continue;
            }
        }
        if (result.subcommand == Subcommand::Report && arg == QLatin1String("--forecast")) {
            result.forecast = true;
            continue;
        }
        // The pointers lead into result, so the list is built and used only while result stays in
        // place.
        std::vector<std::pair<QString, QString*>> options{{QStringLiteral("--home"), &result.home}};
        switch (result.subcommand) {
        case Subcommand::None:
            options.push_back({QStringLiteral("--simulate"), &result.simulate});
            options.push_back({QStringLiteral("--dialup"), &result.dialup});
            break;
        case Subcommand::Report:
            options.push_back({QStringLiteral("--by"), &result.by});
            options.push_back({QStringLiteral("--format"), &result.format});
            // A report takes the period options of an export as well.
            [[fallthrough]];
        case Subcommand::Export:
            options.push_back({QStringLiteral("--month"), &result.month});
            options.push_back({QStringLiteral("--from"), &result.from});
            options.push_back({QStringLiteral("--to"), &result.to});
            break;
        }
        for (const auto& [option, field] : options) {
            // The '=' is part of the comparison, so "--formatx" isn't taken for "--format".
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
        // A longer argument can only be the joined form: "--by=day" has a name of 4 characters,
        // and the value starts at 5.
        if (arg.size() > name.size()) {
            value = arg.mid(name.size() + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is the value even if it starts with a dash; the increment keeps it
            // from being read as an option.
            value = arguments[++i];
        }
        // Catches both "--by=" and an option at the end of the list. An empty field therefore
        // means that its option wasn't given; a repeated option keeps its last value.
        if (value.isEmpty()) {
            result.error =
                QStringLiteral("Die Option ") + name + QStringLiteral(" braucht einen Wert.");
            return result;
        }
        *target = value;
    }
    // Checked after the loop because the options may come in either order. The missing file of an
    // export is no error when help is asked for.
    if (!result.dialup.isEmpty() && result.dialup != QLatin1String("nm") &&
        result.dialup != QLatin1String("pppd")) {
        result.error = QStringLiteral("Die Option --dialup kennt nur die Werte nm und pppd.");
    } else if (!result.dialup.isEmpty() && !result.simulate.isEmpty()) {
        result.error = QStringLiteral("Die Optionen --dialup und --simulate schließen sich aus: "
                                      "die Simulation ersetzt das DFÜ-Netzwerk.");
    } else if (result.subcommand == Subcommand::Export && result.file.isEmpty() && !result.help)
        result.error = QStringLiteral("export braucht den Namen der Zieldatei.");
    return result;
}

// Written by hand, not built from the options in parseCommandLine, so a change there has to be
// repeated here.
QString commandLineHelp()
{
    return QStringLiteral(
        "Aufruf: tallix [Optionen]\n"
        "       tallix report [--home VERZ.] [--from DATUM] [--to DATUM] [--month JJJJ-MM]\n"
        "                     [--by user|provider|day|weekday] [--format text|csv|json]\n"
        "       tallix report --forecast [--home VERZ.] [--format text|csv|json]\n"
        "       tallix export [--home VERZ.] [--from DATUM] [--to DATUM] [--month JJJJ-MM] DATEI\n"
        "\n"
        "Tallix erfasst die Kosten zeitabhängig abgerechneter Internet-Verbindungen.\n"
        "\n"
        "Optionen:\n"
        "  --home VERZEICHNIS   Daten (Tallix.ini, Tallix.LOG, ...) in VERZEICHNIS statt in\n"
        "                       $XDG_DATA_HOME/Tallix ablegen.\n"
        "  --simulate DATEI     Online-Zustand und DFÜ-Netzwerk aus der INI-Datei DATEI\n"
        "                       lesen statt vom System (für Tests ohne Modem).\n"
        "  --dialup nm|pppd     DFÜ-Netzwerk über NetworkManager (nm: jedes\n"
        "                       Verbindungsprofil ein DFÜ-Eintrag) oder über pppd (die\n"
        "                       Einträge in /etc/ppp/peers). Ohne die Option wird\n"
        "                       NetworkManager genommen, wenn er auf dem Systembus\n"
        "                       antwortet, sonst pppd. Ist der genannte nicht da,\n"
        "                       startet Tallix nicht.\n"
        "  --help               Diese Hilfe anzeigen.\n"
        "\n"
        "Befehle (ohne Befehl startet das Programm im Infobereich):\n"
        "  report               Summen eines Zeitraums aus der Log-Datei ausgeben: je\n"
        "                       Benutzer (user, Vorgabe), Verbindung (provider), Tag (day)\n"
        "                       oder Wochentag (weekday); als Tabelle (text), CSV oder JSON.\n"
        "  report --forecast    Die Zähler bis zum Ende ihres Zeitraums (täglich oder\n"
        "                       monatlich gelöscht) hochrechnen: je Benutzer und für alle.\n"
        "  export DATEI         Die Einträge eines Zeitraums so speichern wie die\n"
        "                       Auswertung der Log-Datei: DATEI endet auf .csv, .xls oder\n"
        "                       .txt (altes Log-Format).\n"
        "  --from, --to DATUM   Beginn und Ende des Zeitraums (2026-12-01 oder 01.12.2026);\n"
        "                       Vorgabe ist der laufende Monat.\n"
        "  --month JJJJ-MM      Ein ganzer Monat als Zeitraum.\n"
        "\n"
        "Rückgabewert: 0 bei Erfolg, 1 wenn der Zeitraum keine Einträge hat oder mehr, als\n"
        "eine Excel-Datei (.xls) fasst, 2 bei falschem Aufruf oder einer unlesbaren Datei.\n");
}

} // namespace tallix
