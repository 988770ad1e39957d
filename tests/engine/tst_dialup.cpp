/*
 * Drives the charge engine against a fake dial-up layer, a fake front end and a virtual clock, and
 * checks how it reads the phonebook, tracks connections, guards against dialer numbers and reports
 * errors. A test fills the fakes with entries, errors and answers, calls the engine, then compares
 * the connection list, the engine's state and the messages the front end recorded. Messages and
 * the error lock carry over between calls on one rig, so later checks in a test count the earlier
 * messages too. Expected titles and texts are compared literally, so a changed wording or error
 * code in the engine must be changed here as well.
 */
#include "engine/ChargeEngine.h"
#include "support/FakeDialUp.h"
#include "support/FakeFrontEnd.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

// QTest::addColumn and QFETCH pass values through QVariant, which needs these types declared to
// the meta-type system. The macro has to stand outside any namespace and before the first use of
// the type as a column.
Q_DECLARE_METATYPE(tallix::MessageAnswer)
Q_DECLARE_METATYPE(tallix::DialogOutcome)

namespace {

// The order of the members matters: the engine's initializer uses the clock, the front end and the
// directory, so they are declared before it. Destruction runs in reverse, so the engine goes
// first, while everything it was given still exists.
struct Rig
{
    VirtualClock clock;
    FakeFrontEnd front;
    FakeDialUp dialUp;
    QTemporaryDir dir;
    ChargeEngine engine{clock, front, nullptr, engineFilesIn(dir.path())};

    // The engine gets the address of the fake, so a test can still add entries or set errors after
    // construction and the engine sees them.
    Rig()
    {
        engine.setDialUpApi(&dialUp);
        engine.settings.GetOnline = 1;
        engine.settings.DFUConnect = 0;
        engine.settings.AutoSave = false;
    }
    ConnectionList& list() { return engine.connections; }
    // Gives a reference into the engine's own list, so tests also write through it. The index is
    // not compared with the count: a slot behind the last entry is returned like any other.
    ConnectEntry& entry(int i) { return engine.connections.entries[static_cast<std::size_t>(i)]; }
    // Appends an entry as if the engine already had it, without phonebook or message. The number
    // must be in the form the engine builds from a phonebook entry to match one: "49", the area
    // code with its zero, the local number, so "0190" and "123" need "490190123". There is no
    // check for a full list; at most kConnectSlots calls are allowed.
    void known(const QString& name, const QString& number)
    {
        engine.connections.entries[static_cast<std::size_t>(list().count)] =
            engine.PhonebookEntry(name, number);
        ++list().count;
    }
};

} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once for each
// row. The class has no members and the tests build their own rigs, so nothing passes from one
// test or row to the next.
class TestDialUp : public QObject
{
    Q_OBJECT

private slots:
    void phonebookAtStart();
    void noPhonebookGivesStandardEntry();
    void phonebookNotRead();
    void phonebookUnreadable();
    void newEntriesQuestion_data();
    void newEntriesQuestion();
    void workingCopyRead();
    void phoneNumberNames_data();
    void phoneNumberNames();
    void freeNames();
    void trackingKnownConnection();
    void connectionWithoutEntryFoundAgain();
    void passedOverWhenNotDetected();
    void unreadableEntry();
    void toswInternalSettings();
    void statusErrors();
    void hangUp();
    void fullList();
    void dialerSequences_data();
    void dialerSequences();
    void dialerAtConnectionStart_data();
    void dialerAtConnectionStart();
    void phonebookDialerCheck_data();
    void phonebookDialerCheck();
    void hintWindowNotCreated_data();
    void hintWindowNotCreated();
};

// Two entries dialling the same number and a renamed entry add nothing twice.
void TestDialUp::phonebookAtStart()
{
    Rig rig;
    // "Neu" gives 49 + 01910 + 222, the number of "Alt", so it counts as the same connection and
    // the old name stays. Both Arcor entries give 490192070 and only the first goes in. With the
    // unreadable entry adding nothing, the list grows from one to two.
    rig.known(QStringLiteral("Alt"), QStringLiteral("4901910222"));
    rig.dialUp.addEntry(QStringLiteral("Neu"), QStringLiteral("01910"), QStringLiteral("222"));
    rig.dialUp.addEntry(QStringLiteral("Arcor"), QStringLiteral("0192"), QStringLiteral("070"));
    rig.dialUp.addEntry(QStringLiteral("Arcor 2"), QStringLiteral("0192"), QStringLiteral("070"));
    rig.dialUp.addUnreadableEntry(QStringLiteral("Kaputt"), dialup::InvalidParameter);
    rig.engine.GetDFUConnect();

    QCOMPARE(rig.list().count, 2);
    QCOMPARE(rig.entry(0).Name, QStringLiteral("Alt"));
    QCOMPARE(rig.entry(1).Name, QStringLiteral("Arcor"));
    QCOMPARE(rig.entry(1).Number, QStringLiteral("490192070"));
    QVERIFY(rig.entry(1).Detect && rig.entry(1).DialerCheck);
    QCOMPARE(rig.entry(1).weekday.TimeIndex, 2);
    QVERIFY(rig.entry(1).Feiertag[0] && !rig.entry(1).Feiertag[1]);
    // "Arcor 2" is not a name in the list. It is found through the number its phonebook entry
    // dials, which leads to "Arcor" at index 1.
    QCOMPARE(rig.engine.SearchCurrentConnect(QStringLiteral("Arcor 2")), 1);
    // One question covers the whole read. Its text counts only the entries added, here 1 of the 4
    // in the phonebook, and the unreadable one causes no message of its own.
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Einstellungen aufrufen?"});
    QVERIFY(rig.front.messages[0].text.startsWith(
        "Es wurden bei der Überprüfung des DFÜ-Netzwerks 1 neue Verbindung(en) gefunden.\n"));
    QVERIFY(rig.front.messages[0].systemModal);
}

