/*
 * Runs RouteTableProbe against a routing table and an interface tree written into a temporary
 * directory, so the results do not depend on the network of the machine. The data-driven test
 * writes one table and at most one interface flags file per row, then compares the online verdict.
 * The counter test keeps one probe alive while the files change under it, which shows what the
 * probe reads again between calls.
 */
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
    // Qt Test runs the slot ending in _data first, then the slot of the same name once per row.
    void defaultRoute_data();
    void defaultRoute();
    void missingTable();
    void countersOfTheDefaultRoutesInterface();
};

void TestRouteTableProbe::defaultRoute_data()
{
    QTest::addColumn<QByteArray>("routes");
    QTest::addColumn<QByteArray>("ppp0Flags");
    QTest::addColumn<bool>("online");
    // The address columns are hexadecimal in the byte order of a little-endian host: 0100A8C0 is
    // 192.168.0.1. A destination and mask of zero make a default route. Bit 0 of the flags column
    // says that the route is up: 0003 has it, 0002 in routeDown lacks it.
    const QByteArray defaultRoute = "ppp0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    const QByteArray localOnly = "ppp0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    const QByteArray routeDown = "ppp0\t00000000\t0100A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
    // Bit 0 of the interface flags is the up bit: 0x1091 has it set, 0x1090 does not.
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
    // An empty value stands for an interface without a directory, not for an empty flags file.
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

void TestRouteTableProbe::countersOfTheDefaultRoutesInterface()
{
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& text) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // Opening with WriteOnly truncates the table, so each call leaves exactly one default route in
    // it.
    const auto route = [&](const QByteArray& name) {
        write("route", kHeader + name + "\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n");
    };
    // Both interfaces are up and their numbers differ, so the counters alone tell which interface
    // was read.
    for (const char* name : {"eth0", "wwan0"}) {
        write(QStringLiteral("net/%1/flags").arg(QLatin1String(name)), "0x1003\n");
        write(QStringLiteral("net/%1/statistics/rx_bytes").arg(QLatin1String(name)),
              name == QByteArray("eth0") ? "5000\n" : "777\n");
        write(QStringLiteral("net/%1/statistics/tx_bytes").arg(QLatin1String(name)),
              name == QByteArray("eth0") ? "600\n" : "88\n");
    }
    route("eth0");
    RouteTableProbe probe(dir.filePath("route"), dir.filePath("net"));
    QVERIFY(!probe.byteCounters()); // nothing looked at yet
    QVERIFY(probe.isOnline());
    QCOMPARE(*probe.byteCounters(), (ByteCounters{QStringLiteral("eth0"), 5000, 600}));
    // There is no isOnline() call in between: byteCounters() itself has to read the file again to
    // get from 5000 to 6000.
    write("net/eth0/statistics/rx_bytes", "6000\n");
    QCOMPARE(probe.byteCounters()->received, quint64(6000));

    // The default route moves to another interface.
    route("wwan0");
    QVERIFY(probe.isOnline());
    QCOMPARE(*probe.byteCounters(), (ByteCounters{QStringLiteral("wwan0"), 777, 88}));

    // Offline: nothing counts.
    write("route", kHeader);
    QVERIFY(!probe.isOnline());
    QVERIFY(!probe.byteCounters());
}

QTEST_GUILESS_MAIN(TestRouteTableProbe)
#include "tst_routetableprobe.moc"
