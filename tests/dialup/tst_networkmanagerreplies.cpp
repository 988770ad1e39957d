// What the NetworkManager back end reads from NetworkManager's replies, for
// values of the expected and of other types.
#include "dialup/NetworkManagerReplies.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTest>

using namespace tallix;
namespace nm = tallix::networkmanager;

class TestNetworkManagerReplies : public QObject
{
    Q_OBJECT

private slots:
    void otherTypesReadAsNothing_data();
    void otherTypesReadAsNothing();
    void expectedTypesAreRead();
};

void TestNetworkManagerReplies::otherTypesReadAsNothing_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("no argument") << QVariant();
    QTest::newRow("text") << QVariant(QStringLiteral("/org/freedesktop/NetworkManager"));
    QTest::newRow("number") << QVariant::fromValue(7u);
    QTest::newRow("list of texts") << QVariant(QStringList{QStringLiteral("/a")});
    QTest::newRow("variant") << QVariant::fromValue(QDBusVariant(QStringLiteral("x")));
    // What a QVariant of an argument holds that came from no message.
    QTest::newRow("argument of no message") << QVariant::fromValue(QDBusArgument());
}

// A reply of another shape than asked for (another NetworkManager version,
// something else owning its name) reads as empty; reading the settings of
// such a reply crashed.
void TestNetworkManagerReplies::otherTypesReadAsNothing()
{
    QFETCH(QVariant, value);
    QVERIFY(nm::settings(value).isEmpty());
    QVERIFY(nm::properties(value).isEmpty());
    QVERIFY(nm::objectPaths(value).isEmpty());
    QVERIFY(!nm::isDeactivated(value));
    const nm::ActiveConnection active = nm::activeConnection(nm::properties(value));
    QVERIFY(!active.ignored);
    QVERIFY(active.profilePath.isEmpty());
}

void TestNetworkManagerReplies::expectedTypesAreRead()
{
    nm::Settings settings;
    settings[QStringLiteral("connection")] = {{QStringLiteral("type"), QStringLiteral("gsm")},
                                              {QStringLiteral("id"), QStringLiteral("Mobil")}};
    settings[QStringLiteral("gsm")] = {{QStringLiteral("number"), QStringLiteral("*99#")}};
    const nm::Settings read = nm::settings(QVariant::fromValue(settings));
    QCOMPARE(read, settings);
    QCOMPARE(nm::storedNumber(read), QStringLiteral("*99#"));

    const QList<QDBusObjectPath> paths = {QDBusObjectPath(QStringLiteral("/a/1")),
                                          QDBusObjectPath(QStringLiteral("/a/2"))};
    QCOMPARE(nm::objectPaths(QVariant::fromValue(QDBusVariant(QVariant::fromValue(paths)))),
             (QList<QString>{QStringLiteral("/a/1"), QStringLiteral("/a/2")}));

    const QVariantMap properties = {
        {QStringLiteral("State"), 4u},
        {QStringLiteral("Id"), QStringLiteral("Mobil")},
        {QStringLiteral("Connection"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/p")))},
        {QStringLiteral("RxBytes"), QVariant::fromValue(qulonglong(5))},
        {QStringLiteral("TxBytes"), QVariant::fromValue(QDBusVariant(qulonglong(7)))}};
    const nm::ActiveConnection active = nm::activeConnection(nm::properties(QVariant(properties)));
    QVERIFY(active.ignored); // deactivated
    QCOMPARE(active.id, QStringLiteral("Mobil"));
    QCOMPARE(active.profilePath, QStringLiteral("/p"));
    const nm::Statistics counts = nm::statistics(properties);
    QCOMPARE(counts.received, std::optional<quint64>(5));
    QCOMPARE(counts.sent, std::optional<quint64>(7));
    QVERIFY(nm::isDeactivated(QVariant::fromValue(QDBusVariant(4u))));
}

QTEST_GUILESS_MAIN(TestNetworkManagerReplies)
#include "tst_networkmanagerreplies.moc"
