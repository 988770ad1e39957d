#include "dialup/PppdDialUp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace tallix {

namespace {

constexpr qint64 kMaxFileSize = 1 << 20; // option files and chat scripts are tiny
constexpr int kMaxIncludeDepth = 8;

// Three quoting rules meet here: pppd's option files, the shell that runs the
// connect command, and chat's own script files.
enum class Syntax
{
    Options,
    Shell,
    Chat
};

// What a backslash and the character after it stand for.
QString unescape(Syntax syntax, QChar quote, QChar next)
{
    const QString both = QStringLiteral("\\") + next;
    switch (syntax) {
    case Syntax::Chat:
        return both; // chat expands \T, \d and friends itself
    case Syntax::Shell:
        if (next == QLatin1Char('\n'))
            return {};
        if (quote == QLatin1Char('"'))
            return QStringLiteral("$`\"\\").contains(next) ? QString(next) : both;
        return QString(next);
    case Syntax::Options:
        if (next == QLatin1Char('\n'))
            return {};
        // pppd knows more escapes; keeping the rest lets a chat escape such as
        // \T survive inside an inline connect command.
        if (next == QLatin1Char('\\') || next == QLatin1Char('"') || next == QLatin1Char('\'') ||
            next.isSpace())
            return QString(next);
        return both;
    }
    return both;
}

QStringList splitWords(const QString& text, Syntax syntax)
{
    QStringList words;
    QString word;
    bool inWord = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isSpace()) {
            if (inWord)
                words << std::exchange(word, QString());
            inWord = false;
            continue;
        }
        if (!inWord && c == QLatin1Char('#')) {
            while (i + 1 < n && text[i + 1] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        inWord = true;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const bool literal = syntax == Syntax::Shell && c == QLatin1Char('\'');
            for (++i; i < n && text[i] != c; ++i) {
                if (text[i] == QLatin1Char('\\') && !literal && i + 1 < n)
                    word += unescape(syntax, c, text[++i]);
                else
                    word += text[i];
            }
            continue;
        }
        if (c == QLatin1Char('\\') && i + 1 < n) {
            word += unescape(syntax, QChar(), text[++i]);
            continue;
        }
        word += c;
    }
    if (inWord)
        words << word;
    return words;
}

std::optional<QString> readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromLocal8Bit(file.read(kMaxFileSize));
}

struct ChatCommand
{
    QStringList script;
    QString file;   // -f
    QString phone;  // -T, stands for \T
    QString phone2; // -U, stands for \U
};

ChatCommand parseChatCommand(const QStringList& words)
{
    ChatCommand chat;
    qsizetype i = 0;
    while (i < words.size() && QFileInfo(words[i]).fileName() != QLatin1String("chat"))
        ++i;
    if (i == words.size()) {
        // Some other dialler: its words may still carry an ATD command.
        chat.script = words;
        return chat;
    }
    for (++i; i < words.size() && words[i].size() >= 2 && words[i][0] == QLatin1Char('-'); ++i) {
        const QChar option = words[i][1];
        if (!QStringLiteral("fTUrt").contains(option))
            continue; // flags without an argument
        QString argument = words[i].mid(2);
        if (argument.isEmpty() && i + 1 < words.size())
            argument = words[++i];
        if (option == QLatin1Char('f'))
            chat.file = argument;
        else if (option == QLatin1Char('T'))
            chat.phone = argument;
        else if (option == QLatin1Char('U'))
            chat.phone2 = argument;
    }
    chat.script = words.mid(i);
    return chat;
}

