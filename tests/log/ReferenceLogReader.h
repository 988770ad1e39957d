#pragma once

// The log reader as it was built on the generic profile document: every key
// looked up in the document's hash index. Kept to check the one-pass reader
// against and to measure it by.

#include "log/LogFormat.h"
#include "log/LogReader.h"
#include "storage/ProfileDocument.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tallix::reference {

class ProfileLogReader
{
public:
    explicit ProfileLogReader(QString point) : m_point(std::move(point)) {}
    ProfileLogReader(ProfileDocument document, QString point)
        : m_doc(std::move(document)), m_point(std::move(point))
    {
    }

    LogReader::Status load(const QString& path)
    {
        if (m_doc.load(path))
            return LogReader::Status::Loaded;
        return QFileInfo::exists(path) ? LogReader::Status::Unreadable : LogReader::Status::Missing;
    }

    std::vector<qint64> days() const
    {
        return days(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    }

    std::vector<qint64> days(qint64 first, qint64 last) const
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

    bool hasDay(qint64 day) const { return m_doc.hasSection(logSectionName(day)); }

    int recordCount(qint64 day) const
    {
        const QString section = logSectionName(day);
        int n = 0;
        while (m_doc.hasKey(section, logKey(n, logkeys::Event)))
            ++n;
        return n;
    }

    int highestRecordNumber(qint64 day) const
    {
        const QString section = logSectionName(day);
        int n = 0;
        while (m_doc.hasKey(section, logKey(n + 1, logkeys::Event)))
            ++n;
        return n;
    }

    std::optional<LogRecord> record(qint64 day, int number) const
    {
        return readRecord(logSectionName(day), number);
    }

    std::vector<LogRecord> records(qint64 day) const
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

private:
    std::optional<LogRecord> readRecord(const QString& section, int number) const
    {
        // A value text never holds a line break: this default tells a missing
        // key from an empty value.
        static const QString missing = QStringLiteral("\n");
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

    ProfileDocument m_doc;
    QString m_point;
};

} // namespace tallix::reference
