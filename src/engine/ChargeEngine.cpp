#include "engine/ChargeEngine.h"

#include "common/DayNumber.h"
#include "common/Formatting.h"
#include "common/Messages.h"
#include "engine/FailureReport.h"
#include "log/LogFileLock.h"
#include "log/LogWriter.h"
#include "storage/VersionInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace tallix {

namespace {
constexpr int kTrayTipLength = 127;
constexpr int kAutoSavePeriodMs = 300000;
constexpr double kLargestLimitHours = 1e12;
} // namespace

ChargeEngine::ChargeEngine(Clock& clock, FrontEnd& front, OnlineProbe* probe, EngineFiles files)
    : m_clock(clock), m_front(front), m_probe(probe), m_files(std::move(files))
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { onTimer(); });
    ResetToDefaults();
}

ChargeEngine::~ChargeEngine()
{
    m_fileQueue.reset();
}

MessageAnswer ChargeEngine::tell(int code, const QString& text, MessageIcon icon)
{
    MessageBox box;
    box.title = messages::codeTitle(code);
    box.text = text;
    box.icon = icon;
    return m_front.showMessage(box);
}

// ---------------------------------------------------------------------------
// Start-up and shutdown

void ChargeEngine::ShowStartupTip(const QString& tip)
{
    st.TrayTip = tip;
    m_front.showTray(2, tip);
}

void ChargeEngine::RunStartup()
{
    guarded(m_front, "Initialisierung", [&](int& step) {
        step = 0;
        ShowStartupTip(QStringLiteral("Tallix - \"WININET.DLL\" wird geladen..."));
        MainBuild(true);

        // Step 1 asks for the online query; without one the program simply
        // counts as offline in that mode, so there is nothing to report.
        step = 1;

        step = 2;
        ShowStartupTip(QStringLiteral("Tallix - Variablen werden geladen..."));
        st.WasOnline = false;
        st.AskingAtOnline = false;
        st.CarrySeconds = 0;
        st.AutoSaveTicks = 0;
        st.ErrorLock = false;
        st.LastHour.reset();
        st.CurrentConnect = 0;
        st.FirstStart = false;

        step = 3;
        st.VersionText.clear();
        TVersionInfo().GetFileVersion(st.VersionText);

        step = 4;
        ShowStartupTip(QStringLiteral("Tallix - Registrierung aktualisieren..."));
        InstallToReg();

        step = 5;
        ShowStartupTip(QStringLiteral("Tallix - Hilfe-Datei initialisieren..."));
        if (!QFileInfo::exists(m_files.helpFile)) {
            m_front.bringToFront();
            tell(35, messages::kHelpMissing);
        }

        step = 6;
        ShowStartupTip(QStringLiteral("Tallix - \"Tallix.ini\" auslesen..."));
        if (!OpenFile()) {
            st.ConfigReadFailed = true;
            m_front.bringToFront();
            tell(1000, messages::kConfigUnreadable);
            m_front.requestTermination();
        }

        step = 8;
        ShowStartupTip(QStringLiteral("Tallix - Feiertage einlesen..."));
        m_front.setDatePanel(DatePanelText(m_clock.now()));
        ShowStartupTip(QStringLiteral("Tallix - Fenster-Position berechnen..."));
        m_front.placeMainWindow();

        step = 9;
        ShowStartupTip(QStringLiteral("Tallix - Benutzer-Abfrage initialisieren..."));
        if (settings.AskUser == 1 && GetNumberOfUsers() > 1) {
            if (ConnectionTest())
                StartSegment(0);
            else
                st.StartTime = 0;
            st.AskingAtStart = true;
            const DialogOutcome outcome = m_front.openUserSelector();
            st.AskingAtStart = false;
            if (outcome == DialogOutcome::NotCreated) {
                m_front.bringToFront();
                tell(7100, messages::kNoMemoryForDialog);
            }
        }

        step = 10;
        ShowStartupTip(QStringLiteral("Tallix - Counter-Reset..."));
        OnStartDelete();

        step = 11;
        if (ConnectionTest()) {
            UpdateTray(0);
            UpdateStatus(QStringLiteral("Online"));
        } else {
            UpdateTray(1);
            UpdateStatus(QStringLiteral("Offline"));
        }

        step = 12;
        if (settings.ShowOnStart == 1)
            m_front.showOverview();

        step = 13;
        TimerTimer();
        UpdateLabels();
        CheckLimits();
        startTicking();
        MainBuild(false);

        step = 14;
        st.RestoreOnTick = settings.ShowOnStart == 0 ? true : st.FirstStart;
        step = 15;
        // The end of the log is looked at aside now, so the first record
        // of the run need not on its way.
        const QString log = settings.LogPath;
        m_fileQueue->post([log] {
            const std::lock_guard lock(logFileMutex());
            indexLogFile(log);
        });
    });
}