// The dial string after the first ATD, ATDT or ATDP: "+" when it starts
// international, then its digits.
QString dialString(const QStringList& script, const QString& phone, const QString& phone2)
{
    static const QRegularExpression dial(QStringLiteral("ATD[TP]?"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression otherEscape(QStringLiteral("\\\\."));
    for (const QString& token : script) {
        const auto match = dial.match(token);
        if (!match.hasMatch())
            continue;
        QString rest = token.mid(match.capturedEnd());
        rest.replace(QLatin1String("\\T"), phone);
        rest.replace(QLatin1String("\\U"), phone2);
        rest.remove(otherEscape);
        rest = rest.trimmed();
        QString digits;
        for (const QChar c : rest) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits += c;
        }
        if (digits.isEmpty())
            continue;
        return rest.startsWith(QLatin1Char('+')) ? QLatin1Char('+') + digits : digits;
    }
    return {};
}

// Country codes are prefix-free: 1 and 7 stand alone, a known set has two
// digits, all others three.
int countryCodeLength(const QString& digits)
{
    static const QList<int> twoDigits = {20, 27, 30, 31, 32, 33, 34, 36, 39, 40, 41, 43, 44, 45, 46,
                                         47, 48, 49, 51, 52, 53, 54, 55, 56, 57, 58, 60, 61, 62, 63,
                                         64, 65, 66, 81, 82, 84, 86, 90, 91, 92, 93, 94, 95, 98};
    if (digits.startsWith(QLatin1Char('1')) || digits.startsWith(QLatin1Char('7')))
        return 1;
    return twoDigits.contains(digits.left(2).toInt()) ? 2 : 3;
}

// The phonebook form of a dialled number: international numbers lose their
// prefix, all others get the home country code in front (a national number
// keeps its leading 0, as the area codes of the phonebook do). The area code
// cannot be told from the local number here, so it stays empty.
std::optional<EntryNumber> phonebookNumber(const QString& dialled, int countryCode)
{
    bool international = dialled.startsWith(QLatin1Char('+'));
    QString digits = international ? dialled.mid(1) : dialled;
    if (!international && digits.startsWith(QLatin1String("00"))) {
        international = true;
        digits = digits.mid(2);
    }
    if (digits.isEmpty())
        return std::nullopt;
    if (!international)
        return EntryNumber{countryCode, QString(), digits};
    const qsizetype length = std::min<qsizetype>(countryCodeLength(digits), digits.size());
    return EntryNumber{digits.left(length).toInt(), QString(), digits.mid(length)};
}

bool isBackupName(const QString& name)
{
    static const QStringList suffixes = {
        QStringLiteral("~"),          QStringLiteral(".bak"),      QStringLiteral(".old"),
        QStringLiteral(".orig"),      QStringLiteral(".save"),     QStringLiteral(".swp"),
        QStringLiteral(".tmp"),       QStringLiteral(".dpkg-old"), QStringLiteral(".dpkg-new"),
        QStringLiteral(".dpkg-dist"), QStringLiteral(".dpkg-bak"), QStringLiteral(".ucf-old"),
        QStringLiteral(".ucf-dist"),  QStringLiteral(".rpmsave"),  QStringLiteral(".rpmnew"),
        QStringLiteral(".rpmorig")};
    if (name.startsWith(QLatin1Char('#')) && name.endsWith(QLatin1Char('#')))
        return true; // Emacs auto-save
    return std::any_of(suffixes.begin(), suffixes.end(), [&](const QString& suffix) {
        return name.endsWith(suffix, Qt::CaseInsensitive);
    });
}

// A name that may stand for a peer file: nothing that leaves the peers folder,
// nothing hidden, no editor backup.
bool isEntryName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           !name.startsWith(QLatin1Char('.')) && !isBackupName(name);
}

bool isGone(char state)
{
    return state == 'Z' || state == 'X' || state == 'x';
}

int signalError(int error)
{
    return error == EPERM ? dialup::AccessDenied : dialup::InvalidHandle;
}

} // namespace

PppdDialUp::PppdDialUp(PppdPaths paths, int countryCode)
    : m_paths(std::move(paths)), m_countryCode(countryCode)
{
}

QString PppdDialUp::peerPath(const QString& entry) const
{
    return m_paths.peers + QLatin1Char('/') + entry;
}