// With both list and phonebook empty, the engine makes an entry without a number that is neither
// detected nor watched. It counts as a new connection, so the notice about the missing entries is
// followed by the usual question, with the number 1 in it.
void TestDialUp::noPhonebookGivesStandardEntry()
{
    Rig rig;
    rig.engine.GetDFUConnect();
    QCOMPARE(rig.list().count, 1);
    QCOMPARE(rig.entry(0).Name, QStringLiteral("Standardeintrag"));
    QVERIFY(rig.entry(0).Number.isEmpty());
    QVERIFY(!rig.entry(0).Detect && !rig.entry(0).DialerCheck);
    QCOMPARE(rig.front.titles(), (QStringList{"Tallix - Keine DFÜ-Einträge gefunden",
                                              "Tallix - Einstellungen aufrufen?"}));
    QCOMPARE(rig.front.messages[0].text,
             QStringLiteral("Es wurden keine DFÜ-Einträge gefunden. Da Tallix ohne diese Einträge "
                            "nicht arbeiten kann, wird ein Standardeintrag erzeugt."));
    QVERIFY(rig.front.messages[1].text.contains("DFÜ-Netzwerks 1 neue"));
    QVERIFY(!rig.engine.st.NewConnectMark[0]);
}

// With CheckDFUOnStart off, the new phonebook entry is neither added nor asked about. The other
// tests that call GetDFUConnect leave this setting alone and rely on its default being on.
void TestDialUp::phonebookNotRead()
{
    Rig rig;
    rig.engine.settings.CheckDFUOnStart = false;
    rig.known(QStringLiteral("Alt"), QStringLiteral("491"));
    rig.dialUp.addEntry(QStringLiteral("Neu"), QStringLiteral("02"), QStringLiteral("3"));
    rig.engine.GetDFUConnect();
    QCOMPARE(rig.list().count, 1);
    QVERIFY(rig.front.messages.isEmpty());
}

// A phonebook that cannot be listed is reported under 4621 when the engine's own list is filled;
// the same failure for the working copy has code 4626, see workingCopyRead. The expected text
// takes the error description from DialUpApi::errorText, so only the wording around it is fixed
// here.
void TestDialUp::phonebookUnreadable()
{
    Rig rig;
    rig.known(QStringLiteral("Alt"), QStringLiteral("491"));
    rig.dialUp.enumEntriesError = dialup::PhonebookUnreadable;
    rig.engine.st.ErrorLock = true; // not under the lock
    rig.engine.GetDFUConnect();
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Fehlercode 4621"});
    QCOMPARE(rig.front.messages[0].text,
             QStringLiteral("Bei dem Versuch, die DFÜ-Verbindungen auszulesen, ist der Fehler:\n") +
                 DialUpApi::errorText(dialup::PhonebookUnreadable) +
                 QStringLiteral("\naufgetreten.\n\nFalls Sie diese Meldung schon mehrmals "
                                "erhalten haben, setzen Sie sich bitte mit dem Autor in "
                                "Verbindung (Bitte auch die Fehler-Nummer aus der Titelleiste "
                                "mit angeben)."));
}

// "No" opens nothing and "Yes" opens the settings at page 3. If the dialog cannot be created, the
// request for page 3 is still recorded and an error message follows the question.
void TestDialUp::newEntriesQuestion_data()
{
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<DialogOutcome>("dialog");
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("no") << MessageAnswer::No << DialogOutcome::Shown << QList<int>{}
                        << QStringList{"Tallix - Einstellungen aufrufen?"};
    QTest::newRow("yes") << MessageAnswer::Yes << DialogOutcome::Shown << QList<int>{3}
                         << QStringList{"Tallix - Einstellungen aufrufen?"};
    QTest::newRow("dialog fails") << MessageAnswer::Yes << DialogOutcome::NotCreated
                                  << QList<int>{3}
                                  << QStringList{"Tallix - Einstellungen aufrufen?",
                                                 "Tallix - Fehlercode 7531"};
}