void ChargeEngine::RunShutdown()
{
    guarded(m_front, "Programmende", [&](int& step) {
        step = 0;
        m_timer.stop();

        step = 1;
        if (m_front.isOverviewShown())
            m_front.closeOverview();

        step = 2;
        // A start of 0 means no connection was ever seen by a tick.
        if (ConnectionTest() && SegmentStarted()) {
            // The connection ends for the counters here: its minimum is due.
            ChargeMinimum();
            UpdateLog(QStringLiteral("Offline"), activeAccount().Name, st.StartTime, st.LastCost);
        }
        // Everything handed to the files goes out before the program does.
        flushLog();

        step = 3;
        m_front.removeTray();

        step = 4;
        if (st.ConfigReadFailed)
            return; // keep the file that could not be read for the user to repair
        saveAtShutdown(step);
    });
}

void ChargeEngine::MainBuild(bool busy)
{
    guarded(m_front, "MainBuild", [&](int& step) {
        step = 1;
        st.Busy = busy;
        // The window greys (steps 2 to 5) or comes back (step 1) in one go.
        step = busy ? 2 : 1;
        m_front.setBusy(busy);
        if (busy)
            return;
        step = 2;
        // The marks could not change while the window was greyed: paint them
        // from the latches now.
        for (int a = 0; a < kUserCount; ++a) {
            if (limitMarked(a)) {
                SetColors(a);
                SetSmallWindow(a);
            } else {
                ResetColors(a);
                ResetSmallColors(a);
            }
        }
        step = 4;
        markAllUsersLimit(limitMarked(kUserCount));
        step = 6;
        UpdateStatus(ConnectionTest() ? QStringLiteral("Online") : QStringLiteral("Offline"));
    });
}

void ChargeEngine::PCloseClick()
{
    MainBuild(true);
    m_front.bringToFront();
    MessageBox box;
    box.title = messages::kQuitTitle;
    box.text = messages::kQuitQuestion;
    box.icon = MessageIcon::Question;
    box.buttons = MessageButtons::YesNo;
    if (m_front.showMessage(box) == MessageAnswer::Yes)
        m_front.requestTermination();
    else
        MainBuild(false);
}

// ---------------------------------------------------------------------------
// The tick

bool ChargeEngine::ConnectionTest()
{
    return guarded(m_front, "Connection-Test", false, [&](int&) {
        if (settings.GetOnline != 0)
            return GetDFUStatus();
        st.CurrentConnect = 0;
        return m_probe != nullptr && m_probe->isOnline();
    });
}

void ChargeEngine::startTicking()
{
    m_timer.start(st.timerPeriodMs);
}

void ChargeEngine::onTimer()
{
    // Qt never delivers a timer's event again while its handler still runs,
    // so a modal opened by this tick would stop the clock. Re-arming first
    // gives the timer a fresh registration that the modal's nested event
    // loop keeps serving.
    m_timer.start(st.timerPeriodMs);
    TimerTimer();
}

