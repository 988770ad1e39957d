// The configuration file "Tallix.ini": read once at start-up, written whole
// by every save, and the update file laid over it.
#include "common/DayNumber.h"
#include "common/Messages.h"
#include "engine/ChargeEngine.h"
#include "engine/FailureReport.h"
#include "engine/Holidays.h"
#include "storage/AtomicFile.h"
#include "storage/ProfileDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <stdexcept>
#include <variant>

namespace tallix {

namespace {

// A float kept in memory but stored as a whole number.
struct Truncated
{
    // The fraction is cut towards zero when written: 12.9 is stored as 12 and -3.7 as -3. Reading
    // goes through int as well, even for a missing key, because the default is the value in memory
    // cast to int.
    double* value;
};
// The tick period, stored in half seconds.
struct TickPeriod
{
};
// A text that is written only when it is not empty.
struct Optional
{
    // Emptiness is stored as the absence of the key, so a read cannot bring it back by itself:
    // whoever loads a whole file has to clear the text first, as OpenFile does with
    // LeftOutProfiles.
    QString* value;
};

// A count of bytes, stored as a whole number; a key that is missing or holds
// no such number leaves it alone.
struct Bytes
{
    // It travels through the document as decimal text, not through readInteger, so that counts
    // beyond the range of an int survive.
    quint64* value;
};

// A volume limit in bytes, -1 for none: written only while there is one, so
// that a file without volume limits stays as it was. A key that is missing
// or holds no whole number leaves it alone (none, in a file as it is read).
struct VolumeLimit
{
    // Zero is a limit like any other and is written; negative values are left out.
    qint64* value;
};

// A switch that is written only while it is on.
struct OptionalFlag
{
    bool* value;
};

using Ref = std::variant<int*, bool*, double*, QString*, Truncated, TickPeriod, Optional, Bytes,
                         VolumeLimit, OptionalFlag>;

// Ties a key of the file to the place in memory that holds its value. The same list serves reading
// and writing, so a key cannot be spelled differently on the two ways. The pointers are not owned:
// a list must not outlive the object it was built from.
struct Field
{
    QString key;
    // The type held here decides the format of the key. A new type in Ref needs its own branch in
    // both readFields and writeFields, because their last else treats whatever is left as the tick
    // period.
    Ref ref;
};

// The two step numbers go into the step variable that guarded passes to its body, so that it names
// the section in work: readStep while a file is read, writeStep while the configuration is built
// for a save.
struct Section
{
    QString name;
    int readStep;
    int writeStep;
    QList<Field> fields;
};

// Thrown inside the bodies handed to guarded to leave them at once, with step still at the number
// of the part that failed.
class ConfigError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Puts one space between name and number: "Connect" and 3 give "Connect 3". The same spelling has
// to be used for reading, writing and erasing, or old sections would not be found again.
QString numbered(const char* key, int n)
{
    return QLatin1String(key) + QLatin1Char(' ') + QString::number(n);
}

} // namespace

// Every section the program writes, in file order, with its keys in order;
// "Connect", the entries, the accounts and "Position" come after these.
static QList<Section> settingSections(ChargeEngine& e)
{
    // The fields point straight into the running engine, not into a copy. Reading through this
    // list therefore changes the live settings key by key, and a failure halfway leaves those
    // already read in place.
    Settings& s = e.settings;
    EngineState& st = e.st;
    QList<Field> logFile{{"StartTable", &s.StartTable},       {"StartUser", &s.StartUser},
                         {"StartProvider", &s.StartProvider}, {"StartStatistic", &s.StartStatistic},
                         {"StartOld", &s.StartOld},           {"MWST", &s.MWST}};
    for (int i = 0; i < int(s.Width.size()); ++i)
        logFile.append({numbered("Width", i), &s.Width[static_cast<std::size_t>(i)]});
    QList<Field> hint{{"LastDeleted1", &s.LastDeleted[0]},
                      {"LastDeleted2", &s.LastDeleted[1]},
                      {"LastDeleted3", &s.LastDeleted[2]},
                      {"AllDeleted", &s.AllDeleted}};
    // These keys are joined without a space ("ShowNoHint0" to "ShowNoHint9"), unlike those made by
    // numbered, so that helper cannot be used here.
    for (int i = 0; i < 10; ++i)
        hint.append({QStringLiteral("ShowNoHint") + QString::number(i),
                     &s.ShowNoHint[static_cast<std::size_t>(i)]});
    // "General" has to stay the first section: GetNewIni reaches it as element 0. Under "Limits",
    // latches 0 to 3 hold the plain warnings and 4 to 7 those of the volume limits, with the last
    // of each group, 3 and 7, behind the "All..." keys.
    return {
        {"General",
         3,
         2,
         {{"ActualUser", &st.ActualUser},
          {"AskUser", &s.AskUser},
          {"LogPath", &s.LogPath},
          {"ShowOnStart", &s.ShowOnStart}}},
        {"Log-Datei", 4, 3, logFile},
        {"Limits",
         5,
         4,
         {{"LimitIndex", &s.LimitIndex},
          {"AllUserLimit", &s.AllUserLimit},
          {"LimitShowCost", &s.LimitShowCost},
          {"LimitMessage", &s.LimitMessage},
          {"LimitDisconnect", &s.LimitDisconnect},
          {"LimitDisconnectTime", &s.LimitDisconnectTime},
          {"AllUserVolumeLimit", VolumeLimit{&s.AllUserVolumeLimit}},
          {"WarnLevels", &s.WarnLevels},
          {"WarnPeriod", &e.warnings.period},
          {"Warned 0", &e.warnings.latches[0].levels},
          {"Warned 1", &e.warnings.latches[1].levels},
          {"Warned 2", &e.warnings.latches[2].levels},
          {"AllWarned", &e.warnings.latches[3].levels},
          {"ForecastWarned 0", &e.warnings.latches[0].forecast},
          {"ForecastWarned 1", &e.warnings.latches[1].forecast},
          {"ForecastWarned 2", &e.warnings.latches[2].forecast},
          {"AllForecastWarned", &e.warnings.latches[3].forecast},
          // Those of the volume limits only where something was told.
          {"VolumeWarned 0", Optional{&e.warnings.latches[4].levels}},
          {"VolumeWarned 1", Optional{&e.warnings.latches[5].levels}},
          {"VolumeWarned 2", Optional{&e.warnings.latches[6].levels}},
          {"AllVolumeWarned", Optional{&e.warnings.latches[7].levels}},
          {"VolumeForecastWarned 0", OptionalFlag{&e.warnings.latches[4].forecast}},
          {"VolumeForecastWarned 1", OptionalFlag{&e.warnings.latches[5].forecast}},
          {"VolumeForecastWarned 2", OptionalFlag{&e.warnings.latches[6].forecast}},
          {"AllVolumeForecastWarned", OptionalFlag{&e.warnings.latches[7].forecast}}}},
        {"Kosten",
         6,
         5,
         {{"DeleteDayCounter", &s.DeleteDayCounter},
          {"ThisDay", &st.ThisDay},
          {"DelDay", &s.DelDay}}},
        {"Anzeige",
         7,
         6,
         {{"TrayIconIndex", &s.TrayIconIndex},
          {"TrayHint", &s.TrayHint},
          {"Round", &s.Round},
          {"ShowEndMessage", &s.ShowEndMessage},
          {"CountryInfo", &s.CountryInfo}}},
        {"Overview",
         8,
         7,
         {{"OnTop", &s.OnTop},
          {"OnOnline", &s.OnOnline},
          {"ShowCloseButton", &s.ShowCloseButton},
          {"ActualCost", &s.OvActualCost},
          {"ActualDuration", &s.OvActualDuration},
          {"ActualAllCost", &s.OvActualAllCost},
          {"ActualAllDuration", &s.OvActualAllDuration},
          {"AllCost", &s.OvAllCost},
          {"AllDuration", &s.OvAllDuration},
          {"LastCost", &s.OvLastCost},
          {"LastDuration", &s.OvLastDuration},
          {"Connect", &s.OvConnect},
          {"Forecast", &s.OvForecast}}},
        {"DFU",
         9,
         8,
         {{"CheckDFUOnStart", &s.CheckDFUOnStart},
          {"LeftOutProfiles", Optional{&st.LeftOutProfiles}}}},
        {"Dialer",
         91,
         81,
         {{"NoDialer", &s.NoDialer},
          {"DNumberWarning", &s.DNumberWarning},
          {"DFUNumberWarning", &s.DFUNumberWarning},
          {"ANumberWarning", &s.ANumberWarning}}},
        {"Intern",
         10,
         9,
         {{"Intervall", TickPeriod{}},
          {"GetOnline", &s.GetOnline},
          {"AutoSave", &s.AutoSave},
          {"DFUConnect", Truncated{&s.DFUConnect}}}},
        {"Bezeichnungen", 11, 10, {{"Einheit", &s.Einheit}, {"Kleine Einheit", &s.KleineEinheit}}},
        {"Last Connection",
         12,
         11,
         {{"LastStart", &st.LastStart},
          {"LastCost", &st.LastCost},
          {"LastDuration", &st.LastDuration}}},
        {"Hint", 13, 12, hint},
    };
}

// Kept out of settingSections because the position is read and written after the entries and the
// accounts.
static QList<Field> positionFields(ChargeEngine& e)
{
    Settings& s = e.settings;
    return {{"MainXPos", &s.MainXPos},
            {"MainYPos", &s.MainYPos},
            {"SmallXPos", Truncated{&s.SmallXPos}},
            {"SmallYPos", Truncated{&s.SmallYPos}}};
}

// What an entry charges besides time and how far its day pass got are
// written only where there is something: a file of time tariffs alone stays
// as it was.
static QList<Field> entryFields(ConnectEntry& c, bool writing = false)
{
    // The pointers lead into the entry passed in, so it must stay alive and in place until
    // readFields or writeFields is done with the list.
    QList<Field> fields{{"Name", &c.Name},
                        {"Number", &c.Number},
                        {"Profile", Optional{&c.Profile}},
                        {"Detect", &c.Detect},
                        {"DialerCheck", &c.DialerCheck},
                        {"SpecialforWeekend", &c.SpecialforWeekend},
                        {"Feiertage", &c.Feiertage}};
    for (int k = 0; k < kHolidayFlags; ++k)
        fields.append({numbered("Feiertag", k), &c.Feiertag[static_cast<std::size_t>(k)]});
    fields.append({"TimeIndex", &c.weekday.TimeIndex});
    fields.append({"WTimeIndex", &c.weekend.TimeIndex});
    // Each of the five bands adds four keys, weekday before weekend: for j = 0 they are "Hour 0",
    // "HourCost 0", "WHour 0" and "WHourCost 0".
    for (int j = 0; j < 5; ++j) {
        const auto b = static_cast<std::size_t>(j);
        fields.append({numbered("Hour", j), &c.weekday.Hour[b]});
        fields.append({numbered("HourCost", j), &c.weekday.HourCost[b]});
        fields.append({numbered("WHour", j), &c.weekend.Hour[b]});
        fields.append({numbered("WHourCost", j), &c.weekend.HourCost[b]});
    }
    VolumeTariff& v = c.volume;
    // A read must offer these keys in every case: whether the tariff charges for volume is known
    // only after they have been read. In a write they are left out or stored together.
    if (!writing || v.charges()) {
        fields.append({"VolumeCost", &v.VolumeCost});
        fields.append({"VolumeBlock", &v.VolumeBlock});
        fields.append({"ConnectFee", &v.ConnectFee});
        fields.append({"MinimumCost", &v.MinimumCost});
        fields.append({"DayPass", &v.DayPass});
        fields.append({"DayPassVolume", Bytes{&v.DayPassVolume}});
        fields.append({"DayPassOver", &v.DayPassOver});
    }
    // One value that differs from a fresh DayPassUse is enough to store all three. Since
    // writeFields erases the section first, a pass back at its initial state also removes the keys
    // of an earlier save.
    if (!writing || c.pass != DayPassUse{}) {
        fields.append({"DayPassDay", &c.pass.day});
        fields.append({"DayPassBytes", Bytes{&c.pass.bytes}});
        fields.append({"DayPassPaid", Bytes{&c.pass.paid}});
    }
    return fields;
}

// The list points into the account given, which may be a local one being filled, as in OpenFile,
// or an element of users, as in a save.
static QList<Field> userFields(UserAccount& u)
{
    return {{"Name", &u.Name},
            {"ActualCost", &u.ActualCost},
            {"ActualTime", &u.ActualTime},
            {"AllCost", &u.AllCost},
            {"AllTime", &u.AllTime},
            {"Limit", &u.Limit},
            {"ActualVolume", Bytes{&u.ActualVolume}},
            {"AllVolume", Bytes{&u.AllVolume}},
            {"VolumeLimit", VolumeLimit{&u.VolumeLimit}}};
}

// Reads every field, the value in memory serving as the default, so a key that
// is missing or does not parse leaves it alone.
static void readFields(ChargeEngine& e, const ProfileDocument& doc, const QString& section,
                       const QList<Field>& fields, int tickDefault)
{
    // tickDefault is used for the tick period alone: it is what CheckIntervall gets when the key
    // is missing. OpenFile passes 0 and GetNewIni passes 1000; all other fields fall back on their
    // own value in memory.
    for (const Field& f : fields) {
        std::visit(
            [&](auto&& ref) {
                using T = std::decay_t<decltype(ref)>;
                // The branch is chosen at compile time for each type in Ref, since the pointer
                // types could not all be assigned from one kind of read.
                if constexpr (std::is_same_v<T, int*>)
                    *ref = doc.readInteger(section, f.key, *ref);
                else if constexpr (std::is_same_v<T, bool*>)
                    *ref = doc.readBool(section, f.key, *ref);
                else if constexpr (std::is_same_v<T, double*>)
                    *ref = doc.readFloat(section, f.key, *ref);
                else if constexpr (std::is_same_v<T, QString*>)
                    *ref = doc.readString(section, f.key, *ref);
                else if constexpr (std::is_same_v<T, Optional>)
                    *ref.value = doc.readString(section, f.key, *ref.value);
                else if constexpr (std::is_same_v<T, Truncated>)
                    *ref.value = doc.readInteger(section, f.key, static_cast<int>(*ref.value));
                else if constexpr (std::is_same_v<T, Bytes>) {
                    // The value goes through a local variable because a failed conversion yields
                    // 0: written straight to the target, a text such as "12x" would wipe the
                    // count. Blanks around the number are allowed, so " 42 " reads as 42.
                    bool ok = false;
                    const quint64 value = doc.readString(section, f.key).trimmed().toULongLong(&ok);
                    if (ok)
                        *ref.value = value;
                } else if constexpr (std::is_same_v<T, OptionalFlag>) {
                    *ref.value = doc.readBool(section, f.key, *ref.value);
                } else if constexpr (std::is_same_v<T, VolumeLimit>) {
                    // The signed conversion lets a file say "none" outright: -1 under
                    // "AllUserVolumeLimit" in an update replaces a limit in memory, while a
                    // missing key keeps it.
                    bool ok = false;
                    const qint64 value = doc.readString(section, f.key).trimmed().toLongLong(&ok);
                    if (ok)
                        *ref.value = value;
                } else
                    e.CheckIntervall(doc.readInteger(section, f.key, tickDefault));
            },
            f.ref);
    }
}

// A file that reads but holds no section (empty, or cut off before its first
// section) carries no setting and no counter: it counts as missing, so that
// the backup is restored rather than overwritten by the next save.
static bool holdsNoSection(const QString& path)
{
    // A file that cannot be loaded gives false here, not true. Damage or missing rights must not
    // pass for an empty file, or OpenFile would delete it and put the backup in its place.
    ProfileDocument doc;
    return doc.load(path) && doc.sections().isEmpty();
}

static bool holdsSettings(const QString& path)
{
    // An existing file that cannot be loaded therefore counts as holding settings; OpenFile then
    // goes on to loadFile, which finds out what is wrong with it.
    return QFileInfo::exists(path) && !holdsNoSection(path);
}

static void writeFields(const ChargeEngine& e, ProfileDocument& doc, const QString& section,
                        const QList<Field>& fields)
{
    // Erasing comes first because some fields are skipped below when they are empty, off or
    // without a limit. Without it the key of an earlier save would stay and be read back as if
    // still set. It also drops keys of this section that are not in the list.
    doc.eraseSection(section);
    for (const Field& f : fields) {
        std::visit(
            [&](auto&& ref) {
                using T = std::decay_t<decltype(ref)>;
                // The types mirror those in readFields. The last branch stores the tick period in
                // half seconds by whole-number division: 1000 ms become 2 and 1500 ms become 3.
                if constexpr (std::is_same_v<T, int*>)
                    doc.writeInteger(section, f.key, *ref);
                else if constexpr (std::is_same_v<T, bool*>)
                    doc.writeBool(section, f.key, *ref);
                else if constexpr (std::is_same_v<T, double*>)
                    doc.writeFloat(section, f.key, *ref);
                else if constexpr (std::is_same_v<T, QString*>)
                    doc.writeString(section, f.key, *ref);
                else if constexpr (std::is_same_v<T, Optional>) {
                    if (!ref.value->isEmpty())
                        doc.writeString(section, f.key, *ref.value);
                } else if constexpr (std::is_same_v<T, Truncated>)
                    doc.writeInteger(section, f.key, static_cast<int>(std::trunc(*ref.value)));
                else if constexpr (std::is_same_v<T, Bytes>)
                    doc.writeString(section, f.key, QString::number(*ref.value));
                else if constexpr (std::is_same_v<T, OptionalFlag>) {
                    if (*ref.value)
                        doc.writeBool(section, f.key, true);
                } else if constexpr (std::is_same_v<T, VolumeLimit>) {
                    if (*ref.value >= 0)
                        doc.writeString(section, f.key, QString::number(*ref.value));
                } else
                    doc.writeInteger(section, f.key, e.st.timerPeriodMs / 500);
            },
            f.ref);
    }
}

// ---------------------------------------------------------------------------

bool ChargeEngine::OpenFile()
{
    // guarded receives false as the result for a failed start and hands in step by reference, so
    // each part below sets its number before it begins.
    return guarded(m_front, "OpenFile", false, [&](int& step) {
        const QString ini = m_files.configFile;
        const QString backup = m_files.backupFile;
        step = 0;
        if (!holdsSettings(ini)) {
            // A missing or sectionless file is taken back from the backup of
            // the last save.
            step = 1;
            if (holdsSettings(backup)) {
                // QFile::copy does not overwrite an existing file, so the sectionless one has to
                // be gone before the backup can take its place.
                if (QFileInfo::exists(ini))
                    QFile::remove(ini);
                QFile::copy(backup, ini);
                // Up to six further attempts, each after half a second, make a wait of at most
                // three seconds. The loop ends as soon as the file is there.
                for (int attempt = 0; attempt < 6 && !QFileInfo::exists(ini); ++attempt) {
                    m_clock.wait(500);
                    if (!QFileInfo::exists(ini))
                        QFile::copy(backup, ini);
                }
            }
        }

        step = 2;
        // Asked again because the restore may have failed or there was no usable backup. An update
        // file is still applied to the default values.
        if (!holdsSettings(ini)) {
            startWithoutFile(step);
            applyUpdateFile();
            return true;
        }

        step = 3;
        ProfileDocument doc;
        // Unreadable and Missing go straight to the exception; the other states get their own
        // message first, and then end in the same exception.
        if (const DataFileStatus status = doc.loadFile(ini); status != DataFileStatus::Ok) {
            // A FIFO, a device, another user's link or a file far too large:
            // said plainly before the failure report.
            if (status != DataFileStatus::Unreadable && status != DataFileStatus::Missing) {
                MessageBox box;
                box.title = QStringLiteral("Tallix - Zugriff auf Datei verweigert");
                box.text = dataFileProblemText(ini, status);
                box.icon = MessageIcon::Error;
                m_front.showMessage(box);
            }
            throw ConfigError("unreadable");
        }
        // Read once, so that all dates set below start from the same moment.
        const double now = m_clock.now();
        // These resets have to come before any readFields: the value in memory is the default for
        // a missing key, so a value from before would otherwise live on as if the file had held
        // it.
        settings = Settings{};
        warnings = WarningState{};
        // Day numbers count whole days, so the start dates lie 28 days back at the same time of
        // day, unless the file says otherwise.
        settings.StartTable = settings.StartUser = settings.StartProvider = now - 28;
        settings.StartStatistic = settings.StartOld = now - 28;
        settings.LogPath = m_files.defaultLogFile;
        st.ActualUser = 0;
        st.ThisDay = now;
        st.LastStart = st.LastCost = st.LastDuration = 0;
        st.LeftOutProfiles.clear();
        const QList<Section> sections = settingSections(*this);
        for (const Section& section : sections) {
            step = section.readStep;
            readFields(*this, doc, section.name, section.fields, 0);
        }
        UpdateLimitTimes();
        // Taken only now, because LastCost and LastDuration were 0 until the "Last Connection"
        // section was read.
        st.LastCostBase = st.LastCost;
        st.LastDurationBase = st.LastDuration;

        step = 14;
        // All slots are made fresh, not just those about to be filled, so that nothing old remains
        // behind the last entry read.
        connections.count = 0;
        for (ConnectEntry& entry : connections.entries)
            entry = FreshEntry();
        for (int n = 0; n < kConnectSlots; ++n) {
            const QString name = numbered("Connect", n);
            // The first gap ends the list: with "Connect 0", "Connect 1" and "Connect 3" in the
            // file, two entries are loaded. The number stored as "DFUEntries" is not consulted, so
            // saves have to keep the numbering unbroken.
            if (!doc.hasSection(name))
                break;
            ConnectEntry entry = FreshEntry();
            // Defaults for a section that lacks these keys. The sections count from 0 but the
            // names shown count from 1, so "Connect 0" without a name becomes "Eintrag 1".
            entry.Name = QStringLiteral("Eintrag ") + QString::number(n + 1);
            entry.DialerCheck = false;
            readFields(*this, doc, name, entryFields(entry), 0);
            connections.entries[static_cast<std::size_t>(n)] = entry;
            connections.count = n + 1;
        }

        step = 15;
        // Unlike the entries, all account slots are filled whether or not their section exists; a
        // missing "User 0" yields an account named "Nutzer 1" with its initial values.
        for (int u = 0; u < kUserCount; ++u) {
            UserAccount account;
            account.Name = QStringLiteral("Nutzer ") + QString::number(u + 1);
            readFields(*this, doc, numbered("User", u), userFields(account), 0);
            // Comes after the read and before the copy into users, so that the stored account
            // includes what commit does.
            account.commit();
            users[static_cast<std::size_t>(u)] = account;
        }
        // Repeated here because the accounts, with their limits, were not yet loaded at the first
        // call.
        UpdateLimitTimes();
        ResetMessage();

        step = 16;
        // The number comes from the file and may be anything, so its range is checked before it is
        // used as an index. An account without a name is not kept as the current one: the first
        // named account takes over, and if there is none the number stays.
        if (st.ActualUser >= 0 && st.ActualUser < kUserCount &&
            users[static_cast<std::size_t>(st.ActualUser)].Name.isEmpty()) {
            for (int u = 0; u < kUserCount; ++u) {
                if (!users[static_cast<std::size_t>(u)].Name.isEmpty()) {
                    st.ActualUser = u;
                    break;
                }
            }
        }

        step = 17;
        readFields(*this, doc, QStringLiteral("Position"), positionFields(*this), 0);
        // Has to follow the last read, since the values come from the file unchecked.
        ClampSettings();
        m_front.setLastStartText(LastStartText());
        RewriteClearHints();
        ShowStartupTip(QStringLiteral("Tallix - DFÜ-Netzwerk untersuchen..."));
        GetDFUConnect();
        GetDialerInDFU();

        step = 18;
        // The default set before the read covers a missing key; this covers a key that is present
        // but empty.
        if (settings.LogPath.isEmpty())
            settings.LogPath = m_files.defaultLogFile;

        // "FirstStart" is not among the fields of "General", and a save erases that section before
        // writing it. The greeting therefore disappears with the first successful save.
        if (doc.readBool(QStringLiteral("General"), QStringLiteral("FirstStart"), false))
            greetFirstStart(step);

        applyUpdateFile();
        return true;
    });
}

// Neither the file nor its backup: the values of a new file, and the
// settings dialog so the user can check them. The file itself is written by
// the first save.
void ChargeEngine::startWithoutFile(int& step)
{
    // The step numbers here lie outside those of the normal read, so a failure report tells the
    // two ways of starting apart.
    step = 21;
    m_front.bringToFront();
    MessageBox box;
    box.title = QStringLiteral("Tallix - Initialisierungsdatei nicht gefunden");
    box.text =
        QStringLiteral("Die Initialisierungsdatei ") + m_files.configFile +
        QStringLiteral(" wurde nicht gefunden.\nEs wird nun eine Datei mit Standardwerten "
                       "erzeugt. Bitte überprüfen Sie im nachfolgenden Dialog diese Werte.") +
        messages::kContactAuthor;
    box.icon = MessageIcon::Error;
    m_front.showMessage(box);

    step = 22;
    // Must come before the dialog is opened, because the message has just asked the user to check
    // these default values there.
    ResetToDefaults();
    m_front.setLastStartText(LastStartText());
    RewriteClearHints();
    GetDFUConnect();
    GetDialerInDFU();

    step = 35;
    // A dialog that could not be created is reported, but the start goes on with the default
    // values.
    if (OpenSettingsDialog(0) == DialogOutcome::NotCreated) {
        m_front.bringToFront();
        tell(7700, messages::kNoMemoryForFunction);
    }
}

void ChargeEngine::greetFirstStart(int& step)
{
    // Set before the question is shown, so that it already holds while the message box is open and
    // during the TimerTimer call below.
    st.FirstStart = true;
    step = 19;
    m_front.bringToFront();
    MessageBox box;
    box.title = QStringLiteral("Tallix - Hilfe aufrufen?");
    box.text = QStringLiteral("Tallix wurde zum ersten Mal gestartet!\nWollen Sie sich zuerst die "
                              "Hilfe-Datei ansehen, um einen ersten Überblick über die Funktionen "
                              "von Tallix zu erhalten?");
    box.icon = MessageIcon::Question;
    box.buttons = MessageButtons::YesNo;
    if (m_front.showMessage(box) == MessageAnswer::Yes)
        m_front.openHelp(QStringLiteral("Willkommen"));
    step = 20;
    TimerTimer();
    m_front.bringToFront();
}

void ChargeEngine::applyUpdateFile()
{
    const QString update = m_files.updateFile;
    if (!QFileInfo::exists(update))
        return;
    // QFileInfo::exists is true for folders too, so they have to be sorted out before the path is
    // read as a file.
    if (QFileInfo(update).isDir()) {
        // Nothing to apply and nothing the program may delete: said once,
        // and the start goes on.
        MessageBox box;
        box.title = QStringLiteral("Tallix - Zugriff auf Datei verweigert");
        box.text = QStringLiteral("Die Update-Datei \"") + update +
                   QStringLiteral("\" im Programmverzeichnis ist ein Ordner und wird übergangen. "
                                  "Bitte entfernen Sie ihn von Hand.");
        box.icon = MessageIcon::Error;
        m_front.showMessage(box);
        return;
    }
    GetNewIni(update);
    // What the update changed reaches the configuration file before the
    // update is gone; if it cannot be saved, the update stays for the next
    // start.
    if (!SaveFile())
        return;
    // The changes are already saved at this point. An update file that cannot be deleted is found
    // and applied again at the next start, hence the request to remove it by hand.
    if (!QFile::remove(update)) {
        MessageBox box;
        box.title = QStringLiteral("Tallix - Zugriff auf Datei verweigert");
        box.text = QStringLiteral("Die Update-Datei \"") + update +
                   QStringLiteral("\" im Programmverzeichnis konnte nicht gelöscht werden. "
                                  "Bitte löschen Sie diese Datei von Hand.");
        box.icon = MessageIcon::Error;
        m_front.showMessage(box);
    }
}

// Only a name inside the data folder may be opened: no absolute path, no
// way out through ".." or a link that points elsewhere.
static QString containedFile(const QString& dataDir, const QString& name)
{
    // An absolute name has to be refused before the paths are joined, because QDir::filePath
    // returns it unchanged and ignores the folder.
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return {};
    // canonicalFilePath resolves links and ".." on both sides, so that real places are compared,
    // and it returns an empty text for a path that does not exist.
    const QString base = QFileInfo(dataDir).canonicalFilePath();
    const QString target = QFileInfo(QDir(dataDir).filePath(name)).canonicalFilePath();
    // The slash belongs to the comparison: without it a base of "/data/tallix" would also accept
    // "/data/tallix-old/info.txt". It also rules out the folder itself, as with the name ".".
    if (base.isEmpty() || target.isEmpty() || !target.startsWith(base + QLatin1Char('/')))
        return {};
    // The resolved path is returned, not the name given, so the caller opens the very path that
    // was compared.
    return target;
}

void ChargeEngine::GetNewIni(const QString& path)
{
    guarded(m_front, "GetNewIni", [&](int& step) {
        ProfileDocument doc;
        if (!doc.load(path))
            throw ConfigError("update file unreadable");
        // Built anew on each call, so cutting sections and fields out of it has no effect on what
        // OpenFile and the saves use. The settings are not reset first: what the update does not
        // mention keeps its value.
        QList<Section> sections = settingSections(*this);
        // An update may change how the program behaves, never what it counted.
        sections.removeIf([](const Section& section) {
            return section.name == QLatin1String("Last Connection") ||
                   section.name == QLatin1String("Hint");
        });
        sections[0].fields.removeIf(
            [](const Field& f) { return f.key == QLatin1String("LogPath"); });
        // Nor what the program remembers of the phonebook.
        for (Section& section : sections)
            section.fields.removeIf(
                [](const Field& f) { return f.key == QLatin1String("LeftOutProfiles"); });
        // Position 2 lies between "AskUser" and "ShowOnStart". This relies on "General" being the
        // first section and on at least two of its fields being left.
        sections[0].fields.insert(2, {QStringLiteral("LogPath"), &settings.LogPath});
        for (const Section& section : sections) {
            // Skipping is more than a short cut: reading an absent "Intern" section would still
            // call CheckIntervall with the default of 1000 and so change the tick period.
            if (!doc.hasSection(section.name))
                continue;
            step = section.readStep;
            readFields(*this, doc, section.name, section.fields, 1000);
        }
        if (doc.hasSection(QStringLiteral("Position"))) {
            step = 17;
            readFields(*this, doc, QStringLiteral("Position"), positionFields(*this), 0);
        }
        // Needed a second time, because the update has overwritten values that OpenFile had
        // already brought into range.
        ClampSettings();
        // As the next start would read it from the saved configuration.
        if (settings.LogPath.isEmpty())
            settings.LogPath = m_files.defaultLogFile;

        const QString user = QStringLiteral("UserMessage");
        // This leaves the body of GetNewIni alone; applyUpdateFile then goes on to save the
        // settings and delete the update file.
        if (!doc.hasSection(user))
            return;
        QString message = doc.readString(user, QStringLiteral("Message"));
        // A tilde in the file stands for a line break: "Neu~Bitte lesen" is shown as two lines.
        message.replace(QLatin1Char('~'), QLatin1Char('\n'));
        if (!message.isEmpty()) {
            MessageBox box;
            box.title = QStringLiteral("Tallix - Update");
            box.text = message;
            box.icon = MessageIcon::Information;
            m_front.showMessage(box);
        }
        if (doc.hasKey(user, QStringLiteral("ExecFile"))) {
            const QString file =
                containedFile(m_files.dataDir, doc.readString(user, QStringLiteral("ExecFile")));
            // containedFile gives an empty text for a name it refuses or cannot find, and isFile
            // leaves out folders. In these cases nothing is opened and no message is shown.
            if (!file.isEmpty() && QFileInfo(file).isFile())
                m_front.openDocument(file);
        }
        // In this method the key resets no counter: it announces the end of the program and asks
        // the front end for it.
        if (doc.readBool(user, QStringLiteral("ResetCounter"), false)) {
            MessageBox box;
            box.title = QStringLiteral("Tallix - Programm wird beendet");
            box.text = QStringLiteral("Wegen der Aktualisierungen des Tallix muss das Programm "
                                      "jetzt beendet werden. Sie können das Programm über "
                                      "\"Start|Programme\" wieder neu starten.");
            box.icon = MessageIcon::Information;
            m_front.showMessage(box);
            m_front.requestTermination();
        }
    });
}

bool ChargeEngine::SaveFile()
{
    // What is queued for the files goes first: an older save must not land
    // after this one.
    m_fileQueue->drain();
    return guarded(m_front, "SaveFile", false, [&](int& step) {
        // The whole content is built in memory before either file is touched, so a failure while
        // building leaves both the configuration and its backup as they were.
        const QByteArray bytes = configurationBytes(step);
        // The plain false is turned into an exception so that guarded sees the failure together
        // with the step writeConfiguration had reached.
        if (!writeConfiguration(bytes, step))
            throw ConfigError("not written");
        return true;
    });
}

QByteArray ChargeEngine::configurationBytes(int& step)
{
    const QString ini = m_files.configFile;
    step = 1;
    // The existing file is the base of the new one, so sections the program does not write itself
    // are carried over.
    ProfileDocument doc;
    // A file that exists but cannot be loaded stops the save: going on with an empty document
    // would lose the sections it holds. A missing file is no obstacle; the document then starts
    // empty.
    if (QFileInfo::exists(ini) && !doc.load(ini))
        throw ConfigError("unreadable");
    // The window is asked at the time of the save, and the result is kept in settings because
    // positionFields takes it from there at the end.
    const QPoint position = m_front.mainWindowPos();
    settings.MainXPos = position.x();
    settings.MainYPos = position.y();
    for (const Section& section : settingSections(*this)) {
        step = section.writeStep;
        writeFields(*this, doc, section.name, section.fields);
    }

    step = 13;
    const QString connect = QStringLiteral("Connect");
    // The section named just "Connect", without a number, holds the count; the entries themselves
    // follow as "Connect 0", "Connect 1" and so on.
    doc.eraseSection(connect);
    doc.writeInteger(connect, QStringLiteral("DFUEntries"), connections.count);
    for (int n = 0; n < connections.count; ++n)
        writeFields(*this, doc, numbered("Connect", n),
                    entryFields(connections.entries[static_cast<std::size_t>(n)], true));
    step = 14;
    // Erased together: one at a time would pass over the whole file for
    // each of thousands of sections.
    QStringList stale;
    // With three entries left and sections up to "Connect 4" in the old file, "Connect 3" and
    // "Connect 4" are collected here. If they stayed, the next start would read on into them and
    // the deleted entries would be back.
    for (int n = connections.count; doc.hasSection(numbered("Connect", n)); ++n)
        stale << numbered("Connect", n);
    doc.eraseSections(stale);

    step = 15;
    for (int u = 0; u < kUserCount; ++u)
        writeFields(*this, doc, numbered("User", u),
                    userFields(users[static_cast<std::size_t>(u)]));
    step = 16;
    writeFields(*this, doc, QStringLiteral("Position"), positionFields(*this));
    return doc.toBytes();
}

bool ChargeEngine::writeConfiguration(const QByteArray& bytes, int& step) const
{
    const QString ini = m_files.configFile;
    step = 0;
    // A sectionless file never replaces a backup that holds settings.
    // Replaced in one step: a save cut off here leaves the old backup.
    if (holdsSettings(ini)) {
        // The old file goes into the backup byte for byte, not rebuilt from a document, and before
        // the new content is written. The backup thus holds the state of the save before this one.
        QFile current(ini);
        if (!current.open(QIODevice::ReadOnly))
            return false;
        const QByteArray old = current.readAll();
        // readAll returns what it got even when reading broke off, so the error state has to be
        // checked; otherwise a shortened file could replace a good backup.
        if (current.error() != QFileDevice::NoError ||
            !writeFileAtomically(m_files.backupFile, {old}))
            return false;
    }
    // Reached with the backup in place or with no settings worth backing up. If this write fails,
    // the caller gets false.
    step = 17;
    return writeFileAtomically(ini, {bytes});
}

// At the end of the program: a failed save is tried again while the file is
// missing, so the counters are not lost for want of one attempt.
void ChargeEngine::saveAtShutdown(int& step)
{
    // The step numbers continue those of the caller, which owns the variable.
    step = 4;
    if (SaveFile())
        return;
    const auto retryMessage = [&](int remaining) {
        m_front.bringToFront();
        tell(3672, QStringLiteral("Beim Versuch, die Konfigurationsdatei abzuspeichern ist ein "
                                  "unbekannter Fehler im Modul \"SaveFile\" aufgetreten. Es wird "
                                  "noch ") +
                       QString::number(remaining) +
                       QStringLiteral("-mal versucht die Datei abzuspeichern.") +
                       messages::kContactAuthor);
    };
    retryMessage(5);
    step = 5;
    // The file is looked for before each new attempt: once it exists, even from an earlier save,
    // the loop ends without writing again. With i running from 0 to 5 there are at most six
    // further attempts.
    for (int i = 0;; ++i) {
        if (QFileInfo::exists(m_files.configFile) || SaveFile())
            return;
        step = 6;
        retryMessage(5 - i);
        // The half second follows each failed attempt, the last one included, which makes three
        // seconds in all if none succeeds.
        m_clock.wait(500);
        // The attempts are used up: the user is told that the file may not have been saved
        // properly, and the shutdown goes on without it.
        if (i == 5) {
            tell(4560, QStringLiteral("Beim Speichern der Initialisierungsdatei ist ein Fehler "
                                      "aufgetreten. Die Initialisierungsdatei konnte "
                                      "möglicherweise nicht richtig gespeichert werden.") +
                           messages::kContactAuthor);
            return;
        }
        step = 5;
    }
}

} // namespace tallix
