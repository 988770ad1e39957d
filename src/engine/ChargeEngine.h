#pragma once

#include "dialup/DialUpApi.h"
#include "dialup/OnlineProbe.h"
#include "engine/Clock.h"
#include "engine/ConnectEntry.h"
#include "engine/Forecast.h"
#include "engine/FrontEnd.h"
#include "engine/LogQueue.h"
#include "engine/Notifier.h"
#include "engine/Settings.h"
#include "engine/UserAccount.h"
#include "engine/VolumeMeter.h"
#include "engine/Warnings.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tallix {

// A tariff table covers the day when one of its bands ends at 24.
bool coversWholeDay(const TariffTable& table);
// The next monthly reset for day `day` of the month, seen from `today`.
QDate nextMonthlyDueDate(QDate today, int day);

// Which table a rate lookup searches.
enum class TariffKind
{
    Automatic,
    Weekend,
    Weekday
};

// The running state of the engine besides the settings, accounts and entries.
struct EngineState
{
    bool WasOnline = false;
    double StartTime = 0; // start of the running segment; 0 while offline
    // The same moment on the clock that measures real time (Clock::elapsedMs):
    // the segment's length is taken from it, never from the wall clock.
    qint64 StartElapsed = 0;
    double LastStart = 0, LastCost = 0, LastDuration = 0;
    double LastCostBase = 0, LastDurationBase = 0;
    int CurrentConnect = 0;
    ::tallix::ConnectionHandle ConnectionHandle; // the tracked dial-up connection
    std::array<bool, kConnectSlots> NewConnectMark{};
    std::optional<int> LastHour; // empty: no hour remembered yet
    // When the hour was last looked at, on both clocks.
    double LastHourMoment = 0;
    qint64 LastHourElapsed = 0;
    int CarrySeconds = 0;
    int AutoSaveTicks = 0;
    bool ErrorLock = false;
    bool WeekendTariff = false;
    bool AskingAtOnline = false;
    bool AskingAtStart = false; // the user selector of the start-up is open
    bool RestoreOnTick = false;
    bool Busy = false;
    bool FirstStart = false;
    double ThisDay = 0;
    int ActualUser = 0;
    int EditConnect = 0; // the working entry the connection editor works on
    int timerPeriodMs = 1000;
    QString TrayTip;
    QString VersionText;
    bool AllLimitReported = false;
    bool AllVolumeLimitReported = false;
    double AllUserLimitTime = 0;
    // The configuration existed but could not be read: never overwrite it.
    bool ConfigReadFailed = false;
    // What the running or last connection carried; known once a reading of
    // its counters came.
    ByteVolume LastVolume;
    bool LastVolumeKnown = false;
    // How much of LastVolume the connection's records have logged so far.
    ByteVolume LoggedVolume;
    // What the running connection was charged besides time: the fee at its
    // start, and the bytes the blocks charged so far pay for (those of an
    // entry without a day pass).
    double LastFee = 0;
    quint64 LastVolumePaid = 0;
    // The connection's bytes the charging has dealt with so far.
    quint64 LastVolumeCharged = 0;
    // The fee (and the day's pass) of the running connection were charged.
    bool StartCharged = false;
    // The day pass's volume ran out and the hang-up was asked for (this
    // connection, this day).
    bool PassUsedUpReported = false;
    // The report of it, made where the charging is done with.
    QString PassUsedUpText;
    // A fingerprint of the phonebook entries a full list could not take when
    // they were last named; empty when all were taken.
    QString LeftOutProfiles;
};

// Where the engine finds the files it checks at start-up.
struct EngineFiles
{
    QString helpFile;
    QString dataDir;
    QString configFile;
    QString backupFile;
    QString updateFile;
    QString defaultLogFile;
    QString programDir;
    QString installationRecord;
};

// The charging engine: the state the main window owns and the operations that
// work on it. Everything outside (time, online state, windows) comes in
// through the interfaces handed to the constructor.
class ChargeEngine
{
public:
    // `probe` may be null: then the computer counts as offline when asked
    // directly.
    ChargeEngine(Clock& clock, FrontEnd& front, OnlineProbe* probe, EngineFiles files = {});

    // Writes what is still queued for the log and the configuration.
    ~ChargeEngine();

    ChargeEngine(const ChargeEngine&) = delete;
    ChargeEngine& operator=(const ChargeEngine&) = delete;

    Settings settings;
    ConnectionList connections;
    ConnectionList tempConnections; // the settings dialog's working copy
    std::array<UserAccount, kUserCount> users;
    EngineState st;

