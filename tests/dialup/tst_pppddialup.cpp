#include "dialup/PppdDialUp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

using namespace tallix;

Q_DECLARE_METATYPE(tallix::ConnectionHandle)

namespace {

// A throw-away tree with peers/, chatscripts/ and proc/ folders.
class Tree
{
public:
    Tree()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("peers"));
        QDir(m_dir.path()).mkpath(QStringLiteral("chatscripts"));
        QDir(m_dir.path()).mkpath(QStringLiteral("proc"));
    }

    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    void write(const QString& relative, const QByteArray& text) const
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
    }

    // A process as the kernel lists it: stat up to the start time, and the
    // NUL-separated command line.
    void process(qint64 pid, const QByteArray& name, char state, qint64 parent, quint64 start,
                 const QList<QByteArray>& arguments) const
    {
        const QByteArray stat = QByteArray::number(pid) + " (" + name + ") " + state + ' ' +
                                QByteArray::number(parent) +
                                " 1 1 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 " +
                                QByteArray::number(start) + " 1000 10 0\n";
        write(QStringLiteral("proc/%1/stat").arg(pid), stat);
        write(QStringLiteral("proc/%1/cmdline").arg(pid), arguments.join('\0') + '\0');
    }

    PppdPaths paths(const QString& proc = {}) const
    {
        return PppdPaths{path(QStringLiteral("peers")), path(QStringLiteral("chatscripts")),
                         proc.isEmpty() ? path(QStringLiteral("proc")) : proc};
    }

private:
    QTemporaryDir m_dir;
};

quint64 startTimeOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19).toULongLong();
}

} // namespace

class TestPppdDialUp : public QObject
{
    Q_OBJECT

private slots:
    void entryNumber_data();
    void entryNumber();
    void entryNumberFailures_data();
    void entryNumberFailures();
    void phonebookListsPeerFiles();
    void missingPeersFolderIsAnEmptyPhonebook();
    void unreadablePeersFolder();
    void connectionsAreRunningPppds();
    void connectStatusFollowsTheProcess_data();
    void connectStatusFollowsTheProcess();
    void unreadableProcessTable();
    void hangUpSignalsOnlyThatPppd_data();
    void hangUpSignalsOnlyThatPppd();
    void deleteEntry_data();
    void deleteEntry();
    void deleteEntryWithoutPermission();
    void errorTexts();
    void countryCodes();
};

