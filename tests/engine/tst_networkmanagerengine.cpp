// The engine's dial-up handling on the NetworkManager back end, against
// python3-dbusmock's NetworkManager on a private bus.
#include "dialup/NetworkManagerDialUp.h"
#include "engine/ChargeEngine.h"
#include "support/FakeFrontEnd.h"
#include "support/NetworkManagerMock.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

namespace {

const QString kWifi = QStringLiteral("802-11-wireless");
// Holds 0190, 0900 and 0193 in its digits.
const QString kWifiUuid = QStringLiteral("01900900-0193-4000-8000-0000000000ab");
// The Number the engine gives the Wi-Fi profile with kWifiUuid, which dials nothing. It holds no
// digit at all although the UUID consists almost wholly of digits, so a warning sequence made of
// digits cannot occur in it.
const QString kWifiIdentity = QStringLiteral("NM:ghpggpgg-ghpj-kggg-oggg-ggggggggggab");
// Fixed UUIDs let a test add the same profile again after restartMock() and compare them with the
// Profile of an entry.
const QString kHomeUuid = QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d");
const QString kTravelUuid = QStringLiteral("1b2c3d4e-5f60-4718-8293-a4b5c6d7e8f9");
const QString kNewsUuid = QStringLiteral("2c3d4e5f-6071-4829-93a4-b5c6d7e8f90a");
const QString kNewQuestion = QStringLiteral("Tallix - Einstellungen aufrufen?");
const QString kListFull = QStringLiteral("Tallix - Fehlercode 7510");

// Durations are fractions of a day, so 11 seconds are 11/86400, which a double holds only roughly.
// Rounding keeps a value just below 11 from being cut down to 10.
int secondsOf(double d)
{
    return qRound(d * 86400);
}

// Joins an engine to a mocked NetworkManager, with the clock and the ticks in the test's hands.
// The engine gets no probe, so what it knows of the line has to come through `api`. The order of
// members matters: clock, front and dir must exist before the engine that is built from them, and
// `api` is declared after `mock` so that it is destroyed before it.
struct Rig
{
    QTemporaryDir dir;
    VirtualClock clock;
    FakeFrontEnd front;
    ChargeEngine engine{clock, front, nullptr, engineFilesIn(dir.path())};
    NetworkManagerMock mock;
    std::unique_ptr<NetworkManagerDialUp> api;
    QString device;

