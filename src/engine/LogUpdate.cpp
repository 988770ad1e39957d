// The engine's side of the connection log: which record, and what the user
// is told when the file is not there or cannot be written. The record itself
// is written on the file queue's thread, so the disk's syncs never hold up
// the window thread; what the user must hear comes back to it.
#include "common/Formatting.h"
#include "common/Messages.h"
#include "engine/ChargeEngine.h"
#include "engine/FailureReport.h"
#include "log/LogFileLock.h"
#include "log/LogWriter.h"

#include <QMetaObject>

namespace tallix {

namespace {

// The message about a log path that does not exist; LogPath is moved first so
// that ticks inside the message box do not repeat it.
void reportMovedLog(FrontEnd& front, const QString& missingPath)
{
    front.bringToFront();
    MessageBox box;
    box.title = messages::kNewLogFileTitle;
    box.text = messages::newLogFileText(missingPath);
    box.icon = MessageIcon::Information;
    front.showMessage(box);
}

// A log path that cannot be created (a folder, a name too long) would end
// the program after every connection, run after run, as the shutdown saves
// it again. The default log takes its place, as for a missing folder, so
// the next run works; it is moved before the report so that ticks inside the
// message box do not repeat it.
void fallBackToDefaultLog(ChargeEngine& engine)
{
    engine.settings.LogPath = engine.files().defaultLogFile;
}

} // namespace

// What the queue's thread did with one record.
struct ChargeEngine::LogOutcome
{
    QString requested; // the log path it was meant for
    LogWriteResult result;
    // The same record in the default log, when `requested` held no log.
    std::optional<LogWriteResult> inDefaultLog;
};

bool ChargeEngine::CheckLogFileExist()
{
    const QString requested = settings.LogPath;
    const LogFileCheck check = checkLogFile(requested, m_files.defaultLogFile, m_clock.now());
    if (!check.ok()) {
        fallBackToDefaultLog(*this);
        reportFailure(m_front, "CheckLogFileExist", 0);
        return true;
    }
    settings.LogPath = check.path;
    if (check.movedToDefault)
        reportMovedLog(m_front, requested);
    return true;
}

void ChargeEngine::postLogRecord(const QString& event, const QString& user, double start,
                                 double cost)
{
    LogEntry entry;
    entry.event = event == QLatin1String("UserChanged") ? LogEvent::UserChanged : LogEvent::Offline;
    entry.dialUp = settings.GetOnline != 0;
    entry.connection = entry.dialUp ? currentEntry().Name : QString();
    entry.user = user;
    entry.start = start;
    entry.now = m_clock.now();
    // The running segment lasted what really passed, whatever the wall
    // clock did meanwhile.
    if (start != 0 && start == st.StartTime)
        entry.duration = SegmentDuration();
    entry.cost = cost;
    entry.unit = settings.Einheit;
    // Each record of a connection carries what came since its last record.
    if (st.LastVolumeKnown) {
        const ByteVolume part = st.LastVolume - st.LoggedVolume;
        entry.received = part.received;
        entry.sent = part.sent;
        st.LoggedVolume = st.LastVolume;
    }

    // The check (a look at the file's name, unless it is missing) stays here:
    // a moved LogPath is then in place for the records that follow at once.
    const QString requested = settings.LogPath;
    const LogFileCheck check = checkLogFile(requested, m_files.defaultLogFile, entry.now);
    if (!check.ok()) {
        m_lastLogWritten = false;
        fallBackToDefaultLog(*this);
        reportFailure(m_front, "CheckLogFileExist", 0);
        return;
    }
    settings.LogPath = check.path;
    if (check.movedToDefault)
        reportMovedLog(m_front, requested);

    const QString path = check.path;
    const QString defaultPath = m_files.defaultLogFile;
    const QString point = decimalPoint();
    // Counted where the records are written, in their order: a record
    // handed over before the one before it is written knows its number.
    const std::shared_ptr<int> parts = m_loggedParts;
    m_fileQueue->post([this, path, defaultPath, point, entry, parts]() mutable {
        auto outcome = std::make_shared<LogOutcome>();
        outcome->requested = path;
        entry.earlierParts = *parts;
        {
            const std::lock_guard lock(logFileMutex());
            outcome->result = updateLogFile(path, defaultPath, entry, point);
            // Someone else's file stays as it is; the record goes to the
            // default log at once, before anything queued after it.
            if (outcome->result.status == LogWriteResult::Status::NotALog && path != defaultPath)
                outcome->inDefaultLog = updateLogFile(defaultPath, defaultPath, entry, point);
        }
        const LogWriteResult& last = outcome->inDefaultLog.value_or(outcome->result);
        if (last.ok()) {
            if (entry.event == LogEvent::UserChanged)
                ++*parts;
            else
                *parts = 0;
        }
        reportFromQueue([this, outcome] { m_lastLogWritten = takeLogOutcome(*outcome); });
    });
}

bool ChargeEngine::takeLogOutcome(const LogOutcome& outcome)
{
    const LogWriteResult& result = outcome.result;
    if (result.check.ok() && result.check.path != outcome.requested) {
        // The file's folder went away after the record was handed over.
        if (settings.LogPath == outcome.requested)
            settings.LogPath = result.check.path;
        if (result.check.movedToDefault)
            reportMovedLog(m_front, outcome.requested);
    }
    switch (result.status) {
    case LogWriteResult::Status::Written:
        return true;
    case LogWriteResult::Status::NotOpened:
        tell(messages::kLogNotExtendedCode, messages::kLogNotExtended);
        return false;
    case LogWriteResult::Status::NotCreated:
        fallBackToDefaultLog(*this);
        reportFailure(m_front, "CheckLogFileExist", 0);
        return false;
    case LogWriteResult::Status::NotALog:
        // Someone else's file: it stays as it is, and the record went to the
        // default log. Records queued behind it are told only once.
        if (settings.LogPath == outcome.requested) {
            fallBackToDefaultLog(*this);
            tell(messages::kLogNotExtendedCode, messages::kLogNotExtended);
        }
        if (outcome.inDefaultLog)
            return takeLogOutcome({m_files.defaultLogFile, *outcome.inDefaultLog, std::nullopt});
        return false;
    case LogWriteResult::Status::NotSaved:
        // The file keeps its records; only this one is lost.
        reportFailure(m_front, "UpdateLog", result.step);
        return false;
    }
    return false;
}

bool ChargeEngine::UpdateLog(const QString& event, const QString& user, double start, double cost)
{
    flushLog();
    m_lastLogWritten = false;
    postLogRecord(event, user, start, cost);
    flushLog();
    return m_lastLogWritten;
}

void ChargeEngine::reportFromQueue(std::function<void()> report)
{
    {
        const std::lock_guard lock(m_reportsMutex);
        m_reports.push_back(std::move(report));
    }
    QMetaObject::invokeMethod(
        &m_reportContext, [this] { deliverQueuedReports(); }, Qt::QueuedConnection);
}

void ChargeEngine::deliverQueuedReports()
{
    // One at a time: a report may open a message box, whose ticks may hand
    // in more work and deliver its reports inside.
    for (;;) {
        std::function<void()> report;
        {
            const std::lock_guard lock(m_reportsMutex);
            if (m_reports.empty())
                return;
            report = std::move(m_reports.front());
            m_reports.pop_front();
        }
        report();
    }
}

void ChargeEngine::flushLog()
{
    m_fileQueue->drain();
    deliverQueuedReports();
}

} // namespace tallix