void ChargeEngine::TimerTimer()
{
    guarded(m_front, "Timer", [&](int& step) {
        step = 1;
        if (st.RestoreOnTick) {
            m_front.restoreApplication();
            m_front.bringToFront();
        }
        const double today = m_clock.now();
        if (dateOf(today) != dateOf(st.ThisDay))
            m_front.setDatePanel(DatePanelText(today));
        NewDayDelete();

        step = 2;
        if (settings.AutoSave) {
            step = 3;
            ++st.AutoSaveTicks;
            if (st.AutoSaveTicks > kAutoSavePeriodMs / st.timerPeriodMs) {
                st.AutoSaveTicks = 0;
                if (!SaveFile()) {
                    step = 4;
                    reportAutoSaveFailure();
                }
            }
        }

        step = 5;
        const bool online = ConnectionTest();
        if (online && st.WasOnline) {
            step = 6;
            CheckStartTime();
            step = 7;
            if (SegmentStarted())
                UpdateDisplay(activeIndex());
            CountVolume();
            step = 8;
            UpdateTray(0);
            step = 20;
            CheckLimits();
        } else if (online) {
            beginConnection(step);
        } else {
            step = 23;
            if (st.WasOnline)
                endConnection(step);
            step = 34;
            // A tick nested in the summary may have begun the next connection.
            if (!st.WasOnline)
                st.StartTime = 0;
        }
        UpdateLabels();
    });
}

void ChargeEngine::beginConnection(int& step)
{
    step = 10;
    st.WasOnline = true;
    UpdateTray(0);

    step = 11;
    ResetMessage();

    step = 12;
    const bool asking = settings.AskUser == 2 && GetNumberOfUsers() > 1;
    bool resetDue = false;
    const bool begunNow = st.StartTime == 0;
    if (begunNow) {
        // Counts the user-change records of this connection.
        m_loggedParts = std::make_shared<int>(0);
        const qint64 allowanceMs = qint64(settings.DFUConnect) * 1000;
        step = 13;
        if (settings.GetOnline == 0)
            StartSegment(-allowanceMs);
        step = 14;
        if (settings.GetOnline == 1)
            StartSegment(allowanceMs);
        // The connection's own cost and length start here: a reset below, or
        // a tick while the question is open, may commit what the set-up
        // allowance or the wait already charged, and the log must have it.
        st.LastStart = st.StartTime;
        st.LastDurationBase = st.LastDuration = st.LastCostBase = st.LastCost = 0;
        m_volumeMeter.restart();
        st.LastVolume = st.LoggedVolume = {};
        st.LastVolumeKnown = false;
        st.LastFee = 0;
        st.LastVolumePaid = st.LastVolumeCharged = 0;
        st.StartCharged = false;
        st.PassUsedUpReported = false;
        st.PassUsedUpText.clear();
        // With the question still to come, the reset waits for its answer:
        // it belongs to the account the connection is charged to.
        resetDue = true;
        if (!asking)
            OnlineDelete();
    }

    step = 15;
    if (asking) {
        st.AskingAtOnline = true;
        const DialogOutcome outcome = m_front.openUserSelector();
        st.AskingAtOnline = false;
        if (outcome == DialogOutcome::NotCreated) {
            m_front.bringToFront();
            tell(7100, messages::kNoMemoryForDialog);
        }
        // Ticks ran while the question was open; one of them may have seen
        // the line go down and ended the connection already.
        if (!st.WasOnline)
            return;
        if (resetDue)
            OnlineDelete();
    }
    UpdateStatus(QStringLiteral("Online"));

    step = 16;
    m_front.setUnitGauge(-1, 0);
    if (!begunNow) {
        // The start-up began this connection.
        st.LastStart = st.StartTime;
        st.LastDurationBase = st.LastDuration = st.LastCostBase = st.LastCost = 0;
        m_volumeMeter.restart();
        st.LastVolume = st.LoggedVolume = {};
        st.LastVolumeKnown = false;
        st.LastFee = 0;
        st.LastVolumePaid = st.LastVolumeCharged = 0;
        st.StartCharged = false;
        st.PassUsedUpReported = false;
        st.PassUsedUpText.clear();
    }
    m_front.setLastStartText(LastStartText());

    step = 17;
    // The connection's volume counts from here (or from a nested tick's
    // reading while the question was open).
    CountVolume();
    // Every begun interval is charged at its beginning: the first one now.
    // When the set-up allowance moves the start into another hour or day,
    // the first interval is the one in force there.
    const int hour = GetActualHour();
    const double now = m_clock.now();
    const bool startsLater = st.StartTime > now && (hourOf(st.StartTime) != hourOf(now) ||
                                                    dateOf(st.StartTime) != dateOf(now));
    const auto interval =
        billingInterval(startsLater ? GetTimeIndexAt(st.StartTime) : GetTimeIndex());
    // A change of the interval committed by the ticks while the question was
    // open made this interval due; it is paid here, once.
    if (interval && (st.CarrySeconds < 0 || st.CarrySeconds >= interval->seconds))
        st.CarrySeconds = 0;
    const double rate =
        startsLater ? GetHourCostAt(st.StartTime) : GetHourCost(hour, TariffKind::Automatic);
    const double charge = interval ? rate * interval->factor : 0.0;
    UserAccount& account = activeAccount();
    account.ActualCostBase += charge;
    account.ActualCost = account.ActualCostBase;
    account.AllCostBase += charge;
    account.AllCost = account.AllCostBase;
    st.LastCostBase += charge;
    st.LastCost = st.LastCostBase;
    // With it the fee, and the day's pass where the day has none yet.
    ChargeConnectionStart();

    step = 18;
    if (settings.OnOnline && !m_front.isMainWindowVisible() && !st.Busy)
        m_front.showOverview();

    step = 19;
    if (settings.GetOnline == 1 && currentEntry().DialerCheck)
        CheckNumberWarning(currentEntry().Number, currentEntry().Name, st.CurrentConnect);

    step = 20;
    CheckLimits();
}