    // Returns an empty string on success and otherwise the reason. It is not part of the
    // constructor because QVERIFY2 can only end a test from within the test function itself, so
    // tests call this first and check the result.
    QString start()
    {
        const QString failure = mock.start();
        if (!failure.isEmpty())
            return failure;
        // Only possible once the mock runs, as it is built on the mock's bus. The rig keeps
        // ownership; the engine gets a plain pointer, and nextStart() hands the same one to a
        // further engine.
        api = std::make_unique<NetworkManagerDialUp>(mock.bus());
        engine.setDialUpApi(api.get());
        engine.settings.GetOnline = 1;
        engine.settings.DFUConnect = 0;
        // The configuration file is then written only where a test calls SaveFile() or writes it
        // itself.
        engine.settings.AutoSave = false;
        device = mock.addDevice(QStringLiteral("wwan0"));
        return device.isEmpty() ? QStringLiteral("no device") : QString();
    }
    // A reference into the list of `engine`, so tariffs are changed in place. It does not reach
    // the list of an engine made by nextStart(). The index is not checked here.
    ConnectEntry& entry(int i) { return engine.connections.entries[static_cast<std::size_t>(i)]; }
    // The clock moves first and then a single tick sees the whole step, so tickAfter(5) is one
    // tick five seconds later, not five ticks. No timer runs in these tests: without this call the
    // engine notices nothing.
    void tickAfter(int seconds)
    {
        clock.advanceSeconds(seconds);
        engine.TimerTimer();
    }
    int messagesTitled(const QString& title) const { return int(front.titles().count(title)); }
    // Unlike the mock's addGsmProfile(), this takes the UUID as well, which tests need that tell
    // apart profiles dialling the same number.
    QString addGsm(const QString& id, const QString& uuid, const QString& number)
    {
        NetworkManagerMock::Settings gsm;
        gsm[QStringLiteral("gsm")][QStringLiteral("number")] = number;
        return mock.addProfile(id, QStringLiteral("gsm"), uuid, gsm);
    }
    // Charges one line in 1-second steps at `centsPerMinute`.
    void rate(int i, double centsPerMinute)
    {
        // Only the first price is set and TimeIndex points to it. 60 Cents a minute make one Cent
        // a second, 120 make two.
        entry(i).weekday.HourCost[0] = centsPerMinute;
        entry(i).weekday.TimeIndex = 0;
    }
    // Brings a profile up for ten seconds; the entry that charged it, or -1.
    int connectFor10s(ChargeEngine& on, const QString& profile)
    {
        // The first tick sees the line up, the second comes 10 seconds later and the third, one
        // second after that, sees it down: 11 seconds in all. One second is charged at once at the
        // start, so 12 are paid: 0.12 at 60 Cents a minute, 0.24 at 120, 0.48 at 240.
        const QString active = mock.activate(profile, device);
        clock.advanceSeconds(1);
        on.TimerTimer();
        if (active.isEmpty() || !on.st.WasOnline)
            return -1;
        // Taken while the line is still up, since it is the entry charged during the connection
        // that counts. It is only returned if the last tick also saw the connection end.
        const int charged = on.st.CurrentConnect;
        clock.advanceSeconds(10);
        on.TimerTimer();
        if (!mock.deactivate(active))
            return -1;
        clock.advanceSeconds(1);
        on.TimerTimer();
        return on.st.WasOnline ? -1 : charged;
    }
    // The program started again on the same files.
    std::unique_ptr<ChargeEngine> nextStart()
    {
        // The first engine lives on beside this one and both report to the same `front`, so tests
        // clear its messages or count from a known state. Call SaveFile() before, or the new
        // engine does not see the latest entries.
        auto next =
            std::make_unique<ChargeEngine>(clock, front, nullptr, engineFilesIn(dir.path()));
        // Has to come before OpenFile(), which may already read the phonebook, depending on the
        // settings in the file.
        next->setDialUpApi(api.get());
        if (!next->OpenFile())
            return nullptr;
        return next;
    }
};

// Costs are sums of fractions such as 0.01 that a double cannot hold exactly, so they are compared
// with a tolerance far below a Cent.
bool costIs(double cost, double expected)
{
    return std::abs(cost - expected) < 1e-9;
}

} // namespace

// Each test builds its own Rig, so no profile, file or message passes from one test to the next.
// The usual course is to add profiles to the mock, let the engine read them into its list, set
// prices, bring a profile up, tick, take it down and tick again. A change in the mock shows in
// `engine.st` only after the next tick, so the checks on it follow one.
class TestNetworkManagerEngine : public QObject
{
    Q_OBJECT

private slots:
    void profilesAreChargedToTheirOwnEntry();
    void limitHangsUpInNetworkManager();
    void wifiIsNeverTakenForADialer();
    void busErrorsReachTheUser();
    void profilesDiallingTheSameNumber();
    // Qt Test calls the _data slot first and then runs the test of the same name once for each
    // row.
    void storedEntriesKeepTheirTariffs_data();
    void storedEntriesKeepTheirTariffs();
    void profileNameIsNeverANumber_data();
    void profileNameIsNeverANumber();
    void fullListNamesTheProfilesLeftOutOnce();
    void oddNamesRoundTrip();
};

