// The NetworkManager back end against python3-dbusmock's NetworkManager on a
// private bus.
#include "dialup/NetworkManagerDialUp.h"
#include "support/NetworkManagerMock.h"

#include <QDBusMessage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

namespace {

// The type name NetworkManager gives to Wi-Fi profiles, which have no number to dial.
const QString kWifi = QStringLiteral("802-11-wireless");
// Fixed so that the identity made from it can be written out in the tests. It begins with 0190, as
// does the number 0190123 used further down, which makes it a good probe for an identity that must
// carry no digits.
const QString kWifiUuid = QStringLiteral("01900900-0193-4000-8000-0000000000ab");

} // namespace

// Every test function, and every row of a table, runs between init and cleanup with its own mock
// and its own back end. The tests change the mock's state directly and then look at what the back
// end reports, or call the back end and look at what has changed in the mock.
class TestNetworkManagerDialUp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void phonebookListsTheProfiles();
    void numbers_data();
    void numbers();
    void identityHasNoDigits();
    void renamedProfileKeepsItsNumber();
    void profilesOfOneNameAreToldApart();
    void handleLivesWithTheActiveConnection();
    void restartedNetworkManagerEndsTheConnection();
    void connectionsNotOfTheUser_data();
    void connectionsNotOfTheUser();
    void hangUpDeactivates();
    void deleteEntryDeletesTheProfile();
    void vanishedProfile();
    void refusedCalls_data();
    void refusedCalls();
    void withoutNetworkManager();
    void hangingNetworkManagerIsWaitedForBriefly();
    void deviceStatisticsCountTheConnection();
    void deviceWithoutStatisticsCountsNothing();

private:
    // Declared before the back end, which uses its bus, so that the mock would also be destroyed
    // after it.
    std::unique_ptr<NetworkManagerMock> m_mock;
    std::unique_ptr<NetworkManagerDialUp> m_api;
    // Object path of the device that init adds; activations need it. It is valid only for the mock
    // of the current test, and a restart of the mock calls for a new device.
    QString m_device;
};

// The mock has to be running before the back end is made, since the back end is given the mock's
// bus. No profile is added here, so each test starts with an empty phone book.
void TestNetworkManagerDialUp::init()
{
    m_mock = std::make_unique<NetworkManagerMock>();
    const QString failure = m_mock->start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    m_api = std::make_unique<NetworkManagerDialUp>(m_mock->bus());
    m_device = m_mock->addDevice(QStringLiteral("eth0"));
    QVERIFY(!m_device.isEmpty());
}

void TestNetworkManagerDialUp::cleanup()
{
    // The back end goes first because it works on the bus that the mock provides.
    m_api.reset();
    m_mock.reset();
}

void TestNetworkManagerDialUp::phonebookListsTheProfiles()
{
    QVERIFY(!m_mock->addGsmProfile("Mobilfunk", "*99#").isEmpty());
    QVERIFY(!m_mock->addProfile("Hotel-WLAN", kWifi).isEmpty());
    QVERIFY(!m_mock->addProfile("lo", "loopback").isEmpty());
    QVERIFY(!m_mock->addProfile("Zuhause", "802-3-ethernet").isEmpty());
    const auto entries = m_api->enumEntries();
    QCOMPARE(entries.code, int(dialup::Success));
    // The names come in the order the profiles were added, and the loopback profile is left out
    // because it is nothing a user would dial.
    QCOMPARE(entries.value, QStringList({"Mobilfunk", "Hotel-WLAN", "Zuhause"}));
    QVERIFY(NetworkManagerDialUp::answers(m_mock->bus()));
}

