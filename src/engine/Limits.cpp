// Limits on the counters and the reactions when one is crossed.
#include "common/DayNumber.h"
#include "common/Formatting.h"
#include "common/Messages.h"
#include "engine/ChargeEngine.h"
#include "engine/FailureReport.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace tallix {

namespace {

// The mark that stands for the sum of the users. It must not be below kUserCount, or limitMarked
// would take it for a single user.
constexpr int kAllUsers = 3;
// Beyond this a duration cannot be split into whole hours.
constexpr double kLargestDurationDays = 1e9;

// A value that cannot be written as the message needs it.
class ConversionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Throws for NaN and infinity instead of printing them; CheckLimits catches it and tells the user.
QString amount(double value, const QString& unit)
{
    if (!std::isfinite(value))
        throw ConversionError("Ungültiger Geldbetrag");
    return formatFixed(value, 2) + QLatin1Char(' ') + unit;
}

// Hours (whole days counted as 24 hours), minutes and seconds.
QString hoursMinutesSeconds(double duration)
{
    if (!std::isfinite(duration) || std::fabs(duration) > kLargestDurationDays)
        throw ConversionError("Ungültige Zeitdauer");
    // Fractions of a second are cut off. A total of 5025 seconds gives 1 hour, 83 % 60 = 23
    // minutes and 45 seconds; a day and a half gives 36 hours.
    const qint64 total = roundedMilliseconds(duration) / 1000;
    return QString::number(total / 3600) + QStringLiteral(" Stunde(n), ") +
           QString::number(total / 60 % 60) + QStringLiteral(" Minute(n) und ") +
           QString::number(total % 60) + QStringLiteral(" Sekunde(n)");
}

// A volume limit as it was set: in MB, exactly.
QString megabytes(quint64 bytes)
{
    return formatMegabytes(bytes) + QStringLiteral(" MB");
}

} // namespace

// Derives the times that checkTimeLimits compares with, so it has to run again after a limit
// changes; ClampSettings ends with it. A limit of -1 means none, and its 0 here is not compared,
// because the check looks at the limit itself first.
void ChargeEngine::UpdateLimitTimes()
{
    for (UserAccount& account : users)
        account.LimitTime = account.Limit != -1 ? EncTime(account.Limit) : 0;
    st.AllUserLimitTime = settings.AllUserLimit != -1 ? EncTime(settings.AllUserLimit) : 0;
}

// Clears the latches but leaves the marks on the windows alone. A limit that is still exceeded
// therefore fires again at the next check.
void ChargeEngine::ResetMessage()
{
    for (UserAccount& account : users)
        account.LimitReported = account.VolumeLimitReported = false;
    st.AllLimitReported = st.AllVolumeLimitReported = false;
}

// A user's index asks for that user, a value outside the users for the sum. Two latches share one
// mark, so it may go only when both are clear: a cost back under its limit must not remove the
// mark while the volume is still over.
bool ChargeEngine::limitMarked(int fields) const
{
    if (fields >= 0 && fields < kUserCount) {
        const UserAccount& account = users[static_cast<std::size_t>(fields)];
        return account.LimitReported || account.VolumeLimitReported;
    }
    return st.AllLimitReported || st.AllVolumeLimitReported;
}

void ChargeEngine::CheckLimits()
{
    if (!st.PassUsedUpText.isEmpty()) {
        // The text is taken out before the reaction, so a tick inside its dialogs finds it empty
        // and does not report the pass again. If there was no connection, the text is dropped
        // without a reaction.
        const QString text = std::exchange(st.PassUsedUpText, QString());
        if (st.WasOnline)
            OnLimit(text, QStringLiteral("Tallix - Tagesvolumen verbraucht"), true);
    }
    // The checks advance this by reference, so a failure report can name the step reached.
    int step = 0;
    try {
        if (settings.LimitIndex == 0)
            checkMoneyLimits(step);
        else if (settings.LimitIndex == 1)
            checkTimeLimits(step);
        // The volume limits apply beside either unit.
        checkVolumeLimits(step);
    } catch (const ConversionError& error) {
        // The lock is set before the message, so a value that stays unusable is not reported on
        // every tick. The throw has ended this pass, and the checks behind it wait for the next
        // one.
        if (!st.ErrorLock) {
            st.ErrorLock = true;
            m_front.bringToFront();
            tell(2355, QStringLiteral("Es ist ein Konvertierungsfehler im Modul \"CheckLimits\" "
                                      "aufgetreten. Folgender Fehlertext wurde zurückgegeben:\n") +
                           QString::fromUtf8(error.what()) + messages::kContactAuthor);
        }
    } catch (...) {
        reportFailure(m_front, "CheckLimits", step);
    }
    // Runs after a failed check too, as both handlers end here.
    CheckWarnings();
}