void TestDialUp::newEntriesQuestion()
{
    QFETCH(MessageAnswer, answer);
    QFETCH(DialogOutcome, dialog);
    QFETCH(QList<int>, pages);
    QFETCH(QStringList, titles);
    Rig rig;
    rig.dialUp.addEntry(QStringLiteral("A"), QStringLiteral("01"), QStringLiteral("1"));
    rig.dialUp.addEntry(QStringLiteral("B"), QStringLiteral("02"), QStringLiteral("2"));
    // The same answer goes to every message, so in the last row the error message gets "Yes" as
    // well.
    rig.front.answer = [&](const MessageBox&) { return answer; };
    rig.front.settingsOutcome = dialog;
    bool markedWhileOpen = false;
    // Runs when the settings are requested. The marks on both new entries and the busy flag can
    // only be seen at this moment, as the checks after the call expect them cleared again. A
    // failing QVERIFY in here leaves only the lambda, but the test is still recorded as failed.
    rig.front.onSettings = [&] {
        markedWhileOpen = rig.engine.st.NewConnectMark[0] && rig.engine.st.NewConnectMark[1];
        QVERIFY(rig.engine.st.Busy);
    };
    rig.engine.GetDFUConnect();
    QCOMPARE(rig.front.settingsPages, pages);
    QCOMPARE(rig.front.titles(), titles);
    // The hook sets the flag whenever a page was requested, also in the row where the dialog is
    // not created. With "No" it does not run and the flag stays false.
    QCOMPARE(markedWhileOpen, !pages.isEmpty());
    QVERIFY(!rig.engine.st.NewConnectMark[0] && !rig.engine.st.NewConnectMark[1]);
    QVERIFY(!rig.engine.st.Busy);
}

// The working copy is filled by the same matching on numbers: "A" is there as 49011 and is not
// added again, "B" goes in behind it. The real list stays empty and no question is asked.
void TestDialUp::workingCopyRead()
{
    Rig rig;
    rig.engine.tempConnections.entries[0] = rig.engine.PhonebookEntry("A", "49011");
    rig.engine.tempConnections.count = 1;
    rig.dialUp.addEntry(QStringLiteral("A"), QStringLiteral("01"), QStringLiteral("1"));
    rig.dialUp.addEntry(QStringLiteral("B"), QStringLiteral("02"), QStringLiteral("2"));
    rig.engine.GetTempDFUConnect();
    QCOMPARE(rig.engine.tempConnections.count, 2);
    QCOMPARE(rig.engine.tempConnections.entries[1].Name, QStringLiteral("B"));
    QCOMPARE(rig.list().count, 0);
    QVERIFY(rig.front.messages.isEmpty());

    // The free name is looked for in the working copy, not in the real list: "(1)" is taken only
    // there, and the answer is "(2)".
    rig.engine.tempConnections.entries[1].Name = QStringLiteral("Unbekannte Verbindung (1)");
    QCOMPARE(rig.engine.GetFreeEntryTempName(), QStringLiteral("Unbekannte Verbindung (2)"));
    QCOMPARE(rig.engine.SearchTempName(QStringLiteral("A")), 0);

    rig.dialUp.enumEntriesError = 603;
    rig.engine.GetTempDFUConnect();
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Fehlercode 4626"});
}

// A name counts as a phone number when a dot is followed by nothing but digits, and the dot alone
// is enough. The row with the line break demands that the whole string is tested: a regular
// expression ending in $ would also match before a final line break.
void TestDialUp::phoneNumberNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("phone");
    QTest::newRow("digits") << ".0190123" << true;
    QTest::newRow("dot alone") << "." << true;
    QTest::newRow("letters") << ".01a" << false;
    QTest::newRow("no dot") << "0190" << false;
    QTest::newRow("entry") << "Arcor" << false;
    QTest::newRow("trailing line break") << ".0190\n" << false;
}

void TestDialUp::phoneNumberNames()
{
    QFETCH(QString, name);
    QFETCH(bool, phone);
    QCOMPARE(ChargeEngine::IsPhoneNumber(name), phone);
}

void TestDialUp::freeNames()
{
    Rig rig;
    QCOMPARE(rig.engine.GetFreeEntryName(), QStringLiteral("Unbekannte Verbindung (1)"));
    // The lowest free number is wanted, not the count plus one: with (1) and (3) taken the next
    // name is (2), whereas counting would give (3) a second time.
    rig.known(QStringLiteral("Unbekannte Verbindung (1)"), "1");
    rig.known(QStringLiteral("Unbekannte Verbindung (3)"), "3");
    QCOMPARE(rig.engine.GetFreeEntryName(), QStringLiteral("Unbekannte Verbindung (2)"));
    QCOMPARE(rig.engine.SearchName(QStringLiteral("Unbekannte Verbindung (3)")), 1);
    QCOMPARE(rig.engine.SearchNumber(QStringLiteral("3")), 1);
    // A number that is not found gives -1, so callers must check before using the result as an
    // index.
    QCOMPARE(rig.engine.SearchNumber(QStringLiteral("4")), -1);
}