// Follows two connections through the engine and checks that each is charged at the rate of its
// own entry. Entries take the order in which the profiles were added: 0 the mobile line, 1 the
// hotel, 2 the cable at home, which is listed but never comes up.
void TestNetworkManagerEngine::profilesAreChargedToTheirOwnEntry()
{
    Rig rig;
    const QString failure = rig.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString mobile = rig.mock.addGsmProfile("Mobilfunk", "*99#");
    const QString hotel = rig.mock.addProfile("Hotel-WLAN", kWifi, kWifiUuid);
    QVERIFY(!rig.mock.addProfile("Zuhause", "802-3-ethernet").isEmpty());

    rig.engine.GetDFUConnect();
    QCOMPARE(rig.engine.connections.count, 3);
    QCOMPARE(rig.entry(0).Name, QStringLiteral("Mobilfunk"));
    QCOMPARE(rig.entry(0).Number, QStringLiteral("*99#"));
    QCOMPARE(rig.entry(1).Name, QStringLiteral("Hotel-WLAN"));
    QCOMPARE(rig.entry(1).Number, QStringLiteral("NM:ghpggpgg-ghpj-kggg-oggg-ggggggggggab"));
    QCOMPARE(rig.entry(2).Name, QStringLiteral("Zuhause"));
    // Read again, nothing new.
    rig.engine.GetDFUConnect();
    QCOMPARE(rig.engine.connections.count, 3);

    // The hotel charges a Cent a second, the mobile line two.
    rig.entry(1).weekday.HourCost[0] = 60;
    rig.entry(1).weekday.TimeIndex = 0;
    rig.entry(0).weekday.HourCost[0] = 120;
    rig.entry(0).weekday.TimeIndex = 0;

    // A tick while no profile is active: profiles that merely exist must not count as a
    // connection.
    rig.tickAfter(1);
    QVERIFY(!rig.engine.st.WasOnline);
    const QString active = rig.mock.activate(hotel, rig.device);
    QVERIFY(!active.isEmpty());
    rig.tickAfter(1);
    QVERIFY(rig.engine.st.WasOnline);
    QCOMPARE(rig.engine.st.CurrentConnect, 1);
    rig.tickAfter(5);
    rig.tickAfter(5);
    QVERIFY(rig.mock.deactivate(active));
    rig.tickAfter(1);
    QVERIFY(!rig.engine.st.WasOnline);
    // 5 + 5 seconds online and 1 more until the tick that sees the end. The cost is 12 Cents
    // because the first second is charged at once when the connection begins.
    QCOMPARE(secondsOf(rig.engine.st.LastDuration), 11);
    QVERIFY(std::abs(rig.engine.st.LastCost - 0.12) < 1e-9);

    // The mobile line next: its own entry and rate.
    const QString again = rig.mock.activate(mobile, rig.device);
    QVERIFY(!again.isEmpty());
    rig.tickAfter(1);
    QVERIFY(rig.engine.st.WasOnline);
    QCOMPARE(rig.engine.st.CurrentConnect, 0);
    rig.tickAfter(4);
    QVERIFY(rig.mock.deactivate(again));
    rig.tickAfter(1);
    QVERIFY(!rig.engine.st.WasOnline);
    // 4 + 1 seconds, so 6 are paid at two Cents each: again 0.12. At the hotel's rate it would be
    // 0.06, so the amount also shows which entry was used.
    QCOMPARE(secondsOf(rig.engine.st.LastDuration), 5);
    QVERIFY(std::abs(rig.engine.st.LastCost - 0.12) < 1e-9);
    // The user's total runs on over both connections: 0.12 + 0.12.
    QVERIFY(std::abs(rig.engine.users[0].ActualCost - 0.24) < 1e-9);
    QCOMPARE(rig.engine.connections.count, 3);
}

// Lets the cost run into a money limit and checks that the hang-up reaches NetworkManager itself,
// not just the engine's own state. At one Cent a second the first tick online charges 0.01, so
// four more seconds bring the cost to the limit of 0.05.
void TestNetworkManagerEngine::limitHangsUpInNetworkManager()
{
    Rig rig;
    const QString failure = rig.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString mobile = rig.mock.addGsmProfile("Mobilfunk", "*99#");
    rig.engine.GetDFUConnect();
    QCOMPARE(rig.engine.connections.count, 1);
    rig.entry(0).weekday.HourCost[0] = 60;
    rig.entry(0).weekday.TimeIndex = 0;
    rig.engine.settings.LimitIndex = 0;
    rig.engine.settings.LimitDisconnect = true;
    rig.engine.settings.LimitDisconnectTime = 0;
    rig.engine.users[0].Limit = 0.05;
    // The fields above are written directly, so this comes after the price, the limit and the
    // switches are all in place.
    rig.engine.UpdateLimitTimes();

    const QString active = rig.mock.activate(mobile, rig.device);
    rig.tickAfter(1);
    QVERIFY(rig.engine.st.WasOnline);
    // Stops at the tick that hung up. The bound of ten leaves room beyond the few ticks needed and
    // keeps a missing hang-up from looping forever; the check after the loop then fails.
    for (int i = 0; i < 10 && rig.mock.activeConnections().contains(active); ++i)
        rig.tickAfter(1);
    QVERIFY(!rig.mock.activeConnections().contains(active));
    QVERIFY(rig.front.titles().contains(QStringLiteral("Tallix - Verbindung getrennt")));
    // The engine's own state is checked only after one more tick, which finds the profile no
    // longer active.
    rig.tickAfter(1);
    QVERIFY(!rig.engine.st.WasOnline);
}