void TestPppdDialUp::entryNumber_data()
{
    QTest::addColumn<QByteArray>("peer");
    QTest::addColumn<QByteArray>("chat"); // chatscripts/provider, when not empty
    QTest::addColumn<int>("home");
    QTest::addColumn<int>("countryCode");
    QTest::addColumn<QString>("dialled");

    const QByteArray dialScript = "ABORT BUSY '' ATZ OK ATDT0191011 CONNECT ''\n";
    QTest::newRow("inline ATDT, national")
        << QByteArray("/dev/ttyS0\nconnect \"/usr/sbin/chat -v '' ATDT0191011 CONNECT ''\"\n")
        << QByteArray() << 49 << 49 << "490191011";
    QTest::newRow("inline ATD, single quotes")
        << QByteArray("connect '/usr/sbin/chat \"\" ATD0191011 CONNECT'\n") << QByteArray() << 49
        << 49 << "490191011";
    QTest::newRow("inline ATDP, lower case") << QByteArray("connect \"chat '' atdp0191011\"\n")
                                             << QByteArray() << 49 << 49 << "490191011";
    QTest::newRow("national in Austria") << QByteArray("connect \"chat '' ATDT07189010\"\n")
                                         << QByteArray() << 43 << 43 << "4307189010";
    QTest::newRow("local number gets the country code")
        << QByteArray("connect \"chat '' ATDT12345\"\n") << QByteArray() << 49 << 49 << "4912345";
    QTest::newRow("international with +") << QByteArray("connect \"chat '' 'ATDT+43 1 234 567'\"\n")
                                          << QByteArray() << 49 << 43 << "431234567";
    QTest::newRow("international with 00") << QByteArray("connect \"chat '' ATDT0049191011\"\n")
                                           << QByteArray() << 43 << 49 << "49191011";
    QTest::newRow("one-digit country code") << QByteArray("connect \"chat '' ATDT+12125551234\"\n")
                                            << QByteArray() << 49 << 1 << "12125551234";
    QTest::newRow("three-digit country code") << QByteArray("connect \"chat '' ATDT00352123456\"\n")
                                              << QByteArray() << 49 << 352 << "352123456";
    QTest::newRow("separators and chat escapes")
        << QByteArray("connect \"chat '' 'ATDT0191/01-1\\\\c'\"\n") << QByteArray() << 49 << 49
        << "490191011";
    QTest::newRow("-f absolute path")
        << QByteArray("connect \"chat -v -f /etc/chatscripts/provider\"\n") << dialScript << 49
        << 49 << "490191011";
    QTest::newRow("-f relative name")
        << QByteArray("connect 'exec chat -f provider'\n") << dialScript << 43 << 43 << "430191011";
    QTest::newRow("-f with -T number")
        << QByteArray("connect \"/usr/sbin/chat -v -f /etc/chatscripts/provider -T 0190123\"\n")
        << QByteArray("# dial\nABORT 'NO CARRIER'\n'' ATZ\nOK-AT-OK ATDT\\T\nCONNECT \\d\\c\n")
        << 49 << 49 << "490190123";
    QTest::newRow("last connect counts, comments ignored")
        << QByteArray("# connect \"chat '' ATDT0900111\"\nconnect \"chat '' ATDT0222\"\n"
                      "connect \"chat '' ATDT0333\"  # the one in use\n")
        << QByteArray() << 49 << 49 << "490333";
    QTest::newRow("connect in an included peer file")
        << QByteArray("file /etc/ppp/peers/common.inc\nnoauth\n") << QByteArray() << 49 << 49
        << "490444";
}

void TestPppdDialUp::entryNumber()
{
    QFETCH(QByteArray, peer);
    QFETCH(QByteArray, chat);
    QFETCH(int, home);
    QFETCH(int, countryCode);
    QFETCH(QString, dialled);
    Tree tree;
    tree.write(QStringLiteral("peers/provider"), peer);
    tree.write(QStringLiteral("peers/common.inc"), "connect \"chat '' ATDT0444\"\n");
    if (!chat.isEmpty())
        tree.write(QStringLiteral("chatscripts/provider"), chat);
    PppdDialUp api(tree.paths(), home);
    const auto result = api.getEntryProperties(QStringLiteral("provider"));
    QCOMPARE(result.code, int(dialup::Success));
    QCOMPARE(result.value.countryCode, countryCode);
    QCOMPARE(result.value.dialled(), dialled);
}

void TestPppdDialUp::entryNumberFailures_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("peer"); // written as peers/provider
    QTest::addColumn<int>("code");

    const QByteArray dialling = "connect \"chat '' ATDT0191011\"\n";
    QTest::newRow("PPPoE peer dials nothing")
        << "provider" << QByteArray("plugin rp-pppoe.so eth0\nuser \"me\"\n")
        << int(dialup::InvalidParameter);
    QTest::newRow("connect without ATD")
        << "provider" << QByteArray("connect /etc/ppp/my-dialler\n")
        << int(dialup::InvalidParameter);
    QTest::newRow("ATD without digits")
        << "provider" << QByteArray("connect \"chat '' ATDT\\\\T\"\n")
        << int(dialup::InvalidParameter);
    QTest::newRow("chat script missing")
        << "provider" << QByteArray("connect \"chat -f /etc/chatscripts/gone\"\n")
        << int(dialup::EntryUnreadable);
    QTest::newRow("unknown entry") << "other" << dialling << int(dialup::EntryNotFound);
    QTest::newRow("path outside the peers folder")
        << "../chatscripts/provider" << dialling << int(dialup::EntryNotFound);
    QTest::newRow("editor backup") << "provider~" << dialling << int(dialup::EntryNotFound);
    QTest::newRow("hidden file") << ".provider" << dialling << int(dialup::EntryNotFound);
    QTest::newRow("empty name") << "" << dialling << int(dialup::EntryNotFound);
}

