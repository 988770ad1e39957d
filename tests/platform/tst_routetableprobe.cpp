#include "platform/RouteTableProbe.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace tallix;

namespace {
const QByteArray kHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
}

class TestRouteTableProbe : public QObject
{
    Q_OBJECT

private slots:
    void defaultRoute_data();
    void defaultRoute();
    void missingTable();
};

void TestRouteTableProbe::defaultRoute_data()
{
    QTest::addColumn<QByteArray>("routes");
    QTest::addColumn<QByteArray>("ppp0Flags");
    QTest::addColumn<bool>("online");
    const QByteArray defaultRoute = "ppp0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    const QByteArray localOnly = "ppp0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    const QByteArray routeDown = "ppp0\t00000000\t0100A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
    QTest::newRow("default route, interface up") << defaultRoute << QByteArray("0x1091\n") << true;
    QTest::newRow("interface down") << defaultRoute << QByteArray("0x1090\n") << false;
    QTest::newRow("interface unknown") << defaultRoute << QByteArray() << false;
    QTest::newRow("no default route") << localOnly << QByteArray("0x1091\n") << false;
    QTest::newRow("route not up") << routeDown << QByteArray("0x1091\n") << false;
    QTest::newRow("path in interface name")
        << QByteArray("../ppp0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n")
        << QByteArray("0x1091\n") << false;
}

void TestRouteTableProbe::defaultRoute()
{
    QFETCH(QByteArray, routes);
    QFETCH(QByteArray, ppp0Flags);
    QFETCH(bool, online);
    QTemporaryDir dir;
    QFile table(dir.filePath("route"));
    QVERIFY(table.open(QIODevice::WriteOnly));
    table.write(kHeader + routes);
    table.close();
    if (!ppp0Flags.isEmpty()) {
        QVERIFY(QDir(dir.path()).mkpath("net/ppp0"));
        QFile flags(dir.filePath("net/ppp0/flags"));
        QVERIFY(flags.open(QIODevice::WriteOnly));
        flags.write(ppp0Flags);
    }
    RouteTableProbe probe(table.fileName(), dir.filePath("net"));
    QVERIFY(probe.available());
    QCOMPARE(probe.isOnline(), online);
}

void TestRouteTableProbe::missingTable()
{
    RouteTableProbe probe(QStringLiteral("/nonexistent/route"), QStringLiteral("/nonexistent"));
    QVERIFY(!probe.available());
    QVERIFY(!probe.isOnline());
}

QTEST_GUILESS_MAIN(TestRouteTableProbe)
#include "tst_routetableprobe.moc"