void TestDialUp::trackingKnownConnection()
{
    Rig rig;
    rig.known(QStringLiteral("A"), QStringLiteral("49011"));
    rig.known(QStringLiteral("B"), QStringLiteral("49022"));
    rig.dialUp.addEntry(QStringLiteral("B"), QStringLiteral("02"), QStringLiteral("2"));
    // Asked first with nothing dialled, so the following true comes from the call to "B". Its
    // number 49022 leads to index 1, and the handle is kept for the next query.
    QVERIFY(!rig.engine.GetDFUStatus());
    const ConnectionHandle handle = rig.dialUp.dial(QStringLiteral("B"));
    QVERIFY(rig.engine.GetDFUStatus());
    QCOMPARE(rig.engine.st.CurrentConnect, 1);
    QCOMPARE(rig.engine.st.ConnectionHandle, handle);
    // Known handle: the status is asked, the list is not searched again.
    rig.entry(1).Number = QStringLiteral("changed");
    QVERIFY(rig.engine.GetDFUStatus());
    rig.dialUp.dropAll();
    QVERIFY(!rig.engine.GetDFUStatus());
    // The handle has to be cleared once the connection is gone; a handle left behind would be
    // taken for a connection already being tracked.
    QVERIFY(rig.engine.st.ConnectionHandle.isNull());
}

// A call without phonebook entry becomes "Unbekannte Verbindung (1)" and is
// found by its number the next time.
void TestDialUp::connectionWithoutEntryFoundAgain()
{
    Rig rig;
    rig.known(QStringLiteral("A"), QStringLiteral("49011"));
    // A connection name with a leading dot is the number itself: the entry gets the digits behind
    // the dot, without the "49" that phonebook numbers carry.
    rig.dialUp.dial(QStringLiteral(".0190123"));
    QVERIFY(rig.engine.GetDFUStatus());
    QCOMPARE(rig.list().count, 2);
    QCOMPARE(rig.entry(1).Name, QStringLiteral("Unbekannte Verbindung (1)"));
    QCOMPARE(rig.entry(1).Number, QStringLiteral("0190123"));
    QCOMPARE(rig.engine.st.CurrentConnect, 1);
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Neue Verbindung gefunden"});
    QVERIFY(rig.front.messages[0].text.startsWith(
        "Es wurde eine neue Internet-Verbindung registriert, die bis jetzt noch nicht in die "
        "Liste der Verbindungen aufgenommen wurde.\nWollen Sie jetzt"));
    QVERIFY(!rig.engine.st.NewConnectMark[1]);

    rig.dialUp.dropAll();
    QVERIFY(!rig.engine.GetDFUStatus());
    // Set back to 0 so that the 1 expected below shows the entry was found again and is not left
    // over from the first call.
    rig.engine.st.CurrentConnect = 0;
    rig.dialUp.dial(QStringLiteral(".0190123"));
    QVERIFY(rig.engine.GetDFUStatus());
    QCOMPARE(rig.list().count, 2);
    QCOMPARE(rig.engine.st.CurrentConnect, 1);
    QCOMPARE(rig.front.messages.size(), 1);
}

// A call to an entry with Detect off does not count as being online and is not tracked. The second
// call follows without dropAll, and the engine must settle on "B" at index 1.
void TestDialUp::passedOverWhenNotDetected()
{
    Rig rig;
    rig.known(QStringLiteral("A"), QStringLiteral("011"));
    rig.known(QStringLiteral("B"), QStringLiteral("022"));
    rig.entry(0).Detect = false;
    rig.dialUp.dial(QStringLiteral(".011"));
    QVERIFY(!rig.engine.GetDFUStatus());
    rig.dialUp.dial(QStringLiteral(".022"));
    QVERIFY(rig.engine.GetDFUStatus());
    QCOMPARE(rig.engine.st.CurrentConnect, 1);
}