void TestPppdDialUp::entryNumberFailures()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, peer);
    QFETCH(int, code);
    Tree tree;
    tree.write(QStringLiteral("peers/provider"), peer);
    tree.write(QStringLiteral("peers/provider~"), peer);
    tree.write(QStringLiteral("peers/.provider"), peer);
    tree.write(QStringLiteral("chatscripts/provider"), "'' ATDT0191011\n");
    PppdDialUp api(tree.paths());
    QCOMPARE(api.getEntryProperties(entry).code, code);
}

void TestPppdDialUp::phonebookListsPeerFiles()
{
    Tree tree;
    const QStringList files = {"provider",  "arcor",       "arcor~",         "arcor.bak",
                               ".hidden",   "#arcor#",     "arcor.swp",      "provider.dpkg-old",
                               "tosw.orig", "Zeta Online", "provider.rpmnew"};
    for (const QString& name : files)
        tree.write(QStringLiteral("peers/") + name, "connect \"chat '' ATDT0191011\"\n");
    QDir().mkpath(tree.path(QStringLiteral("peers/folder")));
    PppdDialUp api(tree.paths());
    const auto result = api.enumEntries();
    QCOMPARE(result.code, int(dialup::Success));
    QCOMPARE(result.value, QStringList({"Zeta Online", "arcor", "provider"}));
}

void TestPppdDialUp::missingPeersFolderIsAnEmptyPhonebook()
{
    Tree tree;
    PppdPaths paths = tree.paths();
    paths.peers = tree.path(QStringLiteral("no-ppp-here"));
    PppdDialUp api(paths);
    const auto result = api.enumEntries();
    QCOMPARE(result.code, int(dialup::Success));
    QVERIFY(result.value.isEmpty());
}