// Every digit is a sequence of the user's own and the Wi-Fi profile's UUID
// holds the built-in ones: still neither the phonebook check nor the check at
// connection start takes it. A mobile profile that dials a premium number is
// caught by both, in the same rig.
void TestNetworkManagerEngine::wifiIsNeverTakenForADialer()
{
    Rig rig;
    const QString failure = rig.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The name holds a premium number too, so neither the name nor the UUID may set off a check.
    const QString hotel = rig.mock.addProfile("Hotel 0190", kWifi, kWifiUuid);
    const QString premium = rig.mock.addGsmProfile("Premium", "0190123");
    rig.engine.settings.NoDialer = false;
    rig.engine.settings.DFUNumberWarning = true;
    rig.engine.settings.DNumberWarning = true;
    rig.engine.settings.ANumberWarning = QStringLiteral("0;1;2;3;4;5;6;7;8;9");
    const QString removeTitle = QStringLiteral("Tallix - DFÜ-Eintrag entfernen?");
    // Yes goes only to the question about removing an entry. Other boxes get No, including the one
    // about the dialer protection when a connection starts.
    rig.front.answer = [&](const MessageBox& box) {
        return box.title == removeTitle ? MessageAnswer::Yes : MessageAnswer::No;
    };

    rig.engine.GetDFUConnect();
    QCOMPARE(rig.engine.connections.count, 2);
    rig.engine.GetDialerInDFU();
    QCOMPARE(rig.messagesTitled(removeTitle), 1);
    for (const MessageBox& box : rig.front.messages) {
        if (box.title == removeTitle)
            QVERIFY(box.text.contains(QStringLiteral("\"Premium (Rufnummer: 0190123)\"")));
    }
    // The Yes removed the premium profile from NetworkManager as well as from the engine's list,
    // and the Wi-Fi entry moved up to index 0.
    QCOMPARE(rig.mock.profiles(), QStringList{hotel});
    QCOMPARE(rig.engine.connections.count, 1);
    QCOMPARE(rig.entry(0).Name, QStringLiteral("Hotel 0190"));

    // At connection start.
    const QString wifiActive = rig.mock.activate(hotel, rig.device);
    // Drops the boxes of the phonebook check, so that the loop below sees only what the start of
    // the connection brings up.
    rig.front.messages.clear();
    rig.tickAfter(1);
    rig.tickAfter(1);
    QVERIFY(rig.engine.st.WasOnline);
    QVERIFY(rig.mock.activeConnections().contains(wifiActive));
    for (const MessageBox& box : rig.front.messages)
        QVERIFY2(!box.title.contains(QStringLiteral("Dialer")), qPrintable(box.title));
    QVERIFY(rig.mock.deactivate(wifiActive));
    rig.tickAfter(1);
    QVERIFY(!rig.engine.st.WasOnline);

    // The first premium profile has been removed, so a new one is needed. It is not read into the
    // list beforehand: the engine first meets it when it comes up.
    const QString dialer =
        rig.mock.activate(rig.mock.addGsmProfile("Einwahl", "0900555"), rig.device);
    QVERIFY(!dialer.isEmpty());
    rig.tickAfter(1);
    // The line is down after a single tick, although the question counted below was answered with
    // No.
    QVERIFY(!rig.mock.activeConnections().contains(dialer));
    QCOMPARE(rig.messagesTitled(
                 QStringLiteral("Tallix - Dialer-Schutz bei dieser Verbindung aktiviert lassen?")),
             1);
    QVERIFY(premium != hotel);
}