void ChargeEngine::endConnection(int& step)
{
    step = 24;
    st.WasOnline = false;

    step = 25;
    // Judged before the final recompute, which may move StartTime to a later
    // commit and would otherwise lose the record of a long connection.
    const bool started = SegmentStarted();
    if (started) {
        UpdateDisplay(activeIndex());
        // The line went down while the user was asked: the connection's
        // charges besides time are due all the same.
        if (!st.StartCharged) {
            ChargeVolume();
            ChargeConnectionStart();
        }
        ChargeMinimum();
    }
    st.PassUsedUpText.clear();

    step = 26;
    activeAccount().commit();
    st.LastCostBase = st.LastCost;
    st.LastDurationBase = st.LastDuration;

    step = 27;
    if (started) {
        postLogRecord(QStringLiteral("Offline"), activeAccount().Name, st.StartTime, st.LastCost);
        // The counters follow the record at once, queued behind it: a crash
        // before the next automatic save would otherwise lose what the log
        // already holds, and one before the record is written leaves
        // counters without it.
        saveAfterConnection();
    }

    step = 28;
    UpdateStatus(QStringLiteral("Offline"));
    step = 29;
    UpdateTray(1);
    step = 30;
    st.StartTime = 0;
    st.LastHour.reset();
    st.CarrySeconds = 0;

    step = 31;
    m_front.setUnitGauge(-1, 0);
    if (settings.OnOnline && m_front.isOverviewShown())
        m_front.closeOverview();

    step = 32;
    if (settings.ShowEndMessage && started) {
        m_front.bringToFront();
        showEndOfConnection();
    }
}

void ChargeEngine::reportAutoSaveFailure()
{
    if (st.ErrorLock)
        return;
    st.ErrorLock = true;
    m_front.bringToFront();
    tell(3672, messages::kAutoSaveFailed);
}

void ChargeEngine::saveAfterConnection()
{
    // A configuration that could not be read is kept for the user to repair.
    if (st.ConfigReadFailed)
        return;
    const auto failed = [this](int step) {
        reportFailure(m_front, "SaveFile", step);
        reportAutoSaveFailure();
    };
    int step = 1;
    QByteArray bytes;
    try {
        bytes = configurationBytes(step);
    } catch (...) {
        failed(step);
        return;
    }
    m_fileQueue->post([this, bytes, failed] {
        int step = 0;
        if (!writeConfiguration(bytes, step))
            reportFromQueue([failed, step] { failed(step); });
    });
}

