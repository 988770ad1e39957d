/*
 * Checks how the pppd back end reads its phonebook, finds running connections, follows, counts and
 * ends them. A test fills a Tree with made-up peer files, processes, interfaces and locks, hands
 * its paths() to a PppdDialUp and compares what that returns. Several tests then change the tree
 * between calls on the same object, because the back end remembers processes and numbers the links
 * of a pppd from one call to the next. hangUpSignalsOnlyThatPppd works on the real /proc and a
 * real process, since a signal needs a receiver. Calls that might block for good run in a forked
 * child.
 */
#include "dialup/PppdDialUp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tallix;

// Lets a ConnectionHandle be a column of test data. The macro specialises a Qt template and
// therefore has to stand outside any namespace.
Q_DECLARE_METATYPE(tallix::ConnectionHandle)

namespace {

// A throw-away tree with the folders pppd and the kernel keep: peers/,
// chatscripts/, options, proc/, net/ (for /sys/class/net), run/ and lock/.
class Tree
{
public:
    // The second folders for pid files and locks, run/pppd and var/lock, are not made here. They
    // come into being when a test first writes into them, so the other tests also cover systems
    // that lack them.
    Tree()
    {
        for (const char* folder : {"peers", "chatscripts", "proc", "net", "run", "lock"})
            QDir(m_dir.path()).mkpath(QLatin1String(folder));
    }

    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    // Makes the parent folders as needed and empties a file that is already there. The file is
    // closed on return, so the back end reads the full text. A failing QVERIFY leaves only this
    // helper: the test is marked as failed but runs on.
    void write(const QString& relative, const QByteArray& text) const
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
    }

    // Kernels without the children list in /proc make the back end look for
    // children by their parent.
    void listChildren(bool on) { m_listChildren = on; }

    // A process as the kernel lists it: stat up to the start time, the
    // NUL-separated command line, and its place in the parent's children.
    void process(qint64 pid, const QByteArray& name, char state, qint64 parent, quint64 start,
                 const QList<QByteArray>& arguments)
    {
        // The start time has to be field 22, as in the kernel's stat: state and parent are fields
        // 3 and 4, the fixed text fills 5 to 21. A number added or dropped there would make the
        // back end read another value as the start time.
        const QByteArray stat = QByteArray::number(pid) + " (" + name + ") " + state + ' ' +
                                QByteArray::number(parent) +
                                " 1 1 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 " +
                                QByteArray::number(start) + " 1000 10 0\n";
        write(QStringLiteral("proc/%1/stat").arg(pid), stat);
        write(QStringLiteral("proc/%1/cmdline").arg(pid), arguments.join('\0') + '\0');
        const QByteArray me = QByteArray::number(::getuid());
        // The process belongs to the user running the test unless a test writes another status
        // afterwards; otherwise it would not count as a connection.
        status(pid, "Uid:\t" + me + '\t' + me + '\t' + me + '\t' + me + '\n');
        // The process gets an empty list of children of its own. Calling this again for a pid
        // empties the file too, until the next child is added.
        if (m_listChildren)
            write(QStringLiteral("proc/%1/task/%1/children").arg(pid), {});
        if (!m_listChildren || parent <= 0)
            return;
        // The pid is added without looking for it first, so a process written twice is listed
        // twice under its parent; end() removes both. Writing the list also makes the parent's
        // folder when no process() call did, and that folder then has no stat file.
        m_children[parent] << QByteArray::number(pid);
        write(QStringLiteral("proc/%1/task/%1/children").arg(parent),
              m_children[parent].join(' ') + ' ');
    }

    // The process's status file: "Uid:" with the real, effective, saved and
    // file-system user ids, among other lines.
    void status(qint64 pid, const QByteArray& uids) const
    {
        write(QStringLiteral("proc/%1/status").arg(pid),
              "Name:\tpppd\nState:\tS (sleeping)\n" + uids + "Gid:\t0\t0\t0\t0\n");
    }

    // Removes a process the way the kernel does once it is reaped: its folder goes and its parent
    // no longer lists it. The parent's list is written only while the parent's folder exists, as
    // write() would otherwise bring an ended parent back as a folder.
    void end(qint64 pid, qint64 parent)
    {
        QDir(path(QStringLiteral("proc/%1").arg(pid))).removeRecursively();
        m_children[parent].removeAll(QByteArray::number(pid));
        if (m_listChildren && QFileInfo::exists(path(QStringLiteral("proc/%1").arg(parent))))
            write(QStringLiteral("proc/%1/task/%1/children").arg(parent),
                  m_children[parent].join(' ') + ' ');
    }

    // pppd's interface and the pid file naming its owner.
    void interface(const QString& name, qint64 owner, const QString& run = QStringLiteral("run"))
    {
        // The interface is only a folder, as under /sys/class/net. What ties it to a pppd is the
        // pid file, which may lie in either run folder.
        QDir().mkpath(path(QStringLiteral("net/") + name));
        write(run + QLatin1Char('/') + name + QStringLiteral(".pid"),
              QByteArray::number(owner) + '\n');
    }

    // Takes the pid file from run/ only. One that was put into run/pppd stays.
    void removeInterface(const QString& name)
    {
        QDir(path(QStringLiteral("net/") + name)).removeRecursively();
        QFile::remove(path(QStringLiteral("run/") + name + QStringLiteral(".pid")));
    }

    // A serial device's lock in the layout pppd writes it.
    void lock(const QString& device, qint64 owner, const QString& folder = QStringLiteral("lock"))
    {
        // The pid is padded with blanks to ten characters: 100 becomes seven blanks and "100",
        // then a line end. The device is named by the file, as in LCK..ttyS0.
        write(folder + QStringLiteral("/LCK..") + device,
              QByteArray::number(owner).rightJustified(10, ' ') + '\n');
    }

    // Points the back end at this tree. With proc given, only the process table is taken from
    // elsewhere: the real /proc, or a folder that does not exist.
    PppdPaths paths(const QString& proc = {}) const
    {
        PppdPaths paths;
        paths.peers = path(QStringLiteral("peers"));
        paths.chatscripts = path(QStringLiteral("chatscripts"));
        paths.proc = proc.isEmpty() ? path(QStringLiteral("proc")) : proc;
        paths.options = path(QStringLiteral("options"));
        paths.net = path(QStringLiteral("net"));
        // Two run and two lock folders are handed over, and a trace in either of a pair has to be
        // found.
        paths.run = {path(QStringLiteral("run")), path(QStringLiteral("run/pppd"))};
        paths.locks = {path(QStringLiteral("lock")), path(QStringLiteral("var/lock"))};
        return paths;
    }

private:
    // Deletes the whole tree from the disk when the Tree goes, which needs folders the user may
    // still read and write.
    QTemporaryDir m_dir;
    bool m_listChildren = true;
    // The children by parent pid, from which the children files are written anew on each change.
    QHash<qint64, QList<QByteArray>> m_children;
};

// Runs check in a child process, so that a call that blocks for good fails
// the test instead of hanging it: true when the child ended within the time
// and check held.
bool passesInChild(const std::function<bool()>& check, int milliseconds)
{
    // _exit ends the child without destructors or exit handlers. With a normal exit it would
    // remove temporary folders the parent still uses and print the test's buffered output a second
    // time.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(check() ? 0 : 1);
    if (child < 0)
        return false;
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    // With WNOHANG, waitpid returns 0 as long as the child runs, so the loop can watch the clock.
    // After the kill, a plain waitpid collects the child so that no zombie is left.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (timer.elapsed() > milliseconds) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            qWarning("still running after %d ms", milliseconds);
            return false;
        }
        QThread::msleep(5);
    }
    // A crash inside check counts as failed too, because a child ended by a signal has not exited
    // in the sense of WIFEXITED.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reads a real process's start time, or 0 when the process is gone or the line is too short. The
// name in brackets may itself hold blanks and brackets, so counting starts after the last ")":
// index 0 is the state, field 3, and index 19 is field 22.
quint64 startTimeOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19).toULongLong();
}

} // namespace