// An entry whose number cannot be read: reported once, and the connection is
// charged to the entry charged before, or to an entry without number.
void TestDialUp::unreadableEntry()
{
    Rig rig;
    rig.known(QStringLiteral("A"), QStringLiteral("011"));
    rig.known(QStringLiteral("B"), QStringLiteral("022"));
    // Index 1 instead of 0, so that keeping the last charged entry can be told from falling back
    // to the start of the list.
    rig.engine.st.CurrentConnect = 1;
    rig.dialUp.addUnreadableEntry(QStringLiteral("Kaputt"), dialup::EntryUnreadable);
    rig.dialUp.dial(QStringLiteral("Kaputt"));
    QVERIFY(rig.engine.GetDFUStatus());
    QCOMPARE(rig.engine.st.CurrentConnect, 1);
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Fehlercode 7910"});
    QCOMPARE(rig.front.messages[0].text,
             QStringLiteral("Die Funktion \"GetDialedPhoneNumber\" hat folgenden Fehler "
                            "hervorgerufen:\n") +
                 DialUpApi::errorText(dialup::EntryUnreadable) +
                 QStringLiteral("\nDie Variable SearchEntry enthielt folgenden Wert: \"Kaputt\""
                                "\n\nFalls Sie diese Meldung schon mehrmals erhalten haben, "
                                "setzen Sie sich bitte mit dem Autor in Verbindung (Bitte auch "
                                "die Fehler-Nummer aus der Titelleiste mit angeben)."));
    QCOMPARE(rig.list().count, 2);

    // Here the list has an entry without a number and nothing sets CurrentConnect beforehand, so
    // the index 1 comes from choosing "Leer".
    Rig withEmpty;
    withEmpty.known(QStringLiteral("A"), QStringLiteral("011"));
    withEmpty.known(QStringLiteral("Leer"), QString());
    withEmpty.dialUp.addUnreadableEntry(QStringLiteral("Kaputt"), dialup::InvalidParameter);
    withEmpty.dialUp.dial(QStringLiteral("Kaputt"));
    QVERIFY(withEmpty.engine.GetDFUStatus());
    QCOMPARE(withEmpty.engine.st.CurrentConnect, 1);
    QVERIFY(withEmpty.front.messages.isEmpty()); // 87 is expected, not reported
}

// This one name has a fixed number and is compared without regard to case. Its phonebook entry is
// set up to fail with an error that is reported for other entries, so the empty message list shows
// that the failure does not reach the user.
void TestDialUp::toswInternalSettings()
{
    Rig rig;
    rig.dialUp.addUnreadableEntry(QStringLiteral("TOSW-internal Settings"),
                                  dialup::EntryUnreadable);
    QCOMPARE(rig.engine.GetDialedPhoneNumber(QStringLiteral("tosw-INTERNAL settings")),
             QStringLiteral("490191011"));
    QVERIFY(rig.front.messages.isEmpty());
    QCOMPARE(rig.engine.GetDialedPhoneNumber(QStringLiteral(".0800")), QStringLiteral("0800"));
}

void TestDialUp::statusErrors()
{
    Rig rig;
    rig.known(QStringLiteral("A"), QStringLiteral("011"));
    rig.dialUp.dial(QStringLiteral(".011"));
    QVERIFY(rig.engine.GetDFUStatus());
    // Both queries fail now: the status of the tracked handle and the listing of connections. Only
    // one message may come of it, with the code 4657 of the status query.
    rig.dialUp.statusError = dialup::ConnectionsUnreadable;
    rig.dialUp.enumConnectionsError = dialup::ConnectionsUnreadable;
    QVERIFY(!rig.engine.GetDFUStatus());
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Fehlercode 4657"});
    QVERIFY(!rig.engine.GetDFUStatus()); // under the lock now
    QCOMPARE(rig.front.messages.size(), 1);

    // The first report set the lock, which silences further ones until it is cleared here. The
    // status query would succeed again, so the remaining error comes from listing the connections
    // and carries 4656.
    rig.engine.st.ErrorLock = false;
    rig.dialUp.statusError = dialup::Success;
    QVERIFY(!rig.engine.GetDFUStatus());
    QCOMPARE(rig.front.titles().last(), QStringLiteral("Tallix - Fehlercode 4656"));
}

// A hang-up waits three seconds; the next tick finds the connection gone.
void TestDialUp::hangUp()
{
    Rig rig;
    rig.known(QStringLiteral("A"), QStringLiteral("011"));
    // With no connection tracked, hanging up counts as done and nothing reaches the dial-up layer:
    // the list of hung-up handles below holds only the one dialled later.
    QVERIFY(rig.engine.EndConnection()); // nothing tracked
    const ConnectionHandle handle = rig.dialUp.dial(QStringLiteral(".011"));
    // The tick has to come before EndConnection, since it is the tick that finds the connection
    // and takes its handle.
    rig.engine.TimerTimer();
    QVERIFY(rig.engine.st.WasOnline);
    const double before = rig.clock.now();
    QVERIFY(rig.engine.EndConnection());
    QCOMPARE(rig.dialUp.hungUp, QList<ConnectionHandle>{handle});
    // The clock counts in days, so the difference is multiplied by 86400 to get seconds and
    // rounded because a double does not hold such fractions exactly. The wait passes on the
    // virtual clock, not in real time.
    QCOMPARE(qRound((rig.clock.now() - before) * 86400), 3);
    rig.engine.TimerTimer();
    QVERIFY(!rig.engine.st.WasOnline);

    rig.dialUp.dial(QStringLiteral(".011"));
    rig.engine.TimerTimer();
    rig.dialUp.hangUpError = dialup::AccessDenied;
    QVERIFY(!rig.engine.EndConnection());
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Fehlercode 7620"});
    QCOMPARE(
        rig.front.messages[0].text,
        QStringLiteral("Die Funktion \"EndConnection\" hat folgenden Fehler hervor gerufen:\n") +
            DialUpApi::errorText(dialup::AccessDenied) +
            QStringLiteral("\n\nFalls Sie diese Meldung schon mehrmals erhalten haben, "
                           "setzen Sie sich bitte mit dem Autor in Verbindung (Bitte auch "
                           "die Fehler-Nummer aus der Titelleiste mit angeben)."));
    // An invalid handle still makes the call return false, but adds no second message.
    rig.dialUp.hangUpError = dialup::InvalidHandle;
    QVERIFY(!rig.engine.EndConnection());
    QCOMPARE(rig.front.messages.size(), 1);
}