    // Start-up and shutdown
    void RunStartup();
    void RunShutdown();
    void MainBuild(bool busy);
    void PCloseClick();
    void ShowStartupTip(const QString& tip);

    // The tick and its operations
    void TimerTimer();
    // Runs the tick every timer period from now on.
    void startTicking();
    bool ConnectionTest();
    void UpdateDisplay(int account);
    void CleanUp(int account);
    int GetActualHour();
    qint64 GetOnlineSecs(double d) const;
    QString GetTimeString(double d) const;
    QString GetFormatString() const;
    double EncTime(double hours) const;
    void CheckIntervall(int value);
    bool CheckStartTime();
    // The running segment begins `aheadMs` from now (negative: before now).
    void StartSegment(qint64 aheadMs);
    // How long the running segment has lasted, in days of real time
    // (negative while it lies ahead).
    double SegmentDuration() const;
    // The running segment has begun (a start of 0 means none was seen).
    bool SegmentStarted() const;
    // Reads the running connection's byte counters and adds what came since
    // the last reading to the connection and the active account, and charges
    // what the entry's tariff asks for it.
    void CountVolume();
    // The running connection's volume for the tray's tooltip ("; Volumen:
    // 1,2 MB"); empty while nothing runs or nothing counts it.
    QString VolumeTipText() const;

    // Tariffs
    ConnectEntry FreshEntry() const;
    void RemoveConnectEntry(int index, ConnectionList& list) const;
    ConnectEntry& currentEntry();
    bool IsWeekendTariffDay(double moment);
    double GetHourCost(int hour, TariffKind kind);
    int GetTimeIndex();
    // The billing interval in force at a moment (by its kind of day).
    int GetTimeIndexAt(double moment);
    double GetHourCostAt(double moment);
    double GetPreviousHourCost(double moment);
    QString GetTimePeriodOf(int hour);

    // Charges besides time (money of the running connection's entry)
    // The fee, and the day pass when the day has none yet: at the start.
    void ChargeConnectionStart();
    // Charges the connection's bytes not charged yet (begun blocks) and, on
    // a new day, its pass. Waits while the user is asked at the start.
    void ChargeVolume();
    // Brings the ended connection up to the entry's minimum.
    void ChargeMinimum();

    // Holidays
    int GetHolidayIndex(int country, double date) const;
    double GetHolidayDate(int number, int country);
    bool IsDefaultHoliday(int number, int country) const;
    QString GetHolidayName(int number, int country) const;
    bool IsSelectedHoliday(double moment);

    // Accounts
    double Today() const;
    int GetNumberOfUsers() const;
    UserAccount& activeAccount();
    // ActualUser, or 0 while it is out of range (until it is repaired).
    int activeIndex() const;
    void DeleteUserCounter(int account);
    void DeleteUserTotal(int account);
    void BUserClick(int account); // BUser1Click .. BUser3Click
    void BDeleteAllClick();
    QString ClearHintText(int button) const; // 0..2 the accounts, 3 the totals
    void RewriteClearHints();
    void OnStartDelete();
    void OnlineDelete();
    void NewDayDelete();
    void ChangeActiveUser(int account); // PUser1Click .. PUser3Click
    int SelectorInitialChoice();        // the radio to check; -1 for none
    void SelectorOk(int chosen);
    void PActiveUserClick(); // also BActiveUserClick
    void MarkActiveUser();
    void UpdateLabels();

    // Limits
    void UpdateLimitTimes(); // LimitTime and AllUserLimitTime from the limits
    void CheckLimits();
    // Tells of a crossed limit; the connection is hung up (after the
    // countdown) where the settings say so, or always with `hangUp`.
    void OnLimit(const QString& message, const QString& title, bool hangUp = false);
    void ResetMessage();
    void SetColors(int account);
    void ResetColors(int account);
    void SetSmallWindow(int account);
    void ResetSmallColors(int account);
    bool limitReactionRunning() const { return m_limitReactionRunning; }

    // Forecasts and early warnings
    WarningState warnings;
    std::optional<ResetPeriod> CurrentResetPeriod() const;
    // The active account's adjustable counters (0..2), or all users' (3),
    // projected to the end of the reset period; none without a period or
    // before enough of it has passed.
    std::optional<Forecast> CounterForecast(int account) const;
    // "Prognose bis 31.12.: 12,34 Euro; 15:30:00; 3,45 GB" (the volume where
    // one was counted); empty without a forecast.
    QString ForecastText(int account) const;
    // The same in its parts: the date and cost, the time, the volume.
    QStringList ForecastParts(int account) const;
    // Thresholds and forecasts against each limit; each warns once a period.
    void CheckWarnings();
    // Where warnings and passed limits are told; without one they are not.
    void setNotifier(Notifier* notifier) { m_notifier = notifier; }