// Nothing is shared between the slots. A test that needs files makes its own Tree and PppdDialUp,
// so the numbering of links starts afresh in each data row.
class TestPppdDialUp : public QObject
{
    Q_OBJECT

private slots:
    void entryNumber_data();
    void entryNumber();
    void homeForm_data();
    void homeForm();
    void includesAreReadOncePerDepth_data();
    void includesAreReadOncePerDepth();
    void entryNumberFailures_data();
    void entryNumberFailures();
    void phonebookListsPeerFiles();
    void missingPeersFolderIsAnEmptyPhonebook();
    void unreadablePeersFolder();
    void specialFilesDoNotBlock_data();
    void specialFilesDoNotBlock();
    void connectionsAreRunningPppds();
    void onlyPppdOfRootOrTheUserCounts_data();
    void onlyPppdOfRootOrTheUserCounts();
    void connectStatusFollowsTheProcess_data();
    void connectStatusFollowsTheProcess();
    void onlyLinksAreConnections_data();
    void onlyLinksAreConnections();
    void handleLastsAsLongAsTheLink();
    void unreadableProcessTable();
    void listingReadsWhatChanged_data();
    void listingReadsWhatChanged();
    void stillFoldersAreWatchedByTheirTimes_data();
    void stillFoldersAreWatchedByTheirTimes();
    void newPppdIsFound_data();
    void newPppdIsFound();
    void hangUpSignalsOnlyThatPppd_data();
    void hangUpSignalsOnlyThatPppd();
    void deleteEntry_data();
    void deleteEntry();
    void deleteEntryWithoutPermission();
    void errorTexts();
    void countryCodes();
    void byteCountersOfTheLinksInterface();
};

void TestPppdDialUp::entryNumber_data()
{
    QTest::addColumn<QByteArray>("peer");
    QTest::addColumn<QByteArray>("chat"); // chatscripts/provider, when not empty
    // home is the country the program runs in; countryCode is the one the dialled number turns out
    // to belong to. They differ in the rows that dial abroad.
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
    // The national number keeps its leading 0 behind the country code: 43 and 07189010 give
    // 4307189010.
    QTest::newRow("national in Austria") << QByteArray("connect \"chat '' ATDT07189010\"\n")
                                         << QByteArray() << 43 << 43 << "4307189010";
    QTest::newRow("local number gets the country code")
        << QByteArray("connect \"chat '' ATDT12345\"\n") << QByteArray() << 49 << 49 << "4912345";
    // Abroad, the number as dialled in its own country: Vienna's 01 234 567.
    QTest::newRow("international with +") << QByteArray("connect \"chat '' 'ATDT+43 1 234 567'\"\n")
                                          << QByteArray() << 49 << 43 << "4301234567";
    // The 00 goes, 49 is taken as the country, and the 0 that is left out in international form is
    // put back: 49, 0, 191011.
    QTest::newRow("international with 00") << QByteArray("connect \"chat '' ATDT0049191011\"\n")
                                           << QByteArray() << 43 << 49 << "490191011";
    QTest::newRow("one-digit country code") << QByteArray("connect \"chat '' ATDT+12125551234\"\n")
                                            << QByteArray() << 49 << 1 << "12125551234";
    // For 352 no 0 is put in, unlike for 49 or 43, so 00352123456 becomes just 352123456.
    QTest::newRow("three-digit country code") << QByteArray("connect \"chat '' ATDT00352123456\"\n")
                                              << QByteArray() << 49 << 352 << "352123456";
    // After C++ has read the literal, the file holds two backslashes before the c. Slash, hyphen
    // and the escape fall away, and 0191011 is left.
    QTest::newRow("separators and chat escapes")
        << QByteArray("connect \"chat '' 'ATDT0191/01-1\\\\c'\"\n") << QByteArray() << 49 << 49
        << "490191011";
    // The script is given by its usual path in /etc, but only the tree holds one. The back end
    // therefore has to look the name up in the chatscripts folder it was given.
    QTest::newRow("-f absolute path")
        << QByteArray("connect \"chat -v -f /etc/chatscripts/provider\"\n") << dialScript << 49
        << 49 << "490191011";
    QTest::newRow("-f relative name")
        << QByteArray("connect 'exec chat -f provider'\n") << dialScript << 43 << 43 << "430191011";
    // \T in the script stands for the number given with -T, so ATDT\T dials 0190123. The AT in
    // OK-AT-OK must not be taken for a dial command.
    QTest::newRow("-f with -T number")
        << QByteArray("connect \"/usr/sbin/chat -v -f /etc/chatscripts/provider -T 0190123\"\n")
        << QByteArray("# dial\nABORT 'NO CARRIER'\n'' ATZ\nOK-AT-OK ATDT\\T\nCONNECT \\d\\c\n")
        << 49 << 49 << "490190123";
    QTest::newRow("last connect counts, comments ignored")
        << QByteArray("# connect \"chat '' ATDT0900111\"\nconnect \"chat '' ATDT0222\"\n"
                      "connect \"chat '' ATDT0333\"  # the one in use\n")
        << QByteArray() << 49 << 49 << "490333";
    // The number comes from common.inc, which the test writes for all rows: 0444 gives 490444. The
    // path in /etc is mapped to the peers folder of the tree.
    QTest::newRow("connect in an included peer file")
        << QByteArray("file /etc/ppp/peers/common.inc\nnoauth\n") << QByteArray() << 49 << 49
        << "490444";
    // Peer files are read up to their first megabyte: a line ending on its
    // last byte counts, one after it does not.
    const QByteArray first = "connect \"chat '' ATDT0222\"\n";
    const QByteArray second = "connect \"chat '' ATDT0333\"\n";
    // Makes one comment line of exactly the given length: the # and the line end take two bytes, x
    // fills the rest. It moves the second connect line to a chosen byte without adding an option.
    const auto padding = [](qsizetype length) { return "#" + QByteArray(length - 2, 'x') + "\n"; };
    constexpr qsizetype limit = 1 << 20;
    // Both connect lines are 27 bytes long, so the padding is 1048576 - 54 = 1048522 bytes and the
    // second line ends exactly on the limit. It is read and, being the last, wins.
    QTest::newRow("connect ending on the megabyte's last byte")
        << first + padding(limit - first.size() - second.size()) + second << QByteArray() << 49
        << 49 << "490333";
    // Here the first line and the padding already fill the 1048576 bytes. The second connect
    // starts right after them and is ignored, so 0222 stays.
    QTest::newRow("connect after the first megabyte")
        << first + padding(limit - first.size()) + second << QByteArray() << 49 << 49 << "490222";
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
    // The home country goes in with the constructor. It is used where the number itself names no
    // country.
    PppdDialUp api(tree.paths(), home);
    const auto result = api.getEntryProperties(QStringLiteral("provider"));
    QCOMPARE(result.code, int(dialup::Success));
    QCOMPARE(result.value.countryCode, countryCode);
    QCOMPARE(result.value.dialled(), dialled);
}

void TestPppdDialUp::includesAreReadOncePerDepth_data()
{
    QTest::addColumn<QByteArray>("peer");   // peers/provider
    QTest::addColumn<QByteArray>("second"); // peers/b
    QTest::addColumn<QString>("dialled");
    const QByteArray self = "file /etc/ppp/peers/provider\n";
    QTest::newRow("three includes of itself")
        << "connect \"chat '' ATDT0222\"\n" + self + self + self << QByteArray() << "490222";
    // Provider is read at the even depths and b at the odd ones, down to 8. Each b ends with a
    // call of provider, and the deepest provider sets 0222 last, so that number comes back up
    // through all the levels.
    QTest::newRow("two files calling each other")
        << QByteArray("call b\ncall b\nconnect \"chat '' ATDT0222\"\ncall b\n")
        << QByteArray("connect \"chat '' ATDT0333\"\ncall provider\ncall provider\n"
                      "call provider\n")
        << "490222"; // the deepest file read last is provider (depth 8)
    // Only b includes itself here. The last include in provider runs down to the deepest b, whose
    // 0333 replaces the 0222 that provider set in between.
    QTest::newRow("the last connect read counts")
        << QByteArray("file /etc/ppp/peers/b\nconnect \"chat '' ATDT0222\"\n"
                      "file /etc/ppp/peers/b\nfile /etc/ppp/peers/b\nfile /etc/ppp/peers/b\n")
        << QByteArray("file /etc/ppp/peers/b\nconnect \"chat '' ATDT0333\"\n"
                      "file /etc/ppp/peers/b\nfile /etc/ppp/peers/b\n")
        << "490333";
    // Reading a file that has no connect line must not reset the one found before, however often
    // the file is read.
    QTest::newRow("an include without connect keeps it")
        << QByteArray("connect \"chat '' ATDT0222\"\nfile /etc/ppp/peers/b\n"
                      "file /etc/ppp/peers/b\nfile /etc/ppp/peers/b\n")
        << QByteArray(
               "noauth\nfile /etc/ppp/peers/b\nfile /etc/ppp/peers/b\nfile /etc/ppp/peers/b\n")
        << "490222";
}

