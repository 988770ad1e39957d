// User accounts: clearing counters, the reset rules and the active account.
#include "common/DayNumber.h"
#include "common/Formatting.h"
#include "common/Messages.h"
#include "engine/ChargeEngine.h"
#include "engine/FailureReport.h"

#include <algorithm>

namespace tallix {

namespace {
// Reset rules of the adjustable counters; 7..37 clear monthly on day rule - 6.
constexpr int kRuleAtStart = 2;
constexpr int kRuleEachConnection = 3;
constexpr int kRuleDaily = 4;
} // namespace

// Gives the next date strictly after today that falls on the given day. Day 15 on 10 May gives 15
// May; day 10 on 10 May gives 10 June; day 31 on 31 January finds no such day in February and
// gives 1 March.
QDate nextMonthlyDueDate(QDate today, int day)
{
    const int y = today.year();
    const int m = today.month();
    QDate due(y, m, day);
    if (due.isValid() && due > today)
        return due;
    if (due.isValid()) {
        due = m == 12 ? QDate(y + 1, 1, day) : QDate(y, m + 1, day);
        if (due.isValid())
            return due;
    }
    // A day the month lacks: the first of the month after next.
    return m + 2 > 12 ? QDate(y + 1, m + 2 - 12, 1) : QDate(y, m + 2, 1);
}

double ChargeEngine::Today() const
{
    return dayOf(m_clock.now());
}

// Accounts without a name do not count; the user question at start-up or at a new connection comes
// only when this exceeds 1.
int ChargeEngine::GetNumberOfUsers() const
{
    int named = 0;
    for (const UserAccount& account : users)
        named += account.Name.isEmpty() ? 0 : 1;
    return named;
}

int ChargeEngine::activeIndex() const
{
    // An out-of-range index is repaired to 0 when the labels are refreshed;
    // until then account 0 stands in for it.
    return st.ActualUser >= 0 && st.ActualUser < kUserCount ? st.ActualUser : 0;
}

UserAccount& ChargeEngine::activeAccount()
{
    return users[static_cast<std::size_t>(activeIndex())];
}

// CleanUp() first closes the running segment and moves StartTime to its end. Without it the next
// UpdateDisplay() would add the whole time since the old start to the cleared counter. Value and
// base go to 0 together, because UpdateDisplay() computes the one from the other.
void ChargeEngine::DeleteUserCounter(int a)
{
    CleanUp(activeIndex());
    UserAccount& account = users.at(static_cast<std::size_t>(a));
    account.ActualCost = account.ActualCostBase = 0;
    account.ActualTime = account.ActualTimeBase = 0;
    account.ActualVolume = 0;
    account.LimitReported = account.VolumeLimitReported = false;
}

void ChargeEngine::DeleteUserTotal(int a)
{
    CleanUp(activeIndex());
    UserAccount& account = users.at(static_cast<std::size_t>(a));
    account.AllCost = account.AllCostBase = 0;
    account.AllTime = account.AllTimeBase = 0;
    account.AllVolume = 0;
}

// Buttons below kUserCount belong to the accounts, kUserCount itself to the totals; a date of 0
// shows as dashes.
QString ChargeEngine::ClearHintText(int button) const
{
    const bool all = button == kUserCount;
    const double date =
        all ? settings.AllDeleted : settings.LastDeleted.at(static_cast<std::size_t>(button));
    const QString when = date == 0 ? QStringLiteral("---") : formatShortDate(date);
    return (all ? QStringLiteral("Gesamtzähler wurde zuletzt am ")
                : QStringLiteral("Einstellbarer Zähler wurde zuletzt am ")) +
           when + QStringLiteral(" gelöscht");
}

void ChargeEngine::RewriteClearHints()
{
    for (int button = 0; button <= kUserCount; ++button)
        m_front.setClearButtonHint(button, ClearHintText(button));
}

void ChargeEngine::markCleared(int account)
{
    settings.LastDeleted.at(static_cast<std::size_t>(account)) = Today();
    m_front.setClearButtonHint(account, ClearHintText(account));
}

void ChargeEngine::UpdateTrayForState()
{
    UpdateTray(ConnectionTest() ? 0 : 1);
}

// MainBuild(false) has to come last: it repaints the limit marks from the latches, which clearing
// the counter has reset while the window was greyed.
void ChargeEngine::BUserClick(int k)
{
    MainBuild(true);
    CleanUp(activeIndex());
    DeleteUserCounter(k);
    UpdateLabels();
    CheckLimits();
    markCleared(k);
    UpdateTrayForState();
    MainBuild(false);
}

void ChargeEngine::BDeleteAllClick()
{
    MainBuild(true);
    for (int a = 0; a < kUserCount; ++a)
        DeleteUserTotal(a);
    settings.AllDeleted = Today();
    m_front.setClearButtonHint(kUserCount, ClearHintText(kUserCount));
    UpdateLabels();
    CheckLimits();
    MainBuild(false);
}

void ChargeEngine::OnStartDelete()
{
    guarded(m_front, "OnStartDelete", [&](int&) {
        if (settings.DeleteDayCounter != kRuleAtStart)
            return;
        for (int a = 0; a < kUserCount; ++a)
            DeleteUserCounter(a);
        for (int a = 0; a < kUserCount; ++a)
            markCleared(a);
        UpdateLabels();
        UpdateTrayForState();
    });
}

void ChargeEngine::OnlineDelete()
{
    guarded(m_front, "OnlineDelete", [&](int&) {
        if (settings.DeleteDayCounter != kRuleEachConnection)
            return;
        DeleteUserCounter(activeIndex());
        markCleared(activeIndex());
        UpdateLabels();
        UpdateTrayForState();
    });
}

// Called by each tick before it looks at the connection. ThisDay holds the last day seen; both the
// daily rule and the due date are judged against it.
void ChargeEngine::NewDayDelete()
{
    guarded(m_front, "NewDayDelete", [&](int& step) {
        const double today = Today();
        step = 0;
        if (settings.DeleteDayCounter == kRuleDaily && dateOf(today) != dateOf(st.ThisDay)) {
            for (int a = 0; a < kUserCount; ++a)
                DeleteUserCounter(a);
            step = 1;
            for (int a = 0; a < kUserCount; ++a)
                markCleared(a);
            UpdateLabels();
            // With ThisDay equal to today the due-date test below cannot hold, so the counters are
            // not cleared twice in one call.
            st.ThisDay = today;
            step = 2;
            UpdateTrayForState();
        }
        step = 3;
        // True when the due date was passed since the last day seen, even by a jump of several
        // days: with ThisDay 10, DelDay 12 and today 14 the counters are cleared once.
        if (st.ThisDay < settings.DelDay && settings.DelDay <= today) {
            for (int a = 0; a < kUserCount; ++a)
                DeleteUserCounter(a);
            for (int a = 0; a < kUserCount; ++a)
                markCleared(a);
            // Any rule outside 7..37 names a day no month has; bounded so the
            // day cannot overflow.
            const int day = std::clamp(settings.DeleteDayCounter, -100, 100) - 6;
            // Rule 20 becomes day 14. Rule 4 becomes -2, which no month has, so the due date is
            // the first of the month after next.
            settings.DelDay = dayNumberFrom(nextMonthlyDueDate(dateOf(today), day));
            step = 5;
            UpdateTrayForState();
        }
        step = 6;
        // Moved on last, as the due-date test needs the old day. Compared as dates because
        // ResetToDefaults() stores a ThisDay with its time of day.
        if (dateOf(today) != dateOf(st.ThisDay))
            st.ThisDay = today;
    });
}

// ---------------------------------------------------------------------------
// The active account

bool ChargeEngine::connectionRunning() const
{
    // A start of 0: no tick has seen the connection yet, nothing to record.
    return SegmentStarted();
}

// Settles the running segment with the account that was active. The record goes out before
// CleanUp(), which moves StartTime on to the next segment.
void ChargeEngine::leaveAccount(int old)
{
    if (old < 0 || old >= kUserCount)
        old = 0; // the account that stood in for the invalid one
    if (ConnectionTest()) {
        // Asked before CleanUp(), which can move the segment's start to this very moment;
        // SegmentStarted() would then be false and the counters would not be saved.
        const bool logged = connectionRunning();
        if (logged)
            postLogRecord(QStringLiteral("UserChanged"),
                          users.at(static_cast<std::size_t>(old)).Name, st.StartTime, st.LastCost);
        CleanUp(old);
        // The counters follow the record, as at a connection's end.
        if (logged)
            saveAfterConnection();
        UpdateTray(0);
    } else {
        UpdateTray(1);
    }
}

void ChargeEngine::updateOverviewCaptions()
{
    if (!m_front.isOverviewShown())
        return;
    const QString name = activeAccount().Name;
    QString actual, total;
    if (settings.OvActualCost || settings.OvActualDuration)
        actual = QStringLiteral("Einstell. Zähler von ") + name + QLatin1Char(' ');
    if (settings.OvActualAllCost || settings.OvActualAllDuration)
        total = QStringLiteral("Gesamtzähler von ") + name + QLatin1Char(' ');
    m_front.setOverviewCaptions(actual, total);
}

// ActualUser changes first, since the tray text and the captions are built from activeAccount()
// and must show the new account; leaveAccount() gets the old index to charge the segment to it.
void ChargeEngine::ChangeActiveUser(int k)
{
    const int old = st.ActualUser;
    st.ActualUser = k;
    if (old == k)
        return;
    leaveAccount(old);
    updateOverviewCaptions();
}

// An invalid index is reported but not repaired here. The result is then the first named account,
// or -1 when there is none, a value SelectorOk() ignores.
int ChargeEngine::SelectorInitialChoice()
{
    if (st.ActualUser >= 0 && st.ActualUser < kUserCount)
        return st.ActualUser;
    m_front.bringToFront();
    tell(100, QStringLiteral("Es ist ein interner Fehler aufgetreten. Folgende Variable "
                             "verursachte den Fehler\nActualUser: ") +
                  QString::number(st.ActualUser) + messages::kContactAuthor);
    for (int a = 0; a < kUserCount; ++a) {
        if (!users[static_cast<std::size_t>(a)].Name.isEmpty())
            return a;
    }
    return -1;
}

void ChargeEngine::SelectorOk(int chosen)
{
    if (chosen < 0 || chosen >= kUserCount)
        return; // nothing was checked: keep the account as it is
    const int old = activeIndex();
    // Compared with ActualUser itself, not with old: for an ActualUser of -1 and a choice of 0,
    // old is 0 too, yet this counts as a change.
    const bool changed = st.ActualUser != chosen;
    st.ActualUser = chosen;
    if (!changed)
        return;
    if (ConnectionTest()) {
        if (st.AskingAtOnline) {
            // The connection began while the question was open: what the
            // ticks meanwhile charged to the old account is dropped.
            UserAccount& account = users[static_cast<std::size_t>(old)];
            // Only what lies above the bases goes; the segment stays open with its start, so the
            // new account is charged for it from there.
            account.ActualCost = account.ActualCostBase;
            account.ActualTime = account.ActualTimeBase;
            account.AllCost = account.AllCostBase;
            account.AllTime = account.AllTimeBase;
        } else {
            // At start-up LastCost still holds the previous connection's cost.
            const bool logged = connectionRunning() && !st.AskingAtStart;
            if (logged)
                postLogRecord(QStringLiteral("UserChanged"),
                              users.at(static_cast<std::size_t>(old)).Name, st.StartTime,
                              st.LastCost);
            CleanUp(old);
            if (logged)
                saveAfterConnection();
        }
        UpdateTray(0);
    } else {
        UpdateTray(1);
    }
    updateOverviewCaptions();
}

void ChargeEngine::PActiveUserClick()
{
    MainBuild(true);
    UpdateLabels();
    if (m_front.openUserSelector() == DialogOutcome::NotCreated) {
        m_front.bringToFront();
        tell(7300, messages::kNoMemoryForFunction);
    }
    TimerTimer();
    UpdateLabels();
    MainBuild(false);
}

void ChargeEngine::MarkActiveUser()
{
    guarded(m_front, "MarkActiveUser", [&](int&) {
        if (st.ActualUser >= 0 && st.ActualUser < kUserCount) {
            m_front.markActiveUser(st.ActualUser);
            return;
        }
        const int invalid = st.ActualUser;
        // Repaired before the message is shown: ticks go on while it is open, and their
        // UpdateLabels() call comes back here and must find a valid index.
        st.ActualUser = 0;
        // ErrorLock is shared with the reports of a failed automatic save and an invalid
        // StartTime, so one of them silences the others while it is set.
        if (!st.ErrorLock) {
            st.ErrorLock = true;
            m_front.bringToFront();
            tell(4600, QStringLiteral("Die Variable \"ActualUser\" hatte den ungültigen Wert \"") +
                           QString::number(invalid) +
                           QStringLiteral("\". Als \"aktiver Benutzer\" wird deshalb ") +
                           users[0].Name + QStringLiteral(" eingesetzt."));
        }
        m_front.markActiveUser(0);
    });
}

// TimerTimer() ends with this call, so a tick also repairs an invalid ActualUser.
void ChargeEngine::UpdateLabels()
{
    guarded(m_front, "UpdateLabels", [&](int& step) {
        step = 1;
        m_front.updateLabels();
        step = 8;
        MarkActiveUser();
    });
}

} // namespace tallix