    // Dial-up networking. Without a dial-up layer nothing is ever online in
    // that mode.
    void setDialUpApi(DialUpApi* api) { m_dialUp = api; }
    DialUpApi* dialUpApi() const { return m_dialUp; }
    void GetDFUConnect();
    void GetTempDFUConnect();
    // A settings dialog opens and closes. One opened by a tick while another
    // is open has a working copy of its own; the other's is put aside and
    // comes back, following the list's changes, when the inner one closes.
    void EnterSettingsDialog();
    void LeaveSettingsDialog();
    // The settings dialog's working copy: made from the connection list when
    // the dialog shows, handed back on its OK.
    void BeginWorkingCopy();
    // The working entry charges the running connection: it cannot go.
    bool IsChargedWorkingEntry(int index) const;
    // Copies the working copy back into the list. With dial-up chosen, the
    // entries the list gained while the dialog was open and the entry of the
    // running connection stay, and CurrentConnect follows its entry to its
    // new place.
    void TakeWorkingCopy(bool dialUpChosen);
    QString GetFreeEntryTempName();
    int SearchTempName(const QString& name) const;
    void EraseConnect(ConnectEntry& entry) const;
    bool GetDFUStatus();
    int SearchCurrentConnect(const QString& name);
    int SearchCurrentTempConnect(const QString& name);
    QString GetDialedPhoneNumber(const QString& name);
    static bool IsPhoneNumber(const QString& name);
    QString GetFreeEntryName();
    int SearchName(const QString& name) const;
    bool EndConnection();
    ConnectEntry PhonebookEntry(const QString& name, const QString& number,
                                const QString& profile = {}) const;

    // Dialer protection
    QString GetDialerNumber(const QString& number) const;
    bool CheckNumberWarning(const QString& number, const QString& name, int entry);
    void DialerDisconnectMessage(const QString& name, const QString& number, int entry,
                                 const QString& sequence);
    void GetDialerInDFU();
    void DialerDFUMessage(const QString& name, const QString& number, int entry,
                          const QString& sequence);
    int SearchNumber(const QString& number) const;

    // Configuration and log
    bool InstallToReg();
    bool OpenFile();
    void GetNewIni(const QString& path);
    // The values of a new configuration: the settings' new-file values, three
    // named accounts with empty counters, no connection entries.
    void ResetToDefaults();
    // Brings every magnitude (counters, money, time, dates, limits, rates,
    // positions, decimals) into its range and leaves the choices as read;
    // called whenever values are taken over from a file or the settings
    // dialog.
    void ClampSettings();
    // The settings dialog on a page; what it leaves is clamped.
    DialogOutcome OpenSettingsDialog(int page);
    // Writes the configuration now, after whatever is queued for the files.
    bool SaveFile();
    // Appends a record and waits for it: true when it was written.
    bool UpdateLog(const QString& event, const QString& user, double start, double cost);
    bool CheckLogFileExist();
    // Log records and the saves after them are written aside, in order; this
    // waits until everything handed in so far is on disk and has told the
    // user what went wrong.
    void flushLog();

    // Display
    void UpdateTray(int state);
    // The tooltip: the counters (and the running connection's volume), cut
    // to 127 characters, then the forecast line as far as its parts fit
    // whole.
    QString TrayTipText();
    QString CounterTipText(); // the tooltip's first line
    void UpdateStatus(const QString& state);
    QString MoneyText(double amount) const; // amount, blank, Einheit
    QString DatePanelText(double today) const;
    QString LastStartText() const;