// Option files that pull themselves or each other in several times read
// each file once per include depth: three includes of itself down eight
// levels were 3^9 reads (four hung the listing for minutes), and every tick
// reads a running pppd's options again.
void TestPppdDialUp::includesAreReadOncePerDepth()
{
    QFETCH(QByteArray, peer);
    QFETCH(QByteArray, second);
    QFETCH(QString, dialled);
    Tree tree;
    tree.write(QStringLiteral("peers/provider"), peer);
    if (!second.isEmpty())
        tree.write(QStringLiteral("peers/b"), second);
    PppdDialUp api(tree.paths(), 49);
    const auto result = api.getEntryProperties(QStringLiteral("provider"));
    QCOMPARE(result.code, int(dialup::Success));
    QCOMPARE(result.value.dialled(), dialled);
    // Two files at nine depths, 0 to 8, make 18 reads at most, and the bound of 20 leaves a little
    // room. Without remembering what was read at which depth, the count would grow by powers of
    // three.
    QVERIFY2(api.filesOpened() <= 2 * 10, qPrintable(QString::number(api.filesOpened())));
}

void TestPppdDialUp::homeForm_data()
{
    QTest::addColumn<QString>("dial"); // what follows ATDT
    QTest::addColumn<int>("home");
    QTest::addColumn<QString>("number");

    // In the first three rows the same number is written in three ways, and all must come out as
    // 490190123456. Numbers can be compared only if the spelling in the script makes no
    // difference.
    QTest::newRow("national") << "0190123456" << 49 << "490190123456";
    QTest::newRow("the same number with +") << "+49190123456" << 49 << "490190123456";
    QTest::newRow("the same number with 00") << "0049190123456" << 49 << "490190123456";
    // The 0 in brackets is already the national one. It must not be doubled by the 0 that is
    // otherwise put in after 49.
    QTest::newRow("written +49 (0)190") << "+49 (0)190 123456" << 49 << "490190123456";
    QTest::newRow("0900 with +") << "+499001234567" << 49 << "4909001234567";
    QTest::newRow("short, with 00") << "00491901234" << 49 << "4901901234";
    // The number names its country itself, so the home code 43 has no say in the result.
    QTest::newRow("German number dialled in Austria") << "+49190123456" << 43 << "490190123456";
    QTest::newRow("Austrian national") << "01234567" << 43 << "4301234567";
    QTest::newRow("Austrian number dialled in Germany") << "+43 1 234567" << 49 << "4301234567";
    QTest::newRow("local number") << "123456" << 49 << "49123456";
    // The 0 before the pause only fetches an outside line and is dropped. The number starts after
    // the comma: 0190123456.
    QTest::newRow("outside line, pause") << "0,0190123456" << 49 << "490190123456";
    QTest::newRow("outside line, dial tone") << "0W0190123456" << 49 << "490190123456";
    QTest::newRow("outside line, dial tone and pauses") << "0w,,0900123" << 49 << "490900123";
    // What follows the pause is read like a number of its own, so its 00 still counts as the
    // international prefix: 49, 0, 1901234.
    QTest::newRow("outside line, then 00") << "0,00491901234" << 49 << "4901901234";
    QTest::newRow("outside line, then +") << "0W+49 900 1234567" << 49 << "4909001234567";
    // Nothing follows this pause, so the digits before it are the number and not the code for an
    // outside line.
    QTest::newRow("pause at the end") << "0190123456," << 49 << "490190123456";
    // Only a 00 at the start is an international prefix. Here the number starts with 01, so it is
    // national and is kept whole behind 49.
    QTest::newRow("00 inside the number") << "019000123" << 49 << "49019000123";
    QTest::newRow("North America, trunk prefix 1") << "+12125551234" << 49 << "12125551234";
    // The 0 of 06 is there as dialled and must be neither dropped nor doubled: 39061234567.
    QTest::newRow("Italy, the 0 is part of the number") << "+39 06 1234567" << 49 << "39061234567";
    QTest::newRow("Luxembourg, no trunk prefix") << "00352123456" << 49 << "352123456";
}

// The number in the connect line and the number chat gets with -T, in the
// phonebook and in a pppd started without a peer file: all the same.
void TestPppdDialUp::homeForm()
{
    QFETCH(QString, dial);
    QFETCH(int, home);
    QFETCH(QString, number);
    Tree tree;
    const QByteArray quoted = dial.toLatin1();
    // The same dial text is used four times: inline and through -T, each once in a peer file and
    // once on the command line of a running pppd.
    const QByteArray inlineDial = "chat '' 'ATDT" + quoted + "' CONNECT ''";
    const QByteArray byOption = "chat -v -T '" + quoted + "' -f /etc/chatscripts/provider";
    tree.write(QStringLiteral("peers/inline"), "connect \"" + inlineDial + "\"\n");
    tree.write(QStringLiteral("peers/option"), "connect \"" + byOption + "\"\n");
    tree.write(QStringLiteral("chatscripts/provider"),
               "ABORT BUSY\n'' ATZ\nOK ATDT\\T\nCONNECT ''\n");
    tree.process(300, "pppd", 'S', 1, 500, {"pppd", "/dev/ttyS0", "connect", inlineDial});
    tree.process(301, "pppd", 'S', 1, 501, {"pppd", "/dev/ttyS1", "connect", byOption});
    // Without an interface of its own neither pppd would be listed, as it has no chat child
    // either.
    tree.interface(QStringLiteral("ppp0"), 300);
    tree.interface(QStringLiteral("ppp1"), 301);
    PppdDialUp api(tree.paths(), home);

    for (const QString& entry : {QStringLiteral("inline"), QStringLiteral("option")}) {
        const auto result = api.getEntryProperties(entry);
        QCOMPARE(result.code, int(dialup::Success));
        QCOMPARE(result.value.dialled(), number);
    }
    QStringList names;
    for (const ActiveConnection& connection : api.enumConnections().value)
        names << connection.entryName;
    // A pppd started without a peer file is named by a dot and its number. The digits after the
    // dot are the same as those of dialled(), so a connection can be matched with a phonebook
    // entry by number.
    QCOMPARE(names, QStringList({QLatin1Char('.') + number, QLatin1Char('.') + number}));
}

void TestPppdDialUp::entryNumberFailures_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("peer"); // written as peers/provider
    QTest::addColumn<int>("code");

    // A peer file that would give a number. In the rows that use it, only the name asked for can
    // be the reason for the error.
    const QByteArray dialling = "connect \"chat '' ATDT0191011\"\n";
    QTest::newRow("PPPoE peer dials nothing")
        << "provider" << QByteArray("plugin rp-pppoe.so eth0\nuser \"me\"\n")
        << int(dialup::InvalidParameter);
    QTest::newRow("connect without ATD")
        << "provider" << QByteArray("connect /etc/ppp/my-dialler\n")
        << int(dialup::InvalidParameter);
    // The file holds ATDT followed by backslashes and T, and no -T gives a number to put there. A
    // dial command without digits counts as dialling nothing.
    QTest::newRow("ATD without digits")
        << "provider" << QByteArray("connect \"chat '' ATDT\\\\T\"\n")
        << int(dialup::InvalidParameter);
    // A script that cannot be read is told apart from one that dials nothing: the number exists,
    // it is only not known.
    QTest::newRow("chat script missing")
        << "provider" << QByteArray("connect \"chat -f /etc/chatscripts/gone\"\n")
        << int(dialup::EntryUnreadable);
    QTest::newRow("unknown entry") << "other" << dialling << int(dialup::EntryNotFound);
    // The test does write a script to this place, one with a dial command even. The entry is
    // refused for its name, not because there is no file.
    QTest::newRow("path outside the peers folder")
        << "../chatscripts/provider" << dialling << int(dialup::EntryNotFound);
    // This file and the hidden one below exist too, with a good connect line. Names the phonebook
    // leaves out cannot be asked for directly either.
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
    // Eleven files, of which three are entries. The others are copies that editors and package
    // managers leave behind, or hidden files.
    const QStringList files = {"provider",  "arcor",       "arcor~",         "arcor.bak",
                               ".hidden",   "#arcor#",     "arcor.swp",      "provider.dpkg-old",
                               "tosw.orig", "Zeta Online", "provider.rpmnew"};
    for (const QString& name : files)
        tree.write(QStringLiteral("peers/") + name, "connect \"chat '' ATDT0191011\"\n");
    // A folder inside peers/ is no entry, even with a name that would do for a file.
    QDir().mkpath(tree.path(QStringLiteral("peers/folder")));
    PppdDialUp api(tree.paths());
    const auto result = api.enumEntries();
    QCOMPARE(result.code, int(dialup::Success));
    // The order goes by character code, with capitals before small letters, so "Zeta Online"
    // stands before "arcor". The blank in the name is allowed.
    QCOMPARE(result.value, QStringList({"Zeta Online", "arcor", "provider"}));
}