void ChargeEngine::showEndOfConnection()
{
    const double d = st.LastDuration;
    QString duration;
    if (d < 1.0) {
        duration = formatLongTime(d);
    } else {
        duration = formatShortDate(d);
        if (timeOf(d).msecsSinceStartOfDay() != 0)
            duration += QLatin1Char(' ') + formatLongTime(d);
    }
    MessageBox box;
    box.title = QStringLiteral("Tallix - Verbindung beendet");
    box.text = QStringLiteral("   VERBINDUNGS-ZUSAMMENFASSUNG\n"
                              "====================================\n\n"
                              "Aktiver Benutzer:     ") +
               activeAccount().Name + QStringLiteral("\nVerbindungsdauer:  ") + duration +
               QStringLiteral(" (hh:mm:ss)\nVerbindungskosten: ") + MoneyText(st.LastCost);
    box.icon = MessageIcon::Information;
    box.systemModal = true;
    m_front.showMessage(box);
}

void ChargeEngine::UpdateDisplay(int a)
{
    guarded(m_front, "UpdateDisplay", [&](int& step) {
        step = 1;
        const int hour = GetActualHour();
        const double d = SegmentDuration();
        const qint64 e = GetOnlineSecs(d);
        step = 2;
        const auto interval = billingInterval(GetTimeIndex());
        if (!interval)
            return;
        // Below zero the last segment's interval is still paid.
        const qint64 n = e > 0 ? e / interval->seconds : 0;
        const double f = interval->factor;
        UserAccount& account = users.at(static_cast<std::size_t>(a));
        // Each money value looks the rate up on its own, as a failing lookup
        // reports only once.
        account.ActualCost =
            account.ActualCostBase + n * GetHourCost(hour, TariffKind::Automatic) * f;
        account.ActualTime = account.ActualTimeBase + d;
        account.AllCost = account.AllCostBase + n * GetHourCost(hour, TariffKind::Automatic) * f;
        account.AllTime = account.AllTimeBase + d;
        st.LastCost = st.LastCostBase + n * GetHourCost(hour, TariffKind::Automatic) * f;
        st.LastDuration = st.LastDurationBase + d;
        if (interval->seconds == 1)
            m_front.setUnitGauge(1, 0);
        else
            m_front.setUnitGauge(interval->seconds,
                                 static_cast<int>(e > 0 ? e % interval->seconds : 0));
    });
}

void ChargeEngine::CleanUp(int a)
{
    guarded(m_front, "CleanUp", [&](int& step) {
        step = 0;
        if (st.StartTime == 0)
            return;
        const qint64 elapsed = m_clock.elapsedMs();
        const double now = m_clock.now();
        const int index = GetTimeIndexAt(st.StartTime);
        // Another billing interval begins at the full hour itself, not at the
        // tick (or user change, or reset) that finds it passed: the segment
        // ends there, never before it began.
        qint64 boundaryMs = 0;
        if (GetTimeIndexAt(now) != index && st.LastHour && *st.LastHour != hourOf(now))
            boundaryMs = std::min<qint64>(timeOf(now).msecsSinceStartOfDay() % 3600000,
                                          elapsed - st.LastHourElapsed);
        boundaryMs =
            std::clamp<qint64>(boundaryMs, 0, std::max<qint64>(0, elapsed - st.StartElapsed));
        const qint64 endElapsed = elapsed - boundaryMs;
        const double t = now - static_cast<double>(boundaryMs) / kMsPerDay;
        const double d = static_cast<double>(endElapsed - st.StartElapsed) / kMsPerDay;
        const qint64 e = GetOnlineSecs(d);
        step = 1;
        UserAccount& account = users.at(static_cast<std::size_t>(a));
        const auto next = billingInterval(GetTimeIndexAt(t));
        // The segment is priced as it began: rate and billing interval of its
        // start, even when the next day's table bills in other steps.
        const auto interval = billingInterval(index);
        // Nothing was charged in an interval that charges nothing: the next
        // one's first interval is due at once.
        if (!interval)
            st.CarrySeconds = next ? next->seconds : 0;
        if (interval) {
            const qint64 length = interval->seconds;
            qint64 n = 0;
            if (next && next->seconds == length) {
                // The begun interval carries over into the next segment; below
                // zero, what an earlier interval paid in advance still runs.
                n = e > 0 ? e / length : 0;
                st.CarrySeconds = static_cast<int>(e > 0 ? e % length : e);
            } else {
                // Intervals begun before the end are this segment's; the one
                // begun last is paid to its end, and the next segment's first
                // interval begins there and is charged at its beginning.
                const qint64 spanMs = roundedMilliseconds(d) + qint64(st.CarrySeconds) * 1000;
                const qint64 lengthMs = length * 1000;
                n = spanMs > 0 ? (spanMs - 1) / lengthMs : 0;
                const qint64 paidAheadMs = (n + 1) * lengthMs - spanMs;
                st.CarrySeconds =
                    next ? static_cast<int>(next->seconds - (paidAheadMs + 999) / 1000) : 0;
            }
            const double charge =
                static_cast<double>(n) * GetHourCostAt(st.StartTime) * interval->factor;
            account.ActualCost = account.ActualCostBase + charge;
            account.ActualTime = account.ActualTimeBase + d;
            account.AllCost = account.AllCostBase + charge;
            account.AllTime = account.AllTimeBase + d;
            st.LastCost = st.LastCostBase + charge;
            st.LastDuration = st.LastDurationBase + d;
        }
        account.commit();
        st.LastCostBase = st.LastCost;
        st.LastDurationBase = st.LastDuration;
        st.StartTime = t;
        st.StartElapsed = endElapsed;
    });
}

