#pragma once

#include "dialup/DialUpApi.h"
#include "dialup/IniDocument.h"
#include "dialup/OnlineProbe.h"

#include <QHash>
#include <QString>
#include <optional>

namespace tallix {

// The simulated network behind `--simulate FILE`: an INI file (UTF-8) that is
// read again on every query, so a person or a test can flip it while the
// program runs. One object answers both the online probe and the dial-up
// calls. Hang-up and deletion write the file back atomically, keeping its
// comments and unknown sections.
//
//   [Internet]
//   Online=1              ; the answer of the online probe
//   RxBytes=1500000       ; bytes received and sent so far, as an interface
//   TxBytes=80000         ; counts them (also in [Entry ...] and [Call ...])
//
//   [Entry NAME]          ; a phonebook entry
//   CountryCode=49
//   AreaCode=0191
//   LocalNumber=011
//   Connected=1           ; an active connection of this entry
//   PropertiesError=87    ; reading the entry's number fails with this code
//
//   [Call 0190123]        ; a connection without entry, named ".0190123"
//   Connected=1
//
//   [Errors]              ; the code a call fails with; empty or 0: none
//   EnumEntries=603       ; also EnumConnections, GetConnectStatus,
//                         ; GetEntryProperties, HangUp, DeleteEntry
class SimulatedNetwork : public OnlineProbe, public DialUpApi
{
public:
    explicit SimulatedNetwork(QString path);

    bool isOnline() override;

    DialUpResult<QStringList> enumEntries() override;
    DialUpResult<QList<ActiveConnection>> enumConnections() override;
    DialUpResult<ConnectState> getConnectStatus(ConnectionHandle handle) override;
    DialUpResult<EntryNumber> getEntryProperties(const QString& entry) override;
    int hangUp(ConnectionHandle handle) override;
    int deleteEntry(const QString& entry) override;
    std::optional<ByteCounters> byteCounters(ConnectionHandle handle) override;
    std::optional<ByteCounters> byteCounters() override;

private:
    // A section that stands for a phonebook entry or a call.
    struct Section
    {
        QString section; // as written in the file
        bool isEntry = false;
        QString name; // entry name, or "." and the digits of a call
        bool connected = false;
    };
    // A connection keeps its handle while it stays connected.
    struct Slot
    {
        qint64 handle = 0;
        bool connected = false;
    };

    // Reads the file and brings the handles up to date.
    std::optional<IniDocument> load();
    static QList<Section> lines(const IniDocument& document);
    // The entry of that name in the file as last loaded.
    std::optional<Section> findEntry(const QString& name) const;
    static int injected(const IniDocument& document, const QString& call);
    static QString slotKey(const Section& line);
    // RxBytes and TxBytes of a section; nullopt unless both are numbers.
    static std::optional<ByteCounters> countersIn(const IniDocument& document,
                                                  const QString& section);
    bool save(const IniDocument& document) const;

    QString m_path;
    QByteArray m_bytes; // the file as last read
    std::optional<IniDocument> m_parsed;
    QList<Section> m_lines;              // its entries and calls
    QHash<QString, qsizetype> m_entries; // in m_lines by entry name
    QHash<QString, Slot> m_slots;
    qint64 m_nextHandle = 1;
};

} // namespace tallix
