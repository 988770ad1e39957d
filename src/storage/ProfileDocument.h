#pragma once

#include "common/Formatting.h"
#include "storage/DataFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace tallix {

// A Windows profile file ("[Section]" lines, then "key=value" lines) held in
// memory: the configuration file, the update file and the log are all read
// and written through it.
//
// Names of sections and keys compare without regard to case. A section line
// is "[", the name and "]"; what follows on the line is ignored. One pair of
// double quotes around a value is not part of it. A UTF-8 byte order mark in
// front of the file is skipped. Lines are kept as they were read (the mark
// too), so everything the program does not write comes back unchanged.
// Writes follow the profile functions of Windows:
// - a key that exists gets its line replaced in place;
// - a new key goes below the last key line of its section, so blank lines and
//   comments that lead into the next section stay where they are;
// - a new section goes to the end, after a blank line when the file does not
//   end in one, and is itself followed by a blank line;
// - erasing a section removes its header and every line up to the next
//   header, comments and blank lines included.
//
// Where a name occurs twice, the first section or key line counts for
// reading and writing; erasing removes every section of the name, and
// removing a key every line of it in that section. Lookups use hash indexes; a section's key index
// is built on its first lookup (so even const reads are not for concurrent threads), which keeps
// loading a large log cheap.
class ProfileDocument
{
public:
    enum class Layout
    {
        // Every line as read or written: the configuration file.
        Profile,
        // Rebuilt the way the log is always written back: each section is its
        // header, its key lines and one empty line; anything outside a
        // section (a byte order mark too) and every comment or blank line
        // is gone.
        Compact,
    };

    // Longer values are cut on reading (the buffer size of the Windows calls).
    static constexpr qsizetype MaxValueLength = 2047;

    ProfileDocument();
    ~ProfileDocument();
    ProfileDocument(ProfileDocument&&) noexcept;
    ProfileDocument& operator=(ProfileDocument&&) noexcept;
    ProfileDocument(const ProfileDocument&) = delete;
    ProfileDocument& operator=(const ProfileDocument&) = delete;

    // Windows-1252 text; CR LF or LF line ends. On failure (a missing or
    // unreadable file) the document is left empty and the result is false.
    // Only a regular file is read (see storage/DataFile.h); loadFile tells
    // why one was not.
    bool load(const QString& path);
    DataFileStatus loadFile(const QString& path);
    void loadBytes(QByteArrayView bytes);

    // Every line ends in CR LF.
    QByteArray toBytes(Layout layout = Layout::Profile) const;
    // Atomic: a temporary file beside `path`, synced, renamed over it. On
    // failure the previous file stays as it was.
    bool save(const QString& path, Layout layout = Layout::Profile) const;

    void clear();
    bool isEmpty() const;

    // Lines above the first section: they carry no values.
    QStringList leadingLines() const;
    void setLeadingLines(const QStringList& lines);

    // In file order, each name once, spelled as in the file.
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = {}) const;
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    double readFloat(const QString& section, const QString& key, double defaultValue,
                     const QString& point = decimalPoint()) const;

    // A line break inside a value would split the line; it is written as a
    // blank. A value with blanks at its ends or quotes around it is written
    // in quotes, so that it reads back the same. An empty key writes nothing.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeFloat(const QString& section, const QString& key, double value,
                    const QString& point = decimalPoint());

    void eraseSection(const QString& section);
    // The same for many sections in one pass over the file.
    void eraseSections(const QStringList& sections);
    void removeKey(const QString& section, const QString& key);

private:
    struct Line;
    struct Section;
    struct NameRef
    {
        QStringView name;
    };
    friend bool operator==(NameRef a, NameRef b) noexcept;
    friend size_t qHash(NameRef ref, size_t seed) noexcept;

    Section* findSection(QStringView name) const;
    Section& sectionForWriting(const QString& name);
    const Line* findLine(QStringView section, QStringView key) const;
    void appendLine(QStringView text);

    QString m_text; // the file as loaded; lines as read are views into it
    QStringList m_leading;
    bool m_byteOrderMark = false;
    std::vector<std::unique_ptr<Section>> m_sections;
    QHash<NameRef, Section*> m_sectionIndex;
};

} // namespace tallix