// Peer files and chat scripts name each other by their usual absolute paths;
// those are read from the configured folders instead.
QString PppdDialUp::mapPath(const QString& path, bool chatScript) const
{
    const QString standard =
        chatScript ? QStringLiteral("/etc/chatscripts/") : QStringLiteral("/etc/ppp/peers/");
    const QString& folder = chatScript ? m_paths.chatscripts : m_paths.peers;
    if (path.startsWith(standard))
        return folder + QLatin1Char('/') + path.mid(standard.size());
    if (chatScript && !path.startsWith(QLatin1Char('/')))
        return folder + QLatin1Char('/') + path;
    return path;
}

DialUpResult<QStringList> PppdDialUp::enumEntries()
{
    const QFileInfo folder(m_paths.peers);
    if (!folder.exists())
        return {}; // pppd not set up: an empty phonebook
    if (!folder.isDir() || !folder.isReadable() || !folder.isExecutable())
        return {dialup::PhonebookUnreadable, {}};
    QStringList names;
    const QFileInfoList files =
        QDir(m_paths.peers).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& file : files) {
        if (isEntryName(file.fileName()))
            names << file.fileName();
    }
    return {dialup::Success, names};
}

void PppdDialUp::findConnect(const QString& path, int depth, std::optional<QString>& connect) const
{
    const std::optional<QString> text = readText(path);
    if (!text || depth > kMaxIncludeDepth)
        return;
    const QStringList words = splitWords(*text, Syntax::Options);
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        // Later options override earlier ones, as in pppd.
        if (words[i] == QLatin1String("connect"))
            connect = words[++i];
        else if (words[i] == QLatin1String("file"))
            findConnect(mapPath(words[++i], false), depth + 1, connect);
        else if (words[i] == QLatin1String("call") && isEntryName(words[i + 1]))
            findConnect(peerPath(words[++i]), depth + 1, connect);
    }
}

std::optional<QString> PppdDialUp::dialledBy(const QString& connectCommand) const
{
    ChatCommand chat = parseChatCommand(splitWords(connectCommand, Syntax::Shell));
    if (!chat.file.isEmpty()) {
        const std::optional<QString> script = readText(mapPath(chat.file, true));
        if (!script)
            return std::nullopt;
        chat.script = splitWords(*script, Syntax::Chat);
    }
    return dialString(chat.script, chat.phone, chat.phone2);
}

DialUpResult<EntryNumber> PppdDialUp::getEntryProperties(const QString& entry)
{
    if (!isEntryName(entry))
        return {dialup::EntryNotFound, {}};
    const QFileInfo file(peerPath(entry));
    if (!file.exists() || file.isDir())
        return {dialup::EntryNotFound, {}};
    if (!file.isReadable())
        return {dialup::EntryUnreadable, {}};
    std::optional<QString> connect;
    findConnect(file.filePath(), 0, connect);
    if (!connect)
        return {dialup::InvalidParameter, {}}; // no modem dialling, e.g. PPPoE
    const std::optional<QString> dialled = dialledBy(*connect);
    if (!dialled)
        return {dialup::EntryUnreadable, {}};
    const std::optional<EntryNumber> number = phonebookNumber(*dialled, m_countryCode);
    if (!number)
        return {dialup::InvalidParameter, {}};
    return {dialup::Success, *number};
}

std::optional<PppdDialUp::Process> PppdDialUp::readProcess(qint64 pid) const
{
    QFile file(m_paths.proc + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "pid (name) state ppid ..."; the name may itself hold blanks and ")".
    const QByteArray stat = file.readAll();
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // Fields from the state on: state is 3rd, ppid 4th, start time 22nd.
    if (fields.size() < 20 || fields[0].isEmpty())
        return std::nullopt;
    Process process;
    process.name = QString::fromLocal8Bit(stat.mid(open + 1, close - open - 1));
    process.state = fields[0][0];
    process.parent = fields[1].toLongLong();
    bool ok = false;
    process.startTime = fields[19].toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return process;
}

bool PppdDialUp::isLivePppd(ConnectionHandle handle) const
{
    if (handle.id <= 0)
        return false;
    const std::optional<Process> process = readProcess(handle.id);
    return process && process->name == QLatin1String("pppd") && !isGone(process->state) &&
           process->startTime == handle.stamp;
}

QString PppdDialUp::connectionName(const QStringList& arguments) const
{
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("call"))
            return arguments[i + 1];
        if (arguments[i] == QLatin1String("file")) {
            const QFileInfo file(arguments[i + 1]);
            if (file.dir().dirName() == QLatin1String("peers"))
                return file.fileName();
        }
    }
    // Started without a peer file: named by the digits it dials.
    QString digits;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("connect"))
            digits = dialledBy(arguments[i + 1]).value_or(QString());
    }
    return QLatin1Char('.') + (digits.startsWith(QLatin1Char('+')) ? digits.mid(1) : digits);
}

