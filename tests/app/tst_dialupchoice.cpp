/*
 * Checks how chooseDialUp turns the wish from the command line and two findings, whether
 * NetworkManager answers and whether pppd is installed, into a back end or an error text. The
 * findings are passed in as plain values, so the test needs neither a system bus nor pppd. A row
 * expects either a kind with an empty error or no kind with a text.
 */
#include "app/DialUpChoice.h"

#include <QTest>

using namespace tallix;

class TestDialUpChoice : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
};

void TestDialUpChoice::choice_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<bool>("networkManager");
    QTest::addColumn<bool>("pppd");
    QTest::addColumn<int>("kind"); // -1: the start ends
    QTest::addColumn<QString>("error");
    const int nm = int(DialUpKind::NetworkManager);
    const int pppd = int(DialUpKind::Pppd);
    const QString noNm = QStringLiteral("NetworkManager antwortet nicht auf dem Systembus (D-Bus). "
                                        "Die Option --dialup nm kann deshalb nicht verwendet "
                                        "werden.\nDas Programm wird beendet.");
    const QString noPppd = QStringLiteral("Das Programm pppd ist nicht installiert. Die Option "
                                          "--dialup pppd kann deshalb nicht verwendet werden.\n"
                                          "Das Programm wird beendet.");
    QTest::newRow("NetworkManager answers") << "" << true << true << nm << "";
    QTest::newRow("NetworkManager silent") << "" << false << true << pppd << "";
    // Without a wish, a missing pppd is no error here, unlike in the last row.
    QTest::newRow("neither: pppd, as before") << "" << false << false << pppd << "";
    QTest::newRow("nm asked for") << "nm" << true << false << nm << "";
    // An explicit wish has no fallback: pppd is there, yet no kind is chosen.
    QTest::newRow("nm asked for, silent") << "nm" << false << true << -1 << noNm;
    QTest::newRow("pppd asked for beside NetworkManager") << "pppd" << true << true << pppd << "";
    QTest::newRow("pppd asked for, not installed") << "pppd" << true << false << -1 << noPppd;
}

void TestDialUpChoice::choice()
{
    QFETCH(QString, wanted);
    QFETCH(bool, networkManager);
    QFETCH(bool, pppd);
    QFETCH(int, kind);
    QFETCH(QString, error);
    const DialUpChoice choice = chooseDialUp(wanted, networkManager, pppd);
    // A row's -1 demands an empty optional, so this comparison has to come before the value is
    // read.
    QCOMPARE(choice.kind.has_value(), kind >= 0);
    if (choice.kind)
        QCOMPARE(int(*choice.kind), kind);
    QCOMPARE(choice.error, error);
}

QTEST_GUILESS_MAIN(TestDialUpChoice)
#include "tst_dialupchoice.moc"