void TestNetworkManagerDialUp::numbers_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("setting"); // where the number is kept, if anywhere
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("dialled");
    // What stands in for a number when a profile has none: NM: followed by the UUID with its
    // digits 0 to 9 turned into the letters g to p. From kWifiUuid, 0190 becomes ghpg and 0193
    // becomes ghpj; the hexadecimal letters, here the final ab, stay as they are.
    const QString identity = QStringLiteral("NM:ghpggpgg-ghpj-kggg-oggg-ggggggggggab");
    QTest::newRow("mobile broadband") << "gsm"
                                      << "gsm"
                                      << "*99***1#"
                                      << "*99***1#";
    // The plus sign and the spaces must come through unchanged, as nothing is normalised on the
    // way.
    QTest::newRow("mobile, number as stored") << "gsm"
                                              << "gsm"
                                              << "+49 190 123"
                                              << "+49 190 123";
    QTest::newRow("CDMA") << "cdma"
                          << "cdma"
                          << "#777"
                          << "#777";
    // The type is bluetooth but the number is kept in the gsm section, so the section to read does
    // not simply follow from the type name.
    QTest::newRow("Bluetooth DUN") << "bluetooth"
                                   << "gsm"
                                   << "*99#"
                                   << "*99#";
    QTest::newRow("mobile without number") << "gsm"
                                           << ""
                                           << "" << identity;
    QTest::newRow("PPPoE") << "pppoe"
                           << ""
                           << "" << identity;
    QTest::newRow("Wi-Fi") << kWifi << ""
                           << "" << identity;
    // A number counts only for a type that dials. A gsm section in a Wi-Fi profile is ignored, and
    // the identity is given instead of 0190.
    QTest::newRow("Wi-Fi with a stray number") << kWifi << "gsm"
                                               << "0190" << identity;
    QTest::newRow("Ethernet") << "802-3-ethernet"
                              << ""
                              << "" << identity;
    QTest::newRow("VPN") << "vpn"
                         << ""
                         << "" << identity;
}

void TestNetworkManagerDialUp::numbers()
{
    QFETCH(QString, type);
    QFETCH(QString, setting);
    QFETCH(QString, number);
    QFETCH(QString, dialled);
    NetworkManagerMock::Settings extra;
    // Without a section name no section is created at all, so these rows test a profile where the
    // number is absent rather than empty.
    if (!setting.isEmpty())
        extra[setting][QStringLiteral("number")] = number;
    QVERIFY(!m_mock->addProfile("Profil", type, kWifiUuid, extra).isEmpty());
    const auto properties = m_api->getEntryProperties("Profil");
    QCOMPARE(properties.code, int(dialup::Success));
    QCOMPARE(properties.value.dialled(), dialled);
    // A name that no profile bears is an error of its own and does not yield an empty number.
    QCOMPARE(m_api->getEntryProperties("Anderes Profil").code, int(dialup::EntryNotFound));
}

void TestNetworkManagerDialUp::identityHasNoDigits()
{
    static const QRegularExpression digit(QStringLiteral("\\d"));
    QSet<QString> identities;
    // Random UUIDs reach digits in every position, which the single fixed UUID above cannot do.
    for (int i = 0; i < 200; ++i) {
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString identity = NetworkManagerDialUp::identityOf(uuid);
        QVERIFY2(!identity.contains(digit), qPrintable(identity));
        // The prefix NM: alone has three characters, so something made from the UUID must follow
        // it.
        QVERIFY(identity.size() > 3);
        identities.insert(identity);
    }
    QCOMPARE(identities.size(), 200); // one UUID, one identity
}

void TestNetworkManagerDialUp::renamedProfileKeepsItsNumber()
{
    const QString path = m_mock->addProfile("Hotel", kWifi, kWifiUuid);
    QVERIFY(!path.isEmpty());
    const QString before = m_api->getEntryProperties("Hotel").value.dialled();
    NetworkManagerMock::Settings renamed;
    // Only the name is sent. The identity comes from the UUID, so it must be the same after the
    // renaming, while the old name is no longer found.
    renamed["connection"]["id"] = QStringLiteral("Hotel am See");
    QCOMPARE(
        m_mock->call(path, NetworkManagerMock::kProfile, "Update", {QVariant::fromValue(renamed)})
            .type(),
        QDBusMessage::ReplyMessage);
    QCOMPARE(m_api->getEntryProperties("Hotel").code, int(dialup::EntryNotFound));
    const auto after = m_api->getEntryProperties("Hotel am See");
    QCOMPARE(after.code, int(dialup::Success));
    QCOMPARE(after.value.dialled(), before);
}

