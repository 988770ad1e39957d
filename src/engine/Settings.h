#pragma once

#include <QString>
#include <array>

namespace tallix {

// Every setting of the configuration file, named by its key. The initial
// values are those used for a key that is missing from an existing file.
struct Settings
{
    // "General"
    int AskUser = 1;
    QString LogPath;
    int ShowOnStart = 2;

    // "Log-Datei"
    double StartTable = 0, StartUser = 0, StartProvider = 0, StartStatistic = 0, StartOld = 0;
    double MWST = 16.0;
    // One per column of the log table; the last, the volume's, came later.
    std::array<int, 9> Width{81, 81, 81, 81, 81, 81, 81, 81, 81};

    // "Limits"
    int LimitIndex = 0;
    double AllUserLimit = -1;
    bool LimitShowCost = true;
    bool LimitMessage = true;
    bool LimitDisconnect = false;
    int LimitDisconnectTime = 10;
    // The limit on the sum of the adjustable volume counters, in bytes,
    // checked beside the money or time limits; -1 means none.
    qint64 AllUserVolumeLimit = -1;
    // Early warnings at these percents of every limit ("80;90"); empty: none.
    QString WarnLevels = QStringLiteral("80;90");

    // "Kosten"
    int DeleteDayCounter = 1;
    double DelDay = 0;

    // "Anzeige"
    int TrayIconIndex = 0;
    int TrayHint = 0;
    int Round = 2;
    bool ShowEndMessage = false;
    int CountryInfo = 0;

    // "Overview"
    bool OnTop = true;
    bool OnOnline = false;
    bool ShowCloseButton = true;
    bool OvActualCost = true;
    bool OvActualDuration = true;
    bool OvActualAllCost = false;
    bool OvActualAllDuration = false;
    bool OvAllCost = false;
    bool OvAllDuration = false;
    bool OvLastCost = false;
    bool OvLastDuration = false;
    bool OvConnect = false;
    bool OvForecast = true; // the forecast line, while the counters have a period

    // "DFU"
    bool CheckDFUOnStart = true;

    // "Dialer"
    bool NoDialer = false;
    bool DNumberWarning = true;
    bool DFUNumberWarning = true;
    QString ANumberWarning;

    // "Intern"
    int GetOnline = 1;
    bool AutoSave = true;
    double DFUConnect = 10;

    // "Bezeichnungen"
    QString Einheit = QStringLiteral("Euro");
    QString KleineEinheit = QStringLiteral("Cent");

    // "Hint"
    std::array<double, 3> LastDeleted{0, 0, 0};
    double AllDeleted = 0;
    std::array<bool, 10> ShowNoHint{};

    // "Position"
    int MainXPos = -1;
    int MainYPos = -1;
    double SmallXPos = -1;
    double SmallYPos = -1;
};

} // namespace tallix
