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

int secondsOf(double d)
{
    return qRound(d * 86400);
}

struct Rig
{
    QTemporaryDir dir;
    VirtualClock clock;
    FakeFrontEnd front;
    ChargeEngine engine{clock, front, nullptr, engineFilesIn(dir.path())};
    NetworkManagerMock mock;
    std::unique_ptr<NetworkManagerDialUp> api;
    QString device;

    QString start()
    {
        const QString failure = mock.start();
        if (!failure.isEmpty())
            return failure;
        api = std::make_unique<NetworkManagerDialUp>(mock.bus());
        engine.setDialUpApi(api.get());
        engine.settings.GetOnline = 1;
        engine.settings.DFUConnect = 0;
        engine.settings.AutoSave = false;
        device = mock.addDevice(QStringLiteral("wwan0"));
        return device.isEmpty() ? QStringLiteral("no device") : QString();
    }
    ConnectEntry& entry(int i) { return engine.connections.entries[static_cast<std::size_t>(i)]; }
    void tickAfter(int seconds)
    {
        clock.advanceSeconds(seconds);
        engine.TimerTimer();
    }
    int messagesTitled(const QString& title) const { return int(front.titles().count(title)); }
};

} // namespace

class TestNetworkManagerEngine : public QObject
{
    Q_OBJECT

private slots:
    void profilesAreChargedToTheirOwnEntry();
    void limitHangsUpInNetworkManager();
    void wifiIsNeverTakenForADialer();
    void busErrorsReachTheUser();
};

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
    QCOMPARE(secondsOf(rig.engine.st.LastDuration), 5);
    QVERIFY(std::abs(rig.engine.st.LastCost - 0.12) < 1e-9);
    QVERIFY(std::abs(rig.engine.users[0].ActualCost - 0.24) < 1e-9);
    QCOMPARE(rig.engine.connections.count, 3);
}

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
    rig.engine.UpdateLimitTimes();

    const QString active = rig.mock.activate(mobile, rig.device);
    rig.tickAfter(1);
    QVERIFY(rig.engine.st.WasOnline);
    for (int i = 0; i < 10 && rig.mock.activeConnections().contains(active); ++i)
        rig.tickAfter(1);
    QVERIFY(!rig.mock.activeConnections().contains(active));
    QVERIFY(rig.front.titles().contains(QStringLiteral("Tallix - Verbindung getrennt")));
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
    const QString hotel = rig.mock.addProfile("Hotel 0190", kWifi, kWifiUuid);
    const QString premium = rig.mock.addGsmProfile("Premium", "0190123");
    rig.engine.settings.NoDialer = false;
    rig.engine.settings.DFUNumberWarning = true;
    rig.engine.settings.DNumberWarning = true;
    rig.engine.settings.ANumberWarning = QStringLiteral("0;1;2;3;4;5;6;7;8;9");
    const QString removeTitle = QStringLiteral("Tallix - DFÜ-Eintrag entfernen?");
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
    QCOMPARE(rig.mock.profiles(), QStringList{hotel});
    QCOMPARE(rig.engine.connections.count, 1);
    QCOMPARE(rig.entry(0).Name, QStringLiteral("Hotel 0190"));

    // At connection start.
    const QString wifiActive = rig.mock.activate(hotel, rig.device);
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

    const QString dialer =
        rig.mock.activate(rig.mock.addGsmProfile("Einwahl", "0900555"), rig.device);
    QVERIFY(!dialer.isEmpty());
    rig.tickAfter(1);
    QVERIFY(!rig.mock.activeConnections().contains(dialer));
    QCOMPARE(rig.messagesTitled(
                 QStringLiteral("Tallix - Dialer-Schutz bei dieser Verbindung aktiviert lassen?")),
             1);
    QVERIFY(premium != hotel);
}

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
    rig.tickAfter(1);
    QVERIFY(!rig.engine.st.WasOnline);
}

QTEST_GUILESS_MAIN(TestNetworkManagerEngine)
#include "tst_networkmanagerengine.moc"