// Two profiles of the same name: listed, read, followed and deleted each by
// its UUID.
void TestNetworkManagerDialUp::profilesOfOneNameAreToldApart()
{
    const QString first = QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d");
    const QString second = QStringLiteral("1b2c3d4e-5f60-4718-8293-a4b5c6d7e8f9");
    NetworkManagerMock::Settings premium;
    premium["gsm"]["number"] = QStringLiteral("0190123");
    NetworkManagerMock::Settings plain;
    plain["gsm"]["number"] = QStringLiteral("*99#");
    const QString plainPath = m_mock->addProfile("Mobilfunk", "gsm", first, plain);
    const QString premiumPath = m_mock->addProfile("Mobilfunk", "gsm", second, premium);
    QVERIFY(!m_mock->addProfile("lo", "loopback").isEmpty());
    const auto entries = m_api->listEntries();
    QCOMPARE(entries.code, int(dialup::Success));
    // Each item carries name and UUID, and only the UUID tells these two apart. The loopback
    // profile added last is missing here but still counts among the mock's profiles below.
    QCOMPARE(entries.value, (QList<PhonebookItem>{{"Mobilfunk", first}, {"Mobilfunk", second}}));
    QCOMPARE(m_api->entryNumber(entries.value[0]).value.dialled(), QStringLiteral("*99#"));
    QCOMPARE(m_api->entryNumber(entries.value[1]).value.dialled(), QStringLiteral("0190123"));
    // The name fits two profiles but the UUID fits none. The answer must be that there is no such
    // entry, not the number of a namesake.
    QCOMPARE(
        m_api->entryNumber({"Mobilfunk", QStringLiteral("2c3d4e5f-6071-4829-93a4-b5c6d7e8f90a")})
            .code,
        int(dialup::EntryNotFound));

    // The second of the two is activated, so a lookup by name that stops at the first match would
    // report the wrong entry.
    QVERIFY(!m_mock->activate(premiumPath, m_device).isEmpty());
    const auto active = m_api->enumConnections();
    QCOMPARE(active.value.size(), 1);
    QCOMPARE(active.value[0].entry(), entries.value[1]);

    QCOMPARE(m_api->deletePhonebookEntry(entries.value[1]), int(dialup::Success));
    // Two of three remain: the plain profile and the loopback one.
    QCOMPARE(m_mock->profiles().size(), 2);
    QVERIFY(m_mock->profiles().contains(plainPath));
    // Deleting the same item again must fail although a profile of that name still exists;
    // otherwise the namesake would be lost. The next line confirms that it is still there.
    QCOMPARE(m_api->deletePhonebookEntry(entries.value[1]), int(dialup::EntryNotFound));
    QCOMPARE(m_api->entryNumber(entries.value[0]).value.dialled(), QStringLiteral("*99#"));
}

void TestNetworkManagerDialUp::handleLivesWithTheActiveConnection()
{
    const QString hotel = m_mock->addProfile("Hotel-WLAN", kWifi);
    QVERIFY(!m_mock->addGsmProfile("Mobilfunk", "*99#").isEmpty());
    // A profile that is merely stored is not a connection.
    QCOMPARE(m_api->enumConnections().value.size(), 0);

    const QString active = m_mock->activate(hotel, m_device);
    QVERIFY(!active.isEmpty());
    const auto listed = m_api->enumConnections();
    QCOMPARE(listed.code, int(dialup::Success));
    QCOMPARE(listed.value.size(), 1);
    QCOMPARE(listed.value[0].entryName, QStringLiteral("Hotel-WLAN"));
    const ConnectionHandle first = listed.value[0].handle;
    QVERIFY(!first.isNull());
    QCOMPARE(m_api->getConnectStatus(first).code, int(dialup::Success));
    QCOMPARE(m_api->getConnectStatus(first).value, ConnectState::Connected);
    // Listing again must give the same handle for as long as the connection stays up, because
    // callers keep it between listings.
    QCOMPARE(m_api->enumConnections().value.value(0).handle, first);

    // Deactivated and listed without it; its handle is not asked about.
    QVERIFY(m_mock->deactivate(active));
    QCOMPARE(m_api->enumConnections().value.size(), 0);

    // Up again (the mock reuses the object path): a new connection.
    QCOMPARE(m_mock->activate(hotel, m_device), active);
    const auto again = m_api->enumConnections();
    QCOMPARE(again.value.size(), 1);
    // The object path is the same as before, so a handle derived from the path alone would fail
    // here.
    QVERIFY(again.value[0].handle != first);
    // The old handle stays invalid even though a connection exists at its path again.
    QCOMPARE(m_api->getConnectStatus(first).code, int(dialup::InvalidHandle));

    // NetworkManager reports it deactivated before the object goes.
    QCOMPARE(m_mock
                 ->call(active, "org.freedesktop.DBus.Properties", "Set",
                        {"org.freedesktop.NetworkManager.Connection.Active", "State",
                         QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(4))))})
                 .type(),
             QDBusMessage::ReplyMessage);
    // The object still exists, so the handle is valid and the call succeeds; it is the state that
    // says disconnected. The listing, however, leaves such a connection out already.
    const auto status = m_api->getConnectStatus(again.value[0].handle);
    QCOMPARE(status.code, int(dialup::Success));
    QCOMPARE(status.value, ConnectState::Disconnected);
    QCOMPARE(m_api->enumConnections().value.size(), 0);
}