int ChargeEngine::GetActualHour()
{
    return guarded(m_front, "GetActualHour", 0, [&](int&) {
        const double now = m_clock.now();
        const int hour = hourOf(now);
        // A new rate or a new billing interval closes the segment. Compared
        // with the moment the hour was last looked at rather than with the
        // hour before, so that an hour the clock skips (summer time, a clock
        // set forward) is seen as well.
        if (st.LastHour && *st.LastHour != hour &&
            (GetHourCost(hour, TariffKind::Automatic) != GetHourCostAt(st.LastHourMoment) ||
             GetTimeIndexAt(now) != GetTimeIndexAt(st.LastHourMoment))) {
            CleanUp(activeIndex());
            st.LastHour = hour;
            UpdateStatus(QStringLiteral("Online"));
        }
        st.LastHour = hour;
        st.LastHourMoment = now;
        st.LastHourElapsed = m_clock.elapsedMs();
        return hour;
    });
}

qint64 ChargeEngine::GetOnlineSecs(double d) const
{
    // Whole seconds of the magnitude: a segment whose start lies ahead (the
    // set-up allowance in dial-up mode) counts by its length.
    return roundedMilliseconds(d) / 1000 + st.CarrySeconds;
}

QString ChargeEngine::GetTimeString(double d) const
{
    return formatDuration(d);
}

QString ChargeEngine::GetFormatString() const
{
    return QStringLiteral("####0.") + QString(settings.Round, QLatin1Char('0'));
}

QString ChargeEngine::MoneyText(double amount) const
{
    const QString pattern = GetFormatString();
    const int decimals = static_cast<int>(pattern.size() - pattern.indexOf(QLatin1Char('.')) - 1);
    return formatFixed(amount, decimals) + QLatin1Char(' ') + settings.Einheit;
}

double ChargeEngine::EncTime(double hours) const
{
    // Whatever the dialog was given: beyond this no whole number of seconds
    // fits the conversion.
    if (std::isnan(hours))
        return 0;
    hours = std::clamp(hours, -kLargestLimitHours, kLargestLimitHours);
    const auto h = static_cast<qint64>(hours);
    const qint64 days = (h - h % 24) / 24;
    const qint64 s = static_cast<qint64>(hours * 3600) % 86400;
    return static_cast<double>(days) + static_cast<double>(s) / 86400.0;
}

void ChargeEngine::CheckIntervall(int value)
{
    st.timerPeriodMs = (value >= 1 && value <= 10) ? value * 500 : 1000;
    m_timer.setInterval(st.timerPeriodMs);
}

void ChargeEngine::StartSegment(qint64 aheadMs)
{
    st.StartElapsed = m_clock.elapsedMs() + aheadMs;
    st.StartTime = m_clock.now() + static_cast<double>(aheadMs) / kMsPerDay;
}

double ChargeEngine::SegmentDuration() const
{
    return static_cast<double>(m_clock.elapsedMs() - st.StartElapsed) / kMsPerDay;
}

bool ChargeEngine::SegmentStarted() const
{
    return st.StartTime != 0 && st.StartElapsed < m_clock.elapsedMs();
}