// A full list takes nothing more: the connection is charged to entry 0 and
// the user is told once.
void TestDialUp::fullList()
{
    Rig rig;
    for (int i = 0; i < kConnectSlots; ++i)
        rig.known(QStringLiteral("E%1").arg(i), QStringLiteral("%1").arg(i + 100));
    // Any index but 0 would do; it makes the switch to entry 0 visible. The dialled "0777" matches
    // none of the numbers, which count up from 100 without a leading zero.
    rig.engine.st.CurrentConnect = 5;
    rig.dialUp.dial(QStringLiteral(".0777"));
    QVERIFY(rig.engine.GetDFUStatus());
    QCOMPARE(rig.list().count, kConnectSlots);
    QCOMPARE(rig.engine.st.CurrentConnect, 0);
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Fehlercode 7510"});
    QVERIFY(rig.engine.st.ErrorLock);

    // Reading the phonebook with the lock still set: the new entry finds no room, the list keeps
    // its size, and neither a question nor a second error appears.
    rig.dialUp.addEntry(QStringLiteral("Neu"), QStringLiteral("0999"), QStringLiteral("9"));
    rig.engine.GetDFUConnect();
    QCOMPARE(rig.list().count, kConnectSlots);
    QCOMPARE(rig.front.messages.size(), 1);
}

void TestDialUp::dialerSequences_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("sequence");
    QTest::newRow("0190 after the country code") << "490190123456"
                                                 << ""
                                                 << "0190";
    // The sequence may stand anywhere in the number: 49 3 0190 0123 contains 0190 although it does
    // not follow the country code.
    QTest::newRow("unanchored") << "49301900123"
                                << ""
                                << "0190";
    QTest::newRow("0193") << "4901931"
                          << ""
                          << "0193";
    QTest::newRow("0900") << "4909001"
                          << ""
                          << "0900";
    // A lone 0 behind 49 is reported as "0", while the next row with a second 0 gives nothing.
    QTest::newRow("49 and a bare 0") << "490"
                                     << ""
                                     << "0";
    QTest::newRow("49 and two zeros") << "4900"
                                      << ""
                                      << "";
    QTest::newRow("harmless") << "49301234"
                              << ""
                              << "";
    // The user's own list is split at semicolons and tried item by item: 0188 is not in
    // 4922334455, the empty item is passed over, 3344 is found and returned.
    QTest::newRow("own list") << "4922334455"
                              << "0188;;3344"
                              << "3344";
    // Every string contains the empty string, so an empty item that was not skipped would make
    // each number look like a dialer's.
    QTest::newRow("empty items skipped") << "4922334455"
                                         << ";;"
                                         << "";
    // Items are compared as typed, without trimming: "3344 " with its blank does not match, though
    // 3344 alone would.
    QTest::newRow("blank must match a blank") << "4922334455"
                                              << "3344 "
                                              << "";
    // Both the built-in 0190 and the user's 49 occur in this number, and the built-in one must be
    // the result.
    QTest::newRow("built-in first") << "490190"
                                    << "49"
                                    << "0190";
}

void TestDialUp::dialerSequences()
{
    QFETCH(QString, number);
    QFETCH(QString, own);
    QFETCH(QString, sequence);
    Rig rig;
    rig.engine.settings.ANumberWarning = own;
    QCOMPARE(rig.engine.GetDialerNumber(number), sequence);
}

// The answers are given in the order of the titles. "Yes" means hang up in the warning but keep
// watching in the other question. Once the user has chosen to hang up, the second question is not
// asked and the entry stays watched.
void TestDialUp::dialerAtConnectionStart_data()
{
    QTest::addColumn<bool>("atOnce");
    QTest::addColumn<QList<MessageAnswer>>("answers");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("hangUps");
    QTest::addColumn<bool>("stillWatched");
    const QString keep = "Tallix - Dialer-Schutz bei dieser Verbindung aktiviert lassen?";
    const QString warn = "Tallix - Dialer-Schutz (Rufnummern-Warner)";
    QTest::newRow("at once, keep watching")
        << true << QList<MessageAnswer>{MessageAnswer::Yes} << QStringList{keep} << 1 << true;
    QTest::newRow("at once, stop watching")
        << true << QList<MessageAnswer>{MessageAnswer::No} << QStringList{keep} << 1 << false;
    QTest::newRow("asked, hang up")
        << false << QList<MessageAnswer>{MessageAnswer::Yes} << QStringList{warn} << 1 << true;
    QTest::newRow("asked, keep connection, warn again")
        << false << QList<MessageAnswer>{MessageAnswer::No, MessageAnswer::Yes}
        << QStringList{warn, keep} << 0 << true;
    QTest::newRow("asked, keep connection, stop watching")
        << false << QList<MessageAnswer>{MessageAnswer::No, MessageAnswer::No}
        << QStringList{warn, keep} << 0 << false;
}