void ChargeEngine::checkMoneyLimits(int& step)
{
    const QString& unit = settings.Einheit;
    // Firing needs a cost above the limit, re-arming one below it. With a limit of 10, a cost of
    // 10.50 fires once and reports 0.50 over, exactly 10 changes nothing, and 9.99 arms it again.
    for (int a = 0; a < kUserCount; ++a) {
        step = 1;
        UserAccount& account = users[static_cast<std::size_t>(a)];
        if (account.Name.isEmpty() || account.Limit == -1)
            continue;
        step = 2;
        if (account.ActualCost > account.Limit && !account.LimitReported) {
            // Latched before OnLimit, whose dialogs let ticks go on: a check from such a tick
            // would otherwise fire the same limit again.
            account.LimitReported = true;
            SetColors(a);
            SetSmallWindow(a);
            OnLimit(account.Name +
                        QStringLiteral(" hat seinen/ihren selbst gesetzten "
                                       "Maximum-Betrag von ") +
                        amount(account.Limit, unit) + QStringLiteral(" um ") +
                        amount(account.ActualCost - account.Limit, unit) +
                        QStringLiteral(" überschritten."),
                    QStringLiteral("Tallix - Geldbetrag überschritten"));
        }
        step = 3;
        if (account.Limit > account.ActualCost) {
            account.LimitReported = false;
            // The volume latch may still hold the mark that both limits share.
            if (!limitMarked(a)) {
                ResetColors(a);
                ResetSmallColors(a);
            }
        }
    }
    step = 4;
    const double limit = settings.AllUserLimit;
    if (limit != -1) {
        double adjustable = 0, total = 0;
        // Sums every account, also those without a name or a limit of their own, which the loop
        // above skips.
        for (const UserAccount& account : users) {
            adjustable += account.ActualCost;
            total += account.AllCost;
        }
        step = 5;
        if (adjustable > limit && !st.AllLimitReported) {
            st.AllLimitReported = true;
            markAllUsersLimit(true);
            OnLimit(QStringLiteral("Das Gesamtlimit von ") + amount(limit, unit) +
                        QStringLiteral(" wurde um ") + amount(adjustable - limit, unit) +
                        QStringLiteral(" überschritten."),
                    QStringLiteral("Tallix - Geldbetrag überschritten"));
        }
        step = 6;
        // Fires on the adjustable counters, re-arms on the totals. With the
        // totals cleared but the adjustable counters still above the limit it
        // would fire again on every tick; it stays latched instead.
        if (total < limit && adjustable <= limit) {
            st.AllLimitReported = false;
            if (!limitMarked(kAllUsers))
                markAllUsersLimit(false);
        }
    }
    step = 7;
}

// Same course as checkMoneyLimits, but on LimitTime and AllUserLimitTime, which UpdateLimitTimes
// must have filled. Limit itself only tells here whether there is one.
void ChargeEngine::checkTimeLimits(int& step)
{
    for (int a = 0; a < kUserCount; ++a) {
        step = 8;
        UserAccount& account = users[static_cast<std::size_t>(a)];
        if (account.Name.isEmpty() || account.Limit == -1)
            continue;
        step = 9;
        if (account.ActualTime > account.LimitTime && !account.LimitReported) {
            account.LimitReported = true;
            SetColors(a);
            SetSmallWindow(a);
            OnLimit(account.Name +
                        QStringLiteral(" hat sein/ihr selbst gesetztes Zeit-Limit von ") +
                        hoursMinutesSeconds(account.LimitTime) + QStringLiteral(" um ") +
                        hoursMinutesSeconds(account.ActualTime - account.LimitTime) +
                        QStringLiteral(" überschritten."),
                    QStringLiteral("Tallix - Zeit überschritten"));
        }
        step = 10;
        if (account.LimitTime > account.ActualTime) {
            account.LimitReported = false;
            if (!limitMarked(a)) {
                ResetColors(a);
                ResetSmallColors(a);
            }
        }
    }
    step = 11;
    if (settings.AllUserLimit == -1)
        return;
    // Unlike the money check, both firing and re-arming go by the AllTime counters, so a single
    // sum is enough.
    double total = 0;
    for (const UserAccount& account : users)
        total += account.AllTime;
    const double limit = st.AllUserLimitTime;
    step = 12;
    // Reaching the limit exactly already fires here, while a single user has to exceed it.
    // Re-arming needs a total below the limit, so equality cannot do both.
    if (total >= limit && !st.AllLimitReported) {
        st.AllLimitReported = true;
        markAllUsersLimit(true);
        OnLimit(QStringLiteral("Das Gesamtlimit von ") + hoursMinutesSeconds(limit) +
                    QStringLiteral(" wurde um ") + hoursMinutesSeconds(total - limit) +
                    QStringLiteral(" überschritten."),
                QStringLiteral("Tallix - Zeit überschritten"));
    }
    step = 13;
    if (limit > total) {
        st.AllLimitReported = false;
        if (!limitMarked(kAllUsers))
            markAllUsersLimit(false);
    }
    step = 14;
}

