// The connection list kept in step with the dial-up phonebook, live tracking of
// the connection in use, and the dialer protection.
#include "common/Messages.h"
#include "engine/ChargeEngine.h"
#include "engine/FailureReport.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace tallix {

namespace {

constexpr int kTariffSettingsPage = 3;

QString unknownConnectionName(int n)
{
    return QStringLiteral("Unbekannte Verbindung (") + QString::number(n) + QLatin1Char(')');
}

QString nameAndNumber(const QString& name, const QString& number)
{
    return name + QStringLiteral(" (Rufnummer: ") + number + QLatin1Char(')');
}

// Looks at the first `count` slots only, so whatever stands in the unused slots behind them can't
// match. When several entries match, the lowest slot wins; -1 means none.
template <typename Matches> int firstEntry(const ConnectionList& list, Matches matches)
{
    for (int i = 0; i < list.count; ++i) {
        if (matches(list.entries[static_cast<std::size_t>(i)]))
            return i;
    }
    return -1;
}

// The comparison is exact, upper and lower case included.
int indexOfName(const ConnectionList& list, const QString& name)
{
    return firstEntry(list, [&](const ConnectEntry& e) { return e.Name == name; });
}

// "Unbekannte Verbindung (n)" with the smallest n no entry of the list has.
QString freeUnknownName(const ConnectionList& list)
{
    int n = 1;
    // The loop ends at count + 1 at the latest, since a list of n entries can't hold n + 1
    // different names. With (1) and (3) taken the result is (2).
    while (indexOfName(list, unknownConnectionName(n)) != -1)
        ++n;
    return unknownConnectionName(n);
}

// Callers make sure that `profile` is not empty. An empty one would match the first entry that has
// no profile at all.
int indexOfProfile(const ConnectionList& list, const QString& profile)
{
    return firstEntry(list, [&](const ConnectEntry& e) { return e.Profile == profile; });
}

// An entry stored before entries kept their profile, whose number a profile
// dials: it belongs to one of the profiles that dial it.
bool storedFor(const ConnectEntry& entry, const QString& number)
{
    // An empty number is refused because it means "not known": without the test, a profile whose
    // number could not be read would claim any stored entry that has no number either.
    return entry.Profile.isEmpty() && !number.isEmpty() && entry.Number == number;
}

// What a phonebook entry is told apart by: its profile, else its name.
QString identityOf(const PhonebookItem& entry)
{
    return entry.profile.isEmpty() ? entry.name : entry.profile;
}

// "A", "B" and "C" as one text.
QString quotedNames(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    // One name comes back without joining, and value(0) turns an empty list into an empty string.
    // Below this point there are at least two names, so takeLast() has one to take and the join
    // has one left.
    if (quoted.size() < 2)
        return quoted.value(0);
    const QString last = quoted.takeLast();
    return quoted.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
}

QString phonebookErrorText(int code)
{
    return QStringLiteral("Bei dem Versuch, die DFÜ-Verbindungen auszulesen, ist der Fehler:\n") +
           DialUpApi::errorText(code) + QStringLiteral("\naufgetreten.") + messages::kContactAuthor;
}

} // namespace

QString ChargeEngine::dialUpErrorText(int code) const
{
    return DialUpApi::errorText(code);
}

// The phonebook with each entry's number, asked once more when the answer
// did not fit.
DialUpResult<QList<ChargeEngine::ListedEntry>> ChargeEngine::readPhonebook()
{
    if (!m_dialUp)
        return {dialup::Success, {}}; // no dial-up networking: an empty phonebook
    auto entries = m_dialUp->listEntries();
    if (entries.code == dialup::BufferTooSmall)
        entries = m_dialUp->listEntries();
    if (!entries.ok())
        return {entries.code, {}};
    QList<ListedEntry> phonebook;
    // A number that can't be read doesn't fail the whole phonebook: dialledNumber() reports it and
    // the entry is listed with an empty number, which matchEntry() answers with -2 if it finds no
    // list entry.
    for (const PhonebookItem& entry : entries.value)
        phonebook.append({entry, dialledNumber(entry)});
    return {dialup::Success, phonebook};
}

// Both flags are set whatever FreshEntry() holds, so a new entry is tracked by GetDFUStatus() and
// watched by GetDialerInDFU() until the user decides otherwise.
ConnectEntry ChargeEngine::PhonebookEntry(const QString& name, const QString& number,
                                          const QString& profile) const
{
    ConnectEntry entry = FreshEntry();
    entry.Name = name;
    entry.Number = number;
    entry.Profile = profile;
    entry.Detect = true;
    entry.DialerCheck = true;
    return entry;
}

// An entry stored without its profile goes to the profile of its own name
// among those that dial its number; matchEntry() gives the rest to the first
// profile that dials it.
void ChargeEngine::adoptStoredByName(ConnectionList& list, const QList<ListedEntry>& phonebook)
{
    // This pass has to cover the whole phonebook before matchEntry() sees its first entry. Say
    // "Work" and "Home" both dial 0123 and the stored entry is "Home": matching "Work" first would
    // hand it over by the number alone, and "Home" would be taken for new.
    for (const ListedEntry& listed : phonebook) {
        // A profile that already has its entry must not claim a second one.
        if (listed.entry.profile.isEmpty() || indexOfProfile(list, listed.entry.profile) >= 0)
            continue;
        // storedFor() asks for an empty profile, so an entry given away in an earlier round is out
        // of reach for the profiles after it.
        const int stored = firstEntry(list, [&](const ConnectEntry& e) {
            return storedFor(e, listed.number) && e.Name == listed.entry.name;
        });
        if (stored >= 0)
            list.entries[static_cast<std::size_t>(stored)].Profile = listed.entry.profile;
    }
}

// Appends to a list with room left; a full list says so once per lock.
bool ChargeEngine::appendEntry(ConnectionList& list, const ConnectEntry& entry, const QString& name)
{
    // The entry lands in the slot numbered by the old count. GetDFUStatus() relies on that: it
    // reads the count before the call and uses it as the new entry's slot.
    if (list.count < kConnectSlots) {
        list.entries[static_cast<std::size_t>(list.count)] = entry;
        ++list.count;
        return true;
    }
    reportListFull({name});
    return false;
}