void TestDialUp::dialerAtConnectionStart()
{
    QFETCH(bool, atOnce);
    QFETCH(QList<MessageAnswer>, answers);
    QFETCH(QStringList, titles);
    QFETCH(int, hangUps);
    QFETCH(bool, stillWatched);
    Rig rig;
    rig.engine.settings.DNumberWarning = atOnce;
    rig.dialUp.addEntry(QStringLiteral("Billig"), QStringLiteral("0190"), QStringLiteral("123"));
    rig.known(QStringLiteral("Billig"), QStringLiteral("490190123"));
    // Each message takes the next answer. When they run out, "Ok" is given, because takeFirst must
    // not be called on an empty list; an unexpected message then shows up in the comparison of the
    // titles.
    rig.front.answer = [&](const MessageBox&) {
        return answers.isEmpty() ? MessageAnswer::Ok : answers.takeFirst();
    };
    rig.dialUp.dial(QStringLiteral("Billig"));
    rig.engine.TimerTimer();
    QCOMPARE(rig.front.titles(), titles);
    QCOMPARE(rig.dialUp.hungUp.size(), hangUps);
    QCOMPARE(rig.entry(0).DialerCheck, stillWatched);
    // The hint belongs to switching the watch off, so it appears exactly when the entry is no
    // longer watched.
    QCOMPARE(rig.front.hints, stillWatched ? QList<int>{} : QList<int>{1});
    QVERIFY(rig.front.restores > 0);
    if (atOnce) {
        QCOMPARE(rig.front.messages[0].text,
                 QStringLiteral("Im Eintrag \"Billig (Rufnummer: 490190123)\" wurde die "
                                "Ziffernfolge \"0190\" gefunden.\nAus Sicherheitsgründen wurde "
                                "die Verbindung sofort getrennt!\n\nWollen Sie beim nächsten "
                                "Aufruf der Verbindung \"Billig (Rufnummer: 490190123)\" wieder "
                                "durch den Dialer-Schutz gewarnt werden?"));
    }
    // Once per connection: the following ticks ask nothing more.
    rig.engine.TimerTimer();
    QCOMPARE(rig.front.messages.size(), titles.size());

    // Switched off, or an entry not watched: nothing at the next connection.
    Rig off;
    // Switches the protection off as a whole: the same number that led to questions above now
    // passes without a message.
    off.engine.settings.NoDialer = true;
    off.known(QStringLiteral("Billig"), QStringLiteral("490190123"));
    off.dialUp.addEntry(QStringLiteral("Billig"), QStringLiteral("0190"), QStringLiteral("123"));
    off.dialUp.dial(QStringLiteral("Billig"));
    off.engine.TimerTimer();
    QVERIFY(off.front.messages.isEmpty());
}

// The list starts with two entries, or one when "Billig" is not in it. Deleting takes "Billig" out
// of the list even if the phonebook refuses to delete it. When it is not in the list there is no
// entry whose watch could be switched off, so that fails with a message and the column stays true.
void TestDialUp::phonebookDialerCheck_data()
{
    QTest::addColumn<bool>("inList");
    QTest::addColumn<QList<MessageAnswer>>("answers");
    QTest::addColumn<int>("deleteError");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("listCount");
    QTest::addColumn<bool>("watched");
    const QString remove = "Tallix - DFÜ-Eintrag entfernen?";
    const QString again = "Tallix - Bei dieser Verbindung Warnung ausgeben?";
    QTest::newRow("delete") << true << QList<MessageAnswer>{MessageAnswer::Yes} << 0
                            << QStringList{remove} << 1 << true;
    QTest::newRow("delete fails, list entry still removed")
        << true << QList<MessageAnswer>{MessageAnswer::Yes} << int(dialup::AccessDenied)
        << QStringList{remove, "Tallix - Eintrag konnte nicht gelöscht werden!"} << 1 << true;
    QTest::newRow("keep, warn again")
        << true << QList<MessageAnswer>{MessageAnswer::No, MessageAnswer::Yes} << 0
        << QStringList{remove, again} << 2 << true;
    QTest::newRow("keep, stop watching")
        << true << QList<MessageAnswer>{MessageAnswer::No, MessageAnswer::No} << 0
        << QStringList{remove, again} << 2 << false;
    QTest::newRow("not in the list, stop watching fails")
        << false << QList<MessageAnswer>{MessageAnswer::No, MessageAnswer::No} << 0
        << QStringList{remove, again, "Tallix - Deaktivierung misslungen..."} << 1 << true;
}