// Bytes against a limit in bytes, beside the money or time limit: the same
// marks and reactions, latches of their own. Equality neither fires nor
// re-arms.
void ChargeEngine::checkVolumeLimits(int& step)
{
    for (int a = 0; a < kUserCount; ++a) {
        step = 15;
        UserAccount& account = users[static_cast<std::size_t>(a)];
        // Negative means no limit and has to be sorted out before the cast below, which would turn
        // -1 into the largest quint64.
        if (account.Name.isEmpty() || account.VolumeLimit < 0)
            continue;
        const auto limit = static_cast<quint64>(account.VolumeLimit);
        step = 16;
        // The comparison also protects the unsigned subtraction in the message, which would wrap
        // if the volume were below the limit.
        if (account.ActualVolume > limit && !account.VolumeLimitReported) {
            account.VolumeLimitReported = true;
            SetColors(a);
            SetSmallWindow(a);
            OnLimit(
                account.Name + QStringLiteral(" hat sein/ihr selbst gesetztes Volumen-Limit von ") +
                    megabytes(limit) + QStringLiteral(" um ") +
                    formatVolume(account.ActualVolume - limit) + QStringLiteral(" überschritten."),
                QStringLiteral("Tallix - Volumen überschritten"));
        }
        step = 17;
        if (limit > account.ActualVolume) {
            account.VolumeLimitReported = false;
            if (!limitMarked(a)) {
                ResetColors(a);
                ResetSmallColors(a);
            }
        }
    }
    step = 18;
    if (settings.AllUserVolumeLimit < 0)
        return;
    const auto limit = static_cast<quint64>(settings.AllUserVolumeLimit);
    quint64 sum = 0;
    // Stops at the largest quint64 instead of wrapping. If the sum is 5 below that maximum and 10
    // more bytes come, it becomes the maximum; a wrapped sum of 4 would look like a volume under
    // the limit and re-arm it.
    for (const UserAccount& account : users)
        sum = sum > ~quint64(0) - account.ActualVolume ? ~quint64(0) : sum + account.ActualVolume;
    step = 19;
    if (sum > limit && !st.AllVolumeLimitReported) {
        st.AllVolumeLimitReported = true;
        markAllUsersLimit(true);
        OnLimit(QStringLiteral("Das Gesamt-Volumenlimit von ") + megabytes(limit) +
                    QStringLiteral(" wurde um ") + formatVolume(sum - limit) +
                    QStringLiteral(" überschritten."),
                QStringLiteral("Tallix - Volumen überschritten"));
    }
    step = 20;
    if (limit > sum) {
        st.AllVolumeLimitReported = false;
        if (!limitMarked(kAllUsers))
            markAllUsersLimit(false);
    }
    step = 21;
}

// A limit that fires while another reaction is open (ticks go on inside its
// dialogs) waits for that reaction to end; each still reacts once.
void ChargeEngine::OnLimit(const QString& message, const QString& title, bool hangUp)
{
    // The notice goes out at once, even when the reaction has to wait in the queue.
    notify(title, message, NoticeUrgency::Critical);
    m_pendingLimits.append({message, title, hangUp});
    if (m_limitReactionRunning)
        return;
    m_limitReactionRunning = true;
    // A limit that fires inside reactToLimit only appends itself and returns, and this loop picks
    // it up next, in order of firing. No exception may escape reactToLimit, since the flag would
    // stay set and later limits would only be queued.
    while (!m_pendingLimits.isEmpty()) {
        const PendingLimit limit = m_pendingLimits.takeFirst();
        reactToLimit(limit.message, limit.title, limit.hangUp);
    }
    m_limitReactionRunning = false;
}