bool ChargeEngine::CheckStartTime()
{
    // Judged on the clock that measures real time: the wall clock may go
    // back an hour in autumn or be set back by the user.
    if (st.StartTime != 0 &&
        st.StartElapsed <= m_clock.elapsedMs() + qint64(settings.DFUConnect) * 1000)
        return true;
    if (!st.ErrorLock) {
        st.ErrorLock = true;
        m_front.bringToFront();
        tell(4500, QStringLiteral("Die Variable \"StartTime\" enthielt den ungültigen Wert \"") +
                       formatGeneral(st.StartTime) +
                       QStringLiteral("\". Es kann zu Fehlern bei der Zeit- und "
                                      "Gebührenerfassung kommen.") +
                       messages::kContactAuthor);
    }
    StartSegment(0);
    return false;
}

// ---------------------------------------------------------------------------
// Not yet built: limits, dial-up networking, configuration and log.

// Where the program is installed, for tools that look for it.
bool ChargeEngine::InstallToReg()
{
    return guarded(m_front, "InstallToReg", false, [&](int&) {
        if (m_files.installationRecord.isEmpty())
            return false;
        QDir().mkpath(QFileInfo(m_files.installationRecord).absolutePath());
        QSaveFile record(m_files.installationRecord);
        if (!record.open(QIODevice::WriteOnly))
            return false;
        record.write(QDir::toNativeSeparators(m_files.programDir).toUtf8() + '\n');
        return record.commit();
    });
}

void ChargeEngine::ResetToDefaults()
{
    const double now = m_clock.now();
    settings = Settings{};
    warnings = WarningState{};
    settings.AskUser = 0;
    settings.StartTable = settings.StartUser = settings.StartProvider = now - 28;
    settings.StartStatistic = settings.StartOld = now - 28;
    settings.LogPath = m_files.defaultLogFile;
    st.ActualUser = 0;
    st.ThisDay = now;
    connections.count = 0;
    for (ConnectEntry& entry : connections.entries)
        entry = FreshEntry();
    for (int i = 0; i < kUserCount; ++i) {
        UserAccount& account = users[static_cast<std::size_t>(i)];
        account = UserAccount{};
        account.Name = QStringLiteral("Nutzer ") + QString::number(i + 1);
    }
    st.LastStart = st.LastCost = st.LastDuration = 0;
    st.LastCostBase = st.LastDurationBase = 0;
    UpdateLimitTimes();
    ResetMessage();
    CheckIntervall(0);
}

// ---------------------------------------------------------------------------
// Display

void ChargeEngine::CountVolume()
{
    std::optional<ByteCounters> reading;
    if (settings.GetOnline != 0) {
        if (m_dialUp && !st.ConnectionHandle.isNull())
            reading = m_dialUp->byteCounters(st.ConnectionHandle);
    } else if (m_probe) {
        reading = m_probe->byteCounters();
    }
    const ByteVolume added = m_volumeMeter.take(reading);
    st.LastVolumeKnown = m_volumeMeter.known();
    if (added.total() != 0) {
        st.LastVolume += added;
        UserAccount& account = activeAccount();
        account.ActualVolume += added.total();
        account.AllVolume += added.total();
    }
    // Also without new bytes: a day pass is due at midnight.
    ChargeVolume();
}

QString ChargeEngine::VolumeTipText() const
{
    if (!st.WasOnline || !st.LastVolumeKnown)
        return {};
    // The account's volume beside it, of the counter the tooltip shows.
    quint64 account = 0;
    switch (settings.TrayHint) {
    case 1:
        account = users[std::size_t(activeIndex())].AllVolume;
        break;
    case 2:
        for (const UserAccount& u : users)
            account += u.AllVolume;
        break;
    default:
        account = users[std::size_t(activeIndex())].ActualVolume;
        break;
    }
    const std::array<quint64, 2> of{st.LastVolume.total(), account};
    if (of != m_volumeTipOf || m_volumeTip.isEmpty()) {
        m_volumeTip = QStringLiteral("; Volumen: ") + formatVolume(of[0]) +
                      QStringLiteral(" (Konto: ") + formatVolume(of[1]) + QLatin1Char(')');
        m_volumeTipOf = of;
    }
    return m_volumeTip;
}

