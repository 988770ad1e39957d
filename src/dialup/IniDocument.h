#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tallix {

// A small INI text that keeps its lines, so a change rewrites only what it
// touches and leaves comments, order and unknown sections alone.
//
// ";" at the start of a line or after a blank begins a comment. Section and
// key names ignore case; a key given twice counts with its last value.
class IniDocument
{
public:
    static IniDocument fromUtf8(const QByteArray& text);
    QByteArray toUtf8() const;

    // Section names as written (trimmed), first spelling of each, in file order.
    QStringList sections() const;
    bool hasSection(const QString& section) const;
    QString value(const QString& section, const QString& key) const;

    // Changes the value that counts in place, keeping a comment after it.
    // False when the key is not there.
    bool setValue(const QString& section, const QString& key, const QString& value);
    // Removes the section's header and keys with the comments among them.
    void removeSection(const QString& section);

private:
    struct Line
    {
        enum Kind
        {
            Other,
            Header,
            Key
        };
        QString raw;
        Kind kind = Other;
        QString name; // section of a header
        QString key;
        QString value;
        qsizetype valueStart = 0; // where the value stands in raw
        qsizetype valueEnd = 0;
    };
    static Line parseLine(const QString& raw);
    // The section each line belongs to; empty before the first header.
    QStringList owners() const;
    // Builds the lookups below from the lines; after every change.
    void reindex();
    static QString valueKey(const QString& section, const QString& key);

    QList<Line> m_lines;
    bool m_byteOrderMark = false;
    QStringList m_sections;            // first spelling of each, in file order
    QHash<QString, bool> m_sectionSet; // case-folded names
    QHash<QString, QString> m_values;  // by case-folded section and key; the last counts
};

} // namespace tallix
