/*
 * Answers questions about the days and records of a log by asking a profile document for one key
 * at a time. The document is either handed over in the constructor or filled by load(); after that
 * the queries only read it. A day is a section, and a record is a group of keys that begin with
 * its number. The event key alone decides whether a record exists, and other values that are
 * absent or unreadable only mark it as damaged. Numbers go through parseFloat() with the decimal
 * point given to the reader.
 */
#pragma once

// The log reader as it was built on the generic profile document: every key
// looked up in the document's hash index. Kept to check the one-pass reader
// against and to measure it by.

#include "log/LogFormat.h"
#include "log/LogReader.h"
#include "storage/ProfileDocument.h"
#include "storage/ProfileValues.h"

#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace tallix::reference {

// Numbers as the profile document has always read them: the text rebuilt in
// the C form and converted by the standard library.
inline std::optional<double> parseFloat(QStringView text, QStringView point)
{
    // ASCII digits only: each accepted character is later narrowed to a char, which would garble
    // digits of other scripts.
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    text = trimmedProfileText(text);
    std::string c;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        // A plus is skipped but not copied, since std::from_chars takes no leading plus; in the
        // exponent it does, so there the sign is copied.
        if (text[i] == u'-')
            c.push_back('-');
        ++i;
    }
    int digits = 0;
    while (i < n && isDigit(text[i])) {
        c.push_back(char(text[i++].unicode()));
        ++digits;
    }
    // With an empty point no fraction is read, and "1.5" then fails below because text is left
    // over. With "," as the point, "-1,5e3" becomes "-1.5e3", that is -1500.
    if (!point.isEmpty() && text.sliced(i).startsWith(point)) {
        i += point.size();
        c.push_back('.');
        while (i < n && isDigit(text[i])) {
            c.push_back(char(text[i++].unicode()));
            ++digits;
        }
    }
    // Digits on either side of the point will do: ",5" and "5," are numbers, a lone "-" or "," is
    // not.
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        c.push_back('e');
        ++i;
        if (i < n && (text[i] == u'-' || text[i] == u'+'))
            c.push_back(char(text[i++].unicode()));
        int exponentDigits = 0;
        while (i < n && isDigit(text[i])) {
            c.push_back(char(text[i++].unicode()));
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(c.data(), c.data() + c.size(), value);
    // A value outside the range of a double, such as "1e999", is reported as an error here and so
    // counts as unreadable.
    if (error != std::errc() || end != c.data() + c.size())
        return std::nullopt;
    return value;
}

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
        // The document only tells success from failure; whether the file exists is looked up
        // afterwards to tell Missing from Unreadable.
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
            // Sections whose names are not days are passed over. Both bounds belong to the range.
            const std::optional<qint64> day = logDayOfSection(name);
            if (day && *day >= first && *day <= last)
                result.push_back(*day);
        }
        std::sort(result.begin(), result.end());
        return result;
    }

    bool hasDay(qint64 day) const { return m_doc.hasSection(logSectionName(day)); }

    // Counts from 0 up to the first gap: with records 0, 1 and 3 the result is 2.
    int recordCount(qint64 day) const
    {
        const QString section = logSectionName(day);
        int n = 0;
        while (m_doc.hasKey(section, logKey(n, logkeys::Event)))
            ++n;
        return n;
    }

    // Starts at record 1 without looking at 0, so 0 means either that only record 0 exists or that
    // there is none. With records 1 and 2 but no 0 this gives 2, while recordCount() gives 0.
    int highestRecordNumber(qint64 day) const
    {
        const QString section = logSectionName(day);
        int n = 0;
        while (m_doc.hasKey(section, logKey(n + 1, logkeys::Event)))
            ++n;
        return n;
    }

    // Asks for the number directly, so a record behind a gap is found here although records()
    // stops before it.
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
        // One string serves for all keys of the record: it is cut back to the number and the next
        // suffix appended. The returned reference therefore holds only until the next call.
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

        // An absent key gives no value and marks the record; an empty value is a proper text and
        // does not.
        const auto text = [&](QStringView suffix) -> std::optional<QString> {
            QString value = m_doc.readString(section, keyOf(suffix), missing);
            if (value == missing) {
                r.damaged = true;
                return std::nullopt;
            }
            return value;
        };
        // NaN stands for both an absent key and a text that is no number. It cannot be a real
        // value, as parseFloat() accepts no words. Either way the field becomes 0 and the record
        // is marked.
        const auto number_ = [&](QStringView suffix) {
            const QString text = m_doc.readString(section, keyOf(suffix), missing);
            const double value =
                text == missing
                    ? std::numeric_limits<double>::quiet_NaN()
                    : parseFloat(text, m_point).value_or(std::numeric_limits<double>::quiet_NaN());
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
        // Unlike connection and user, an absent unit becomes an empty text, so only the damaged
        // mark tells it from an empty one.
        r.unit = text(logkeys::Unit).value_or(QString());
        return r;
    }

    ProfileDocument m_doc;
    QString m_point;
};

} // namespace tallix::reference