QString ChargeEngine::TrayTipText()
{
    QString tip = (CounterTipText() + VolumeTipText()).left(kTrayTipLength);
    // Where the period is heading, as one more line: a part that does not
    // fit whole is left out rather than cut.
    const QStringList forecast = ForecastParts(settings.TrayHint == 2 ? kUserCount : activeIndex());
    if (forecast.isEmpty() || tip.size() + 1 + forecast[0].size() > kTrayTipLength)
        return tip;
    tip += QLatin1Char('\n') + forecast[0];
    for (qsizetype i = 1; i < forecast.size(); ++i) {
        if (tip.size() + 2 + forecast[i].size() <= kTrayTipLength)
            tip += QStringLiteral("; ") + forecast[i];
    }
    return tip;
}

QString ChargeEngine::CounterTipText()
{
    const UserAccount& account = activeAccount();
    const QString unit = QLatin1Char(' ') + settings.Einheit;
    const auto money = [&](double v) { return MoneyText(v); };
    switch (settings.TrayHint) {
    case 1:
        return QStringLiteral("Benutzer: ") + account.Name + QStringLiteral("; Kosten: ") +
               money(account.AllCost) + QStringLiteral("; Zeit: ") + GetTimeString(account.AllTime);
    case 2: {
        double cost = 0, time = 0;
        for (const UserAccount& u : users) {
            cost += u.AllCost;
            time += u.AllTime;
        }
        return QStringLiteral("Alle Benutzer: Kosten: ") + money(cost) +
               QStringLiteral("; Zeit: ") + GetTimeString(time);
    }
    default:
        return QStringLiteral("Benutzer: ") + account.Name + QStringLiteral("; Kosten: ") +
               money(account.ActualCost) + QStringLiteral("; Zeit: ") +
               GetTimeString(account.ActualTime);
    }
}

void ChargeEngine::UpdateTray(int state)
{
    guarded(m_front, "UpdateTray", [&](int&) {
        st.TrayTip = TrayTipText();
        // A design other than 1 shows the first one, as the settings dialog
        // ticks it.
        m_front.showTray(state + (settings.TrayIconIndex == 1 ? 3 : 0), st.TrayTip);
    });
}

void ChargeEngine::UpdateStatus(const QString& state)
{
    guarded(m_front, "UpdateStatus", [&](int& step) {
        StatusView view;
        if (state == QLatin1String("Online")) {
            step = 1;
            const int hour = hourOf(m_clock.now());
            const QString rate = formatGeneral(GetHourCost(hour, TariffKind::Automatic));
            step = 2;
            view.online = true;
            const QString caption =
                settings.GetOnline != 0 ? currentEntry().Name : QStringLiteral("Online");
            view.hint = caption + QStringLiteral(" (") + rate + QLatin1Char(' ') +
                        settings.KleineEinheit + QStringLiteral("/Min.)");
            view.caption = view.hint + QString(8, QLatin1Char(' '));
            view.ratePanel = (st.WeekendTariff ? QStringLiteral("Wochenende: ") : QString()) +
                             rate + QLatin1Char(' ') + settings.KleineEinheit +
                             QStringLiteral("/Min. ") + GetTimePeriodOf(hour);
        } else if (state == QLatin1String("Offline")) {
            view.caption = QStringLiteral("Offline");
            view.hint = QStringLiteral("Es besteht keine Internet-Verbindung");
            view.ratePanel = QStringLiteral("Keine Verbindung");
        } else {
            return;
        }
        m_front.showStatus(view);
    });
}

QString ChargeEngine::DatePanelText(double today) const
{
    return germanLongDate(today) +
           GetHolidayName(GetHolidayIndex(settings.CountryInfo, today), settings.CountryInfo) +
           QLatin1Char(' ');
}

QString ChargeEngine::LastStartText() const
{
    if (st.LastStart == 0)
        return QStringLiteral("---");
    return formatShortDate(st.LastStart) + QStringLiteral(" um ") + formatLongTime(st.LastStart) +
           QStringLiteral(" Uhr");
}

} // namespace tallix