    Clock& clock() { return m_clock; }
    FrontEnd& front() { return m_front; }
    const QTimer& timer() const { return m_timer; }
    const EngineFiles& files() const { return m_files; }

private:
    void onTimer();
    void beginConnection(int& step);
    void endConnection(int& step);
    void showEndOfConnection();
    void saveAfterConnection();
    // The record goes to the file aside; the window thread only checks that
    // the file exists.
    void postLogRecord(const QString& event, const QString& user, double start, double cost);
    struct LogOutcome;
    bool takeLogOutcome(const LogOutcome& outcome);
    // Runs `report` on the window thread, after the work that produced it.
    void reportFromQueue(std::function<void()> report);
    void deliverQueuedReports();
    // The configuration's text as SaveFile writes it; throws on failure.
    QByteArray configurationBytes(int& step);
    // Keeps a copy of the current configuration, then writes `bytes` in its
    // place; false on failure, with `step` where it failed.
    bool writeConfiguration(const QByteArray& bytes, int& step) const;
    void reportAutoSaveFailure();
    MessageAnswer tell(int code, const QString& text, MessageIcon icon = MessageIcon::Error);
    void markCleared(int account);
    void UpdateTrayForState();
    void leaveAccount(int old);
    bool connectionRunning() const;
    void updateOverviewCaptions();
    void markAllUsersLimit(bool red);
    void checkMoneyLimits(int& step);
    void checkTimeLimits(int& step);
    void checkVolumeLimits(int& step);
    // The marks of an account (0..2) or of all users (3) follow its latches:
    // red while the money or time limit or the volume limit is passed.
    bool limitMarked(int fields) const;
    void reactToLimit(const QString& message, const QString& title, bool hangUp);
    // Adds `amount` (large unit) to the running connection and the active
    // account, as charged at once.
    void chargeExtra(double amount);
    // Pays the entry's day pass for the day of `moment` unless it is paid.
    void payDayPass(ConnectEntry& entry, double moment);
    // Charges the begun blocks of `used` bytes beyond the `paid` ones at
    // `price` each and counts them paid.
    void chargeBlocks(quint64 used, quint64& paid, quint64 block, double price);
    void notify(const QString& summary, const QString& body, NoticeUrgency urgency);
    void startWithoutFile(int& step);
    void greetFirstStart(int& step);
    void applyUpdateFile();
    void saveAtShutdown(int& step);
    // A phonebook entry as listed, with the number it dials.
    struct ListedEntry
    {
        PhonebookItem entry;
        QString number;
    };
    DialUpResult<QList<ListedEntry>> readPhonebook();
    QString dialledNumber(const PhonebookItem& entry);
    void reportUnreadableNumber(const QString& name, int code);
    int matchEntry(ConnectionList& list, const PhonebookItem& entry, const QString& number);
    void adoptStoredByName(ConnectionList& list, const QList<ListedEntry>& phonebook);
    QList<int> takeOverPhonebook(ConnectionList& list, const QList<ListedEntry>& phonebook,
                                 QList<PhonebookItem>& leftOut);
    void reportListFull(const QStringList& names);
    void reportLeftOutAtStart(const QList<PhonebookItem>& leftOut);
    void dialerDFUMessage(const PhonebookItem& listed, const QString& number, int entry,
                          const QString& sequence);
    int searchConnect(const QString& name, const ConnectionList& list);
    void keepListEntry(int slot);
    bool appendEntry(ConnectionList& list, const ConnectEntry& entry, const QString& name);
    void openTariffSettingsForNewEntries(int failureCode);
    void stopWatching(const QString& name, const QString& number, int entry, bool afterHangUp,
                      int hintFailureCode);
    QString dialUpErrorText(int code) const;

    Clock& m_clock;
    FrontEnd& m_front;
    OnlineProbe* m_probe;
    DialUpApi* m_dialUp = nullptr;
    Notifier* m_notifier = nullptr;
    EngineFiles m_files;
    QTimer m_timer;
    // The list slots the working copy was made from; the others came later.
    std::array<bool, kConnectSlots> m_workingCopyKnown{};
    // The working copies of settings dialogs below the one in front.
    struct PutAsideCopy
    {
        ConnectionList list;
        std::array<bool, kConnectSlots> known{};
        int editConnect = 0;
    };
    std::vector<PutAsideCopy> m_putAside;
    int m_settingsDialogs = 0;
    // Limits that fired while another limit's reaction was still open.
    struct PendingLimit
    {
        QString message;
        QString title;
        bool hangUp = false;
    };
    QList<PendingLimit> m_pendingLimits;
    bool m_limitReactionRunning = false;
    // Lives on the window thread: reports of the queued work come back there.
    QObject m_reportContext;
    std::mutex m_reportsMutex;
    std::deque<std::function<void()>> m_reports;
    bool m_lastLogWritten = false;
    // The phonebook entries (by profile, else by name) the full list could
    // not take at start, named then.
    QSet<QString> m_leftOut;
    // User-change records the running connection has logged in this run;
    // counted by the file queue, which writes them. A new connection gets a
    // new count, so records still queued keep theirs.
    std::shared_ptr<int> m_loggedParts = std::make_shared<int>(0);
    VolumeMeter m_volumeMeter;
    // The tooltip's volume text as last made, and the connection's and the
    // account's bytes it was made of: the tooltip is made on every tick.
    mutable QString m_volumeTip;
    mutable std::array<quint64, 2> m_volumeTipOf{~quint64(0), ~quint64(0)};
    // Last, so that it is gone (its work done) before what it reports to.
    std::unique_ptr<LogQueue> m_fileQueue = std::make_unique<LogQueue>();
};

} // namespace tallix