// A NetworkManager started anew numbers its active connections from the
// start again: the same object path is another connection.
void TestNetworkManagerDialUp::restartedNetworkManagerEndsTheConnection()
{
    const QString active =
        m_mock->activate(m_mock->addProfile("Hotel-WLAN", kWifi, kWifiUuid), m_device);
    const auto listed = m_api->enumConnections();
    QCOMPARE(listed.value.size(), 1);
    // The restart takes the device and the profile with it, so both are added again below.
    const QString failure = m_mock->restartMock();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString device = m_mock->addDevice(QStringLiteral("eth0"));
    // Path, name and UUID are now equal to those before the restart, so none of them can tell the
    // old connection from the new one.
    QCOMPARE(m_mock->activate(m_mock->addProfile("Hotel-WLAN", kWifi, kWifiUuid), device), active);
    // Asked before the new listing, so that the old handle is seen to be invalid without a listing
    // having come in between.
    QCOMPARE(m_api->getConnectStatus(listed.value[0].handle).code, int(dialup::InvalidHandle));
    const auto again = m_api->enumConnections();
    QCOMPARE(again.value.size(), 1);
    QVERIFY(again.value[0].handle != listed.value[0].handle);
}

void TestNetworkManagerDialUp::connectionsNotOfTheUser_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<uint>("stateFlags"); // 0: the property is left out
    QTest::addColumn<bool>("listed");
    QTest::newRow("Wi-Fi") << kWifi << 0u << true;
    // These flags must not hide a connection. The bridge row below has the same bits with 0x80
    // added and is left out.
    QTest::newRow("Wi-Fi, activated by NetworkManager") << kWifi << 0x5u << true;
    // No flags are set here, so the loopback connection has to be left out on account of its type.
    QTest::newRow("loopback") << "loopback" << 0u << false;
    QTest::newRow("bridge of another program") << "bridge" << 0x85u << false;
}

void TestNetworkManagerDialUp::connectionsNotOfTheUser()
{
    QFETCH(QString, type);
    QFETCH(uint, stateFlags);
    QFETCH(bool, listed);
    const QString active = m_mock->activate(m_mock->addProfile("Profil", type), m_device);
    QVERIFY(!active.isEmpty());
    // In the rows with 0 the property does not exist on the object, and a Wi-Fi connection without
    // it must still be listed.
    if (stateFlags != 0)
        QVERIFY(m_mock->addProperty(active, "org.freedesktop.NetworkManager.Connection.Active",
                                    "StateFlags", QVariant::fromValue(stateFlags)));
    QCOMPARE(m_api->enumConnections().value.size(), listed ? 1 : 0);
}

void TestNetworkManagerDialUp::hangUpDeactivates()
{
    const QString active = m_mock->activate(m_mock->addGsmProfile("Mobilfunk", "*99#"), m_device);
    const auto listed = m_api->enumConnections();
    QCOMPARE(listed.value.size(), 1);
    QCOMPARE(m_api->hangUp(listed.value[0].handle), int(dialup::Success));
    // The mock is asked as well, since a return code of success alone would not show that the
    // connection has ended.
    QVERIFY(!m_mock->activeConnections().contains(active));
    QCOMPARE(m_api->getConnectStatus(listed.value[0].handle).code, int(dialup::InvalidHandle));
    // Hanging up twice, or with a null handle, is reported as an invalid handle and not as
    // success.
    QCOMPARE(m_api->hangUp(listed.value[0].handle), int(dialup::InvalidHandle));
    QCOMPARE(m_api->hangUp(ConnectionHandle{}), int(dialup::InvalidHandle));
}

