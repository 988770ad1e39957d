/*
 * Keeps a desktop entry in the autostart folder that starts the program at login, and tells
 * whether that entry stands for a given executable. save() writes or removes the entry, building
 * its Exec line with execLine() and quoted(); isEnabledFor() reads it back and undoes the quoting
 * with firstArgument(). The two helpers must change together, or a saved entry would no longer be
 * recognised.
 */
#include "storage/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace tallix {

namespace {

// Inside double quotes a desktop entry reserves ", `, $ and \; "%" starts a
// field code. The value as a whole escapes its backslashes once more.
QString quoted(const QString& argument)
{
    QString inner;
    for (QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            inner += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            inner += QLatin1Char('%');
        inner += c;
    }
    // Must come after the loop, so that the backslashes added there are doubled too: $ becomes \$
    // and then \\$, and a single backslash ends up as four.
    inner.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// The first argument of an Exec value, quotes and escapes undone.
QString firstArgument(const QString& exec)
{
    QString value = exec;
    // Undoes the outer escaping first, the reverse of the order in quoted(): \\$ turns back into
    // \$, and the loop below then drops the remaining backslash.
    value.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    QString out;
    bool inQuotes = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            continue;
        }
        if (c == QLatin1Char('\\') && inQuotes && i + 1 < value.size()) {
            out += value[++i];
            continue;
        }
        if (c == QLatin1Char('%') && i + 1 < value.size() && value[i + 1] == QLatin1Char('%')) {
            out += value[++i];
            continue;
        }
        // A blank outside quotes ends the argument, so --home and its folder are not taken in.
        if (c.isSpace() && !inQuotes)
            break;
        out += c;
    }
    return out;
}

} // namespace

QString Autostart::tryExecValue(const QString& executable)
{
    // A plain string value, not quoted: only the backslash escapes of
    // desktop entries apply. The path is absolute, so it never starts with a
    // blank.
    QString value;
    const QString path = QFileInfo(executable).absoluteFilePath();
    // A percent sign is not doubled here, because field codes exist only in Exec.
    for (const QChar c : path) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

QString Autostart::defaultEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/tallix.desktop");
}

Autostart::Autostart(QString entryPath) : m_path(std::move(entryPath)) {}

QString Autostart::execLine(const QString& executable, const QString& home)
{
    // Made absolute, because the entry is started from a working directory this process does not
    // choose.
    QString line = quoted(QFileInfo(executable).absoluteFilePath());
    if (!home.isEmpty())
        line += QStringLiteral(" --home ") + quoted(QDir(home).absolutePath());
    return line;
}

bool Autostart::save(bool enabled, const QString& executable, const QString& home) const
{
    // Switching off what is already off counts as success.
    if (!enabled)
        return !QFileInfo::exists(m_path) || QFile::remove(m_path);
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return false;
    // An existing entry stays in place until commit() replaces it.
    QSaveFile entry(m_path);
    if (!entry.open(QIODevice::WriteOnly))
        return false;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Tallix\n"
                                        "Comment=Kosten der Internet-Verbindungen erfassen\n"
                                        "TryExec=") +
                         tryExecValue(executable) + QStringLiteral("\nExec=") +
                         execLine(executable, home) +
                         QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    entry.write(text.toUtf8());
    return entry.commit();
}

bool Autostart::isEnabledFor(const QString& executable) const
{
    QFile entry(m_path);
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    QString exec;
    bool hidden = false;
    for (const QByteArray& raw : entry.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // A TryExec line does not match, since the key must start the line; of several Exec lines
        // the last one counts.
        if (line.startsWith(QLatin1String("Exec=")))
            exec = line.mid(5);
        if (line.compare(QLatin1String("Hidden=true"), Qt::CaseInsensitive) == 0)
            hidden = true;
    }
    // Hidden=true makes a desktop entry count as deleted, so the file may exist while autostart is
    // off.
    if (hidden || exec.isEmpty())
        return false;
    const QString path = QFileInfo(executable).absoluteFilePath();
    return firstArgument(exec).compare(path, Qt::CaseInsensitive) == 0;
}

} // namespace tallix