// Makes the mock fail in two ways, first by refusing one call and then by going away altogether,
// and checks that the user gets a box with the code and the reason each time.
void TestNetworkManagerEngine::busErrorsReachTheUser()
{
    Rig rig;
    const QString failure = rig.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString mobile = rig.mock.addGsmProfile("Mobilfunk", "*99#");
    rig.engine.GetDFUConnect();
    const QString active = rig.mock.activate(mobile, rig.device);
    rig.tickAfter(1);
    QVERIFY(rig.engine.st.WasOnline);

    // Hang-up refused: message 7620 with the reason, the line stays.
    QVERIFY(rig.mock.refuse(NetworkManagerMock::kManagerPath, NetworkManagerMock::kManager,
                            "DeactivateConnection", "o",
                            "org.freedesktop.NetworkManager.PermissionDenied"));
    rig.front.messages.clear();
    // The failure shows twice, in the return value and in the box.
    QVERIFY(!rig.engine.EndConnection());
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Fehlercode 7620"});
    QVERIFY(rig.front.messages[0].text.contains(
        QStringLiteral("Für diesen Vorgang fehlt die Berechtigung.")));
    QVERIFY(rig.mock.activeConnections().contains(active));

    // NetworkManager gone: the phonebook read says so.
    rig.mock.stopMock();
    rig.front.messages.clear();
    rig.engine.GetTempDFUConnect();
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Fehlercode 4626"});
    QVERIFY(rig.front.messages[0].text.contains(
        QStringLiteral("NetworkManager antwortet nicht auf dem Systembus (D-Bus).")));
    // With the service gone no active profile can be read, and the engine takes the connection as
    // ended instead of charging on.
    rig.tickAfter(1);
    QVERIFY(!rig.engine.st.WasOnline);
}

// Nearly every GSM profile dials *99#: each is its own entry with its own
// tariff, through a restart of NetworkManager and a rename.
void TestNetworkManagerEngine::profilesDiallingTheSameNumber()
{
    Rig rig;
    const QString failure = rig.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(!rig.addGsm("Mobilfunk", kHomeUuid, "*99#").isEmpty());
    const QString travel = rig.addGsm("Reise-SIM", kTravelUuid, "*99#");
    QVERIFY(!rig.mock.addProfile("Hotel-WLAN", kWifi, kWifiUuid).isEmpty());

    rig.engine.GetDFUConnect();
    QCOMPARE(rig.messagesTitled(kNewQuestion), 1);
    QVERIFY(rig.front.messages.last().text.contains(QStringLiteral(" 3 neue Verbindung(en)")));
    QCOMPARE(rig.engine.connections.count, 3);
    // Both mobile entries have the Number *99#, so only Profile, which holds the UUID, tells them
    // apart.
    QCOMPARE(rig.entry(0).Profile, kHomeUuid);
    QCOMPARE(rig.entry(1).Profile, kTravelUuid);
    QCOMPARE(rig.entry(1).Name, QStringLiteral("Reise-SIM"));
    QCOMPARE(rig.entry(1).Number, QStringLiteral("*99#"));
    QCOMPARE(rig.entry(2).Number, kWifiIdentity);
    rig.rate(0, 60);
    rig.rate(1, 120);
    QCOMPARE(rig.connectFor10s(rig.engine, travel), 1);
    QVERIFY(costIs(rig.engine.st.LastCost, 0.24));

    // NetworkManager starts again and lists the profiles in another order;
    // then the second SIM's profile is renamed.
    const QString restarted = rig.mock.restartMock();
    // The restarted mock is empty: the device and the profiles have to be added again. Paths from
    // before, such as `travel`, are not used any more, and `rig.device` is replaced because
    // connectFor10s() reads it.
    QVERIFY2(restarted.isEmpty(), qPrintable(restarted));
    rig.device = rig.mock.addDevice(QStringLiteral("wwan0"));
    QVERIFY(!rig.mock.addProfile("Hotel-WLAN", kWifi, kWifiUuid).isEmpty());
    const QString renamed = rig.addGsm("Reise-SIM", kTravelUuid, "*99#");
    const QString home = rig.addGsm("Mobilfunk", kHomeUuid, "*99#");
    NetworkManagerMock::Settings newName;
    newName["connection"]["id"] = QStringLiteral("Urlaub");
    // The kind of reply is checked because a refused Update would leave the old name in place, and
    // the checks below would then prove nothing about a rename.
    QCOMPARE(
        rig.mock
            .call(renamed, NetworkManagerMock::kProfile, "Update", {QVariant::fromValue(newName)})
            .type(),
        QDBusMessage::ReplyMessage);
    rig.front.messages.clear();
    rig.engine.GetDFUConnect();
    // Neither the new order nor the new name is news: all three UUIDs are already in the list, so
    // there is no question and no fourth entry.
    QCOMPARE(rig.front.messages.size(), 0);
    QCOMPARE(rig.engine.connections.count, 3);
    // The entry keeps the name it was created with, although the profile is now called Urlaub.
    QCOMPARE(rig.entry(1).Name, QStringLiteral("Reise-SIM"));
    QCOMPARE(rig.connectFor10s(rig.engine, renamed), 1);
    QVERIFY(costIs(rig.engine.st.LastCost, 0.24));
    QCOMPARE(rig.connectFor10s(rig.engine, home), 0);
    QVERIFY(costIs(rig.engine.st.LastCost, 0.12));
    QCOMPARE(rig.engine.connections.count, 3);
}