void TestNetworkManagerDialUp::deleteEntryDeletesTheProfile()
{
    const QString premium = m_mock->addGsmProfile("Premium", "0190123");
    const QString hotel = m_mock->addProfile("Hotel", kWifi);
    QCOMPARE(m_api->enumEntries().value, QStringList({"Premium", "Hotel"}));
    QCOMPARE(m_api->deleteEntry("Premium"), int(dialup::Success));
    // Only the named profile may go. The second attempt must then find nothing and leave the other
    // profile alone.
    QCOMPARE(m_mock->profiles(), QStringList{hotel});
    QCOMPARE(m_api->deleteEntry("Premium"), int(dialup::EntryNotFound));
    QCOMPARE(m_mock->profiles(), QStringList{hotel});
    QVERIFY(!premium.isEmpty());
}

// A profile that goes between the listing and the reading of it.
void TestNetworkManagerDialUp::vanishedProfile()
{
    const QString hotel = m_mock->addProfile("Hotel", kWifi);
    const QString home = m_mock->addProfile("Zuhause", "802-3-ethernet");
    QCOMPARE(m_api->enumEntries().value, QStringList({"Hotel", "Zuhause"}));
    // Deleted behind the back end's back after it has listed the profile, so an answer from the
    // earlier listing would be wrong.
    QVERIFY(m_mock->deleteProfile(hotel));
    QCOMPARE(m_api->getEntryProperties("Hotel").code, int(dialup::EntryNotFound));
    QCOMPARE(m_api->deleteEntry("Hotel"), int(dialup::EntryNotFound));

    // Listed, then gone when its settings are asked for: left out.
    QVERIFY(m_mock->refuse(home, NetworkManagerMock::kProfile, "GetSettings", "",
                           "org.freedesktop.DBus.Error.UnknownMethod"));
    const auto entries = m_api->enumEntries();
    // One profile that cannot be read does not spoil the listing: the call succeeds and the
    // profile is missing from the result. As Hotel is already deleted, the list is empty.
    QCOMPARE(entries.code, int(dialup::Success));
    QCOMPARE(entries.value, QStringList());
    QCOMPARE(m_api->getEntryProperties("Zuhause").code, int(dialup::EntryNotFound));
}

void TestNetworkManagerDialUp::refusedCalls_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("code");
    // Common beginning of the error names. Errors from the settings service have Settings. after
    // it, so a refusal comes under two names, and both must lead to AccessDenied.
    const QString nm = QStringLiteral("org.freedesktop.NetworkManager.");
    QTest::newRow("hang-up not permitted")
        << "hangUp" << nm + "PermissionDenied" << int(dialup::AccessDenied);
    QTest::newRow("hang-up, bus policy")
        << "hangUp"
        << "org.freedesktop.DBus.Error.AccessDenied" << int(dialup::AccessDenied);
    // NetworkManager no longer knows the connection, which for the caller is the same as a handle
    // that has expired.
    QTest::newRow("hang-up of a connection gone")
        << "hangUp" << nm + "ConnectionNotActive" << int(dialup::InvalidHandle);
    QTest::newRow("hang-up fails") << "hangUp" << nm + "Failed" << int(dialup::BusRefused);
    QTest::newRow("deletion not permitted")
        << "delete" << nm + "Settings.PermissionDenied" << int(dialup::AccessDenied);
    // A general failure depends on the call: while deleting it becomes DeleteFailed, whereas
    // hanging up and listing give BusRefused.
    QTest::newRow("deletion fails")
        << "delete" << nm + "Settings.Failed" << int(dialup::DeleteFailed);
    QTest::newRow("listing refused")
        << "enumEntries" << nm + "Settings.PermissionDenied" << int(dialup::AccessDenied);
    QTest::newRow("listing fails") << "enumEntries" << nm + "Failed" << int(dialup::BusRefused);
}

