// A simulation file that cannot be read at start is named once on standard
// error and once in a box, and the start does not go on.
#include "app/SimulationCheck.h"
#include "support/TestFiles.h"
#include "ui/MessageBoxes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace tallix;
using namespace tallix::test;

class TestSimulationCheck : public QObject
{
    Q_OBJECT

private slots:
    void check_data();
    void check();
};

void TestSimulationCheck::check_data()
{
    QTest::addColumn<QString>("name"); // inside a fresh folder
    QTest::addColumn<bool>("readable");
    QTest::newRow("missing") << "sim.ini" << false;
    // The path exists in this row, so finding something at the path is not enough to count as
    // readable.
    QTest::newRow("a folder") << "folder" << false;
    QTest::newRow("readable") << "present.ini" << true;
    // Empty content still counts as readable, so no box and no text on standard error are
    // expected.
    QTest::newRow("readable and empty") << "empty.ini" << true;
}

void TestSimulationCheck::check()
{
    QFETCH(QString, name);
    QFETCH(bool, readable);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(writeBytes(dir.filePath("present.ini"), "[Internet]\nOnline=1\n"));
    QVERIFY(writeBytes(dir.filePath("empty.ini"), ""));
    const QString path = dir.filePath(name);

    QList<MessageBox> shown;
    MessageBoxes::setAnswerer([&](const MessageBox& box) {
        shown << box;
        return MessageAnswer::Ok;
    });
    const QString errorsPath = dir.filePath("stderr.txt");
    std::FILE* errors = std::fopen(qPrintable(errorsPath), "w");
    QVERIFY(errors);
    const bool result = checkSimulationFile(path, errors);
    // Closing flushes what was written, so the file has to be closed before it is read back below.
    std::fclose(errors);
    // Taken off before the comparisons, which may leave the function early, because the lambda
    // refers to the local list.
    MessageBoxes::setAnswerer({});

    QCOMPARE(result, readable);
    const QString written = QString::fromLocal8Bit(readBytes(errorsPath));
    if (readable) {
        QVERIFY(shown.isEmpty());
        QCOMPARE(written, QString());
        // For a readable file silence is the whole expectation, and the result was already
        // compared above.
        return;
    }
    const QString expected = "Die Simulationsdatei \"" + path +
                             "\" kann nicht gelesen werden.\nDas Programm wird beendet.";
    // Exactly one box, and its text equals the text on standard error except for the line break
    // that ends the latter.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("Tallix - Fehler aufgetreten"));
    QCOMPARE(shown[0].text, expected);
    QCOMPARE(shown[0].icon, MessageIcon::Error);
    QCOMPARE(written, expected + "\n");
}

QTEST_MAIN(TestSimulationCheck)
#include "tst_simulationcheck.moc"