// The three rows differ only in when the engine first compares its stored entries with the
// profiles. The test expects the same result from each.
void TestNetworkManagerEngine::storedEntriesKeepTheirTariffs_data()
{
    QTest::addColumn<QByteArray>("reads"); // when the phonebook is read
    QTest::newRow("phonebook read at start")
        << QByteArray("[DFU]\nCheckDFUOnStart=1\n[Dialer]\nDFUNumberWarning=0\n");
    QTest::newRow("phonebook checked for dialers at start")
        << QByteArray("[DFU]\nCheckDFUOnStart=0\n[Dialer]\nDFUNumberWarning=1\n");
    QTest::newRow("met when they come up")
        << QByteArray("[DFU]\nCheckDFUOnStart=0\n[Dialer]\nDFUNumberWarning=0\n");
}

// A configuration written before entries kept their profile: each stored
// entry goes to the profile it was made for, the one of its own name among
// those that dial its number, and keeps its tariff.
void TestNetworkManagerEngine::storedEntriesKeepTheirTariffs()
{
    QFETCH(QByteArray, reads);
    Rig rig;
    const QString failure = rig.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Listed before the profile the first stored *99# entry was made for.
    const QString travel = rig.addGsm("Reise-SIM", kTravelUuid, "*99#");
    const QString home = rig.addGsm("Mobilfunk", kHomeUuid, "*99#");
    const QString hotel = rig.mock.addProfile("Hotel-WLAN", kWifi, kWifiUuid);
    // Renamed since it was stored.
    const QString news = rig.addGsm("Neu", kNewsUuid, "*77#");
    // No entry has a Profile line. `reads` brings its own section headers, so it must stand
    // between whole sections. The [Intern] values repeat what start() set, because OpenFile()
    // takes its settings from this file.
    writeProfile(rig.engine.files().configFile,
                 "[General]\nAskUser=0\n" + reads +
                     "[Intern]\nGetOnline=1\nDFUConnect=0\nAutoSave=0\n"
                     "[Connect 0]\nName=Mobilfunk\nNumber=*99#\nTimeIndex=0\nHourCost 0=60\n"
                     "[Connect 1]\nName=Hotel-WLAN\nNumber=" +
                     kWifiIdentity.toUtf8() +
                     "\nTimeIndex=0\nHourCost 0=30\n"
                     "[Connect 2]\nName=Reise-SIM\nNumber=*99#\nTimeIndex=0\nHourCost 0=120\n"
                     "[Connect 3]\nName=Alt\nNumber=*77#\nTimeIndex=0\nHourCost 0=240\n");
    QVERIFY(rig.engine.OpenFile());
    QCOMPARE(rig.messagesTitled(kNewQuestion), 0);
    QCOMPARE(rig.engine.connections.count, 4);

    // Two profiles dial *99#, so the name decides: Reise-SIM belongs to entry 2 although it is
    // listed first and entry 0 has the same number. It comes up first because in the last row
    // entries are only matched on connecting, where a wrong grab of entry 0 would show at once.
    QCOMPARE(rig.connectFor10s(rig.engine, travel), 2);
    QVERIFY(costIs(rig.engine.st.LastCost, 0.24));
    QCOMPARE(rig.connectFor10s(rig.engine, home), 0);
    QVERIFY(costIs(rig.engine.st.LastCost, 0.12));
    QCOMPARE(rig.connectFor10s(rig.engine, hotel), 1);
    // No stored entry is called Neu, but entry 3 is the only one with *77# and this is the only
    // profile that dials it. 240 Cents a minute are four a second, and twelve of those make 0.48.
    QCOMPARE(rig.connectFor10s(rig.engine, news), 3);
    QVERIFY(costIs(rig.engine.st.LastCost, 0.48));
    QCOMPARE(rig.engine.connections.count, 4);
    QCOMPARE(rig.messagesTitled(QStringLiteral("Tallix - Neue Verbindung gefunden")), 0);
    QCOMPARE(rig.entry(0).Profile, kHomeUuid);
    QCOMPARE(rig.entry(1).Profile, kWifiUuid);
    QCOMPARE(rig.entry(2).Profile, kTravelUuid);
    QCOMPARE(rig.entry(3).Profile, kNewsUuid);
    // Matching filled in the profile but left the stored name alone.
    QCOMPARE(rig.entry(3).Name, QStringLiteral("Alt"));

    // Saved with their profiles, and found by them at the next start.
    QVERIFY(rig.engine.SaveFile());
    // The bytes of the file are searched, so this shows that the UUID was really written and not
    // just kept in memory.
    const QByteArray saved = readBytes(rig.engine.files().configFile);
    QVERIFY(saved.contains("Profile=" + kTravelUuid.toUtf8()));
    const auto next = rig.nextStart();
    QVERIFY(next);
    QCOMPARE(next->connections.count, 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(next->connections.entries[static_cast<std::size_t>(i)].Profile,
                 rig.entry(i).Profile);
}

void TestNetworkManagerEngine::profileNameIsNeverANumber_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("number"); // "NM": the profile's identity
    QTest::newRow("Wi-Fi named like a premium number") << ".0190123" << kWifi << "NM";
    // The digits are those of the Number of entry 0 in the test below, so a name read as a number
    // would charge this network to that entry.
    QTest::newRow("Wi-Fi named like another entry's number") << ".490191011" << kWifi << "NM";
    QTest::newRow("mobile named like a premium number") << ".0190123"
                                                        << "gsm"
                                                        << "*99#";
}

