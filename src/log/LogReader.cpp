#include "log/LogReader.h"

#include "log/LogFormat.h"
#include "storage/TailJournal.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tallix {

QString LogRecord::connectionOrUnknown() const
{
    return connection.value_or(kUnknownName);
}

QString LogRecord::userOrUnknown() const
{
    return user.value_or(kUnknownName);
}

LogReader::LogReader(QString point) : m_point(std::move(point)) {}

LogReader::LogReader(ProfileDocument document, QString point)
    : m_doc(std::move(document)), m_point(std::move(point))
{
}

LogReader::Status LogReader::load(const QString& path)
{
    replayTailJournal(path); // an append cut short by a crash
    if (m_doc.load(path))
        return Status::Loaded;
    return QFileInfo::exists(path) ? Status::Unreadable : Status::Missing;
}

std::vector<qint64> LogReader::days() const
{
    return days(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

std::vector<qint64> LogReader::days(qint64 first, qint64 last) const
{
    std::vector<qint64> result;
    for (const QString& name : m_doc.sections()) {
        const std::optional<qint64> day = logDayOfSection(name);
        if (day && *day >= first && *day <= last)
            result.push_back(*day);
    }
    std::sort(result.begin(), result.end());
    return result;
}

bool LogReader::hasDay(qint64 day) const
{
    return m_doc.hasSection(logSectionName(day));
}

int LogReader::recordCount(qint64 day) const
{
    const QString section = logSectionName(day);
    int n = 0;
    while (m_doc.hasKey(section, logKey(n, logkeys::Event)))
        ++n;
    return n;
}

int LogReader::highestRecordNumber(qint64 day) const
{
    const QString section = logSectionName(day);
    int n = 0;
    while (m_doc.hasKey(section, logKey(n + 1, logkeys::Event)))
        ++n;
    return n;
}

std::optional<LogRecord> LogReader::record(qint64 day, int number) const
{
    return readRecord(logSectionName(day), number);
}

std::vector<LogRecord> LogReader::records(qint64 day) const
{
    std::vector<LogRecord> result;
    const QString section = logSectionName(day);
    if (!m_doc.hasSection(section))
        return result;
    for (int n = 0;; ++n) {
        std::optional<LogRecord> r = readRecord(section, n);
        if (!r)
            break;
        result.push_back(std::move(*r));
    }
    return result;
}

namespace {

// A value text never holds a line break, so this default tells a missing key
// from an empty value in a single lookup.
const QString& missingValue()
{
    static const QString missing = QStringLiteral("\n");
    return missing;
}

} // namespace

std::optional<LogRecord> LogReader::readRecord(const QString& section, int number) const
{
    const QString& missing = missingValue();
    // One key buffer for the seven keys: a large log has hundreds of
    // thousands of them.
    QString key = QString::number(number);
    const qsizetype prefix = key.size();
    const auto keyOf = [&](QStringView suffix) -> const QString& {
        key.truncate(prefix);
        key.append(suffix);
        return key;
    };
    QString event = m_doc.readString(section, keyOf(logkeys::Event), missing);
    if (event == missing)
        return std::nullopt;
    LogRecord r;
    r.number = number;
    r.event = std::move(event);

    const auto text = [&](QStringView suffix) -> std::optional<QString> {
        QString value = m_doc.readString(section, keyOf(suffix), missing);
        if (value == missing) {
            r.damaged = true;
            return std::nullopt;
        }
        return value;
    };
    const auto number_ = [&](QStringView suffix) {
        const double value = m_doc.readFloat(section, keyOf(suffix),
                                             std::numeric_limits<double>::quiet_NaN(), m_point);
        if (std::isnan(value)) {
            r.damaged = true;
            return 0.0;
        }
        return value;
    };
    r.connection = text(logkeys::Connection);
    r.user = text(logkeys::User);
    r.start = number_(logkeys::Start);
    r.duration = number_(logkeys::Duration);
    r.cost = number_(logkeys::Cost);
    r.unit = text(logkeys::Unit).value_or(QString());
    return r;
}

} // namespace tallix
