/*
 * Checks how Autostart writes, recognises and removes a desktop entry that starts the program at
 * login. The two data-driven tests pin down the escaping of the Exec and TryExec values as plain
 * strings. The others go through real files in a temporary directory: save() writes or removes the
 * entry, and isEnabledFor() reads it back and compares its program with a given path. One test
 * also has the entry judged from outside, by QSettings and by desktop-file-validate where that is
 * installed.
 */
#include "storage/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tallix;

class TestAutostart : public QObject
{
    Q_OBJECT

private slots:
    void execLine_data();
    void execLine();
    void tryExecValue_data();
    void tryExecValue();
    void writeCheckRemove();
    void entryIsValidAndSkippedWithoutProgram();
    void otherProgramOrHiddenEntry();
    void failureIsSilent();
};

void TestAutostart::execLine_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("exec");
    // The path is quoted even when nothing in it needs quoting, and an empty home leaves out
    // --home.
    QTest::newRow("plain") << "/usr/bin/tallix"
                           << ""
                           << "\"/usr/bin/tallix\"";
    QTest::newRow("blank in path") << "/opt/my apps/tallix"
                                   << ""
                                   << "\"/opt/my apps/tallix\"";
    // Two layers of escaping add up. Quoting puts a backslash before a quote, $, backtick or
    // backslash, and the string rules of desktop entries then double every backslash. So $ ends up
    // as two backslashes and $, and one backslash ends up as four. A percent sign would start a
    // field code and is doubled instead.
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

void TestAutostart::tryExecValue_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "/usr/bin/tallix"
                           << "/usr/bin/tallix";
    // Not quoted like Exec: quotes, $ and % are taken as they are.
    QTest::newRow("blank, quote, percent") << "/opt/my apps/a\"b%c$d/tallix"
                                           << "/opt/my apps/a\"b%c$d/tallix";
    // Only the string escapes apply here, so one backslash becomes two, where Exec needs four.
    QTest::newRow("backslash") << "/opt/a\\b/tallix"
                               << "/opt/a\\\\b/tallix";
    QTest::newRow("tab") << "/opt/a\tb/tallix"
                         << "/opt/a\\tb/tallix";
}

void TestAutostart::tryExecValue()
{
    QFETCH(QString, executable);
    QFETCH(QString, value);
    QCOMPARE(Autostart::tryExecValue(executable), value);
}

void TestAutostart::writeCheckRemove()
{
    QTemporaryDir dir;
    // The autostart folder does not exist yet, so save() has to create it.
    const QString path = dir.filePath("autostart/tallix.desktop");
    const Autostart autostart(path);
    // Blank, quote and percent are all changed or quoted in Exec, so isEnabledFor() finds this
    // path only if it undoes the escaping.
    const QString exe = QStringLiteral("/opt/my apps/a\"b%c/tallix");
    QVERIFY(!autostart.isEnabledFor(exe));
    QVERIFY(autostart.save(true, exe, dir.filePath("daten")));
    QFile entry(path);
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    QVERIFY(text.startsWith("[Desktop Entry]\nType=Application\nName=Tallix\n"));
    QVERIFY(
        text.contains("\nExec=" + Autostart::execLine(exe, dir.filePath("daten")).toUtf8() + "\n"));
    QVERIFY(text.contains("\nTryExec=" + exe.toUtf8() + "\n"));
    QVERIFY(autostart.isEnabledFor(exe));
    // The comparison ignores upper and lower case.
    QVERIFY(autostart.isEnabledFor(QStringLiteral("/OPT/MY APPS/A\"B%C/TALLIX")));
    // This is the path up to its first blank, which would match if the quoted Exec value were
    // split at blanks.
    QVERIFY(!autostart.isEnabledFor(QStringLiteral("/opt/my")));

    QVERIFY(autostart.save(false, exe));
    QVERIFY(!QFile::exists(path));
    QVERIFY(autostart.save(false, exe)); // nothing to remove is fine
}

// What a desktop makes of the entry: desktop-file-validate accepts it, and
// its TryExec names the program file, so the entry is skipped once the
// program is removed and kept while it is there.
void TestAutostart::entryIsValidAndSkippedWithoutProgram()
{
    QTemporaryDir dir;
    // The blank and the backslash make the entry depend on correct escaping; the file name itself
    // holds a single backslash.
    const QString program = dir.filePath("bin dir/tal\\lix");
    QVERIFY(QDir().mkpath(dir.filePath("bin dir")));
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The execute bit is needed for the isExecutable() check below.
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString path = dir.filePath("autostart/tallix.desktop");
    QVERIFY(Autostart(path).save(true, program));

    QSettings entry(path, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    // QSettings takes "\\" as one backslash, as desktop entries do.
    const QString tryExec = entry.value(QStringLiteral("TryExec")).toString();
    QCOMPARE(tryExec, program);
    QVERIFY(QFileInfo(tryExec).isExecutable());
    QVERIFY(QFile::remove(program));
    QVERIFY(!QFileInfo::exists(tryExec));

    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // The skip comes last on purpose of order: the TryExec checks above have already run on
    // machines without the tool.
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is not installed");
    QProcess validate;
    // Warnings may go to either channel; merged, they all land in the output, which must be empty
    // even when the exit code is 0.
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(validator, {path});
    QVERIFY(validate.waitForFinished(60000));
    const QByteArray output = validate.readAll();
    QVERIFY2(validate.exitCode() == 0 && output.isEmpty(), output.constData());
}

void TestAutostart::otherProgramOrHiddenEntry()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tallix.desktop");
    QFile entry(path);
    QVERIFY(entry.open(QIODevice::WriteOnly));
    // Hidden=true means that the entry counts as deleted, so it is not enabled although Exec names
    // the right program.
    entry.write("[Desktop Entry]\nType=Application\nExec=/usr/bin/tallix\nHidden=true\n");
    entry.close();
    QVERIFY(!Autostart(path).isEnabledFor(QStringLiteral("/usr/bin/tallix")));
    // Opening with WriteOnly again truncates the file, so the Hidden line is gone.
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nExec=/usr/bin/tallix --home x\n");
    entry.close();
    QVERIFY(Autostart(path).isEnabledFor(QStringLiteral("/usr/bin/tallix"))); // unquoted
    // The whole path counts, not just the file name, and the arguments after the program play no
    // part.
    QVERIFY(!Autostart(path).isEnabledFor(QStringLiteral("/usr/local/bin/tallix")));
}

void TestAutostart::failureIsSilent()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("autostart"));
    // No folder can be made where a regular file has the name, so save() has to report false and
    // leave nothing that counts as enabled.
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    const Autostart autostart(dir.filePath("autostart/tallix.desktop"));
    QVERIFY(!autostart.save(true, QStringLiteral("/usr/bin/tallix")));
    QVERIFY(!autostart.isEnabledFor(QStringLiteral("/usr/bin/tallix")));
}

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