// Anyone nearby names a network: a profile's name is never taken for the
// number it dials, neither at start nor when it comes up.
void TestNetworkManagerEngine::profileNameIsNeverANumber()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, number);
    Rig rig;
    const QString failure = rig.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    NetworkManagerMock::Settings extra;
    // A Wi-Fi profile gets no number at all; only the mobile row has a "gsm" section. All rows use
    // kWifiUuid, so the expected identity is known.
    if (number != QLatin1String("NM"))
        extra["gsm"]["number"] = number;
    const QString profile = rig.mock.addProfile(name, type, kWifiUuid, extra);
    QVERIFY(!profile.isEmpty());
    rig.engine.connections.count = 1;
    // An entry with a real number and a high price of ten Cents a second, to which the profile of
    // the second row must not be matched.
    rig.entry(0) = rig.engine.PhonebookEntry(QStringLiteral("Firmennetz"), "490191011");
    rig.rate(0, 600);
    rig.engine.settings.NoDialer = false;
    rig.engine.settings.DFUNumberWarning = true;
    rig.engine.settings.DNumberWarning = true;
    // Yes to everything: had the check asked about removing the profile, it would be gone, and the
    // two checks after GetDialerInDFU() would fail.
    rig.front.answer = [](const MessageBox&) { return MessageAnswer::Yes; };

    rig.engine.GetDialerInDFU();
    QCOMPARE(rig.front.messages.size(), 0);
    QCOMPARE(rig.mock.profiles(), QStringList{profile});

    const QString active = rig.mock.activate(profile, rig.device);
    rig.front.answer = {};
    rig.tickAfter(1);
    QVERIFY(rig.engine.st.WasOnline);
    // The profile gets a new entry at index 1 and is not charged to entry 0.
    QCOMPARE(rig.engine.st.CurrentConnect, 1);
    QCOMPARE(rig.engine.connections.count, 2);
    QCOMPARE(rig.entry(1).Name, name);
    QCOMPARE(rig.entry(1).Number, number == QLatin1String("NM") ? kWifiIdentity : number);
    rig.tickAfter(1);
    QVERIFY(rig.mock.activeConnections().contains(active));
    // The messages were not cleared since the phonebook check, so this one box is all that the
    // whole test brought up.
    QCOMPARE(rig.front.titles(), QStringList{"Tallix - Neue Verbindung gefunden"});
}

