#pragma once

#include "dialup/ByteCounters.h"
#include "dialup/DialUpApi.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tallix {

// Where pppd keeps its configuration and its traces, and where the process
// table lives. Tests point these at fixture trees.
struct PppdPaths
{
    QString peers = QStringLiteral("/etc/ppp/peers");
    QString chatscripts = QStringLiteral("/etc/chatscripts");
    QString proc = QStringLiteral("/proc");
    QString options = QStringLiteral("/etc/ppp/options"); // read by every pppd first
    QString net = QStringLiteral("/sys/class/net");
    // Where pppd writes <interface>.pid: /var/run before version 2.5, its own
    // folder below the run-time folder since.
    QStringList run = {QStringLiteral("/run"), QStringLiteral("/run/pppd"),
                       QStringLiteral("/var/run"), QStringLiteral("/var/run/pppd")};
    // Where the serial device's lock file goes (option "lock").
    QStringList locks = {QStringLiteral("/run/lock"), QStringLiteral("/var/lock")};
};

// Dial-up networking through pppd. The phonebook is the peer files, one entry
// per file; an entry's number is what its chat script dials after ATD, in the
// home form: country code, then the national number with its leading 0.
//
// Active connections are the running pppd processes that have a link: from
// the moment it is being set up (a connect script or other program of pppd's
// runs, or pppd holds its serial device's lock) until it goes down (pppd's
// interface is gone). A pppd idling with "demand", or waiting with "persist"
// to dial again, has no link and is no connection.
//
// hangUp() signals real processes, so `proc` must describe the processes of
// this machine whenever hangUp() is called.
//
// Listing the connections runs on every engine tick, also offline, so it does
// not read every process each time: a process is read when it first appears
// and on the few listings after (a script may still exec pppd then), a pppd
// on every listing, and all of them again whenever what pppd leaves outside
// the process table changes (network interfaces, pid files, device locks). A
// pppd that an older process becomes by exec without locking its device is
// thus seen once its interface comes up.
class PppdDialUp : public DialUpApi
{
public:
    explicit PppdDialUp(PppdPaths paths = {}, int countryCode = 49);

    // The country code put in front of national and local numbers.
    void setCountryCode(int code) override { m_countryCode = code; }
    int countryCode() const { return m_countryCode; }

    DialUpResult<QStringList> enumEntries() override;
    DialUpResult<QList<ActiveConnection>> enumConnections() override;
    DialUpResult<ConnectState> getConnectStatus(ConnectionHandle handle) override;
    DialUpResult<EntryNumber> getEntryProperties(const QString& entry) override;
    int hangUp(ConnectionHandle handle) override;
    int deleteEntry(const QString& entry) override;
    // The counters of the interface whose pid file names the connection's
    // pppd. The interface is looked for once per connection; later reads
    // only read its two open counter files.
    std::optional<ByteCounters> byteCounters(ConnectionHandle handle) override;

    // Files and folders opened so far, for measuring what a listing costs.
    quint64 filesOpened() const { return m_filesOpened; }

    // How many listings read a new process again.
    static constexpr int kYoungListings = 5;

private:
    struct Process
    {
        QString name;
        char state = '?';
        qint64 parent = 0;
        quint64 startTime = 0;
    };
    // The options of a pppd that matter here.
    struct Options
    {
        std::optional<QString> connect; // the last one given wins
        bool demand = false;
    };
    // The links one pppd process has brought up, as far as they were seen.
    struct Links
    {
        quint64 startTime = 0;
        quint64 count = 0;
        bool up = false;
    };