void TestDialUp::phonebookDialerCheck()
{
    QFETCH(bool, inList);
    QFETCH(QList<MessageAnswer>, answers);
    QFETCH(int, deleteError);
    QFETCH(QStringList, titles);
    QFETCH(int, listCount);
    QFETCH(bool, watched);
    Rig rig;
    rig.known(QStringLiteral("Gut"), QStringLiteral("49301"));
    if (inList)
        rig.known(QStringLiteral("Billig"), QStringLiteral("490190123"));
    rig.dialUp.addEntry(QStringLiteral("Gut"), QStringLiteral("030"), QStringLiteral("1"));
    rig.dialUp.addEntry(QStringLiteral("Billig"), QStringLiteral("0190"), QStringLiteral("123"));
    rig.dialUp.deleteError = deleteError;
    rig.front.answer = [&](const MessageBox&) {
        return answers.isEmpty() ? MessageAnswer::Ok : answers.takeFirst();
    };
    rig.engine.GetDialerInDFU();
    QCOMPARE(rig.front.titles(), titles);
    QCOMPARE(rig.list().count, listCount);
    // "No" has to be the default button here, since "Yes" deletes the user's phonebook entry.
    QVERIFY(rig.front.messages[0].defaultNo);
    // The number in the question comes from the list, not from the phonebook. If "Billig" is only
    // in the phonebook, the text reads "(Rufnummer: )" with nothing behind the colon.
    const QString number = inList ? QStringLiteral("490190123") : QString();
    QCOMPARE(rig.front.messages[0].text,
             QStringLiteral("Im DFÜ-Eintrag \"Billig (Rufnummer: %1)\" wurde die Ziffernfolge "
                            "\"0190\" gefunden!\nDies könnte auf ein Dialer-Programm hinweisen, "
                            "welches sich auf ihrem PC eingeschlichen hat.\n\nWollen Sie den "
                            "DFÜ-Eintrag entfernen?")
                 .arg(number));
    // Checked only while the entry is still there: after a removal index 1 lies behind the end of
    // the list.
    if (inList && listCount == 2)
        QCOMPARE(rig.entry(1).DialerCheck, watched);
    // A single title means the deletion went through; a failed one adds a second message.
    if (titles.size() == 1)
        QCOMPARE(rig.dialUp.deleted, QStringList{"Billig"});

    // An entry no longer watched is not reported again.
    if (!watched) {
        // The recorded messages pile up, so they are cleared to see only what the second check
        // adds.
        rig.front.messages.clear();
        rig.engine.GetDialerInDFU();
        QVERIFY(rig.front.messages.isEmpty());
    }
}

// The first and the last path share code 7300; only the path that asks at the start of a
// connection has 7367.
void TestDialUp::hintWindowNotCreated_data()
{
    QTest::addColumn<int>("path"); // 0 hung up at once, 1 asked at connection start, 2 phonebook
    QTest::addColumn<QString>("title");
    QTest::newRow("after the hang-up at once") << 0 << "Tallix - Fehlercode 7300";
    QTest::newRow("after the questions") << 1 << "Tallix - Fehlercode 7367";
    QTest::newRow("phonebook check") << 2 << "Tallix - Fehlercode 7300";
}

// Switching the watch off shows the "Dialer" hint; when that window cannot
// be created, each path says so under its own code.
void TestDialUp::hintWindowNotCreated()
{
    QFETCH(int, path);
    QFETCH(QString, title);
    Rig rig;
    rig.front.hintOutcome = DialogOutcome::NotCreated;
    rig.engine.settings.DNumberWarning = path == 0;
    rig.dialUp.addEntry(QStringLiteral("Billig"), QStringLiteral("0190"), QStringLiteral("123"));
    rig.known(QStringLiteral("Billig"), QStringLiteral("490190123"));
    // "No" to everything reaches the hint on all three paths: after an immediate hang-up it
    // answers the only question, on the other two it first keeps the connection or the phonebook
    // entry and then ends the watch.
    rig.front.answer = [](const MessageBox&) { return MessageAnswer::No; };
    if (path == 2) {
        rig.engine.GetDialerInDFU();
    } else {
        rig.dialUp.dial(QStringLiteral("Billig"));
        rig.engine.TimerTimer();
    }
    // The request for the hint is recorded although the window is not created, and the watch is
    // off all the same: a missing hint does not undo the user's choice.
    QCOMPARE(rig.front.hints, QList<int>{1});
    QCOMPARE(rig.front.titles().last(), title);
    QVERIFY(!rig.entry(0).DialerCheck);
}

// Supplies a main function that runs the tests with a QCoreApplication, so no display is needed.
// The moc file has to be included after it because the class with Q_OBJECT is defined in a source
// file, not in a header.
QTEST_GUILESS_MAIN(TestDialUp)
#include "tst_dialup.moc"