// More profiles than the list has room for: those left out are named at the
// first start, and not again while they stay the same.
void TestNetworkManagerEngine::fullListNamesTheProfilesLeftOutOnce()
{
    Rig rig;
    const QString failure = rig.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QStringList profiles;
    // Two more than fit. The texts expected below name WLAN 31 and 32, which fits a list of 30
    // places; if kConnectSlots changes, they have to change with it.
    for (int i = 1; i <= kConnectSlots + 2; ++i)
        profiles << rig.mock.addProfile(QStringLiteral("WLAN %1").arg(i), kWifi);
    // addProfile() returns an empty path on failure, so finding none means that every profile was
    // added.
    QCOMPARE(profiles.indexOf(QString()), -1);

    rig.engine.GetDFUConnect();
    QCOMPARE(rig.engine.connections.count, kConnectSlots);
    QCOMPARE(rig.messagesTitled(kListFull), 1);
    // indexOf() would give -1 if there were no such box; the count checked just before rules that
    // out.
    const QString named = rig.front.messages[rig.front.titles().indexOf(kListFull)].text;
    QVERIFY2(named.contains(QStringLiteral("Die Verbindungen \"WLAN 31\" und \"WLAN 32\" "
                                           "werden deshalb nicht aufgenommen")),
             qPrintable(named));
    // Which profiles were already named has to outlast the program, so the next start can only
    // keep quiet if this was saved.
    QVERIFY(rig.engine.SaveFile());

    rig.front.messages.clear();
    auto next = rig.nextStart();
    QVERIFY(next);
    QCOMPARE(next->connections.count, kConnectSlots);
    QCOMPARE(rig.messagesTitled(kListFull), 0);
    // One of them comes up: charged to the first entry, without a word.
    QCOMPARE(rig.connectFor10s(*next, profiles.last()), 0);
    QCOMPARE(rig.messagesTitled(kListFull), 0);
    // Saved by the second engine, so that the third start builds on its state.
    QVERIFY(next->SaveFile());
    next.reset();

    // Another one: all three are named.
    QVERIFY(!rig.mock.addProfile(QStringLiteral("WLAN 33"), kWifi).isEmpty());
    next = rig.nextStart();
    QVERIFY(next);
    // The messages were not cleared, but the count was still 0 above, so this box comes from the
    // third start.
    QCOMPARE(rig.messagesTitled(kListFull), 1);
    QVERIFY(rig.front.messages[rig.front.titles().indexOf(kListFull)].text.contains(
        QStringLiteral("\"WLAN 31\", \"WLAN 32\" und \"WLAN 33\"")));
}

// Names with a line break are stored with a blank in its place, names with
// the profile file's own characters as they are; a name the file's encoding
// cannot hold is shown changed. Each stays its own entry.
void TestNetworkManagerEngine::oddNamesRoundTrip()
{
    Rig rig;
    const QString failure = rig.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(!rig.mock.addProfile("Hotel\nWLAN", kWifi, kWifiUuid).isEmpty());
    QVERIFY(!rig.mock.addProfile("[Bar]", kWifi).isEmpty());
    QVERIFY(!rig.addGsm("x=y", kHomeUuid, "*99#").isEmpty());
    const QString semicolon = rig.addGsm("a;b", kTravelUuid, "*99#");
    QVERIFY(!rig.mock.addProfile(QStringLiteral("Gast \u2615"), kWifi).isEmpty());
    rig.engine.GetDFUConnect();
    QCOMPARE(rig.engine.connections.count, 5);
    QVERIFY(rig.engine.SaveFile());

    rig.front.messages.clear();
    const auto next = rig.nextStart();
    QVERIFY(next);
    // A name changed by saving does not make a profile new, as the entry is found again by its
    // UUID.
    QCOMPARE(rig.messagesTitled(kNewQuestion), 0);
    QCOMPARE(next->connections.count, 5);
    // Only four names for five entries: the last one cannot be stored as it is, so it is checked
    // by Profile and Number alone.
    const QStringList names{"Hotel WLAN", "[Bar]", "x=y", "a;b"};
    for (int i = 0; i < 5; ++i) {
        const ConnectEntry& e = next->connections.entries[static_cast<std::size_t>(i)];
        if (i < names.size())
            QCOMPARE(e.Name, names[i]);
        QCOMPARE(e.Profile, rig.entry(i).Profile);
        QCOMPARE(e.Number, rig.entry(i).Number);
    }
    // "a;b" and "x=y" both dial *99#; entry 3 and not 2 is charged, so the profile was told apart
    // by more than its number.
    QCOMPARE(rig.connectFor10s(*next, semicolon), 3);
}

// Runs the tests on a QCoreApplication, which needs no display. The .moc include after it has to
// stay, because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestNetworkManagerEngine)
#include "tst_networkmanagerengine.moc"