    std::optional<Process> readProcess(qint64 pid) const;
    std::optional<QStringList> readArguments(qint64 pid) const;
    bool isLivePppd(ConnectionHandle handle) const;
    QList<qint64> childrenOf(qint64 pid) const;
    bool runsLinkProgram(qint64 pid) const;
    bool holdsDeviceLock(qint64 pid) const;
    bool ownsInterface(qint64 pid) const;
    bool dialsOnDemand(const QStringList& arguments) const;
    bool hasLink(qint64 pid, const QStringList& arguments) const;
    // Notes whether the link is up and returns the number of the latest link.
    quint64 noteLink(qint64 pid, quint64 startTime, bool up);
    // The handle's link is the pppd's latest, and it is up.
    bool isLiveLink(ConnectionHandle handle);
    QString peerPath(const QString& entry) const;
    QString mapPath(const QString& path, bool chatScript) const;
    // What an option file does to the options, by its path and include
    // depth: files that pull each other in many times are read once per
    // depth, not once per include.
    using OptionFiles = QHash<std::pair<QString, int>, Options>;
    // Options from an option file and the files it pulls in.
    void readOptions(const QString& path, int depth, Options& options) const;
    void readOptions(const QString& path, int depth, Options& options, OptionFiles& read) const;
    void applyOptions(const QStringList& words, int depth, Options& options,
                      OptionFiles& read) const;
    // What the connect command dials after ATD. Empty when it dials nothing
    // recognisable; nullopt when a file it needs cannot be read.
    std::optional<QString> dialledBy(const QString& connectCommand) const;
    QString connectionName(const QStringList& arguments) const;
    // The process and the user who started it are root or the user running
    // the program.
    bool startedByTrustedUser(qint64 pid) const;
    // The interface whose pid file holds `pid`; empty when none does.
    QString interfaceOf(qint64 pid) const;
    // The process ids in the process table, in order; nullopt when unreadable.
    std::optional<std::vector<qint64>> processIds() const;
    // The id the kernel gave the newest process or thread (the last field of
    // the process table's "loadavg"); nullopt when it cannot be read.
    std::optional<qint64> newestProcessId() const;
    // Names in a folder, "." and ".." left out; nullopt when unreadable.
    std::optional<QList<QByteArray>> folderNames(const QString& folder) const;
    std::optional<QList<QByteArray>> folderNames(const char* encodedFolder) const;
    // What pppd leaves outside the process table, as one text to compare.
    QByteArray linkTraces() const;
    struct TraceFolder;
    // The wanted names in a folder, sorted, each ended by a zero.
    QByteArray listedTrace(const TraceFolder& folder) const;
    // The same, listed again only when the folder's times tell it changed.
    const QByteArray& stampedTrace(TraceFolder& folder) const;

    // A process as the last listing knew it.
    struct Seen
    {
        bool pppd = false;
        int listings = 0; // since it appeared
    };

    // A folder of pid files or locks as last listed: its device, inode and
    // change times then, its trace, and whether it had been still for long
    // enough that a later change must show in its times.
    struct FolderStamp
    {
        bool exists = false;
        quint64 device = 0, inode = 0;
        qint64 modified = 0, changed = 0; // nanoseconds since 1970
        bool operator==(const FolderStamp&) const = default;
    };
    // A folder pppd leaves traces in, its name encoded once.
    struct TraceFolder
    {
        QByteArray path;
        bool (*wanted)(const QByteArray&);
        bool stamped; // listed again only when its times change
        FolderStamp stamp;
        QByteArray trace;
        bool settled = false;
    };

    PppdPaths m_paths;
    int m_countryCode;
    QHash<qint64, Links> m_links;      // by process id
    QHash<qint64, Seen> m_seen;        // by process id
    std::vector<qint64> m_pids;        // as the last listing found them
    std::vector<qint64> m_watched;     // of them those read on every listing: pppd, young ones
    std::optional<qint64> m_newestPid; // the kernel's, when the last listing began
    QByteArray m_traces;
    bool m_listed = false;
    mutable quint64 m_filesOpened = 0;
    mutable std::vector<TraceFolder> m_traceFolders;
    InterfaceStatistics m_statistics;
    qint64 m_countedPid = 0; // whose interface m_countedInterface is
    QString m_countedInterface;
};

} // namespace tallix