void TestPppdDialUp::missingPeersFolderIsAnEmptyPhonebook()
{
    Tree tree;
    PppdPaths paths = tree.paths();
    // A system without pppd simply has no entries, which is Success with an empty list. A folder
    // that exists but cannot be read is an error, as the next test shows.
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
    // Write permission alone allows neither listing the folder nor opening files in it. The rights
    // are given back after the check, as the temporary tree could not be removed otherwise.
    QFile::setPermissions(tree.path(QStringLiteral("peers")), QFileDevice::WriteOwner);
    PppdDialUp api(tree.paths());
    QCOMPARE(api.enumEntries().code, int(dialup::PhonebookUnreadable));
    QFile::setPermissions(tree.path(QStringLiteral("peers")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The processes differ in one point each from a proper pppd. Those that are left out must be
// missing for that reason, which is why they are given interfaces like the others.
void TestPppdDialUp::connectionsAreRunningPppds()
{
    Tree tree;
    tree.process(1, "systemd", 'S', 0, 5, {"/sbin/init"});
    tree.process(100, "pppd", 'S', 1, 9000, {"/usr/sbin/pppd", "call", "arcor"});
    // No "call" here: the entry is taken from the peer file named with "file". The process is
    // written after pid 100 but must be listed before it.
    tree.process(57, "pppd", 'S', 1, 8000, {"pppd", "file", "/etc/ppp/peers/provider", "nodetach"});
    tree.process(120, "pppd", 'S', 1, 9100,
                 {"pppd", "/dev/ttyS0", "38400", "connect",
                  "/usr/sbin/chat -v '' ATDT0190123 CONNECT ''", "defaultroute"});
    tree.process(121, "pppd", 'S', 1, 9150, {"pppd", "connect", "chat '' 'ATDT+49 191 011'"});
    // This pppd has no number and no peer file, so only the dot is left of its name. It is a
    // connection all the same.
    tree.process(122, "pppd", 'S', 1, 9160, {"pppd", "plugin", "rp-pppoe.so", "eth0"});
    tree.process(130, "sleep", 'S', 1, 9200, {"sleep", "call", "arcor"});
    tree.process(131, "pppd", 'Z', 1, 9300, {"pppd", "call", "zombie"});
    // A pppd whose parent is a pppd belongs to that one. Counting it would show the connection of
    // pid 100 twice.
    tree.process(132, "pppd", 'S', 100, 9400, {"/usr/sbin/pppd", "call", "arcor"});
    // The name is "my (pppd)", brackets included. Cutting it at the wrong bracket could make it
    // look like pppd.
    tree.process(133, "my (pppd)", 'S', 1, 9500, {"x", "call", "arcor"});
    // The real /proc also holds folders that are not named by a number; they have to be passed
    // over.
    QDir().mkpath(tree.path(QStringLiteral("proc/self")));
    // Each of these has a link, so what keeps 131, 132 and 133 off the list is the process itself.
    // The sleep process 130 has none.
    for (const qint64 pid : {57, 100, 120, 121, 122, 131, 132, 133})
        tree.interface(QStringLiteral("ppp%1").arg(pid), pid);
    PppdDialUp api(tree.paths());

    const auto result = api.enumConnections();
    QCOMPARE(result.code, int(dialup::Success));
    QStringList names;
    QList<ConnectionHandle> handles;
    for (const ActiveConnection& connection : result.value) {
        names << connection.entryName;
        handles << connection.handle;
    }
    QCOMPARE(names, QStringList({"provider", "arcor", ".490190123", ".490191011", "."}));
    // A handle is made of the pid, the start time and the number of the link, which is 1 for the
    // first one seen. The list is sorted by pid as a number: 57 comes before 100.
    QCOMPARE(handles,
             QList<ConnectionHandle>(
                 {{57, 8000, 1}, {100, 9000, 1}, {120, 9100, 1}, {121, 9150, 1}, {122, 9160, 1}}));
}

// Another local user could name any program pppd: only a pppd that root or
// the user running the program started is a connection.
void TestPppdDialUp::onlyPppdOfRootOrTheUserCounts_data()
{
    QTest::addColumn<QByteArray>("uids"); // the status line; empty: no status file
    QTest::addColumn<int>("folderOwner"); // -1: the user running the test
    QTest::addColumn<bool>("counts");
    const QByteArray me = QByteArray::number(::getuid());
    QTest::newRow("own") << "Uid:\t" + me + "\t" + me + "\t" + me + "\t" + me + "\n" << -1 << true;
    QTest::newRow("root") << QByteArray("Uid:\t0\t0\t0\t0\n") << -1 << true;
    // The first number is the real user id, the one who started the program. A set-user-id pppd
    // runs as root but still counts as the user's own.
    QTest::newRow("own, set-user-id") << "Uid:\t" + me + "\t0\t0\t0\n" << -1 << true;
    QTest::newRow("another user") << QByteArray("Uid:\t4321\t4321\t4321\t4321\n") << -1 << false;
    // Same program, started by somebody else: the effective id 0 must not make it a pppd of root.
    QTest::newRow("another user, set-user-id")
        << QByteArray("Uid:\t4321\t0\t0\t0\n") << -1 << false;
    // The status file names the right user, but the folder of the process belongs to another one.
    // Both have to fit.
    QTest::newRow("another user's process")
        << "Uid:\t" + me + "\t" + me + "\t" + me + "\t" + me + "\n"
        << 4321 << false;
    QTest::newRow("no status") << QByteArray() << -1 << false;
    QTest::newRow("status without user ids") << QByteArray("Groups:\n") << -1 << false;
}

void TestPppdDialUp::onlyPppdOfRootOrTheUserCounts()
{
    QFETCH(QByteArray, uids);
    QFETCH(int, folderOwner);
    QFETCH(bool, counts);
    // Only root may give a folder away with chown, so the row with another owner is skipped for
    // ordinary users.
    if (folderOwner >= 0 && ::getuid() != 0)
        QSKIP("giving the process to another user needs root");
    Tree tree;
    tree.process(1, "systemd", 'S', 0, 5, {"/sbin/init"});
    tree.process(100, "pppd", 'S', 1, 9000, {"/usr/sbin/pppd", "call", "arcor"});
    tree.interface(QStringLiteral("ppp0"), 100);
    // process() has already written a status that counts. It is taken away or replaced before the
    // back end looks for the first time.
    if (uids.isEmpty())
        QVERIFY(QFile::remove(tree.path(QStringLiteral("proc/100/status"))));
    else
        tree.status(100, uids);
    // The group id -1 tells chown to leave the group alone. Only the folder changes its owner, not
    // the files in it.
    if (folderOwner >= 0)
        QVERIFY(::chown(QFile::encodeName(tree.path(QStringLiteral("proc/100"))).constData(),
                        uid_t(folderOwner), gid_t(-1)) == 0);
    PppdDialUp api(tree.paths());
    const auto result = api.enumConnections();
    QCOMPARE(result.code, int(dialup::Success));
    QCOMPARE(result.value.size(), counts ? 1 : 0);
}

void TestPppdDialUp::connectStatusFollowsTheProcess_data()
{
    QTest::addColumn<ConnectionHandle>("handle");
    QTest::addColumn<int>("code");
    QTest::newRow("running pppd") << ConnectionHandle{100, 9000, 1} << int(dialup::Success);
    // Process 100 started at 9000, the handle says 8999. The same pid with another start time is
    // another process.
    QTest::newRow("pid reused by another pppd")
        << ConnectionHandle{100, 8999, 1} << int(dialup::InvalidHandle);
    // Pid, start time and interface all fit here; the handle is refused because the program is not
    // pppd.
    QTest::newRow("pid reused by another program")
        << ConnectionHandle{130, 9200, 1} << int(dialup::InvalidHandle);
    QTest::newRow("ended, not yet reaped")
        << ConnectionHandle{131, 9300, 1} << int(dialup::InvalidHandle);
    QTest::newRow("gone") << ConnectionHandle{140, 9000, 1} << int(dialup::InvalidHandle);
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
    for (const qint64 pid : {100, 130, 131})
        tree.interface(QStringLiteral("ppp%1").arg(pid), pid);
    PppdDialUp api(tree.paths());
    // No listing has been made before. The first question about a handle has to look at the
    // process itself, and the link it finds then is number 1.
    const auto result = api.getConnectStatus(handle);
    QCOMPARE(result.code, code);
    if (code == dialup::Success)
        QCOMPARE(result.value, ConnectState::Connected);
}

void TestPppdDialUp::onlyLinksAreConnections_data()
{
    // What the tree shows besides a pppd (pid 100, "call provider"):
    // "chat", "sh", "ip-down", "zombie chat" children; "interface" (ppp0 with
    // its pid file), "interface in run/pppd", "bare interface" (no pid file),
    // "pid file" (no interface), "interface of another process"; "lock",
    // "lock in var/lock", "lock of another process"; "demand on the command
    // line", "demand in the peer", "demand in the options", "ipparam demand";
    // "no children lists".
    QTest::addColumn<QStringList>("traces");
    QTest::addColumn<bool>("connected");

    // The pppd runs in all of these rows. What is tested is whether it has or is just making a
    // link, since with "persist" it also runs while it waits.
    QTest::newRow("nothing: persist waits to dial again") << QStringList{} << false;
    QTest::newRow("dialling: chat runs") << QStringList{"chat"} << true;
    QTest::newRow("dialling: a shell runs chat") << QStringList{"sh"} << true;
    QTest::newRow("dialled: chat ended, not yet reaped") << QStringList{"zombie chat"} << false;
    // A child alone does not mean dialling: ip-down runs after the link has ended.
    QTest::newRow("link ended: ip-down runs") << QStringList{"ip-down"} << false;
    QTest::newRow("link up: its interface") << QStringList{"interface"} << true;
    QTest::newRow("link up, pppd 2.5 pid file") << QStringList{"interface in run/pppd"} << true;
    // The interface and its pid file are needed together. One without the other shows nothing
    // about this pppd, as this row and the next two check.
    QTest::newRow("interface without pid file") << QStringList{"bare interface"} << false;
    QTest::newRow("pid file left, interface gone") << QStringList{"pid file"} << false;
    QTest::newRow("interface of another process")
        << QStringList{"interface of another process"} << false;
    // With "demand" pppd keeps the interface up while no call is made. Then the interface proves
    // nothing, and only a chat child or the lock on the device shows a link.
    QTest::newRow("demand, idle: interface kept")
        << QStringList{"demand on the command line", "interface"} << false;
    QTest::newRow("demand from the peer file, idle")
        << QStringList{"demand in the peer", "interface"} << false;
    QTest::newRow("demand from the options file, idle")
        << QStringList{"demand in the options", "interface"} << false;
    // Here "demand" is the value of ipparam. Looking for the word anywhere among the arguments
    // would wrongly hide the connection.
    QTest::newRow("\"demand\" as a value is no option")
        << QStringList{"ipparam demand", "interface"} << true;
    QTest::newRow("demand, dialling")
        << QStringList{"demand in the peer", "interface", "chat"} << true;
    QTest::newRow("demand, link up: device locked")
        << QStringList{"demand in the peer", "interface", "lock"} << true;
    QTest::newRow("demand, lock in /var/lock")
        << QStringList{"demand in the peer", "interface", "lock in var/lock"} << true;
    QTest::newRow("demand, device locked by another process")
        << QStringList{"demand in the peer", "interface", "lock of another process"} << false;
    QTest::newRow("no children lists: dialling")
        << QStringList{"no children lists", "chat"} << true;
    // The second sleep is a child of pid 110. When children are looked up by their parent, it must
    // not be credited to pppd.
    QTest::newRow("no children lists: idle") << QStringList{"no children lists", "sleep"} << false;
}

void TestPppdDialUp::onlyLinksAreConnections()
{
    QFETCH(QStringList, traces);
    QFETCH(bool, connected);
    Tree tree;
    // The device named here is the one the lock rows use, LCK..ttyS0.
    QByteArray peer = "/dev/ttyS0\nconnect \"chat -f /etc/chatscripts/provider\"\n";
    QList<QByteArray> arguments = {"/usr/sbin/pppd", "call", "provider", "persist"};
    if (traces.contains("demand in the peer"))
        peer += "demand\nidle 300\n";
    if (traces.contains("demand on the command line"))
        arguments << "demand";
    if (traces.contains("ipparam demand"))
        arguments << "ipparam"
                  << "demand";
    tree.write(QStringLiteral("peers/provider"), peer);
    tree.write(QStringLiteral("options"),
               traces.contains("demand in the options") ? "lock\ndemand\n" : "lock\n");
    // Has to come before the first process, because process() decides by it whether children files
    // are written.
    tree.listChildren(!traces.contains("no children lists"));
    tree.process(1, "systemd", 'S', 0, 5, {"/sbin/init"});
    tree.process(100, "pppd", 'S', 1, 9000, arguments);
    tree.process(110, "sleep", 'S', 1, 9100, {"sleep", "60"});
    if (traces.contains("chat"))
        tree.process(101, "chat", 'S', 100, 9001, {"chat", "-f", "/etc/chatscripts/provider"});
    if (traces.contains("sh"))
        tree.process(101, "sh", 'S', 100, 9001, {"/bin/sh", "-c", "chat -f provider"});
    if (traces.contains("zombie chat"))
        tree.process(101, "chat", 'Z', 100, 9001, {});
    if (traces.contains("ip-down"))
        tree.process(101, "ip-down", 'S', 100, 9001, {"/bin/sh", "/etc/ppp/ip-down", "ppp0"});
    if (traces.contains("sleep"))
        tree.process(111, "sleep", 'S', 110, 9101, {"sleep", "1"});
    // contains() on a QStringList compares whole entries, so "interface in run/pppd" does not also
    // set off this line.
    if (traces.contains("interface"))
        tree.interface(QStringLiteral("ppp0"), 100);
    if (traces.contains("interface in run/pppd"))
        tree.interface(QStringLiteral("ppp0"), 100, QStringLiteral("run/pppd"));
    if (traces.contains("bare interface"))
        QDir().mkpath(tree.path(QStringLiteral("net/ppp0")));
    if (traces.contains("pid file"))
        tree.write(QStringLiteral("run/ppp0.pid"), "100\n");
    // The interface exists and its pid file is in place, but the file names the sleep process as
    // the owner.
    if (traces.contains("interface of another process"))
        tree.interface(QStringLiteral("ppp0"), 110);
    if (traces.contains("lock"))
        tree.lock(QStringLiteral("ttyS0"), 100);
    if (traces.contains("lock in var/lock"))
        tree.lock(QStringLiteral("ttyS0"), 100, QStringLiteral("var/lock"));
    if (traces.contains("lock of another process"))
        tree.lock(QStringLiteral("ttyS0"), 110);
    PppdDialUp api(tree.paths());

    const auto result = api.enumConnections();
    QCOMPARE(result.code, int(dialup::Success));
    if (!connected) {
        QVERIFY(result.value.isEmpty());
        return;
    }
    QCOMPARE(result.value.size(), 1);
    QCOMPARE(result.value[0].entryName, QStringLiteral("provider"));
    // The handle from the list must also work for a single query, with the same link number and no
    // new link counted.
    const ConnectionHandle handle = result.value[0].handle;
    QCOMPARE(handle, (ConnectionHandle{100, 9000, 1}));
    const auto status = api.getConnectStatus(handle);
    QCOMPARE(status.code, int(dialup::Success));
    QCOMPARE(status.value, ConnectState::Connected);
}

// One pppd with "persist" dials, is connected, hangs up, waits and dials
// again: two connections, each with its own handle for as long as it lasts.
void TestPppdDialUp::handleLastsAsLongAsTheLink()
{
    Tree tree;
    tree.write(QStringLiteral("peers/provider"), "connect \"chat '' ATDT0191011 CONNECT ''\"\n");
    tree.process(100, "pppd", 'S', 1, 9000, {"pppd", "call", "provider", "persist"});
    PppdDialUp api(tree.paths());
    // Each call is a fresh look at the tree. A link is numbered when a look finds it and ended
    // when a look misses it, so the places of these calls between the changes matter.
    const auto listed = [&] {
        QList<ConnectionHandle> handles;
        for (const ActiveConnection& connection : api.enumConnections().value)
            handles << connection.handle;
        return handles;
    };
    // Folds both outcomes into one number: the state when the call succeeds, the negated error
    // code when it does not.
    const auto status = [&](ConnectionHandle handle) {
        const auto result = api.getConnectStatus(handle);
        return result.ok() ? int(result.value) : -result.code;
    };
    const int connected = int(ConnectState::Connected);
    const int disconnected = int(ConnectState::Disconnected);
    const int invalid = -int(dialup::InvalidHandle);

    QVERIFY(listed().isEmpty());
    // A running chat is enough for a connection, so the handle is there before the interface is.
    tree.process(101, "chat", 'S', 100, 9001, {"chat", "", "ATDT0191011"});
    const QList<ConnectionHandle> dialling = listed();
    QCOMPARE(dialling.size(), 1);
    const ConnectionHandle first = dialling[0];
    QCOMPARE(status(first), connected);

    // chat ends with the carrier, the interface comes up: the same connection.
    tree.end(101, 100);
    // Nothing asks the back end between the end of chat and this line. A look in between would
    // have found neither trace and ended the link.
    tree.interface(QStringLiteral("ppp0"), 100);
    QCOMPARE(status(first), connected);
    QCOMPARE(listed(), QList<ConnectionHandle>{first});

    // The line drops; pppd waits out its holdoff.
    tree.removeInterface(QStringLiteral("ppp0"));
    // Disconnected and not InvalidHandle: pppd still runs and has made no newer link, so the
    // handle can still be told what became of it.
    QCOMPARE(status(first), disconnected);
    QVERIFY(listed().isEmpty());

    // It dials again: a new connection, the old handle is spent.
    tree.process(102, "chat", 'S', 100, 9500, {"chat", "", "ATDT0191011"});
    const QList<ConnectionHandle> again = listed();
    QCOMPARE(again.size(), 1);
    const ConnectionHandle second = again[0];
    QVERIFY(second != first);
    // The pid is the same as before, so the handles differ through the link number, which has
    // moved on to 2.
    QCOMPARE(second.id, first.id);
    QCOMPARE(status(second), connected);
    QCOMPARE(status(first), invalid);

    // Ending pppd ends it. A new pppd under the same pid is another one, and
    // the old handle leaves its links alone.
    tree.end(102, 100);
    // The child goes first and then pppd itself. With the process gone, the handle is invalid and
    // no longer just disconnected.
    tree.end(100, 1);
    QCOMPARE(status(second), invalid);
    tree.process(100, "pppd", 'S', 1, 9900, {"pppd", "call", "provider", "persist"});
    tree.interface(QStringLiteral("ppp0"), 100);
    // The count belongs to one process. The new pppd has the same pid but start time 9900, so it
    // begins again with link 1.
    QCOMPARE(listed(), QList<ConnectionHandle>({{100, 9900, 1}}));
    tree.removeInterface(QStringLiteral("ppp0"));
    // This look is what makes the next link a new one: the back end sees the gap, and the
    // returning interface becomes link 2.
    QVERIFY(listed().isEmpty());
    tree.interface(QStringLiteral("ppp0"), 100);
    const ConnectionHandle third{100, 9900, 2};
    QCOMPARE(listed(), QList<ConnectionHandle>{third});
    // second is {100, 9000, 2} and third is {100, 9900, 2}. The start time alone keeps the old
    // handle from meaning the new link.
    QCOMPARE(status(second), invalid);
    QCOMPARE(status(third), connected);
}

void TestPppdDialUp::unreadableProcessTable()
{
    Tree tree;
    // Without a process table nothing can be said about connections, so this is an error and not
    // an empty list.
    PppdDialUp api(tree.paths(tree.path(QStringLiteral("no-proc"))));
    QCOMPARE(api.enumConnections().code, int(dialup::ConnectionsUnreadable));
}

// Listing runs on every tick: once the processes are known it opens a
// handful of files however many processes run, and reads a process again
// only while it is new or when pppd left a trace outside the table.
void TestPppdDialUp::listingReadsWhatChanged_data()
{
    QTest::addColumn<int>("processes");
    QTest::addColumn<bool>("idlePppd"); // waits with "persist" to dial again
    QTest::newRow("50 processes") << 50 << false;
    QTest::newRow("500 processes") << 500 << false;
    QTest::newRow("500 processes and an idle pppd") << 500 << true;
}

void TestPppdDialUp::listingReadsWhatChanged()
{
    QFETCH(int, processes);
    QFETCH(bool, idlePppd);
    Tree tree;
    tree.write(QStringLiteral("peers/provider"), "connect \"chat '' ATDT0191011 CONNECT ''\"\n");
    tree.process(1, "systemd", 'S', 0, 5, {"/sbin/init"});
    for (int i = 0; i < processes; ++i)
        tree.process(1000 + i, "bash", 'S', 1, 6000 + i, {"/bin/bash"});
    if (idlePppd)
        tree.process(100, "pppd", 'S', 1, 9000, {"pppd", "call", "provider", "persist"});
    QDir().mkpath(tree.path(QStringLiteral("net/eth0")));
    PppdDialUp api(tree.paths());
    // Counts the files one listing opens. The check sits in a lambda of its own because QVERIFY
    // returns without a value, which a lambda that returns a number does not allow.
    const auto opened = [&] {
        const quint64 before = api.filesOpened();
        [&] { QVERIFY(api.enumConnections().value.isEmpty()); }();
        return api.filesOpened() - before;
    };

    QVERIFY(opened() > quint64(processes)); // everything once
    // Starts at 1 because the listing above was the first. After kYoungListings of them the
    // processes count as known.
    for (int i = 1; i < PppdDialUp::kYoungListings; ++i)
        opened();
    // Folders (process table, interfaces, pid files, locks), and for the
    // idle pppd its own files.
    const quint64 quiet = idlePppd ? 25 : 10;
    const quint64 settled = opened();
    QVERIFY2(settled <= quiet, qPrintable(QString::number(settled)));
    QVERIFY(opened() <= quiet);

    // A new process is read on its first listings, then no more.
    tree.process(50000, "bash", 'S', 1, 20000, {"/bin/bash"});
    QVERIFY(opened() > 0);
    for (int i = 1; i < PppdDialUp::kYoungListings; ++i)
        opened();
    // After its young listings the new process adds nothing to the cost, just like the ones before
    // it.
    QVERIFY(opened() <= quiet);

    // A trace of pppd outside the table has every process read again.
    tree.lock(QStringLiteral("ttyS0"), 4242);
    // No process 4242 exists in the tree, so the list stays empty. The new lock alone is reason
    // enough to read the whole table again, once.
    QVERIFY(opened() > quint64(processes));
    QVERIFY(opened() <= quiet + 1); // the lock's file for the idle pppd
}

// Folders of pid files and locks that have been still for a while are not
// listed again while their times stay the same; a trace pppd leaves in one
// right after such a listing is still seen on the next.
void TestPppdDialUp::stillFoldersAreWatchedByTheirTimes_data()
{
    QTest::addColumn<QString>("trace");
    QTest::newRow("pid file") << "run";
    QTest::newRow("pid file of pppd 2.5") << "run/pppd";
    QTest::newRow("lock") << "lock";
    QTest::newRow("lock in /var") << "var/lock";
}

void TestPppdDialUp::stillFoldersAreWatchedByTheirTimes()
{
    QFETCH(QString, trace);
    Tree tree;
    tree.process(1, "systemd", 'S', 0, 5, {"/sbin/init"});
    const int processes = 20;
    for (int i = 0; i < processes; ++i)
        tree.process(1000 + i, "bash", 'S', 1, 6000 + i, {"/bin/bash"});
    // The second folders are made beforehand. Otherwise writing the trace would create its folder
    // as well, and the test would show a new folder instead of a change in a still one.
    for (const char* folder : {"net/eth0", "run/pppd", "lock", "var/lock"})
        QDir().mkpath(tree.path(QString::fromLatin1(folder)));
    PppdDialUp api(tree.paths());
    const auto opened = [&] {
        const quint64 before = api.filesOpened();
        [&] { QVERIFY(api.enumConnections().value.isEmpty()); }();
        return api.filesOpened() - before;
    };
    // Folders changed within the last two seconds are listed on every tick.
    QThread::msleep(2500);
    // One listing more than needed for the processes to be known, so that the next one shows the
    // resting state.
    for (int i = 0; i <= PppdDialUp::kYoungListings; ++i)
        opened();
    // The process table, the kernel's newest id and the interfaces only.
    const quint64 quiet = opened();
    // Three opens are less than one for each folder of pid files and locks plus the rest, so those
    // four folders cannot have been listed.
    QVERIFY2(quiet <= 3, qPrintable(QString::number(quiet)));

    if (trace.startsWith(QLatin1String("run")))
        tree.write(trace + QStringLiteral("/ppp0.pid"), "4242\n"); // its interface not yet up
    else
        tree.lock(QStringLiteral("ttyS0"), 4242, trace);
    // With 20 shells and pid 1 in the tree, more than 20 opens mean that the table was read again.
    // The trace must be noticed on this listing, not a later one.
    QVERIFY(opened() > quint64(processes)); // every process read again
}

// However a pppd comes, it is found on the first listing that can tell it
// dials or has a link, without reading every process on every listing.
void TestPppdDialUp::newPppdIsFound_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("foundAtOnce"); // else once its interface is up
    // With the kernel's newest process id at hand, the table is listed only
    // after a process was made; the fixture makes none in the exec cases.
    QTest::addColumn<bool>("newestId");
    // Each of the four ways runs twice, without and with the file that tells the kernel's newest
    // process id.
    for (const bool newestId : {false, true}) {
        const char* with = newestId ? ", newest id known" : "";
        QTest::addRow("started, dialling%s", with) << "new" << true << newestId;
        QTest::addRow("a new script execs it%s", with) << "young exec" << true << newestId;
        QTest::addRow("an old process execs it, device locked%s", with)
            << "old exec, lock" << true << newestId;
        // The one case that is found late: the process is long known, its pid is not new, and no
        // lock points to it.
        QTest::addRow("an old process execs it, no lock%s", with)
            << "old exec" << false << newestId;
    }
}

void TestPppdDialUp::newPppdIsFound()
{
    QFETCH(QString, how);
    QFETCH(bool, foundAtOnce);
    QFETCH(bool, newestId);
    Tree tree;
    qint64 newest = 2000;
    // The last number in loadavg is the newest pid, here counted up from 2000. Without newestId
    // the file is never written, and the back end has to do without it.
    const auto made = [&] { // a process was made: the kernel's newest id moves on
        if (newestId)
            tree.write(QStringLiteral("proc/loadavg"),
                       "0.08 0.12 0.10 1/120 " + QByteArray::number(++newest) + '\n');
    };
    tree.write(QStringLiteral("peers/provider"), "connect \"chat '' ATDT0191011 CONNECT ''\"\n");
    tree.process(1, "systemd", 'S', 0, 5, {"/sbin/init"});
    for (int i = 0; i < 100; ++i)
        tree.process(1000 + i, "bash", 'S', 1, 6000 + i, {"/bin/bash"});
    // Made before the listings below, so that it is an old acquaintance by the time it turns into
    // pppd.
    if (how.startsWith(QLatin1String("old")))
        tree.process(300, "pon", 'S', 1, 8000, {"/bin/sh", "/usr/bin/pon"});
    made();
    PppdDialUp api(tree.paths());
    const auto listed = [&] { return api.enumConnections().value; };
    for (int i = 0; i < PppdDialUp::kYoungListings + 1; ++i)
        QVERIFY(listed().isEmpty());

    const QList<QByteArray> pppd = {"/usr/sbin/pppd", "call", "provider"};
    // The script is seen in just one listing before it changes, so it is still young and is read
    // again on the next one.
    if (how == QLatin1String("young exec")) {
        tree.process(300, "pon", 'S', 1, 8000, {"/bin/sh", "/usr/bin/pon"});
        made();
        QVERIFY(listed().isEmpty());
    }
    // pppd takes the place of the process, or comes as a new one, and dials.
    tree.process(300, "pppd", 'S', 1, 8000, pppd);
    // exec keeps the pid and the start time, so in those cases only the name and the command line
    // have changed above. The newest id moves on here only when pppd is a process of its own.
    if (how == QLatin1String("new"))
        made();
    // chat is a new process in all the cases, so the newest id moves on after it regardless of how
    // pppd came.
    tree.process(301, "chat", 'S', 300, 8001, {"chat", "", "ATDT0191011"});
    made();
    if (how.contains(QLatin1String("lock")))
        tree.lock(QStringLiteral("ttyS0"), 300);
    const quint64 before = api.filesOpened();
    QList<ActiveConnection> found = listed();
    if (!foundAtOnce) {
        QVERIFY(found.isEmpty());
        // The tree holds more than 100 processes, so fewer than 20 opens show that missing the
        // pppd did not cost a full read.
        QVERIFY(api.filesOpened() - before < 20); // it did not read everything
        // The carrier comes, chat ends, the interface is up.
        tree.end(301, 300);
        // The new pid file is a trace outside the table. It has the processes read again, and this
        // time pid 300 is seen to be pppd.
        tree.interface(QStringLiteral("ppp0"), 300);
        found = listed();
    }
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].entryName, QStringLiteral("provider"));
    // The link number is 1 in the late case too: the dialling that went unnoticed has not been
    // counted.
    QCOMPARE(found[0].handle, (ConnectionHandle{300, 8000, 1}));
    QCOMPARE(listed().size(), 1);
}