void ChargeEngine::reportListFull(const QStringList& names)
{
    // ErrorLock is shared with the other error reports of this file, so one of those shown earlier
    // silences this one too while the lock is set.
    if (names.isEmpty() || st.ErrorLock)
        return;
    // Set before the message is shown, so that a call arriving while the box is open doesn't open
    // another one.
    st.ErrorLock = true;
    m_front.bringToFront();
    // The text announces what GetDFUStatus() does for a connection without a slot: it sets
    // CurrentConnect to 0.
    tell(7510, QStringLiteral("Die Liste der Verbindungen ist voll (30 Einträge). ") +
                   (names.size() == 1 ? QStringLiteral("Die Verbindung ")
                                      : QStringLiteral("Die Verbindungen ")) +
                   quotedNames(names) +
                   (names.size() == 1 ? QStringLiteral(" wird") : QStringLiteral(" werden")) +
                   QStringLiteral(" deshalb nicht aufgenommen und mit den Tarifen des ersten "
                                  "Eintrags abgerechnet.") +
                   messages::kContactAuthor);
}

// Appends the phonebook entries the list does not hold yet; returns the
// slots they took. Those without room are left in `leftOut`.
QList<int> ChargeEngine::takeOverPhonebook(ConnectionList& list,
                                           const QList<ListedEntry>& phonebook,
                                           QList<PhonebookItem>& leftOut)
{
    // Names go first; matchEntry() below would otherwise give a stored entry to whichever profile
    // with its number is listed first.
    adoptStoredByName(list, phonebook);
    QList<int> taken;
    for (const ListedEntry& listed : phonebook) {
        // -2 counts as "nothing to add" as well: an entry whose number could not be read is
        // neither appended nor put into `leftOut`. The search covers entries appended in earlier
        // rounds too, so two phonebook entries without a profile that dial the same number end up
        // as one list entry.
        if (matchEntry(list, listed.entry, listed.number) != -1)
            continue;
        // The loop goes on with a full list, because later phonebook entries may still match one
        // that is there, and each one that doesn't has to be named in `leftOut`.
        if (list.count == kConnectSlots) {
            leftOut.append(listed.entry);
            continue;
        }
        taken.append(list.count);
        list.entries[static_cast<std::size_t>(list.count)] =
            PhonebookEntry(listed.entry.name, listed.number, listed.entry.profile);
        ++list.count;
    }
    return taken;
}

// ---------------------------------------------------------------------------
// The connection list and the phonebook

void ChargeEngine::GetDFUConnect()
{
    guarded(m_front, "GetDFUConnect", [&](int& step) {
        int added = 0;
        step = 1;
        // Without this setting the phonebook isn't read, but the steps below still run, so an
        // empty list gets its standard entry either way.
        if (settings.CheckDFUOnStart) {
            const auto phonebook = readPhonebook();
            if (!phonebook.ok()) {
                m_front.bringToFront();
                tell(4621, phonebookErrorText(phonebook.code));
            } else {
                QList<PhonebookItem> leftOut;
                for (const int slot : takeOverPhonebook(connections, phonebook.value, leftOut)) {
                    // The marks stay set while the question and the settings dialog are open, and
                    // are cleared at the end of step 3.
                    st.NewConnectMark[static_cast<std::size_t>(slot)] = true;
                    ++added;
                }
                // `leftOut` is complete here: takeOverPhonebook() ran once, before the first round
                // of the loop. The call is made for an empty list as well, since that is what
                // resets the remembered fingerprint.
                reportLeftOutAtStart(leftOut);
            }
        }

        step = 2;
        // After this step the list has at least one entry. Slot 0 is the place GetDFUStatus() and
        // TakeWorkingCopy() fall back to when a connection has no entry of its own.
        if (connections.count == 0) {
            m_front.bringToFront();
            MessageBox box;
            box.title = QStringLiteral("Tallix - Keine DFÜ-Einträge gefunden");
            box.text = QStringLiteral("Es wurden keine DFÜ-Einträge gefunden. Da Tallix ohne diese "
                                      "Einträge nicht arbeiten kann, wird ein Standardeintrag "
                                      "erzeugt.");
            box.icon = MessageIcon::Information;
            m_front.showMessage(box);
            ConnectEntry standard = PhonebookEntry(QStringLiteral("Standardeintrag"), QString());
            // The standard entry has no number. With Detect off GetDFUStatus() passes over a
            // connection that matches it, and with DialerCheck off GetDialerInDFU() doesn't ask
            // about it.
            standard.Detect = false;
            standard.DialerCheck = false;
            connections.entries[0] = standard;
            connections.count = 1;
            ++added;
        }

        step = 3;
        if (added == 0)
            return;
        MessageBox question;
        question.title = QStringLiteral("Tallix - Einstellungen aufrufen?");
        question.text = QStringLiteral("Es wurden bei der Überprüfung des DFÜ-Netzwerks ") +
                        QString::number(added) +
                        QStringLiteral(" neue Verbindung(en) gefunden.\nSollen die "
                                       "Abrechnungs-Einstellungen aufgerufen werden, um die "
                                       "Gebühren der einzelnen Verbindungen festzulegen?");
        question.icon = MessageIcon::Question;
        question.buttons = MessageButtons::YesNo;
        question.systemModal = true;
        if (m_front.showMessage(question) == MessageAnswer::Yes)
            openTariffSettingsForNewEntries(7531);
        // Cleared after Yes and after No alike: from here on the entries no longer count as new.
        st.NewConnectMark.fill(false);
    });
}

// The settings dialog on the tariffs page, for entries just taken over.
void ChargeEngine::openTariffSettingsForNewEntries(int failureCode)
{
    // The two MainBuild() calls enclose the dialog. The branch for a dialog that could not be
    // created therefore doesn't return early but runs on to the second call.
    MainBuild(true);
    // Remembered before the dialog opens, because the user may change the setting in it. Only a
    // changed value leads to UpdateTray() below.
    const int trayIcons = settings.TrayIconIndex;
    if (OpenSettingsDialog(kTariffSettingsPage) == DialogOutcome::NotCreated) {
        m_front.bringToFront();
        tell(failureCode, messages::kNoMemoryForFunction);
        st.NewConnectMark.fill(false);
    }
    if (trayIcons != settings.TrayIconIndex)
        UpdateTray(st.WasOnline ? 0 : 1);
    MainBuild(false);
}

