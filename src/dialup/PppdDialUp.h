#pragma once

#include "dialup/DialUpApi.h"

#include <QString>
#include <optional>

namespace tallix {

// Where pppd keeps its configuration and where the process table lives. Tests
// point these at fixture trees.
struct PppdPaths
{
    QString peers = QStringLiteral("/etc/ppp/peers");
    QString chatscripts = QStringLiteral("/etc/chatscripts");
    QString proc = QStringLiteral("/proc");
};

// Dial-up networking through pppd. The phonebook is the peer files, one entry
// per file; an entry's number is what its chat script dials after ATD. Active
// connections are the running pppd processes.
//
// hangUp() signals real processes, so `proc` must describe the processes of
// this machine whenever hangUp() is called.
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

private:
    struct Process
    {
        QString name;
        char state = '?';
        qint64 parent = 0;
        quint64 startTime = 0;
    };
    std::optional<Process> readProcess(qint64 pid) const;
    bool isLivePppd(ConnectionHandle handle) const;
    QString peerPath(const QString& entry) const;
    QString mapPath(const QString& path, bool chatScript) const;
    // The connect option of an option file and the files it pulls in.
    void findConnect(const QString& path, int depth, std::optional<QString>& connect) const;
    // What the connect command dials: "+" for international, then digits.
    // Empty when it dials nothing recognisable; nullopt when a file it needs
    // cannot be read.
    std::optional<QString> dialledBy(const QString& connectCommand) const;
    QString connectionName(const QStringList& arguments) const;

    PppdPaths m_paths;
    int m_countryCode;
};

} // namespace tallix