void TestPppdDialUp::hangUpSignalsOnlyThatPppd_data()
{
    QTest::addColumn<QString>("program");    // the name the process runs under
    QTest::addColumn<bool>("link");          // its interface is up
    QTest::addColumn<int>("startTimeShift"); // added to the handle's start time
    QTest::addColumn<int>("linkShift");      // added to the handle's link
    QTest::addColumn<int>("code");
    QTest::newRow("pppd") << "pppd" << true << 0 << 0 << int(dialup::Success);
    // The process has an interface and a fitting handle. Its name alone must protect it from the
    // signal.
    QTest::newRow("not named pppd") << "dialer" << true << 0 << 0 << int(dialup::InvalidHandle);
    QTest::newRow("pppd, stale start time")
        << "pppd" << true << 1 << 0 << int(dialup::InvalidHandle);
    // The shift of -1 turns link 1 into 0, so the handle names the right process but not its
    // present link.
    QTest::newRow("pppd, an earlier link")
        << "pppd" << true << 0 << -1 << int(dialup::InvalidHandle);
    // A pppd that is waiting has nothing to hang up, and must not be ended by a handle made up for
    // it.
    QTest::newRow("pppd without a link") << "pppd" << false << 0 << 0 << int(dialup::InvalidHandle);
}

void TestPppdDialUp::hangUpSignalsOnlyThatPppd()
{
    QFETCH(QString, program);
    QFETCH(bool, link);
    QFETCH(int, startTimeShift);
    QFETCH(int, linkShift);
    QFETCH(int, code);
    Tree tree;
    tree.write(QStringLiteral("peers/provider"), "connect \"chat '' ATDT0191011\"\n");
    // A shell waiting in its built-in read: one process, no children, and it
    // runs under the name of its file.
    const QString binary = tree.path(program);
    // The kernel takes the process name from the file that is run, so a copy of the shell named
    // pppd shows up as pppd in /proc.
    QVERIFY(QFile::copy(QStringLiteral("/bin/sh"), binary));
    QVERIFY(QFile::setPermissions(binary, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QProcess process;
    // The shell takes the words after the -c script as its parameters and does nothing with them.
    // They still end up in the command line, where "call provider" names the entry.
    process.start(binary, {"-c", "read line", "call", "provider"});
    QVERIFY(process.waitForStarted());
    const qint64 pid = process.processId();
    QTRY_VERIFY_WITH_TIMEOUT(startTimeOf(pid) != 0, 60000);
    if (link)
        tree.interface(QStringLiteral("ppp0"), pid);

    // The process table is the real one, while the interface and its pid file come from the tree.
    PppdDialUp api(tree.paths(QStringLiteral("/proc")));
    const bool listable = program == QLatin1String("pppd") && link;
    ConnectionHandle handle{pid, startTimeOf(pid), 1};
    bool listed = false;
    for (const ActiveConnection& connection : api.enumConnections().value) {
        // Other pppds may be running on the machine, so only the process started here is looked
        // at.
        if (connection.handle.id == pid) {
            listed = true;
            QCOMPARE(connection.entryName, QStringLiteral("provider"));
            QCOMPARE(connection.handle, handle);
        }
    }
    QCOMPARE(listed, listable);
    // The handle is spoiled only after the listing, where it had to match exactly.
    handle.stamp += startTimeShift;
    handle.link += linkShift;

    QCOMPARE(api.hangUp(handle), code);
    if (code == dialup::Success) {
        QVERIFY(process.waitForFinished(60000));
        // QProcess reports the end by a signal as CrashExit with the signal as exit code.
        // Comparing with SIGTERM shows that pppd was asked to end and not killed outright.
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(process.exitCode(), SIGTERM);
        // The process is gone now: its handle is invalid.
        QCOMPARE(api.getConnectStatus(handle).code, int(dialup::InvalidHandle));
        QCOMPARE(api.hangUp(handle), int(dialup::InvalidHandle));
    } else {
        // For a refused hang-up the process has to live on. It would end at once on SIGTERM, so
        // 300 ms without an end mean that it got none.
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
    // The file exists one level above peers/, so following the path would delete it. The test
    // checks afterwards that it is still there.
    QTest::newRow("path outside the peers folder")
        << "../outside" << int(dialup::EntryNotFound) << all;
    QTest::newRow("editor backup") << "arcor~" << int(dialup::EntryNotFound) << all;
    // A folder is not listed as an entry and so cannot be deleted as one.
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
    // Read back through the same object, so the deleted entry must be gone from its phonebook
    // right away.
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
    // Deleting a file needs write permission on its folder, not on the file. The folder can still
    // be listed and entered, so the entry is found and only its removal is denied.
    QFile::setPermissions(peers, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    PppdDialUp api(tree.paths());
    QCOMPARE(api.deleteEntry(QStringLiteral("provider")), int(dialup::AccessDenied));
    QVERIFY(QFile::exists(tree.path(QStringLiteral("peers/provider"))));
    QFile::setPermissions(peers,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestPppdDialUp::specialFilesDoNotBlock_data()
{
    // A FIFO without a writer (standing in for a serial line without
    // carrier) where a file is read: opening it would wait for good.
    QTest::addColumn<QString>("fifo");
    QTest::addColumn<QByteArray>("peer"); // %FIFO% stands for its path
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("expected"); // dialled number, or the connection's entry

    const QByteArray dial = "connect \"chat '' ATDT0222\"\n";
    QTest::newRow("option file included by the peer")
        << "elsewhere/fifo"
        << "file %FIFO%\n" + dial << QByteArray() << "490222";
    // A script that is no ordinary file is treated like one that cannot be read: the entry gets an
    // error instead of a number.
    QTest::newRow("chat script") << "elsewhere/fifo" << QByteArray("connect \"chat -f %FIFO%\"\n")
                                 << QByteArray() << "unreadable";
    // The options are read to look for "demand". The include that cannot be read must not hide the
    // connection.
    QTest::newRow("option file included by the options")
        << "elsewhere/fifo" << dial << QByteArray("file %FIFO%\n") << "connection provider";
    // "demand" is in the peer so that the interface would not suffice and the locks have to be
    // read. The FIFO lies in the first lock folder, the real lock in the second.
    QTest::newRow("device lock") << "lock/LCK..ttyS1" << dial + "demand\n"
                                 << QByteArray() << "connection provider";
    QTest::newRow("interface pid file")
        << "run/ppp0.pid" << dial << QByteArray() << "connection provider";
}

void TestPppdDialUp::specialFilesDoNotBlock()
{
    QFETCH(QString, fifo);
    QFETCH(QByteArray, peer);
    QFETCH(QByteArray, options);
    QFETCH(QString, expected);
    Tree tree;
    QDir().mkpath(QFileInfo(tree.path(fifo)).path());
    // The FIFO is open to the user, so only its missing writer could hold up a reader, not its
    // permissions.
    QCOMPARE(::mkfifo(QFile::encodeName(tree.path(fifo)).constData(), 0600), 0);
    const QByteArray fifoPath = QFile::encodeName(tree.path(fifo));
    tree.write(QStringLiteral("peers/provider"), peer.replace("%FIFO%", fifoPath));
    tree.write(QStringLiteral("options"), options.replace("%FIFO%", fifoPath));
    tree.process(1, "systemd", 'S', 0, 5, {"/sbin/init"});
    tree.process(100, "pppd", 'S', 1, 9000, {"/usr/sbin/pppd", "call", "provider"});
    // The link shows past the FIFO: by the lock in the second lock folder, or
    // by the pid file in the second run folder (and then the option files
    // are read for "demand").
    if (fifo.startsWith(QLatin1String("lock/")))
        tree.lock(QStringLiteral("ttyS0"), 100, QStringLiteral("var/lock"));
    else
        tree.interface(QStringLiteral("ppp0"), 100, QStringLiteral("run/pppd"));

    // The PppdDialUp is made inside the child, so none of its state comes back. The parent learns
    // only whether the check held; what was read instead is printed by the child.
    const bool passed = passesInChild(
        [&] {
            PppdDialUp api(tree.paths(), 49);
            QString got;
            if (expected.startsWith(QLatin1String("connection"))) {
                const auto result = api.enumConnections();
                got = QStringLiteral("connection ") +
                      (result.value.size() == 1 ? result.value[0].entryName : QString());
            } else {
                const auto result = api.getEntryProperties(QStringLiteral("provider"));
                got = result.ok()                              ? result.value.dialled()
                      : result.code == dialup::EntryUnreadable ? QStringLiteral("unreadable")
                                                               : QString::number(result.code);
            }
            if (got != expected)
                qWarning("got \"%s\"", qPrintable(got));
            return got == expected;
        },
        60000);
    QVERIFY(passed);
}

void TestPppdDialUp::errorTexts()
{
    // Each code the layer produces has a text of its own; others fall back
    // to a text that names the number.
    const QList<int> codes = {dialup::InvalidHandle,
                              dialup::InvalidParameter,
                              dialup::BufferTooSmall,
                              dialup::EntryNotFound,
                              dialup::PhonebookUnreadable,
                              dialup::EntryUnreadable,
                              dialup::ConnectionsUnreadable,
                              dialup::AccessDenied,
                              dialup::DeleteFailed,
                              dialup::SimulationUnreadable,
                              dialup::SimulationUnwritable,
                              dialup::NoNetworkManager,
                              dialup::BusTimeout,
                              dialup::BusRefused};
    // Equal texts fall together in the set, so its size matches the number of codes only if no two
    // codes share a text.
    QSet<QString> texts;
    for (const int code : codes) {
        const QString text = DialUpApi::errorText(code);
        // A text that names the number would be the fallback, meaning that the code has no text of
        // its own.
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
    // The argument is an index, not a dialling code: 0 stands for 49 and 1 for 43, the two home
    // countries used in the tests above.
    QCOMPARE(dialup::countryCodeFor(0), 49);
    QCOMPARE(dialup::countryCodeFor(1), 43);
}

void TestPppdDialUp::byteCountersOfTheLinksInterface()
{
    Tree tree;
    tree.process(100, "pppd", 'S', 1, 9000, {"pppd", "call", "provider"});
    tree.interface(QStringLiteral("ppp0"), 100);
    // Writes both counters of an interface, each with the line end the kernel adds.
    const auto counters = [&](const QString& name, const QByteArray& rx, const QByteArray& tx) {
        // Written in place, as the kernel's files change under an open file.
        tree.write(QStringLiteral("net/") + name + QStringLiteral("/statistics/rx_bytes"), rx);
        tree.write(QStringLiteral("net/") + name + QStringLiteral("/statistics/tx_bytes"), tx);
    };
    counters(QStringLiteral("ppp0"), "1234\n", "56\n");
    PppdDialUp api(tree.paths());
    const ConnectionHandle handle{100, 9000, 1};

    // No listing has been made; the handle alone leads through the pid file to the interface and
    // its counters.
    const std::optional<ByteCounters> first = api.byteCounters(handle);
    QVERIFY(first);
    QCOMPARE(*first, (ByteCounters{QStringLiteral("ppp0"), 1234, 56}));

    // Later reads find the interface without looking for it again.
    const quint64 opened = api.filesOpened();
    // 99999999999 does not fit into 32 bits, which end at 4294967295, so the counters have to be
    // read as 64-bit numbers.
    counters(QStringLiteral("ppp0"), "99999999999\n", "70\n");
    QCOMPARE(*api.byteCounters(handle), (ByteCounters{QStringLiteral("ppp0"), 99999999999, 70}));
    QCOMPARE(api.filesOpened(), opened);

    // Another pppd has no interface here.
    QVERIFY(!api.byteCounters({200, 9000, 1}));

    // The interface goes away: no counters, none of the old ones.
    tree.removeInterface(QStringLiteral("ppp0"));
    // The interface found earlier is remembered, and this shows that the memory does not outlast
    // the folder.
    QVERIFY(!api.byteCounters(handle));

    // It comes back under another name, counting from 0 again.
    tree.interface(QStringLiteral("ppp1"), 100);
    // The remembered name ppp0 no longer leads anywhere, so the interface has to be looked up
    // again by its owner. The new values are smaller than the old ones and are returned as they
    // are.
    counters(QStringLiteral("ppp1"), "10\n", "20\n");
    QCOMPARE(*api.byteCounters(handle), (ByteCounters{QStringLiteral("ppp1"), 10, 20}));

    // Damaged counter files count nothing.
    counters(QStringLiteral("ppp1"), "many\n", "20\n");
    // One unreadable number is enough to return nothing, although the sent bytes are still in
    // order. Half a result would look like a count of 0.
    QVERIFY(!api.byteCounters(handle));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file below is included
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestPppdDialUp)
#include "tst_pppddialup.moc"
