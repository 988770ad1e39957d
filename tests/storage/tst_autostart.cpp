#include "storage/Autostart.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tallix;

class TestAutostart : public QObject
{
    Q_OBJECT

private slots:
    void execLine_data();
    void execLine();
    void writeCheckRemove();
    void otherProgramOrHiddenEntry();
    void failureIsSilent();
};

void TestAutostart::execLine_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/usr/bin/tallix"
                           << ""
                           << "\"/usr/bin/tallix\"";
    QTest::newRow("blank in path") << "/opt/my apps/tallix"
                                   << ""
                                   << "\"/opt/my apps/tallix\"";
    QTest::newRow("reserved characters") << "/opt/a\"b$c`d\\e%f/tallix"
                                         << ""
                                         << "\"/opt/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e%%f/tallix\"";
    QTest::newRow("own data folder") << "/usr/bin/tallix"
                                     << "/home/anna/tallix daten"
                                     << "\"/usr/bin/tallix\" --home \"/home/anna/tallix daten\"";
}

void TestAutostart::execLine()
{
    QFETCH(QString, executable);
    QFETCH(QString, home);
    QFETCH(QString, exec);
    QCOMPARE(Autostart::execLine(executable, home), exec);
}

void TestAutostart::writeCheckRemove()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("autostart/tallix.desktop");
    const Autostart autostart(path);
    const QString exe = QStringLiteral("/opt/my apps/a\"b%c/tallix");
    QVERIFY(!autostart.isEnabledFor(exe));
    QVERIFY(autostart.save(true, exe, dir.filePath("daten")));
    QFile entry(path);
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    QVERIFY(text.startsWith("[Desktop Entry]\nType=Application\nName=Tallix\n"));
    QVERIFY(
        text.contains("\nExec=" + Autostart::execLine(exe, dir.filePath("daten")).toUtf8() + "\n"));
    QVERIFY(autostart.isEnabledFor(exe));
    QVERIFY(autostart.isEnabledFor(QStringLiteral("/OPT/MY APPS/A\"B%C/TALLIX")));
    QVERIFY(!autostart.isEnabledFor(QStringLiteral("/opt/my")));

    QVERIFY(autostart.save(false, exe));
    QVERIFY(!QFile::exists(path));
    QVERIFY(autostart.save(false, exe)); // nothing to remove is fine
}

void TestAutostart::otherProgramOrHiddenEntry()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tallix.desktop");
    QFile entry(path);
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nExec=/usr/bin/tallix\nHidden=true\n");
    entry.close();
    QVERIFY(!Autostart(path).isEnabledFor(QStringLiteral("/usr/bin/tallix")));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nExec=/usr/bin/tallix --home x\n");
    entry.close();
    QVERIFY(Autostart(path).isEnabledFor(QStringLiteral("/usr/bin/tallix"))); // unquoted
    QVERIFY(!Autostart(path).isEnabledFor(QStringLiteral("/usr/local/bin/tallix")));
}

void TestAutostart::failureIsSilent()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("autostart"));
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    const Autostart autostart(dir.filePath("autostart/tallix.desktop"));
    QVERIFY(!autostart.save(true, QStringLiteral("/usr/bin/tallix")));
    QVERIFY(!autostart.isEnabledFor(QStringLiteral("/usr/bin/tallix")));
}

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
