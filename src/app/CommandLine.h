#pragma once

#include <QString>
#include <QStringList>

namespace tallix {

enum class Subcommand
{
    None, // the tray program
    Report,
    Export,
};

struct CommandLine
{
    QString home;     // --home DIR
    QString simulate; // --simulate FILE
    QString dialup;   // --dialup nm|pppd; empty: chosen at start
    bool help = false;
    QString error; // set when the arguments could not be understood

    // `report` and `export`: the texts as given, checked when they are run.
    Subcommand subcommand = Subcommand::None;
    QString from;   // --from DATE
    QString to;     // --to DATE
    QString month;  // --month YYYY-MM
    QString by;     // --by user|provider|day|weekday
    QString format; // --format text|csv|json
    QString file;   // the export's target
    // report --forecast: the counters' period projected, instead of the log
    bool forecast = false;
};

// Arguments after the program name, as given; Qt's own options (-platform,
// -style, ...) and their values are passed over.
CommandLine parseCommandLine(const QStringList& arguments);
QString commandLineHelp();

} // namespace tallix