void ChargeEngine::reactToLimit(const QString& message, const QString& title, bool hangUp)
{
    guarded(m_front, "OnLimit", [&](int& step) {
        step = 0;
        if (settings.LimitShowCost) {
            if (m_front.isOverviewShown())
                m_front.closeOverview();
            m_front.restoreApplication();
        }
        step = 1;
        // A used-up pass sets hangUp and so disconnects even when LimitDisconnect is off.
        // ConnectionTest comes last and is asked only if the settings call for disconnecting at
        // all.
        if ((hangUp || settings.LimitDisconnect) && settings.GetOnline == 1 && ConnectionTest()) {
            // Any time other than 0 leaves the disconnecting to the countdown dialog; 0 ends the
            // connection right here.
            if (settings.LimitDisconnectTime != 0) {
                if (m_front.openDisconnectCountdown() == DialogOutcome::NotCreated) {
                    tell(7300, QStringLiteral("Es ist nicht genügend Speicherplatz zum Trennen der "
                                              "Internet-Verbindung vorhanden. Bitte schließen Sie "
                                              "andere Programme, um mehr Speicherplatz frei zu "
                                              "geben.") +
                                   messages::kContactAuthor);
                }
            } else {
                // Ended before the box opens, so the connection does not stay up until someone
                // answers it.
                EndConnection();
                m_front.bringToFront();
                MessageBox box;
                box.title = QStringLiteral("Tallix - Verbindung getrennt");
                box.text = QStringLiteral("Tallix hat die Internet-Verbindung wegen einer "
                                          "Limitüberschreitung getrennt.");
                box.icon = MessageIcon::Information;
                box.systemModal = true;
                m_front.showMessage(box);
            }
        }
        step = 2;
        // Comes after the disconnecting, so that an unanswered message cannot hold it up.
        if (settings.LimitMessage) {
            m_front.bringToFront();
            MessageBox box;
            box.title = title;
            box.text = message;
            box.icon = MessageIcon::Information;
            box.systemModal = true;
            m_front.showMessage(box);
        }
    });
}

// Ignores an index that is not a user's; the mark for the sum goes through markAllUsersLimit.
void ChargeEngine::SetColors(int account)
{
    if (account >= 0 && account < kUserCount)
        m_front.setLimitMark(account, true);
}

void ChargeEngine::ResetColors(int account)
{
    if (account >= 0 && account < kUserCount)
        m_front.setLimitMark(account, false);
}

// The overview's LCost and LDuration are touched only for the current user, so a limit of another
// user leaves them alone. Both are marked whichever limit was crossed, each only if its setting is
// on.
void ChargeEngine::SetSmallWindow(int account)
{
    if (!m_front.isOverviewShown() || account != st.ActualUser)
        return;
    if (settings.OvActualCost)
        m_front.setOverviewMark(OverviewLabel::LCost, true);
    if (settings.OvActualDuration)
        m_front.setOverviewMark(OverviewLabel::LDuration, true);
}

// Has to mirror the conditions of SetSmallWindow. Callers ask limitMarked first, since this does
// not look at the latches itself.
void ChargeEngine::ResetSmallColors(int account)
{
    if (!m_front.isOverviewShown() || account != st.ActualUser)
        return;
    if (settings.OvActualCost)
        m_front.setOverviewMark(OverviewLabel::LCost, false);
    if (settings.OvActualDuration)
        m_front.setOverviewMark(OverviewLabel::LDuration, false);
}

// Sets and clears alike, depending on `red`. The mark for the sum changes in either case, the
// overview's labels only while it is shown.
void ChargeEngine::markAllUsersLimit(bool red)
{
    m_front.setLimitMark(kAllUsers, red);
    if (!m_front.isOverviewShown())
        return;
    if (settings.OvAllCost)
        m_front.setOverviewMark(OverviewLabel::LACost, red);
    if (settings.OvAllDuration)
        m_front.setOverviewMark(OverviewLabel::LADuration, red);
}

} // namespace tallix