void TestNetworkManagerDialUp::refusedCalls()
{
    QFETCH(QString, call);
    QFETCH(QString, error);
    QFETCH(int, code);
    const QString profile = m_mock->addGsmProfile("Mobilfunk", "*99#");
    const QString active = m_mock->activate(profile, m_device);
    // The handle is fetched before anything is refused, so that the refusal hits only the call
    // under test.
    const auto listed = m_api->enumConnections();
    QCOMPARE(listed.value.size(), 1);
    if (call == "hangUp") {
        // From here on the mock answers this method with the given error. The o is the method's
        // D-Bus signature, one object path.
        QVERIFY(m_mock->refuse(NetworkManagerMock::kManagerPath, NetworkManagerMock::kManager,
                               "DeactivateConnection", "o", error));
        QCOMPARE(m_api->hangUp(listed.value[0].handle), code);
        // After a refusal the connection must still be up, and in the next branch the profile must
        // still be stored.
        QVERIFY(m_mock->activeConnections().contains(active));
    } else if (call == "delete") {
        QVERIFY(m_mock->refuse(profile, NetworkManagerMock::kProfile, "Delete", "", error));
        QCOMPARE(m_api->deleteEntry("Mobilfunk"), code);
        QCOMPARE(m_mock->profiles(), QStringList{profile});
    } else {
        QVERIFY(m_mock->refuse(NetworkManagerMock::kSettingsPath,
                               "org.freedesktop.NetworkManager.Settings", "ListConnections", "",
                               error));
        QCOMPARE(m_api->enumEntries().code, code);
    }
    // Every code in the table needs a text of its own; this is how the text for an unknown code
    // begins.
    QVERIFY(!DialUpApi::errorText(code).startsWith("Unbekannter Fehler"));
}

void TestNetworkManagerDialUp::withoutNetworkManager()
{
    QVERIFY(!m_mock->addGsmProfile("Mobilfunk", "*99#").isEmpty());
    // Succeeds first, so the failures below come from stopping the mock and not from a back end
    // that never worked. Nor may the earlier list be handed out again.
    const auto listed = m_api->enumEntries();
    QCOMPARE(listed.code, int(dialup::Success));
    m_mock->stopMock();
    QVERIFY(!NetworkManagerDialUp::answers(m_mock->bus()));
    QCOMPARE(m_api->enumEntries().code, int(dialup::NoNetworkManager));
    QCOMPARE(m_api->enumConnections().code, int(dialup::NoNetworkManager));
    QCOMPARE(m_api->getEntryProperties("Mobilfunk").code, int(dialup::NoNetworkManager));
    QCOMPARE(m_api->deleteEntry("Mobilfunk"), int(dialup::NoNetworkManager));

    // No bus at all.
    const QDBusConnection none(QStringLiteral("no such bus"));
    QVERIFY(!NetworkManagerDialUp::answers(none));
    // Even without a connected bus the object can be made and called; each call reports that
    // NetworkManager is missing.
    NetworkManagerDialUp lonely(none);
    QCOMPARE(lonely.enumEntries().code, int(dialup::NoNetworkManager));
    QCOMPARE(lonely.enumConnections().code, int(dialup::NoNetworkManager));
}

namespace {

// Watches, through dbus-monitor, which methods are called on NetworkManager.
// Markers (calls the test sends itself) frame what is counted, so nothing
// depends on how fast the monitor sees the bus.
class NetworkManagerCallWatch
{
public:
    // Only starts the monitor and does not wait for it; the first marker shows when it is
    // listening. The mock is kept by reference and must outlive the watch. The match rule lets
    // through only method calls addressed to NetworkManager.
    explicit NetworkManagerCallWatch(NetworkManagerMock& mock) : m_mock(mock)
    {
        m_monitor.start(QStringLiteral("dbus-monitor"),
                        {QStringLiteral("--address"), mock.address(),
                         QStringLiteral("type='method_call',destination='%1'")
                             .arg(NetworkManagerMock::kService)});
    }
    // Waits for the end of the process after killing it, since a QProcess should not be destroyed
    // while its program is running.
    ~NetworkManagerCallWatch()
    {
        m_monitor.kill();
        m_monitor.waitForFinished();
    }