// Fills the working copy of the settings dialog, not the live list. What is read here gets into
// `connections` when TakeWorkingCopy() is called, and is gone if the dialog is left without it.
void ChargeEngine::GetTempDFUConnect()
{
    guarded(m_front, "GetTempDFUConnect", [&](int& step) {
        step = 1;
        const auto entries = readPhonebook();
        if (!entries.ok()) {
            m_front.bringToFront();
            tell(4626, phonebookErrorText(entries.code));
            return;
        }
        step = 2;
        QList<PhonebookItem> leftOut;
        takeOverPhonebook(tempConnections, entries.value, leftOut);
        QStringList names;
        for (const PhonebookItem& entry : leftOut)
            names << entry.name;
        // All names go into one call, since the first report sets ErrorLock and a second one would
        // stay silent. With nothing left out the list is empty and no message appears.
        reportListFull(names);
    });
}

// The profiles a full list could not take are named once: not again at the
// next start while they are the same, as the configuration remembers them.
void ChargeEngine::reportLeftOutAtStart(const QList<PhonebookItem>& leftOut)
{
    // Rebuilt at each check. GetDFUStatus() looks up a connection's identity here, so it doesn't
    // announce again what has been found to have no room.
    m_leftOut.clear();
    QStringList names;
    QStringList identities;
    for (const PhonebookItem& entry : leftOut) {
        names << entry.name;
        identities << identityOf(entry);
        m_leftOut.insert(identityOf(entry));
    }
    // Forgetting the fingerprint once everything fits means that the same profiles are named again
    // if the list fills up another time.
    if (leftOut.isEmpty()) {
        st.LeftOutProfiles.clear();
        return;
    }
    // The order of the phonebook must not matter: "B", "A" and "A", "B" have to give the same
    // fingerprint.
    identities.sort();
    // The hash keeps the stored value at 40 hex digits however many names there are. It is only
    // compared for equality with the one from an earlier check.
    const QString fingerprint =
        QString::fromLatin1(QCryptographicHash::hash(identities.join(QLatin1Char('\n')).toUtf8(),
                                                     QCryptographicHash::Sha1)
                                .toHex());
    // The lock is tested here although reportListFull() tests it too. Under the lock that method
    // shows nothing, and storing the fingerprint all the same would mark the names as told when
    // the user has not seen them.
    if (fingerprint == st.LeftOutProfiles || st.ErrorLock)
        return;
    reportListFull(names);
    st.LeftOutProfiles = fingerprint;
}

// Settings dialogs can be nested, for instance when GetDFUStatus() finds a new connection while
// one is open. They share one working copy, so each further dialog first puts the outer one's
// list, known flags and EditConnect on a stack. The first has nothing to put aside, so n open
// dialogs go with n - 1 saved copies. Each call needs its LeaveSettingsDialog().
void ChargeEngine::EnterSettingsDialog()
{
    if (m_settingsDialogs > 0)
        m_putAside.push_back({tempConnections, m_workingCopyKnown, st.EditConnect});
    ++m_settingsDialogs;
}

void ChargeEngine::LeaveSettingsDialog()
{
    // A call without a matching EnterSettingsDialog() changes nothing, and the counter can't fall
    // below 0.
    if (m_settingsDialogs == 0)
        return;
    --m_settingsDialogs;
    // The outermost dialog has just closed: there is no outer copy to bring back, and
    // tempConnections is left as it is.
    if (m_settingsDialogs == 0 || m_putAside.empty())
        return;
    // Read out in full before pop_back(), because `outer` refers to the very element that is
    // removed. Its slot numbers already fit the live list: TakeWorkingCopy() adjusts the saved
    // copies when an inner dialog changes the order.
    PutAsideCopy& outer = m_putAside.back();
    tempConnections = outer.list;
    m_workingCopyKnown = outer.known;
    st.EditConnect = outer.editConnect;
    m_putAside.pop_back();
}

// Notes two things TakeWorkingCopy() needs later: where each line came from, and which slots
// existed at this moment. With three entries, slots 0 to 2 are known. If slot 3 is filled while
// the dialog is open, it is recognised as new; a known slot that has no line any more was removed
// by the user.
void ChargeEngine::BeginWorkingCopy()
{
    tempConnections = connections;
    for (int i = 0; i < kConnectSlots; ++i) {
        const bool inList = i < connections.count;
        tempConnections.entries[static_cast<std::size_t>(i)].listSlot = inList ? i : -1;
        m_workingCopyKnown[static_cast<std::size_t>(i)] = inList;
    }
}

// Compares the slot the line came from, not its position. If the connection runs on slot 2 and the
// user deletes slot 0 in the dialog, the line at index 1 is still recognised as the charged one.
bool ChargeEngine::IsChargedWorkingEntry(int index) const
{
    return st.WasOnline && index >= 0 && index < tempConnections.count &&
           tempConnections.entries[static_cast<std::size_t>(index)].listSlot == st.CurrentConnect;
}

// The list entry at `slot` gets a place in the working copy unless it has one.
void ChargeEngine::keepListEntry(int slot)
{
    ConnectionList& work = tempConnections;
    if (slot < 0 || slot >= connections.count)
        return;
    // A line that already stands for this slot stays untouched, with whatever the user changed in
    // it.
    if (firstEntry(work, [&](const ConnectEntry& e) { return e.listSlot == slot; }) >= 0)
        return;
    const ConnectEntry& entry = connections.entries[static_cast<std::size_t>(slot)];
    // Read from the phonebook into the dialog meanwhile: that line is this entry.
    // A profile is known by its identity (profiles may dial the same number).
    const int same = entry.Number.isEmpty() && entry.Profile.isEmpty()
                         ? -1
                         : firstEntry(work, [&](const ConnectEntry& e) {
                               // Only lines without an origin come into question. One that belongs
                               // to another slot must not be taken away from it, even if it dials
                               // the same number.
                               return e.listSlot == -1 && (entry.Profile.isEmpty()
                                                               ? e.Number == entry.Number
                                                               : e.Profile == entry.Profile);
                           });
    if (same >= 0) {
        // Only the origin is noted. The tariffs the user set for this line in the dialog stay, and
        // TakeWorkingCopy() brings along the day pass of the live entry.
        work.entries[static_cast<std::size_t>(same)].listSlot = slot;
        return;
    }
    // A full working copy takes nothing more. If the charged entry is the one without a place,
    // TakeWorkingCopy() moves the running connection to slot 0.
    if (work.count >= kConnectSlots)
        return;
    work.entries[static_cast<std::size_t>(work.count)] = entry;
    work.entries[static_cast<std::size_t>(work.count)].listSlot = slot;
    ++work.count;
}

