/*
 * Holds the raw text of a log against what LogReader made of it, and words the differences for the
 * user. Both search functions feed lines in file order to a DamageScanner, which gathers the event
 * numbers of the open section and settles them when the next section line or the end comes.
 * Sections outside the asked days are scanned too, because a day's first section makes any later
 * one a repeat. logDamageParts turns the counts into the phrases that the note and the message
 * share.
 */
#include "evaluation/LogDamage.h"

#include "log/LogFileLock.h"
#include "log/LogFormat.h"
#include "log/LogReader.h"

#include <QFile>
#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace tallix {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Only narrows the view, so the bytes behind it must outlive the result.
QByteArrayView trimmed(QByteArrayView s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

// The record number of an event key ("12_Event", any case, blanks before
// the "="), written as the reader takes it: no leading zero, no "+".
std::optional<int> eventNumber(QByteArrayView key)
{
    // "12_Event" gives 12 and "-5_EVENT" gives -5; "012_Event", "-0_Event" and "+3_Event" give
    // nothing.
    static constexpr QByteArrayView kSuffix = "event";
    qsizetype i = 0;
    const bool negative = i < key.size() && key[i] == '-';
    if (negative)
        ++i;
    const qsizetype digitsFrom = i;
    qint64 number = 0;
    // Eleven digits are enough to pass the range of int and too few to overflow qint64. A twelfth
    // digit is left standing where the "_" must be, so the key is refused below.
    while (i < key.size() && key[i] >= '0' && key[i] <= '9' && i - digitsFrom < 11)
        number = number * 10 + (key[i++] - '0');
    const qsizetype digits = i - digitsFrom;
    if (digits == 0 || (key[digitsFrom] == '0' && (digits > 1 || negative)))
        return std::nullopt;
    // Exactly six bytes must be left, which keeps the suffix loop inside the key and refuses
    // "12_Events".
    if (key.size() - i != 1 + kSuffix.size() || key[i] != '_')
        return std::nullopt;
    ++i;
    for (qsizetype k = 0; k < kSuffix.size(); ++k) {
        // Setting bit 0x20 makes "E" an "e"; this relies on kSuffix being lower-case letters.
        if ((key[i + k] | 0x20) != kSuffix[k])
            return std::nullopt;
    }
    number = negative ? -number : number;
    if (number > std::numeric_limits<int>::max() || number < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(number);
}

// Goes over the file's lines as the reader does and holds each section's
// event keys against what the reader made of them.
class DamageScanner
{
public:
    DamageScanner(const LogReader& log, qint64 firstDay, qint64 lastDay)
        : m_log(log), m_first(firstDay), m_last(lastDay)
    {
    }

    void line(QByteArrayView text)
    {
        // A byte order mark left in place would keep a section on the first line from being
        // recognised.
        if (m_firstLine) {
            m_firstLine = false;
            if (text.startsWith("\xEF\xBB\xBF"))
                text = text.sliced(3);
        }
        text = trimmed(text);
        if (text.isEmpty())
            return;
        // Text after the "]" is ignored. A "[" without a "]" falls through and is treated like any
        // other line of the open section.
        if (text.front() == '[') {
            const qsizetype close = text.indexOf(']');
            if (close > 0) {
                // Must come before m_day is overwritten, since the gathered numbers belong to the
                // section that ends here.
                endSection();
                m_inSection = true;
                m_day = logDayOfSection(
                    QString::fromLatin1(trimmed(text.sliced(1, close - 1)).toByteArray()));
                return;
            }
        }
        if (!m_inSection || text.front() == ';')
            return;
        const qsizetype equals = text.indexOf('=');
        if (equals < 0) {
            ++m_damage.linesWithoutEquals;
            return;
        }
        if (const std::optional<int> n = eventNumber(trimmed(text.first(equals))))
            m_events.push_back(*n);
    }

    LogDamage finish()
    {
        // The last section has no section line after it that would settle it.
        endSection();
        return m_damage;
    }

private:
    void endSection()
    {
        if (!m_inSection)
            return;
        m_inSection = false;
        // An event key written twice in a section counts as one record; std::unique needs the
        // numbers sorted.
        std::sort(m_events.begin(), m_events.end());
        m_events.erase(std::unique(m_events.begin(), m_events.end()), m_events.end());
        // The day is entered even when it lies outside the asked period, so its second section is
        // counted wherever it stands.
        if (!m_day || !m_days.insert(*m_day).second) {
            // The reader keeps the first section of a day.
            m_damage.recordsOutsideDays += int(m_events.size());
        } else if (*m_day >= m_first && *m_day <= m_last) {
            const qint64 day = *m_day;
            const int count = m_log.recordCount(day);
            // With events 0, 1 and 3 the count is 2, so record 3 lies behind the gap; negative
            // numbers are counted here too.
            for (const int n : m_events) {
                if (n < 0 || n >= count)
                    ++m_damage.recordsBehindGap;
            }
            const auto damaged = [&](int n) {
                const std::optional<LogRecord> r = m_log.record(day, n);
                return r && r->damaged;
            };
            for (int n = 0; n < count; ++n)
                m_damage.damagedRecords += damaged(n) ? 1 : 0;
            // Without record 0 the table shows the records down from the
            // highest it finds stepping up from 1.
            if (count == 0) {
                // Ends at the first number that does not read. With count 0 these records were
                // also counted as behind a gap, so a damaged one shows up in both figures.
                for (int n = m_log.highestRecordNumber(day); n >= 1 && m_log.record(day, n); --n)
                    m_damage.damagedRecords += damaged(n) ? 1 : 0;
            }
        }
        m_events.clear();
    }

    const LogReader& m_log;
    qint64 m_first;
    qint64 m_last;
    bool m_firstLine = true;
    bool m_inSection = false;
    std::optional<qint64> m_day;
    std::vector<int> m_events;
    std::set<qint64> m_days;
    LogDamage m_damage;
};

} // namespace

LogDamage findLogDamage(const LogReader& log, QByteArrayView bytes, qint64 firstDay, qint64 lastDay)
{
    DamageScanner scanner(log, firstDay, lastDay);
    while (!bytes.isEmpty()) {
        qsizetype end = bytes.indexOf('\n');
        if (end < 0)
            end = bytes.size();
        scanner.line(bytes.first(end));
        // The last line may lack its line feed; end + 1 would then lie past the view.
        bytes = bytes.sliced(qMin(end + 1, bytes.size()));
    }
    return scanner.finish();
}

LogDamage findLogDamageInFile(const LogReader& log, const QString& path, qint64 firstDay,
                              qint64 lastDay)
{
    DamageScanner scanner(log, firstDay, lastDay);
    // A second reading, as the log's readers read it: under the shared lock
    // (never an append half done), a regular file only, up to the size cap,
    // one line at a time.
    const LogFileLock lock(path, LogFileLock::Mode::Read);
    QFile file;
    // The handle belongs to the lock, so closing the file must leave it open. When the lock or the
    // opening fails, no line reaches the scanner and the counts stay 0.
    if (lock.locked() && file.open(lock.handle(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        // Tested before each line, so a line that begins below the cap is still read to its end.
        while (!file.atEnd() && file.pos() < kMaxDataFileSize) {
            QByteArray line = file.readLine();
            if (line.endsWith('\n'))
                line.chop(1);
            scanner.line(line);
        }
    }
    return scanner.finish();
}

QStringList logDamageParts(const LogDamage& damage)
{
    QStringList parts;
    const auto add = [&](int count, const QString& one, const QString& many) {
        if (count == 1)
            parts << one;
        else if (count > 1)
            parts << many.arg(count);
    };
    add(damage.damagedRecords,
        QStringLiteral("1 Eintrag mit fehlenden oder unlesbaren Werten, die als 0 (Namen als "
                       "„Unbekannt“) zählen"),
        QStringLiteral("%1 Einträge mit fehlenden oder unlesbaren Werten, die als 0 (Namen als "
                       "„Unbekannt“) zählen"));
    add(damage.recordsBehindGap,
        QStringLiteral("1 Eintrag hinter einer Lücke in der Nummerierung, den Grafiken und "
                       "Statistik nicht zählen"),
        QStringLiteral("%1 Einträge hinter einer Lücke in der Nummerierung, die Grafiken und "
                       "Statistik nicht zählen"));
    add(damage.recordsOutsideDays,
        QStringLiteral("1 Eintrag in einem Abschnitt, dessen Name keine Tagesnummer ist oder "
                       "dessen Tag schon einen Abschnitt hat; er wird nirgends gezählt"),
        QStringLiteral("%1 Einträge in Abschnitten, deren Name keine Tagesnummer ist oder deren "
                       "Tag schon einen Abschnitt hat; sie werden nirgends gezählt"));
    add(damage.linesWithoutEquals, QStringLiteral("1 Zeile ohne „=“, die übergangen wird"),
        QStringLiteral("%1 Zeilen ohne „=“, die übergangen werden"));
    return parts;
}

QString logDamageNote(const LogDamage& damage)
{
    const QStringList parts = logDamageParts(damage);
    if (parts.isEmpty())
        return {};
    return QStringLiteral("Hinweis: Die Log-Datei ist beschädigt: ") +
           parts.join(QStringLiteral("; ")) + QLatin1Char('.');
}

QString logDamageMessage(const LogDamage& damage)
{
    // Does not test for damage itself: with no parts, the opening and closing sentences would
    // still be returned.
    QString text = QStringLiteral("Die Log-Datei ist beschädigt:\n");
    for (const QString& part : logDamageParts(damage))
        text += QStringLiteral("\n- ") + part + QLatin1Char('.');
    return text + QStringLiteral("\n\nDie Auswertung zeigt, was sich lesen lässt.");
}

} // namespace tallix