    // Sends the marker `name` until the monitor has seen it; false if it
    // never does.
    bool mark(const QString& name)
    {
        // A marker sent before the monitor listens is lost, hence the repeats. Each round waits up
        // to 100 ms for output, so 600 rounds give up after about a minute.
        for (int attempt = 0; attempt < 600; ++attempt) {
            QDBusMessage marker =
                QDBusMessage::createMethodCall(NetworkManagerMock::kService, QStringLiteral("/"),
                                               QStringLiteral("test.Marker"), name);
            // The marker must not cause the bus to start a NetworkManager when none is running.
            marker.setAutoStartService(false);
            m_mock.bus().send(marker);
            m_monitor.waitForReadyRead(100);
            // Output may arrive in pieces, so it is collected and the whole of it is searched. A
            // marker name therefore has to be new for each call: one seen earlier would be found
            // at once.
            m_seen += QString::fromLocal8Bit(m_monitor.readAll());
            if (m_seen.contains(QStringLiteral("member=") + name))
                return true;
        }
        return false;
    }

    // The NetworkManager methods called between the markers `from` and `to`.
    QStringList callsBetween(const QString& from, const QString& to) const
    {
        // Both markers must have been seen, `from` before `to`. The first occurrence of each one
        // counts.
        const qsizetype begin = m_seen.indexOf(QStringLiteral("member=") + from);
        const qsizetype end = m_seen.indexOf(QStringLiteral("member=") + to);
        QStringList calls;
        static const QRegularExpression member(QStringLiteral("member=(\\w+)"));
        auto match = member.globalMatch(m_seen.mid(begin, end - begin));
        while (match.hasNext()) {
            const QString name = match.next().captured(1);
            // The cut-out text starts with the marker itself, and more copies may follow because
            // mark repeats it. None of them is a call by the back end.
            if (name != from)
                calls << name;
        }
        return calls;
    }

private:
    NetworkManagerMock& m_mock;
    QProcess m_monitor;
    // All output read so far; it is never shortened, so earlier markers can still be found.
    QString m_seen;
};

} // namespace

void TestNetworkManagerDialUp::hangingNetworkManagerIsWaitedForBriefly()
{
    // The mock hangs far longer than the call waits.
    QVERIFY(m_mock->hang(NetworkManagerMock::kSettingsPath,
                         "org.freedesktop.NetworkManager.Settings", "ListConnections", "", 20));
    // A back end of its own with a wait of 1500 ms, against the 20 seconds for which the mock
    // holds back its answer.
    NetworkManagerDialUp api(m_mock->bus(), 1500);
    NetworkManagerCallWatch watch(*m_mock);
    // The monitor must be listening before the call is made, or the call could go by unseen.
    QVERIFY2(watch.mark(QStringLiteral("Begin")), "dbus-monitor sees nothing");
    // Given up before the mock answers: an answer would have been a list.
    QCOMPARE(api.enumEntries().code, int(dialup::BusTimeout));
    // Seen although the mock may still be hanging, because the monitor reads the calls on the bus
    // and needs no answer to them.
    QVERIFY(watch.mark(QStringLiteral("TimedOut")));
    // Exactly one call: the listing is not repeated after the timeout, and no other method is
    // tried.
    QCOMPARE(watch.callsBetween(QStringLiteral("Begin"), QStringLiteral("TimedOut")),
             QStringList{QStringLiteral("ListConnections")});
    // Right after, the calls fail without asking NetworkManager again.
    QCOMPARE(api.enumConnections().code, int(dialup::BusTimeout));
    QCOMPARE(api.getEntryProperties("Mobilfunk").code, int(dialup::BusTimeout));
    QVERIFY(watch.mark(QStringLiteral("End")));
    // An empty list shows that the two timeouts just reported came without a call, so the caller
    // does not wait 1500 ms for each of them.
    QCOMPARE(watch.callsBetween(QStringLiteral("TimedOut"), QStringLiteral("End")), QStringList());
}