// Replaces the live list by the working copy. The order is essential: first the live entries that
// must survive get their line, then the map from old to new slots is built, then the day passes
// are collected, and only then is the live list overwritten, since the passes are read from its
// old contents. The saved copies of outer dialogs come last because they need the finished map.
void ChargeEngine::TakeWorkingCopy(bool dialUpChosen)
{
    ConnectionList& work = tempConnections;
    if (dialUpChosen) {
        // Connections seen for the first time while the dialog was open.
        for (int slot = 0; slot < connections.count; ++slot) {
            // Known slots are left alone: if one of them has no line any more, the user deleted
            // it, and adding it here would bring it back.
            if (!m_workingCopyKnown[static_cast<std::size_t>(slot)])
                keepListEntry(slot);
        }
        // Removed from the dialog before the connection began on it.
        if (st.WasOnline)
            keepListEntry(st.CurrentConnect);
    }
    // Where each list entry goes.
    std::array<int, kConnectSlots> moved;
    // Old slot to new slot, -1 for an entry that is gone. If slot 1 of three is deleted, the map
    // begins 0, -1, 1, and a connection charged to slot 2 goes on in slot 1.
    moved.fill(-1);
    for (int i = 0; i < work.count; ++i) {
        const int from = work.entries[static_cast<std::size_t>(i)].listSlot;
        if (from >= 0 && from < kConnectSlots)
            moved[static_cast<std::size_t>(from)] = i;
    }
    const int charged = st.CurrentConnect >= 0 && st.CurrentConnect < kConnectSlots
                            ? moved[static_cast<std::size_t>(st.CurrentConnect)]
                            : -1;
    // The day passes are the list's: one paid while the dialog was open
    // stays paid.
    std::array<DayPassUse, kConnectSlots> passes{};
    // The passes go into an array of their own before anything is written. If slots 0 and 1
    // changed places, writing slot 0 would destroy the pass that slot 1 still has to receive.
    for (int i = 0; i < work.count; ++i) {
        const ConnectEntry& entry = work.entries[static_cast<std::size_t>(i)];
        passes[static_cast<std::size_t>(i)] =
            entry.listSlot >= 0 && entry.listSlot < connections.count
                ? connections.entries[static_cast<std::size_t>(entry.listSlot)].pass
                : entry.pass;
    }
    for (int i = 0; i < work.count; ++i) {
        ConnectEntry& entry = connections.entries[static_cast<std::size_t>(i)];
        entry = work.entries[static_cast<std::size_t>(i)];
        entry.pass = passes[static_cast<std::size_t>(i)];
        // An origin has a meaning only in a working copy; BeginWorkingCopy() sets it anew for the
        // next dialog.
        entry.listSlot = -1;
    }
    // Runs while `count` still holds the old length, which is the upper limit of this loop;
    // setting the new count first would leave the surplus entries in place.
    for (int i = work.count; i < connections.count; ++i)
        EraseConnect(connections.entries[static_cast<std::size_t>(i)]);
    connections.count = work.count;
    // Slot 0 stands in when the current entry has no place in the new list.
    st.CurrentConnect = charged >= 0 ? charged : 0;

    // The dialogs below follow the entries to their new places; an entry this
    // dialog removed is one of their own now.
    for (PutAsideCopy& outer : m_putAside) {
        // The flags are built in a fresh array, as moving them in place could overwrite one before
        // it is read. A slot the outer dialog didn't know stays unknown at its new place, so the
        // outer dialog still keeps that entry when its own copy is taken.
        std::array<bool, kConnectSlots> known{};
        for (int slot = 0; slot < kConnectSlots; ++slot) {
            const int to = moved[static_cast<std::size_t>(slot)];
            if (to >= 0 && outer.known[static_cast<std::size_t>(slot)])
                known[static_cast<std::size_t>(to)] = true;
        }
        outer.known = known;
        // With slot 1 deleted, a line that came from slot 2 now has to name slot 1. Left at 2, it
        // would later be taken for a different entry and get that one's day pass.
        for (ConnectEntry& entry : outer.list.entries) {
            if (entry.listSlot >= 0 && entry.listSlot < kConnectSlots)
                entry.listSlot = moved[static_cast<std::size_t>(entry.listSlot)];
        }
    }
}

// Looks for a free name in the working copy, where GetFreeEntryName() does so in the live list. A
// name free in one of them may be taken in the other while a dialog is open.
QString ChargeEngine::GetFreeEntryTempName()
{
    return guarded(m_front, "GetFreeEntryTempName", QStringLiteral("undefined"),
                   [&](int&) { return freeUnknownName(tempConnections); });
}

int ChargeEngine::SearchTempName(const QString& name) const
{
    return indexOfName(tempConnections, name);
}

void ChargeEngine::EraseConnect(ConnectEntry& entry) const
{
    entry.Name.clear();
    entry.Number.clear();
    entry.Profile.clear();
    // With all end hours at 0 the table has no band at all: bandOf() finds nothing for any hour.
    // This differs from a new TariffTable, whose first band runs to 24 and covers the whole day.
    for (TariffTable* table : {&entry.weekday, &entry.weekend}) {
        table->Hour.fill(0);
        table->HourCost.fill(0);
        table->TimeIndex = 0;
    }
    entry.SpecialforWeekend = false;
    entry.Detect = true;
    entry.DialerCheck = true;
    entry.volume = VolumeTariff{};
    entry.pass = DayPassUse{};
}