void TestPppdDialUp::unreadablePeersFolder()
{
    if (::geteuid() == 0)
        QSKIP("root reads every folder");
    Tree tree;
    tree.write(QStringLiteral("peers/provider"), "connect \"chat '' ATDT0191011\"\n");
    QFile::setPermissions(tree.path(QStringLiteral("peers")), QFileDevice::WriteOwner);
    PppdDialUp api(tree.paths());
    QCOMPARE(api.enumEntries().code, int(dialup::PhonebookUnreadable));
    QFile::setPermissions(tree.path(QStringLiteral("peers")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestPppdDialUp::connectionsAreRunningPppds()
{
    Tree tree;
    tree.process(1, "systemd", 'S', 0, 5, {"/sbin/init"});
    tree.process(100, "pppd", 'S', 1, 9000, {"/usr/sbin/pppd", "call", "arcor"});
    tree.process(57, "pppd", 'S', 1, 8000, {"pppd", "file", "/etc/ppp/peers/provider", "nodetach"});
    tree.process(120, "pppd", 'S', 1, 9100,
                 {"pppd", "/dev/ttyS0", "38400", "connect",
                  "/usr/sbin/chat -v '' ATDT0190123 CONNECT ''", "defaultroute"});
    tree.process(121, "pppd", 'S', 1, 9150, {"pppd", "connect", "chat '' 'ATDT+49 191 011'"});
    tree.process(122, "pppd", 'S', 1, 9160, {"pppd", "plugin", "rp-pppoe.so", "eth0"});
    tree.process(130, "sleep", 'S', 1, 9200, {"sleep", "call", "arcor"});
    tree.process(131, "pppd", 'Z', 1, 9300, {"pppd", "call", "zombie"});
    tree.process(132, "pppd", 'S', 100, 9400, {"/usr/sbin/pppd", "call", "arcor"});
    tree.process(133, "my (pppd)", 'S', 1, 9500, {"x", "call", "arcor"});
    QDir().mkpath(tree.path(QStringLiteral("proc/self")));
    PppdDialUp api(tree.paths());

    const auto result = api.enumConnections();
    QCOMPARE(result.code, int(dialup::Success));
    QStringList names;
    QList<ConnectionHandle> handles;
    for (const ActiveConnection& connection : result.value) {
        names << connection.entryName;
        handles << connection.handle;
    }
    QCOMPARE(names, QStringList({"provider", "arcor", ".0190123", ".49191011", "."}));
    QCOMPARE(handles, QList<ConnectionHandle>(
                          {{57, 8000}, {100, 9000}, {120, 9100}, {121, 9150}, {122, 9160}}));
}

void TestPppdDialUp::connectStatusFollowsTheProcess_data()
{
    QTest::addColumn<ConnectionHandle>("handle");
    QTest::addColumn<int>("code");
    QTest::newRow("running pppd") << ConnectionHandle{100, 9000} << int(dialup::Success);
    QTest::newRow("pid reused by another pppd")
        << ConnectionHandle{100, 8999} << int(dialup::InvalidHandle);
    QTest::newRow("pid reused by another program")
        << ConnectionHandle{130, 9200} << int(dialup::InvalidHandle);
    QTest::newRow("ended, not yet reaped")
        << ConnectionHandle{131, 9300} << int(dialup::InvalidHandle);
    QTest::newRow("gone") << ConnectionHandle{140, 9000} << int(dialup::InvalidHandle);
    QTest::newRow("null handle") << ConnectionHandle{} << int(dialup::InvalidHandle);
}

void TestPppdDialUp::connectStatusFollowsTheProcess()
{
    QFETCH(ConnectionHandle, handle);
    QFETCH(int, code);
    Tree tree;
    tree.process(100, "pppd", 'S', 1, 9000, {"pppd", "call", "arcor"});
    tree.process(130, "sleep", 'S', 1, 9200, {"sleep", "call", "arcor"});
    tree.process(131, "pppd", 'Z', 1, 9300, {"pppd", "call", "arcor"});
    PppdDialUp api(tree.paths());
    const auto result = api.getConnectStatus(handle);
    QCOMPARE(result.code, code);
    if (code == dialup::Success)
        QCOMPARE(result.value, ConnectState::Connected);
}

void TestPppdDialUp::unreadableProcessTable()
{
    Tree tree;
    PppdDialUp api(tree.paths(tree.path(QStringLiteral("no-proc"))));
    QCOMPARE(api.enumConnections().code, int(dialup::ConnectionsUnreadable));
}

void TestPppdDialUp::hangUpSignalsOnlyThatPppd_data()
{
    QTest::addColumn<QString>("program");    // the name the process runs under
    QTest::addColumn<int>("startTimeShift"); // added to the handle's start time
    QTest::addColumn<int>("code");
    QTest::newRow("pppd") << "pppd" << 0 << int(dialup::Success);
    QTest::newRow("not named pppd") << "dialer" << 0 << int(dialup::InvalidHandle);
    QTest::newRow("pppd, stale start time") << "pppd" << 1 << int(dialup::InvalidHandle);
}

void TestPppdDialUp::hangUpSignalsOnlyThatPppd()
{
    QFETCH(QString, program);
    QFETCH(int, startTimeShift);
    QFETCH(int, code);
    Tree tree;
    tree.write(QStringLiteral("peers/provider"), "connect \"chat '' ATDT0191011\"\n");
    // A shell waiting in its built-in read: one process, no children, and it
    // runs under the name of its file.
    const QString binary = tree.path(program);
    QVERIFY(QFile::copy(QStringLiteral("/bin/sh"), binary));
    QVERIFY(QFile::setPermissions(binary, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QProcess process;
    process.start(binary, {"-c", "read line", "call", "provider"});
    QVERIFY(process.waitForStarted());
    const qint64 pid = process.processId();
    QTRY_VERIFY(startTimeOf(pid) != 0);

    PppdDialUp api(tree.paths(QStringLiteral("/proc")));
    const ConnectionHandle handle{pid, startTimeOf(pid) + startTimeShift};
    bool listed = false;
    for (const ActiveConnection& connection : api.enumConnections().value) {
        if (connection.handle.id == pid) {
            listed = true;
            QCOMPARE(connection.entryName, QStringLiteral("provider"));
            QCOMPARE(connection.handle.stamp, startTimeOf(pid));
        }
    }
    QCOMPARE(listed, program == QLatin1String("pppd"));

    QCOMPARE(api.hangUp(handle), code);
    if (code == dialup::Success) {
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(process.exitCode(), SIGTERM);
        // The process is gone now: its handle is invalid.
        QCOMPARE(api.getConnectStatus(handle).code, int(dialup::InvalidHandle));
        QCOMPARE(api.hangUp(handle), int(dialup::InvalidHandle));
    } else {
        QVERIFY(!process.waitForFinished(300));
        QCOMPARE(process.state(), QProcess::Running);
        process.kill();
        process.waitForFinished();
    }
}

void TestPppdDialUp::deleteEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("remaining");
    const QStringList all = {"arcor", "provider"};
    QTest::newRow("existing entry") << "provider" << int(dialup::Success) << QStringList{"arcor"};
    QTest::newRow("unknown entry") << "other" << int(dialup::EntryNotFound) << all;
    QTest::newRow("path outside the peers folder")
        << "../outside" << int(dialup::EntryNotFound) << all;
    QTest::newRow("editor backup") << "arcor~" << int(dialup::EntryNotFound) << all;
    QTest::newRow("folder") << "folder" << int(dialup::EntryNotFound) << all;
}

void TestPppdDialUp::deleteEntry()
{
    QFETCH(QString, entry);
    QFETCH(int, code);
    QFETCH(QStringList, remaining);
    Tree tree;
    tree.write(QStringLiteral("peers/provider"), "connect \"chat '' ATDT0191011\"\n");
    tree.write(QStringLiteral("peers/arcor"), "connect \"chat '' ATDT0192070\"\n");
    tree.write(QStringLiteral("peers/arcor~"), "connect \"chat '' ATDT0192070\"\n");
    tree.write(QStringLiteral("outside"), "keep me\n");
    QDir().mkpath(tree.path(QStringLiteral("peers/folder")));
    PppdDialUp api(tree.paths());
    QCOMPARE(api.deleteEntry(entry), code);
    QCOMPARE(api.enumEntries().value, remaining);
    QVERIFY(QFile::exists(tree.path(QStringLiteral("outside"))));
    QVERIFY(QFile::exists(tree.path(QStringLiteral("peers/arcor~"))));
}

void TestPppdDialUp::deleteEntryWithoutPermission()
{
    if (::geteuid() == 0)
        QSKIP("root may delete every peer file");
    Tree tree;
    tree.write(QStringLiteral("peers/provider"), "connect \"chat '' ATDT0191011\"\n");
    const QString peers = tree.path(QStringLiteral("peers"));
    QFile::setPermissions(peers, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    PppdDialUp api(tree.paths());
    QCOMPARE(api.deleteEntry(QStringLiteral("provider")), int(dialup::AccessDenied));
    QVERIFY(QFile::exists(tree.path(QStringLiteral("peers/provider"))));
    QFile::setPermissions(peers,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestPppdDialUp::errorTexts()
{
    // Each code the layer produces has a text of its own; others fall back
    // to a text that names the number.
    const QList<int> codes = {
        dialup::InvalidHandle,         dialup::InvalidParameter,    dialup::BufferTooSmall,
        dialup::EntryNotFound,         dialup::PhonebookUnreadable, dialup::EntryUnreadable,
        dialup::ConnectionsUnreadable, dialup::AccessDenied,        dialup::DeleteFailed,
        dialup::SimulationUnreadable,  dialup::SimulationUnwritable};
    QSet<QString> texts;
    for (const int code : codes) {
        const QString text = DialUpApi::errorText(code);
        QVERIFY2(!text.contains(QString::number(code)), qPrintable(text));
        texts.insert(text);
    }
    QCOMPARE(texts.size(), codes.size());
    QCOMPARE(DialUpApi::errorText(623), QStringLiteral("Unbekannter Fehler (Fehlernummer 623)."));
    QCOMPARE(DialUpApi::errorText(dialup::InvalidHandle),
             QStringLiteral("Die Verbindungskennung ist ungültig. Die Verbindung besteht nicht "
                            "mehr."));
}

void TestPppdDialUp::countryCodes()
{
    QCOMPARE(dialup::countryCodeFor(0), 49);
    QCOMPARE(dialup::countryCodeFor(1), 43);
}

QTEST_GUILESS_MAIN(TestPppdDialUp)
#include "tst_pppddialup.moc"
