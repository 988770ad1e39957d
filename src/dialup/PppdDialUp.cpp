#include "dialup/PppdDialUp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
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

// Opens only regular files, without waiting: a FIFO without a writer or a
// serial line without carrier would block open() or read() and with them
// every tick, and anyone may put such a thing into a lock folder.
bool openRegularFile(QFile& file, const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info; // filled by fstat
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

std::optional<QString> readText(const QString& path, quint64& opened)
{
    QFile file;
    ++opened;
    if (!openRegularFile(file, path))
        return std::nullopt;
    // Sized by the file, not the limit: read(kMaxFileSize) would allocate the
    // whole limit for every few-line file, and a tick can read several while
    // a pppd keeps its interface without a device lock.
    const QByteArray bytes = file.read(std::min(file.size(), kMaxFileSize));
    return QString::fromLocal8Bit(bytes);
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

// The dial string after the first ATD, ATDT or ATDP that dials digits, with
// the -T and -U numbers put in and chat's other escapes taken out.
QString dialString(const QStringList& script, const QString& phone, const QString& phone2)
{
    static const QRegularExpression dial(QStringLiteral("ATD[TP]?"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression otherEscape(QStringLiteral("\\\\."));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    for (const QString& token : script) {
        const auto match = dial.match(token);
        if (!match.hasMatch())
            continue;
        QString rest = token.mid(match.capturedEnd());
        rest.replace(QLatin1String("\\T"), phone);
        rest.replace(QLatin1String("\\U"), phone2);
        rest.remove(otherEscape);
        if (rest.contains(digit))
            return rest;
    }
    return {};
}

// Marks that make a modem wait for the line: a pause (","), the dial tone
// ("W"), quiet ("@") or a hook flash ("!"). Digits before such a mark are a
// prefix for an outside line.
bool waitsForLine(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char('W') || c == QLatin1Char('w') ||
           c == QLatin1Char('@') || c == QLatin1Char('!');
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

// Countries whose national numbers are not dialled with a leading 0: they
// dial another trunk prefix (1, 7, 36) or none, and in Italy and San Marino
// the 0 belongs to the number itself.
bool dialsNationalZero(int countryCode)
{
    static const QList<int> others = {1,   7,   30,  34,  36,  39,  45,  47,  48,  52,
                                      65,  298, 299, 350, 351, 352, 354, 356, 357, 371,
                                      372, 376, 377, 378, 420, 423, 852, 853};
    return !others.contains(countryCode);
}

// The home form of a dial string, as the phonebook holds numbers: the country
// code, then the number as dialled inside that country, so "+49 190 123456",
// "0049190123456" and, at home in Germany, "0190123456" are all
// "490190123456". A number dialled without an area code only gets the home
// country code in front. The area code cannot be told from the local number
// here, so it stays empty.
std::optional<EntryNumber> homeNumber(const QString& dial, int homeCountryCode)
{
    qsizetype start = 0;
    bool digitsFollow = false;
    for (qsizetype i = dial.size() - 1; i >= 0; --i) {
        if (dial[i].isDigit())
            digitsFollow = true;
        else if (digitsFollow && waitsForLine(dial[i])) {
            start = i + 1;
            break;
        }
    }
    QString digits;
    bool international = false;
    for (const QChar c : dial.mid(start)) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
        else if (c == QLatin1Char('+') && digits.isEmpty())
            international = true;
    }
    // "+" or "00" dial abroad only where the number begins.
    if (!international && digits.startsWith(QLatin1String("00"))) {
        international = true;
        digits = digits.mid(2);
    }
    if (digits.isEmpty())
        return std::nullopt;
    if (!international)
        return EntryNumber{homeCountryCode, QString(), digits, QString()};
    const qsizetype length = std::min<qsizetype>(countryCodeLength(digits), digits.size());
    const int countryCode = digits.left(length).toInt();
    QString national = digits.mid(length);
    // "+49 (0)190 ..." already carries it.
    if (!national.isEmpty() && dialsNationalZero(countryCode) &&
        !national.startsWith(QLatin1Char('0')))
        national.prepend(QLatin1Char('0'));
    return EntryNumber{countryCode, QString(), national, QString()};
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
    : m_paths(std::move(paths)), m_countryCode(countryCode), m_statistics(m_paths.net)
{
    // Interfaces, pid files, device locks.
    m_traceFolders.push_back(
        {QFile::encodeName(m_paths.net), [](const QByteArray&) { return true; }, false, {}, {}});
    for (const QString& folder : m_paths.run)
        m_traceFolders.push_back({QFile::encodeName(folder),
                                  [](const QByteArray& name) { return name.endsWith(".pid"); },
                                  true,
                                  {},
                                  {}});
    for (const QString& folder : m_paths.locks)
        m_traceFolders.push_back({QFile::encodeName(folder),
                                  [](const QByteArray& name) { return name.startsWith("LCK.."); },
                                  true,
                                  {},
                                  {}});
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

void PppdDialUp::readOptions(const QString& path, int depth, Options& options) const
{
    OptionFiles read;
    readOptions(path, depth, options, read);
}

void PppdDialUp::readOptions(const QString& path, int depth, Options& options,
                             OptionFiles& read) const
{
    if (depth > kMaxIncludeDepth)
        return;
    // A file only ever sets the connect command (its last one counts) and
    // "demand", so what it did once it does again at the same depth.
    const std::pair<QString, int> key{path, depth};
    auto done = read.constFind(key);
    if (done == read.constEnd()) {
        Options effect;
        if (const std::optional<QString> text = readText(path, m_filesOpened))
            applyOptions(splitWords(*text, Syntax::Options), depth, effect, read);
        done = read.insert(key, effect);
    }
    if (done->connect)
        options.connect = done->connect;
    if (done->demand)
        options.demand = true;
}

void PppdDialUp::applyOptions(const QStringList& words, int depth, Options& options,
                              OptionFiles& read) const
{
    // Options whose text argument might read like an option of its own.
    static const QStringList withArgument = {
        QStringLiteral("user"),       QStringLiteral("password"),     QStringLiteral("name"),
        QStringLiteral("remotename"), QStringLiteral("ipparam"),      QStringLiteral("linkname"),
        QStringLiteral("ifname"),     QStringLiteral("plugin"),       QStringLiteral("init"),
        QStringLiteral("disconnect"), QStringLiteral("welcome"),      QStringLiteral("pty"),
        QStringLiteral("socket"),     QStringLiteral("record"),       QStringLiteral("logfile"),
        QStringLiteral("domain"),     QStringLiteral("remotenumber"), QStringLiteral("callback")};
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i] == QLatin1String("demand")) {
            options.demand = true;
            continue;
        }
        if (i + 1 == words.size())
            break;
        // Later options override earlier ones, as in pppd.
        if (words[i] == QLatin1String("connect"))
            options.connect = words[++i];
        else if (words[i] == QLatin1String("file"))
            readOptions(mapPath(words[++i], false), depth + 1, options, read);
        else if (words[i] == QLatin1String("call")) {
            if (isEntryName(words[++i]))
                readOptions(peerPath(words[i]), depth + 1, options, read);
        } else if (withArgument.contains(words[i]))
            ++i;
    }
}

std::optional<QString> PppdDialUp::dialledBy(const QString& connectCommand) const
{
    ChatCommand chat = parseChatCommand(splitWords(connectCommand, Syntax::Shell));
    if (!chat.file.isEmpty()) {
        const std::optional<QString> script = readText(mapPath(chat.file, true), m_filesOpened);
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
    Options options;
    readOptions(file.filePath(), 0, options);
    if (!options.connect)
        return {dialup::InvalidParameter, {}}; // no modem dialling, e.g. PPPoE
    const std::optional<QString> dialled = dialledBy(*options.connect);
    if (!dialled)
        return {dialup::EntryUnreadable, {}};
    const std::optional<EntryNumber> number = homeNumber(*dialled, m_countryCode);
    if (!number)
        return {dialup::InvalidParameter, {}};
    return {dialup::Success, *number};
}

std::optional<PppdDialUp::Process> PppdDialUp::readProcess(qint64 pid) const
{
    QFile file(m_paths.proc + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/stat"));
    ++m_filesOpened;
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

// Any user can name a program "pppd" and so make up connections, costs and
// dialer alarms. Only a pppd that root or the user running the program
// started counts: the process must belong to one of them, and so must the
// user who started it (a set-user-id pppd another user started belongs to
// root).
bool PppdDialUp::startedByTrustedUser(qint64 pid) const
{
    const QString folder = m_paths.proc + QLatin1Char('/') + QString::number(pid);
    const uid_t me = ::getuid();
    const auto trusted = [me](qulonglong uid) { return uid == 0 || uid == me; };
    struct stat owner;
    if (::stat(QFile::encodeName(folder).constData(), &owner) != 0 || !trusted(owner.st_uid))
        return false;
    QFile status(folder + QStringLiteral("/status"));
    ++m_filesOpened;
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // "Uid:" then the real, effective, saved and file-system user ids.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        bool ok = false;
        const qulonglong real = line.mid(4).simplified().split(' ').value(0).toULongLong(&ok);
        return ok && trusted(real);
    }
    return false;
}

std::optional<QStringList> PppdDialUp::readArguments(qint64 pid) const
{
    QFile cmdline(m_paths.proc + QLatin1Char('/') + QString::number(pid) +
                  QStringLiteral("/cmdline"));
    ++m_filesOpened;
    if (!cmdline.open(QIODevice::ReadOnly))
        return std::nullopt; // ended meanwhile
    QStringList arguments;
    for (const QByteArray& argument : cmdline.readAll().split('\0'))
        arguments << QFile::decodeName(argument);
    return arguments;
}

bool PppdDialUp::isLivePppd(ConnectionHandle handle) const
{
    if (handle.id <= 0)
        return false;
    const std::optional<Process> process = readProcess(handle.id);
    return process && process->name == QLatin1String("pppd") && !isGone(process->state) &&
           process->startTime == handle.stamp;
}

QList<qint64> PppdDialUp::childrenOf(qint64 pid) const
{
    QList<qint64> children;
    const QString self = QString::number(pid);
    QFile file(m_paths.proc + QLatin1Char('/') + self + QStringLiteral("/task/") + self +
               QStringLiteral("/children"));
    ++m_filesOpened;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& child : file.readAll().simplified().split(' ')) {
            if (const qint64 id = child.toLongLong(); id > 0)
                children << id;
        }
        return children;
    }
    // Kernels built without that list: ask every process for its parent.
    for (const QByteArray& name : folderNames(m_paths.proc).value_or(QList<QByteArray>())) {
        const qint64 id = name.toLongLong();
        if (id <= 0 || id == pid)
            continue;
        if (const std::optional<Process> process = readProcess(id);
            process && process->parent == pid)
            children << id;
    }
    return children;
}

// pppd runs programs around a link: the connect script (chat) while it dials,
// the pty command while the link lasts, scripts when it comes up. Those that
// run after it went down do not count.
bool PppdDialUp::runsLinkProgram(qint64 pid) const
{
    static const QStringList afterTheLink = {QStringLiteral("ip-down"), QStringLiteral("ipv6-down"),
                                             QStringLiteral("ipx-down"),
                                             QStringLiteral("auth-down")};
    const QList<qint64> children = childrenOf(pid);
    return std::any_of(children.begin(), children.end(), [&](qint64 child) {
        const std::optional<Process> process = readProcess(child);
        return process && !isGone(process->state) && !afterTheLink.contains(process->name);
    });
}

// With the option "lock", pppd holds the serial device's lock from before it
// dials until the line is down, also while idling with "demand".
bool PppdDialUp::holdsDeviceLock(qint64 pid) const
{
    for (const QString& folder : m_paths.locks) {
        for (const QByteArray& lock : folderNames(folder).value_or(QList<QByteArray>())) {
            if (!lock.startsWith("LCK.."))
                continue;
            QFile file;
            ++m_filesOpened;
            if (openRegularFile(file, folder + QLatin1Char('/') + QFile::decodeName(lock)) &&
                file.read(64).trimmed().toLongLong() == pid)
                return true;
        }
    }
    return false;
}

// pppd writes <interface>.pid once its interface exists and, unless it dials
// on demand, removes it and the interface when the link ends.
bool PppdDialUp::ownsInterface(qint64 pid) const
{
    return !interfaceOf(pid).isEmpty();
}

QString PppdDialUp::interfaceOf(qint64 pid) const
{
    for (const QByteArray& name : folderNames(m_paths.net).value_or(QList<QByteArray>())) {
        for (const QString& folder : m_paths.run) {
            QFile file;
            ++m_filesOpened;
            if (openRegularFile(file, folder + QLatin1Char('/') + QFile::decodeName(name) +
                                          QStringLiteral(".pid")) &&
                file.readLine(64).trimmed().toLongLong() == pid)
                return QFile::decodeName(name);
        }
    }
    return {};
}

std::optional<ByteCounters> PppdDialUp::byteCounters(ConnectionHandle handle)
{
    if (handle.isNull())
        return std::nullopt;
    if (m_countedPid == handle.id && !m_countedInterface.isEmpty()) {
        if (std::optional<ByteCounters> counters = m_statistics.read(m_countedInterface))
            return counters;
    }
    // A new connection, or its interface went away: look for it again.
    m_countedPid = handle.id;
    m_countedInterface = interfaceOf(handle.id);
    if (m_countedInterface.isEmpty())
        return std::nullopt;
    return m_statistics.read(m_countedInterface);
}

// pppd reads its own option file first, then its command line with the peer
// files that pulls in.
bool PppdDialUp::dialsOnDemand(const QStringList& arguments) const
{
    Options options;
    OptionFiles read;
    readOptions(m_paths.options, 0, options, read);
    applyOptions(arguments.mid(1), 0, options, read);
    return options.demand;
}

bool PppdDialUp::hasLink(qint64 pid, const QStringList& arguments) const
{
    if (runsLinkProgram(pid) || holdsDeviceLock(pid))
        return true;
    // With "demand" the interface stays while pppd idles without a line.
    return ownsInterface(pid) && !dialsOnDemand(arguments);
}

quint64 PppdDialUp::noteLink(qint64 pid, quint64 startTime, bool up)
{
    Links& links = m_links[pid];
    if (links.startTime != startTime)
        links = Links{startTime, 0, false};
    if (up && !links.up)
        ++links.count;
    links.up = up;
    return links.count;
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
    // Started without a peer file: named by the number it dials.
    QString dialled;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("connect"))
            dialled = dialledBy(arguments[i + 1]).value_or(QString());
    }
    const std::optional<EntryNumber> number = homeNumber(dialled, m_countryCode);
    return QLatin1Char('.') + (number ? number->dialled() : QString());
}

std::optional<QList<QByteArray>> PppdDialUp::folderNames(const QString& folder) const
{
    return folderNames(QFile::encodeName(folder).constData());
}

std::optional<QList<QByteArray>> PppdDialUp::folderNames(const char* encodedFolder) const
{
    ++m_filesOpened;
    DIR* dir = ::opendir(encodedFolder);
    if (!dir)
        return std::nullopt;
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    return names;
}

QByteArray PppdDialUp::listedTrace(const TraceFolder& folder) const
{
    QList<QByteArray> names = folderNames(folder.path.constData()).value_or(QList<QByteArray>());
    std::sort(names.begin(), names.end());
    QByteArray trace;
    for (const QByteArray& name : names) {
        if (folder.wanted(name))
            trace += name + '\0';
    }
    return trace;
}

// A folder on a disk or in memory shows in its times when a name was added
// to it or taken away, and is listed again only then. A change within the
// resolution of those times, just after a listing, would not show: a folder
// changed shortly before it was listed is listed on every tick until it has
// been still for a while. (The kernel's own folders, such as the network
// interfaces, do not keep such times; they are listed on every tick.)
const QByteArray& PppdDialUp::stampedTrace(TraceFolder& folder) const
{
    constexpr qint64 kStill = 2'000'000'000; // nanoseconds
    const auto nanoseconds = [](const timespec& t) {
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    struct stat info
    {
    };
    FolderStamp stamp;
    if (::stat(folder.path.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        stamp = {true, quint64(info.st_dev), quint64(info.st_ino), nanoseconds(info.st_mtim),
                 nanoseconds(info.st_ctim)};
    if (folder.settled && folder.stamp == stamp)
        return folder.trace;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    folder.stamp = stamp;
    folder.trace = stamp.exists ? listedTrace(folder) : QByteArray();
    folder.settled =
        !stamp.exists || std::max(stamp.modified, stamp.changed) < nanoseconds(now) - kStill;
    return folder.trace;
}

QByteArray PppdDialUp::linkTraces() const
{
    QByteArray traces;
    for (TraceFolder& folder : m_traceFolders) {
        traces += folder.path;
        traces += '\0';
        if (folder.stamped)
            traces += stampedTrace(folder);
        else
            traces += listedTrace(folder);
    }
    return traces;
}

std::optional<std::vector<qint64>> PppdDialUp::processIds() const
{
    ++m_filesOpened;
    DIR* dir = ::opendir(QFile::encodeName(m_paths.proc).constData());
    if (!dir)
        return std::nullopt;
    std::vector<qint64> pids;
    pids.reserve(m_pids.size() + 16);
    while (const dirent* entry = ::readdir(dir)) {
        qint64 pid = 0;
        const char* c = entry->d_name;
        for (; *c >= '0' && *c <= '9' && pid < (qint64(1) << 40); ++c)
            pid = pid * 10 + (*c - '0');
        if (*c == '\0' && pid > 0)
            pids.push_back(pid);
    }
    ::closedir(dir);
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::optional<qint64> PppdDialUp::newestProcessId() const
{
    // "0.20 0.18 0.12 1/80 11206": read in one go, it is a few bytes.
    ++m_filesOpened;
    const int fd = ::open(QFile::encodeName(m_paths.proc + QStringLiteral("/loadavg")).constData(),
                          O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char text[128];
    const ssize_t size = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (size <= 0)
        return std::nullopt;
    text[size] = '\0';
    const char* end = text + size;
    while (end > text && (end[-1] == '\n' || end[-1] == ' '))
        --end;
    const char* begin = end;
    while (begin > text && begin[-1] >= '0' && begin[-1] <= '9')
        --begin;
    if (begin == end || end - begin > 12 || begin == text || begin[-1] != ' ')
        return std::nullopt;
    qint64 pid = 0;
    for (const char* c = begin; c < end; ++c)
        pid = pid * 10 + (*c - '0');
    return pid;
}

DialUpResult<QList<ActiveConnection>> PppdDialUp::enumConnections()
{
    // A new interface, pid file or lock may belong to a pppd not yet known.
    const QByteArray traces = linkTraces();
    const bool readAll = !m_listed || traces != m_traces;

    // The table is listed again only when it may hold a process it did not:
    // one was made since the last listing (the kernel's newest id moved on),
    // or pppd left a new trace. The processes of the last listing that are
    // pppd, or new enough to become it by exec, are read in any case.
    const std::optional<qint64> newest = newestProcessId();
    const bool unchanged = m_listed && !readAll && newest && m_newestPid && *newest == *m_newestPid;
    std::optional<std::vector<qint64>> listed;
    if (!unchanged) {
        listed = processIds();
        if (!listed)
            return {dialup::ConnectionsUnreadable, {}};
        m_newestPid = newest;
    }
    const std::vector<qint64>& pids = listed ? *listed : m_pids;
    m_listed = true;
    m_traces = traces;

    // Processes that ended are forgotten; most ticks the table is the same.
    if (listed && *listed != m_pids) {
        for (auto it = m_seen.begin(); it != m_seen.end();)
            it = std::binary_search(pids.begin(), pids.end(), it.key()) ? std::next(it)
                                                                        : m_seen.erase(it);
    }
    QList<ActiveConnection> connections;
    QSet<qint64> running;
    // With the same table, only the processes watched are looked at.
    const std::vector<qint64> visited = readAll || listed ? pids : std::move(m_watched);
    m_watched.clear();
    for (const qint64 pid : visited) {
        Seen& now = m_seen[pid]; // a new one starts with no listings
        const bool old = now.listings >= kYoungListings;
        if (!old)
            ++now.listings;
        if (!readAll && old && !now.pppd)
            continue;
        const std::optional<Process> process = readProcess(pid);
        now.pppd = process && process->name == QLatin1String("pppd");
        if (now.pppd || now.listings < kYoungListings)
            m_watched.push_back(pid);
        if (!now.pppd || isGone(process->state) || !startedByTrustedUser(pid))
            continue;
        // A pppd forks children that run scripts; only the parent is the connection.
        const std::optional<Process> parent = readProcess(process->parent);
        if (parent && parent->name == QLatin1String("pppd"))
            continue;
        const std::optional<QStringList> arguments = readArguments(pid);
        if (!arguments)
            continue;
        running.insert(pid);
        const bool up = hasLink(pid, *arguments);
        const quint64 link = noteLink(pid, process->startTime, up);
        if (up)
            connections << ActiveConnection{
                ConnectionHandle{pid, process->startTime, link}, connectionName(*arguments), {}};
    }
    if (listed)
        m_pids = std::move(*listed);
    for (auto it = m_links.begin(); it != m_links.end();)
        it = running.contains(it.key()) ? std::next(it) : m_links.erase(it);
    return {dialup::Success, connections};
}

DialUpResult<ConnectState> PppdDialUp::getConnectStatus(ConnectionHandle handle)
{
    const std::optional<QStringList> arguments =
        isLivePppd(handle) ? readArguments(handle.id) : std::nullopt;
    if (!arguments) {
        // Forget the process this handle named, not a newer one with its pid.
        if (const auto it = m_links.constFind(handle.id);
            it != m_links.cend() && it->startTime == handle.stamp)
            m_links.erase(it);
        return {dialup::InvalidHandle, ConnectState::Disconnected};
    }
    const bool up = hasLink(handle.id, *arguments);
    // A later link of the same pppd is another connection.
    if (noteLink(handle.id, handle.stamp, up) != handle.link)
        return {dialup::InvalidHandle, ConnectState::Disconnected};
    return {dialup::Success, up ? ConnectState::Connected : ConnectState::Disconnected};
}

bool PppdDialUp::isLiveLink(ConnectionHandle handle)
{
    const DialUpResult<ConnectState> status = getConnectStatus(handle);
    return status.ok() && status.value == ConnectState::Connected;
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
        if (isLiveLink(handle)) {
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
    if (!isLiveLink(handle))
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