// ---------------------------------------------------------------------------
// Live tracking

bool ChargeEngine::IsPhoneNumber(const QString& name)
{
    // The whole name has to be a dot followed by digits: ".0123" matches, "0123" and ".01 23"
    // don't. A dot alone matches too and yields an empty number. The expression is static, so it
    // is built once.
    static const QRegularExpression phoneName(QStringLiteral("\\A\\.[0-9]*\\z"));
    return phoneName.match(name).hasMatch();
}

QString ChargeEngine::GetDialedPhoneNumber(const QString& name)
{
    return guarded(m_front, "GetDialedPhoneNumber", QString(), [&](int& step) {
        step = 1;
        // Such a name carries the number itself and needs no phonebook query; mid(1) drops the
        // dot, so ".0123" gives "0123".
        if (IsPhoneNumber(name))
            return name.mid(1);
        step = 2;
        // The code that is reported if there is no dial-up interface to ask.
        int code = dialup::PhonebookUnreadable;
        if (m_dialUp) {
            // Handed over before each query, so a changed country setting takes effect with the
            // next number read.
            m_dialUp->setCountryCode(dialup::countryCodeFor(settings.CountryInfo));
            auto properties = m_dialUp->getEntryProperties(name);
            if (properties.code == dialup::BufferTooSmall)
                properties = m_dialUp->getEntryProperties(name);
            if (properties.ok())
                return properties.value.dialled();
            code = properties.code;
        }
        step = 3;
        // Tried only after the phonebook gave no number, so a readable entry of this name keeps
        // its own. Case doesn't matter here, unlike in the searches of the lists.
        if (name.compare(QLatin1String("TOSW-internal Settings"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("490191011");
        // The caller gets an empty string after the report. matchEntry() and searchConnect() turn
        // it into -2 unless an entry with an empty number exists.
        reportUnreadableNumber(name, code);
        return QString();
    });
}

// The number of a phonebook entry as listed. An entry with a profile is read
// by its profile, and its name is only a name: it never stands for a number.
QString ChargeEngine::dialledNumber(const PhonebookItem& entry)
{
    // Without a profile the name has to do, and GetDialedPhoneNumber() may take it for a number.
    // It also deals with an absent dial-up interface.
    if (entry.profile.isEmpty() || !m_dialUp)
        return GetDialedPhoneNumber(entry.name);
    return guarded(m_front, "GetDialedPhoneNumber", QString(), [&](int& step) {
        step = 2;
        m_dialUp->setCountryCode(dialup::countryCodeFor(settings.CountryInfo));
        auto properties = m_dialUp->entryNumber(entry);
        if (properties.code == dialup::BufferTooSmall)
            properties = m_dialUp->entryNumber(entry);
        if (properties.ok())
            return properties.value.dialled();
        step = 3;
        reportUnreadableNumber(entry.name, properties.code);
        return QString();
    });
}

void ChargeEngine::reportUnreadableNumber(const QString& name, int code)
{
    // InvalidParameter passes without a message and without setting the lock, so a different error
    // that follows can still be shown.
    if (st.ErrorLock || code == dialup::InvalidParameter)
        return;
    st.ErrorLock = true;
    tell(7910, QStringLiteral("Die Funktion \"GetDialedPhoneNumber\" hat folgenden Fehler "
                              "hervorgerufen:\n") +
                   dialUpErrorText(code) +
                   QStringLiteral("\nDie Variable SearchEntry enthielt folgenden Wert: \"") + name +
                   QLatin1Char('"') + messages::kContactAuthor);
}

// The list entry of a phonebook entry that dials `number`; -1 when none
// matches and the number is known, -2 when none matches and no number was
// found. An entry with a profile belongs to the list entry of that profile;
// one stored before entries kept their profile is taken over by it, the one
// of the profile's name first. Such an entry takes over what its profile
// dials now, which is what the dialer protection checks when it comes up.
int ChargeEngine::matchEntry(ConnectionList& list, const PhonebookItem& entry,
                             const QString& number)
{
    // Without a profile the number alone decides. The name plays no part, so an entry renamed in
    // the list or in the phonebook is still found.
    if (entry.profile.isEmpty()) {
        const int found =
            firstEntry(list, [&](const ConnectEntry& e) { return e.Number == number; });
        if (found >= 0)
            return found;
        // The two values must stay apart: on -1 takeOverPhonebook() and GetDFUStatus() add a new
        // entry, while on -2 they add none, because the entry may well be in the list under the
        // number that could not be read.
        return number.isEmpty() ? -2 : -1;
    }
    // Three attempts, from the surest to the weakest: the profile itself, a stored entry with the
    // same number and name, a stored entry with the same number. The last one ignores names, which
    // is why adoptStoredByName() runs first where a whole phonebook is matched.
    int found = indexOfProfile(list, entry.profile);
    if (found < 0) {
        found = firstEntry(list, [&](const ConnectEntry& e) {
            return storedFor(e, number) && e.Name == entry.name;
        });
        if (found < 0)
            found = firstEntry(list, [&](const ConnectEntry& e) { return storedFor(e, number); });
        // From now on the first attempt finds this entry, and storedFor() no longer offers it to
        // another profile with the same number.
        if (found >= 0)
            list.entries[static_cast<std::size_t>(found)].Profile = entry.profile;
    }
    if (found < 0)
        return number.isEmpty() ? -2 : -1;
    // An empty number means it could not be read this time; the stored one is then kept. This
    // write is also why `list` isn't const: a mere lookup can change an entry.
    if (!number.isEmpty())
        list.entries[static_cast<std::size_t>(found)].Number = number;
    return found;
}

// Goes by number only and leaves the list unchanged. Profiles aren't considered, so if several
// entries share a number, the first one is returned. The results -1 and -2 mean the same as in
// matchEntry().
int ChargeEngine::searchConnect(const QString& name, const ConnectionList& list)
{
    const QString number = GetDialedPhoneNumber(name);
    const int found = firstEntry(list, [&](const ConnectEntry& e) { return e.Number == number; });
    if (found >= 0)
        return found;
    return number.isEmpty() ? -2 : -1;
}

int ChargeEngine::SearchCurrentConnect(const QString& name)
{
    return guarded(m_front, "SearchCurrentConnect", -1,
                   [&](int&) { return searchConnect(name, connections); });
}

int ChargeEngine::SearchCurrentTempConnect(const QString& name)
{
    return guarded(m_front, "SearchCurrentTempConnect", -1,
                   [&](int&) { return searchConnect(name, tempConnections); });
}

QString ChargeEngine::GetFreeEntryName()
{
    return guarded(m_front, "GetFreeEntryName", QStringLiteral("unddefined"),
                   [&](int&) { return freeUnknownName(connections); });
}

int ChargeEngine::SearchName(const QString& name) const
{
    return indexOfName(connections, name);
}

// Works in two stages. A connection already tracked is asked for its state by its handle, which
// settles most of the work in one query; otherwise the active connections are searched for one to
// track. When a new connection is found, the call also adds its entry and may open the settings
// dialog, so it can take as long as the user does.
bool ChargeEngine::GetDFUStatus()
{
    return guarded(m_front, "GetDFUStatus", false, [&](int& step) {
        if (!m_dialUp)
            return false;
        step = 1;
        if (!st.ConnectionHandle.isNull()) {
            const auto status = m_dialUp->getConnectStatus(st.ConnectionHandle);
            // An invalid handle ends this call as offline, without a message. A connection that is
            // up by then is found by the next call, which starts with an empty handle.
            if (status.code == dialup::InvalidHandle) {
                st.ConnectionHandle = {};
                return false;
            }
            // After any other error the handle stays for the moment and the search below decides:
            // it either finds a connection and replaces the handle, or clears it.
            if (!status.ok()) {
                if (!st.ErrorLock) {
                    st.ErrorLock = true;
                    m_front.bringToFront();
                    tell(4657, QStringLiteral("Bei dem Versuch, den Status der aktiven "
                                              "DFÜ-Verbindung auszulesen, ist der Fehler:\n") +
                                   dialUpErrorText(status.code) + QStringLiteral("\naufgetreten.") +
                                   messages::kContactAuthor);
                }
            } else if (status.value != ConnectState::Disconnected) {
                return true;
            } else {
                // No return here: another connection may already be up, and the search below picks
                // it in the same call.
                st.ConnectionHandle = {};
            }
        }

        step = 2;
        auto active = m_dialUp->enumConnections();
        if (active.code == dialup::BufferTooSmall)
            active = m_dialUp->enumConnections();
        if (!active.ok()) {
            if (!st.ErrorLock) {
                st.ErrorLock = true;
                m_front.bringToFront();
                tell(4656, QStringLiteral("Bei dem Versuch, die aktiven DFÜ-Verbindungen "
                                          "auszulesen, ist der Fehler:\n") +
                               dialUpErrorText(active.code) + QStringLiteral("\naufgetreten.") +
                               messages::kContactAuthor);
            }
            // If the active connections can't be listed, the state counts as offline, and the old
            // handle must not outlive that.
            st.ConnectionHandle = {};
            return false;
        }

        step = 3;
        // The first connection that may be tracked wins. Only those whose entry has Detect
        // switched off are passed over; each other case returns from within the loop.
        for (const ActiveConnection& connection : active.value) {
            const QString number = dialledNumber(connection.entry());
            const int i = matchEntry(connections, connection.entry(), number);
            if (i >= 0) {
                if (!connections.entries[static_cast<std::size_t>(i)].Detect)
                    continue;
                st.ConnectionHandle = connection.handle;
                st.CurrentConnect = i;
                return true;
            }
            // Without a number the connection can't be told from a known one, so it is tracked but
            // no entry is added. CurrentConnect keeps its value.
            if (i == -2) {
                st.ConnectionHandle = connection.handle;
                return true;
            }
            // A connection the list does not know yet.
            const QString name = connection.profile.isEmpty() && IsPhoneNumber(connection.entryName)
                                     ? GetFreeEntryName()
                                     : connection.entryName;
            // Read before appendEntry() raises the count: it is the slot the new entry will get.
            const int slot = connections.count;
            // One the full list left out at start was named then.
            const bool named =
                slot == kConnectSlots && m_leftOut.contains(identityOf(connection.entry()));
            // If the connection was named at start, appendEntry() isn't called at all, which keeps
            // its message about the full list from appearing again. Both ways of having no slot
            // lead to the else branch.
            if (!named &&
                appendEntry(connections, PhonebookEntry(name, number, connection.profile), name)) {
                // Set before the question, not after it. The settings dialog may change the order
                // of the list, and TakeWorkingCopy() then moves CurrentConnect along with the
                // entry; assigning `slot` afterwards could point to another one.
                st.CurrentConnect = slot;
                st.NewConnectMark[static_cast<std::size_t>(slot)] = true;
                MessageBox question;
                question.title = QStringLiteral("Tallix - Neue Verbindung gefunden");
                question.text = QStringLiteral(
                    "Es wurde eine neue Internet-Verbindung registriert, die bis jetzt noch nicht "
                    "in die Liste der Verbindungen aufgenommen wurde.\nWollen Sie jetzt die "
                    "Abrechnungs-Einstellungen aufrufen, um die entsprechenden Gebühren "
                    "festzulegen?");
                question.icon = MessageIcon::Question;
                question.buttons = MessageButtons::YesNo;
                question.systemModal = true;
                if (m_front.showMessage(question) == MessageAnswer::Yes)
                    openTariffSettingsForNewEntries(7500);
                st.NewConnectMark.fill(false);
            } else {
                st.CurrentConnect = 0; // the list is full: charged to the first entry
            }
            st.ConnectionHandle = connection.handle;
            return true;
        }

        step = 4;
        st.ConnectionHandle = {};
        return false;
    });
}

bool ChargeEngine::EndConnection()
{
    return guarded(m_front, "EndConnection", false, [&](int& step) {
        step = 1;
        // Nothing to hang up counts as success.
        if (st.ConnectionHandle.isNull() || !m_dialUp)
            return true;
        step = 2;
        // The handle is left set even after success. GetDFUStatus() clears it when the line
        // reports that it is down, so a connection ended here takes the same way out as one that
        // ended by itself.
        const int code = m_dialUp->hangUp(st.ConnectionHandle);
        if (code == dialup::Success) {
            // The line needs a moment. Ticks go on meanwhile, so the
            // connection ends (and is charged) when the line is down.
            m_clock.waitServingEvents(3000);
            return true;
        }
        // The handle is no longer valid, so nothing was hung up here: the answer is false, but
        // there is no message.
        if (code == dialup::InvalidHandle)
            return false;
        step = 3;
        tell(7620, QStringLiteral("Die Funktion \"EndConnection\" hat folgenden Fehler hervor "
                                  "gerufen:\n") +
                       dialUpErrorText(code) + messages::kContactAuthor);
        return false;
    });
}

// ---------------------------------------------------------------------------
// Dialer protection

QString ChargeEngine::GetDialerNumber(const QString& number) const
{
    // Applies to exactly three characters with a 0 at the end: "010" gives "0", while "0100" goes
    // on to the tests below. The returned text is the sequence the warning quotes.
    if (number.size() == 3 && number.at(2) == QLatin1Char('0'))
        return QStringLiteral("0");
    // Found at any position, so a prefix in front doesn't hide it: "00190555" contains "0190".
    // These three are tested before the user's own list and also when that list is empty; the
    // first hit is returned.
    for (const char* expensive : {"0190", "0193", "0900"}) {
        if (number.contains(QLatin1String(expensive)))
            return QLatin1String(expensive);
    }
    if (settings.ANumberWarning.isEmpty())
        return {};
    // Items are taken as written: a trailing blank must match a blank.
    for (const QString& item : settings.ANumberWarning.split(QLatin1Char(';'))) {
        // Empty items come from a trailing or doubled semicolon: "0137;" splits into "0137" and
        // "". An empty text is contained in each number, and returning it would end the search
        // with an empty result before the later items were tested.
        if (!item.isEmpty() && number.contains(item))
            return item;
    }
    return {};
}

// True means that a warning was shown, not that the connection was cut; that depends on the
// settings and the user's answer. `entry` is the slot in the live list whose protection the user
// may switch off.
bool ChargeEngine::CheckNumberWarning(const QString& number, const QString& name, int entry)
{
    return guarded(m_front, "CheckNumberWarning", false, [&](int&) {
        if (settings.NoDialer)
            return false;
        const QString sequence = GetDialerNumber(number);
        if (sequence.isEmpty())
            return false;
        DialerDisconnectMessage(name.isEmpty() ? number : name, number, entry, sequence);
        return true;
    });
}

void ChargeEngine::DialerDisconnectMessage(const QString& name, const QString& number, int entry,
                                           const QString& sequence)
{
    guarded(m_front, "DialerDisconnectMessage", [&](int& step) {
        m_front.restoreApplication();
        m_front.bringToFront();
        const QString found = QStringLiteral("Im Eintrag \"") + nameAndNumber(name, number) +
                              QStringLiteral("\" wurde die Ziffernfolge \"") + sequence +
                              QStringLiteral("\" gefunden.\n");
        const QString warnAgain =
            QStringLiteral("Wollen Sie beim nächsten Aufruf der Verbindung \"") +
            nameAndNumber(name, number) +
            QStringLiteral("\" wieder durch den Dialer-Schutz gewarnt werden?");
        const QString keepTitle =
            QStringLiteral("Tallix - Dialer-Schutz bei dieser Verbindung aktiviert lassen?");

        MessageBox box;
        box.buttons = MessageButtons::YesNo;
        box.systemModal = true;
        // With DNumberWarning the line is cut first and the question follows, so the connection
        // doesn't go on while the box waits for an answer. Without it the user decides first, and
        // a second question follows only if the connection is to stay.
        if (settings.DNumberWarning) {
            step = 1;
            EndConnection();
            box.title = keepTitle;
            box.text = found +
                       QStringLiteral("Aus Sicherheitsgründen wurde die Verbindung sofort "
                                      "getrennt!\n\n") +
                       warnAgain;
            box.icon = MessageIcon::Question;
            box.answerOnQuit = MessageAnswer::Yes; // keep watching
            if (m_front.showMessage(box) == MessageAnswer::No)
                stopWatching(name, number, entry, true, 7300);
            return;
        }
        step = 2;
        box.title = QStringLiteral("Tallix - Dialer-Schutz (Rufnummern-Warner)");
        box.text =
            found + QStringLiteral("Dies kann durch einen Dialer passiert sein, der sich auf "
                                   "Ihrem System eingeschlichen hat.\n\nSoll die Verbindung "
                                   "getrennt werden?");
        box.icon = MessageIcon::Warning;
        // After a Yes the protection stays on for this entry without a further question.
        if (m_front.showMessage(box) == MessageAnswer::Yes) {
            EndConnection();
            return;
        }
        // The connection stays up from here on. The answer only decides whether the entry is
        // watched next time.
        step = 3;
        MessageBox again;
        again.title = keepTitle;
        again.text = warnAgain;
        again.icon = MessageIcon::Information;
        again.buttons = MessageButtons::YesNo;
        again.answerOnQuit = MessageAnswer::Yes; // keep watching
        if (m_front.showMessage(again) == MessageAnswer::No)
            stopWatching(name, number, entry, false, 7367);
    });
}

// Switches the protection off for one entry, with the hint how to undo it.
void ChargeEngine::stopWatching(const QString& name, const QString& number, int entry,
                                bool afterHangUp, int hintFailureCode)
{
    // Callers may pass -1 for a phonebook entry that isn't in the list. There is no flag to clear
    // then, so the user is told that the protection stays on.
    if (entry < 0 || entry >= connections.count) {
        MessageBox box;
        box.title = QStringLiteral("Tallix - Deaktivierung misslungen...");
        box.text = QStringLiteral("Wegen internen Speicher-Problemen, konnte die "
                                  "Dialer-Überwachung für die Verbindung \"") +
                   (afterHangUp ? name : nameAndNumber(name, number)) +
                   QStringLiteral("\" nicht deaktiviert werden.");
        box.icon = MessageIcon::Information;
        m_front.showMessage(box);
        return;
    }
    // Cleared before the hint is shown, so the choice holds even if the hint is switched off or
    // its dialog can't be created.
    connections.entries[static_cast<std::size_t>(entry)].DialerCheck = false;
    if (settings.ShowNoHint[1])
        return;
    if (m_front.showHint(1) == DialogOutcome::NotCreated) {
        m_front.bringToFront();
        tell(hintFailureCode, messages::kNoMemoryForFunction);
    }
}

void ChargeEngine::GetDialerInDFU()
{
    guarded(m_front, "GetDialerInDFU", [&](int& step) {
        // NoDialer switches off this check and CheckNumberWarning() alike; DFUNumberWarning
        // concerns the phonebook check alone.
        if (settings.NoDialer || !settings.DFUNumberWarning)
            return;
        step = 1;
        const auto entries = readPhonebook();
        if (!entries.ok()) {
            m_front.bringToFront();
            tell(4627, phonebookErrorText(entries.code));
            return;
        }
        step = 2;
        adoptStoredByName(connections, entries.value);
        for (const ListedEntry& listed : entries.value) {
            const QString sequence = GetDialerNumber(listed.number);
            // Called before the test for a sequence because it does more than search: it also
            // stores the profile and the current number in the list entry, which entries without a
            // suspicious number need as well. The slot is looked up anew in each round, since a
            // deletion confirmed in the message may have changed the list.
            const int i = matchEntry(connections, listed.entry, listed.number);
            if (sequence.isEmpty())
                continue;
            // An entry missing from the list has no DialerCheck flag that could silence it, so it
            // is warned about at each check.
            if (i == -1)
                dialerDFUMessage(listed.entry, QString(), -1, sequence);
            else if (i >= 0 && connections.entries[static_cast<std::size_t>(i)].DialerCheck)
                dialerDFUMessage(listed.entry, listed.number, i, sequence);
        }
    });
}

void ChargeEngine::DialerDFUMessage(const QString& name, const QString& number, int entry,
                                    const QString& sequence)
{
    // The empty profile makes the method below look for the list entry by name and number.
    dialerDFUMessage({name, {}}, number, entry, sequence);
}

// An entry with a profile is deleted by its profile, and so is its list entry:
// another profile of the same name or number keeps its own.
void ChargeEngine::dialerDFUMessage(const PhonebookItem& listed, const QString& number, int entry,
                                    const QString& sequence)
{
    const QString& name = listed.name;
    guarded(m_front, "DialerDFUMessage", [&](int& step) {
        m_front.restoreApplication();
        m_front.bringToFront();
        MessageBox question;
        question.title = QStringLiteral("Tallix - DFÜ-Eintrag entfernen?");
        question.text = QStringLiteral("Im DFÜ-Eintrag \"") + nameAndNumber(name, number) +
                        QStringLiteral("\" wurde die Ziffernfolge \"") + sequence +
                        QStringLiteral("\" gefunden!\nDies könnte auf ein Dialer-Programm "
                                       "hinweisen, welches sich auf ihrem PC eingeschlichen "
                                       "hat.\n\nWollen Sie den DFÜ-Eintrag entfernen?");
        question.icon = MessageIcon::Question;
        question.buttons = MessageButtons::YesNo;
        question.defaultNo = true;
        if (m_front.showMessage(question) == MessageAnswer::Yes) {
            step = 1;
            // A failure is reported but doesn't end the method: step 2 removes the list entry in
            // either case, and the user is asked to delete the phonebook entry by hand.
            if (!m_dialUp || m_dialUp->deletePhonebookEntry(listed) != dialup::Success) {
                MessageBox failed;
                failed.title = QStringLiteral("Tallix - Eintrag konnte nicht gelöscht werden!");
                failed.text = QStringLiteral("Der DFÜ-Eintrag \"") + nameAndNumber(name, number) +
                              QStringLiteral("\" konnte leider nicht aus ihrem DFÜ-Netzwerk "
                                             "entfernt werden. Sie müssen den entsprechenden "
                                             "Eintrag manuell löschen.");
                failed.icon = MessageIcon::Error;
                m_front.showMessage(failed);
            }
            step = 2;
            if (!listed.profile.isEmpty()) {
                // Searched again instead of using `entry`, which was determined before the boxes
                // were shown.
                const int byProfile = indexOfProfile(connections, listed.profile);
                if (byProfile >= 0)
                    RemoveConnectEntry(byProfile, connections);
                return;
            }
            // Name and number must both fit before anything is removed, as either of them may
            // occur more than once.
            const int byName = SearchName(name);
            if (byName >= 0 &&
                connections.entries[static_cast<std::size_t>(byName)].Number == number) {
                RemoveConnectEntry(byName, connections);
                return;
            }
            // The second search covers a name that occurs twice. With "Home" at 0123 and at 0456,
            // removing the latter first finds the entry with 0123 by name and rejects it; the
            // search by number then finds 0456, and its name fits.
            const int byNumber = SearchNumber(number);
            if (byNumber >= 0 &&
                connections.entries[static_cast<std::size_t>(byNumber)].Name == name)
                RemoveConnectEntry(byNumber, connections);
            return;
        }
        // The phonebook entry stays. Only a No here switches the protection off; closing the
        // program counts as Yes.
        step = 3;
        MessageBox again;
        again.title = QStringLiteral("Tallix - Bei dieser Verbindung Warnung ausgeben?");
        again.text = QStringLiteral("Möchten Sie bei der nächsten Überprüfung des DFÜ-Netzwerks "
                                    "wieder vor der Verbindung\n\"") +
                     nameAndNumber(name, number) + QStringLiteral("\" gewarnt werden?");
        again.icon = MessageIcon::Question;
        again.buttons = MessageButtons::YesNo;
        again.answerOnQuit = MessageAnswer::Yes; // keep watching
        if (m_front.showMessage(again) == MessageAnswer::No)
            stopWatching(name, number, entry, false, 7300);
    });
}

int ChargeEngine::SearchNumber(const QString& number) const
{
    return firstEntry(connections, [&](const ConnectEntry& e) { return e.Number == number; });
}

} // namespace tallix
