#pragma once

#include <QList>
#include <QString>
#include <array>

namespace tallix {

// The early warnings that have been given for one limit in the current
// period: the thresholds (percent of the limit, as "80;90") and whether the
// forecast said the limit will be passed.
struct WarningLatches
{
    QString levels;
    bool forecast = false;
};

// Kept with the configuration, so a warning is not repeated after a restart.
struct WarningState
{
    // The accounts 0..2, then the all-users limit; then the same four of
    // the volume limits.
    std::array<WarningLatches, 8> latches{};
    // The end of the period the latches belong to; 0 for rules without one.
    double period = 0;
};

// "80;90" → {80, 90}: whole percents from 1 to 999, ascending, each once;
// anything else in the text is passed over.
QList<int> parseWarningLevels(const QString& text);
QString warningLevelsText(const QList<int>& levels);

} // namespace tallix