DialUpResult<QList<ActiveConnection>> PppdDialUp::enumConnections()
{
    const QFileInfo folder(m_paths.proc);
    if (!folder.isDir() || !folder.isReadable())
        return {dialup::ConnectionsUnreadable, {}};
    QList<qint64> pids;
    const QStringList names = QDir(m_paths.proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (ok && pid > 0)
            pids << pid;
    }
    std::sort(pids.begin(), pids.end());

    QList<ActiveConnection> connections;
    for (const qint64 pid : pids) {
        const std::optional<Process> process = readProcess(pid);
        if (!process || process->name != QLatin1String("pppd") || isGone(process->state))
            continue;
        // A pppd forks children that run scripts; only the parent is the connection.
        const std::optional<Process> parent = readProcess(process->parent);
        if (parent && parent->name == QLatin1String("pppd"))
            continue;
        QFile cmdline(m_paths.proc + QLatin1Char('/') + QString::number(pid) +
                      QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        QStringList arguments;
        for (const QByteArray& argument : cmdline.readAll().split('\0'))
            arguments << QFile::decodeName(argument);
        connections << ActiveConnection{ConnectionHandle{pid, process->startTime},
                                        connectionName(arguments)};
    }
    return {dialup::Success, connections};
}

DialUpResult<ConnectState> PppdDialUp::getConnectStatus(ConnectionHandle handle)
{
    // pppd runs as long as the link is wanted; while it runs we count it as up.
    if (!isLivePppd(handle))
        return {dialup::InvalidHandle, ConnectState::Disconnected};
    return {dialup::Success, ConnectState::Connected};
}

int PppdDialUp::hangUp(ConnectionHandle handle)
{
    if (handle.id <= 0 || handle.id > std::numeric_limits<pid_t>::max())
        return dialup::InvalidHandle;
    const auto pid = static_cast<pid_t>(handle.id);
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
    // The descriptor pins the process: if the pid is reused after the check
    // below, the signal goes nowhere instead of to the newcomer.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        int result = dialup::InvalidHandle;
        if (isLivePppd(handle)) {
            result = ::syscall(SYS_pidfd_send_signal, fd, SIGTERM, nullptr, 0) == 0
                         ? dialup::Success
                         : signalError(errno);
        }
        ::close(fd);
        return result;
    }
    if (errno != ENOSYS)
        return signalError(errno);
#endif
    if (!isLivePppd(handle))
        return dialup::InvalidHandle;
    return ::kill(pid, SIGTERM) == 0 ? dialup::Success : signalError(errno);
}

int PppdDialUp::deleteEntry(const QString& entry)
{
    if (!isEntryName(entry))
        return dialup::EntryNotFound;
    const QByteArray path = QFile::encodeName(peerPath(entry));
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return errno == EACCES ? dialup::AccessDenied : dialup::EntryNotFound;
    if (S_ISDIR(info.st_mode))
        return dialup::EntryNotFound;
    if (::unlink(path.constData()) == 0)
        return dialup::Success;
    switch (errno) {
    case EACCES:
    case EPERM:
    case EROFS:
        return dialup::AccessDenied;
    case ENOENT:
        return dialup::EntryNotFound;
    default:
        return dialup::DeleteFailed;
    }
}

} // namespace tallix
