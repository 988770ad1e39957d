#include "dialup/SimulatedNetwork.h"

#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tallix;

class TestSimulatedNetwork : public QObject
{
    Q_OBJECT

private slots:
    void onlineFollowsTheFile_data();
    void onlineFollowsTheFile();
    void readAgainOnEveryQuery();
    void missingFileIsOffline();
};

void TestSimulatedNetwork::onlineFollowsTheFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("online");
    QTest::newRow("online") << QByteArray("[Internet]\nOnline=1\n") << true;
    QTest::newRow("offline") << QByteArray("[Internet]\nOnline=0\n") << false;
    QTest::newRow("comment after value")
        << QByteArray("[Internet]\nOnline=1   ; answer of the probe\n") << true;
    QTest::newRow("commented out") << QByteArray("[Internet]\n;Online=1\n") << false;
    QTest::newRow("names ignore case") << QByteArray("[INTERNET]\r\nonline = 1\r\n") << true;
    QTest::newRow("other section") << QByteArray("[Entry Arcor]\nOnline=1\n") << false;
    QTest::newRow("garbage") << QByteArray("Online=1\n[Internet\n") << false;
}

void TestSimulatedNetwork::onlineFollowsTheFile()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, online);
    QTemporaryDir dir;
    QFile file(dir.filePath("sim.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    SimulatedNetwork network(file.fileName());
    QCOMPARE(network.isOnline(), online);
}

void TestSimulatedNetwork::readAgainOnEveryQuery()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sim.ini");
    const auto write = [&](const QByteArray& text) {
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        QVERIFY(file.commit());
    };
    write("[Internet]\nOnline=0\n");
    SimulatedNetwork network(path);
    QVERIFY(!network.isOnline());
    write("[Internet]\nOnline=1\n");
    QVERIFY(network.isOnline());
    write("[Internet]\nOnline=0\n");
    QVERIFY(!network.isOnline());
}

void TestSimulatedNetwork::missingFileIsOffline()
{
    SimulatedNetwork network(QStringLiteral("/nonexistent/sim.ini"));
    QVERIFY(!network.isOnline());
}

QTEST_GUILESS_MAIN(TestSimulatedNetwork)
#include "tst_simulatednetwork.moc"
