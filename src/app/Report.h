#pragma once

#include "app/CommandLine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tallix {

// What `tallix report` and `tallix export` hand back: the bytes for standard
// output, the lines for standard error and the exit status (0 done, 1 no
// record in the period, 2 bad usage or a file that cannot be read or
// written). They read the configuration and the log and never write either.
struct SubcommandResult
{
    int exitCode = 0;
    QByteArray out;
    QStringList errors;
};

// `now` is the day number of the present moment (it sets the default
// period, the current month).
SubcommandResult runSubcommand(const CommandLine& options, double now);

// A date as 2026-12-01 or 01.12.2026, as a day number; -1 when neither.
qint64 parseReportDate(const QString& text);

} // namespace tallix
