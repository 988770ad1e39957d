#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <limits>

namespace tallix {

class LogReader;

// What a damaged log costs the evaluation: records that count with values
// of 0, and records and lines that no view or only some views see.
struct LogDamage
{
    // Shown, but with a key missing or a number that does not read: numbers
    // count as 0, names as "Unbekannt".
    int damagedRecords = 0;
    // In a day's section beyond a gap in the numbering (record n exists, a
    // lower number does not): the charts, the statistics and the old layout
    // count from 0 up and stop at the gap.
    int recordsBehindGap = 0;
    // In a section whose name is not a day number, or in a second section of
    // a day: no view reads them.
    int recordsOutsideDays = 0;
    // Lines inside a section that have no "=": no view reads them.
    int linesWithoutEquals = 0;

    bool any() const
    {
        return damagedRecords > 0 || recordsBehindGap > 0 || recordsOutsideDays > 0 ||
               linesWithoutEquals > 0;
    }
};

inline constexpr qint64 kAllDays = std::numeric_limits<qint64>::max();

// The damage of the log `log` was loaded from (`bytes`, or the file at
// `path`, read a second time; nothing for what is not a plain file):
// records of the days firstDay .. lastDay, and the sections and lines that
// belong to no day, wherever they stand.
LogDamage findLogDamage(const LogReader& log, QByteArrayView bytes, qint64 firstDay = -kAllDays,
                        qint64 lastDay = kAllDays);
LogDamage findLogDamageInFile(const LogReader& log, const QString& path,
                              qint64 firstDay = -kAllDays, qint64 lastDay = kAllDays);

// One sentence part per kind of damage found, the same for the window and
// the command line ("3 Einträge hinter einer Lücke in der Nummerierung, die
// Grafiken und Statistik nicht zählen").
QStringList logDamageParts(const LogDamage& damage);
// The command line's note: "Hinweis: " and the parts; empty without damage.
QString logDamageNote(const LogDamage& damage);
// The window's message: the parts one per line.
QString logDamageMessage(const LogDamage& damage);
inline const QString kLogDamageTitle = QStringLiteral("Tallix - Log-Datei beschädigt");

} // namespace tallix
