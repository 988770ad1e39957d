#pragma once

#include "common/Messages.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace tallix {

// The connection log: one section per day, named by the day number of the
// records' start; records numbered 0, 1, 2, ... without gaps, each seven keys
// of the record number and a fixed suffix.
namespace logkeys {
inline constexpr QStringView Event = u"_Event";
inline constexpr QStringView Connection = u"_Verbindung";
inline constexpr QStringView User = u"_User";
inline constexpr QStringView Start = u"_Start";
inline constexpr QStringView Duration = u"_Duration";
inline constexpr QStringView Cost = u"_Cost";
inline constexpr QStringView Unit = u"_Unit";
// The connection's data volume, after the keys above: bytes received and
// sent in the logged time, as whole numbers. A record without them (older
// files, or nothing counted the bytes) has no volume known.
inline constexpr QStringView RxBytes = u"_RxBytes";
inline constexpr QStringView TxBytes = u"_TxBytes";
} // namespace logkeys

enum class LogEvent
{
    Offline,     // the connection ended, or the program ended while online
    UserChanged, // the active user changed while online
};

inline const QString kEventOffline = QStringLiteral("Event_Offline");
inline const QString kEventUserChanged = QStringLiteral("Event_UserChanged");
// The connection of a record written without dial-up networking, and what
// readers show for a missing connection or user.
inline const QString kUnknownName = QStringLiteral("Unbekannt");

QString logSectionName(qint64 day);
// The section name as a day number; only plain decimal names ("37329") are
// days, since that is the only form the writer produces and readers look up.
std::optional<qint64> logDayOfSection(QStringView name);
QString logKey(int record, QStringView suffix);

// The single line of a new log file.
QString logHeaderLine(double now);

namespace messages {

// The log could not be read for appending (code 7327, error icon).
inline constexpr int kLogNotExtendedCode = 7327;
inline const QString kLogNotExtended =
    QStringLiteral("Die Log-Datei konnte nicht erweitert werden, es ist ein interner Fehler "
                   "aufgetreten.") +
    kContactAuthor;

// The folder of the log path is gone; the log moves to its default place
// (information icon).
inline const QString kNewLogFileTitle = QStringLiteral("Tallix - Neue Log-Datei wird angelegt");
inline QString newLogFileText(const QString& missingPath)
{
    return QStringLiteral("Die Log-Datei \"") + missingPath +
           QStringLiteral("\" existiert nicht. Es wird im Programm-Verzeichnis von Tallix eine "
                          "neue Log-Datei angelegt.");
}

// The evaluation window could not read the log (its codes: 1278 loading the
// table, 1298 deleting entries; error icon).
inline const QString kLogNotOpened =
    QStringLiteral("Die Log-Datei konnte nicht geöffnet werden, es trat ein interner Fehler auf.") +
    kContactAuthor;

// Areas of the standard failure report.
inline constexpr const char* kUpdateLogArea = "UpdateLog";
inline constexpr const char* kCheckLogFileExistArea = "CheckLogFileExist";

} // namespace messages

} // namespace tallix
