#pragma once

#include <QString>
#include <QStringList>

namespace tallix {

struct CommandLine
{
    QString home;     // --home DIR
    QString simulate; // --simulate FILE
    QString dialup;   // --dialup nm|pppd; empty: chosen at start
    bool help = false;
    QString error; // set when the arguments could not be understood
};

// Arguments after the program name, as given; Qt's own options (-platform,
// -style, ...) and their values are passed over.
CommandLine parseCommandLine(const QStringList& arguments);
QString commandLineHelp();

} // namespace tallix
