// The engine's side of the connection log: which record, and what the user
// is told when the file is not there or cannot be written.
#include "common/Messages.h"
#include "engine/ChargeEngine.h"
#include "engine/FailureReport.h"
#include "log/LogWriter.h"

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

bool ChargeEngine::UpdateLog(const QString& event, const QString& user, double start, double cost)
{
    LogEntry entry;
    entry.event = event == QLatin1String("UserChanged") ? LogEvent::UserChanged : LogEvent::Offline;
    entry.dialUp = settings.GetOnline != 0;
    entry.connection = entry.dialUp ? currentEntry().Name : QString();
    entry.user = user;
    entry.start = start;
    entry.now = m_clock.now();
    entry.cost = cost;
    entry.unit = settings.Einheit;
    entry.earlierParts = st.LoggedParts;

    const QString requested = settings.LogPath;
    const LogWriteResult result = updateLogFile(requested, m_files.defaultLogFile, entry);
    if (result.check.ok()) {
        settings.LogPath = result.check.path;
        if (result.check.movedToDefault)
            reportMovedLog(m_front, requested);
    }
    switch (result.status) {
    case LogWriteResult::Status::Written:
        if (entry.event == LogEvent::UserChanged)
            ++st.LoggedParts;
        else
            st.LoggedParts = 0;
        return true;
    case LogWriteResult::Status::NotOpened:
        tell(messages::kLogNotExtendedCode, messages::kLogNotExtended);
        return false;
    case LogWriteResult::Status::NotCreated:
        fallBackToDefaultLog(*this);
        reportFailure(m_front, "CheckLogFileExist", 0);
        return false;
    case LogWriteResult::Status::NotALog:
        // Someone else's file: it stays as it is, and the record goes to the
        // default log.
        fallBackToDefaultLog(*this);
        tell(messages::kLogNotExtendedCode, messages::kLogNotExtended);
        if (settings.LogPath != requested)
            return UpdateLog(event, user, start, cost);
        return false;
    case LogWriteResult::Status::NotSaved:
        // The file keeps its records; only this one is lost.
        reportFailure(m_front, "UpdateLog", result.step);
        return false;
    }
    return false;
}

} // namespace tallix