namespace {
const QString kStatistics = QStringLiteral("org.freedesktop.NetworkManager.Device.Statistics");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace

void TestNetworkManagerDialUp::deviceStatisticsCountTheConnection()
{
    // A device that keeps no statistics until a refresh rate is set.
    QVERIFY(m_mock->addProperty(m_device, kStatistics, "RefreshRateMs", QVariant::fromValue(0u)));
    QVERIFY(m_mock->addProperty(m_device, kStatistics, "RxBytes",
                                QVariant::fromValue(qulonglong(5000))));
    QVERIFY(m_mock->addProperty(m_device, kStatistics, "TxBytes",
                                QVariant::fromValue(qulonglong(600))));
    m_mock->activate(m_mock->addGsmProfile("Mobilfunk", "*99#"), m_device);
    const auto listed = m_api->enumConnections();
    QCOMPARE(listed.value.size(), 1);
    const ConnectionHandle handle = listed.value[0].handle;

    // The first request already gives the current counts and also sets the refresh rate, which is
    // 0 until then.
    const std::optional<ByteCounters> first = m_api->byteCounters(handle);
    QVERIFY(first);
    // The counts come with the path of the device they belong to.
    QCOMPARE(*first, (ByteCounters{m_device, 5000, 600}));
    const QDBusMessage rate = m_mock->call(m_device, kProperties, QStringLiteral("Get"),
                                           {kStatistics, QStringLiteral("RefreshRateMs")});
    // Get wraps the property in a variant, which has to be unwrapped before the number can be
    // read.
    QCOMPARE(rate.arguments().value(0).value<QDBusVariant>().variant().toUInt(),
             NetworkManagerDialUp::kStatisticsRefreshMs);

    // NetworkManager's notices bring the new counts.
    QVariantMap changed;
    // Larger than 4294967295, so a count kept in 32 bits anywhere on the way would show up here.
    changed[QStringLiteral("RxBytes")] = QVariant::fromValue(qulonglong(123456789012));
    changed[QStringLiteral("TxBytes")] = QVariant::fromValue(qulonglong(700));
    QCOMPARE(m_mock
                 ->call(m_device, NetworkManagerMock::kMock, QStringLiteral("UpdateProperties"),
                        {kStatistics, changed})
                 .type(),
             QDBusMessage::ReplyMessage);
    // The notices arrive as signals and need the event loop, which this macro keeps running while
    // it tries again. The empty default keeps a try without counters from reading an empty
    // optional.
    QTRY_COMPARE_WITH_TIMEOUT(m_api->byteCounters(handle).value_or(ByteCounters{}).received,
                              quint64(123456789012), 30000);
    // Both counts were changed in one update, so once the received bytes have arrived the sent
    // bytes are compared without waiting.
    QCOMPARE(m_api->byteCounters(handle)->sent, quint64(700));

    // Gone with the connection.
    QVERIFY(m_mock->deactivate(m_mock->activeConnections().value(0)));
    QCOMPARE(m_api->getConnectStatus(handle).code, int(dialup::InvalidHandle));
    // No counters at all, rather than the last known ones, once the handle is invalid; a null
    // handle is treated alike.
    QVERIFY(!m_api->byteCounters(handle));
    QVERIFY(!m_api->byteCounters(ConnectionHandle{}));
}

void TestNetworkManagerDialUp::deviceWithoutStatisticsCountsNothing()
{
    m_mock->activate(m_mock->addGsmProfile("Mobilfunk", "*99#"), m_device);
    const auto listed = m_api->enumConnections();
    QCOMPARE(listed.value.size(), 1);
    // The device has none of the statistics properties. The result must be empty and not a pair of
    // zeros, which would look like a connection without traffic.
    QVERIFY(!m_api->byteCounters(listed.value[0].handle));
    // Asked again, it still answers, and the connection goes on.
    QVERIFY(!m_api->byteCounters(listed.value[0].handle));
    // Missing statistics must not be taken for a lost connection.
    QCOMPARE(m_api->getConnectStatus(listed.value[0].handle).value, ConnectState::Connected);
}

// Runs with a QCoreApplication: D-Bus signals and processes need an event loop but no display.
QTEST_GUILESS_MAIN(TestNetworkManagerDialUp)
#include "tst_networkmanagerdialup.moc"
