// The data files are regular files of their owner's, in a folder nobody else
// may write: a FIFO, a device or an endless file in their place is refused
// at once, a link is followed only when it is the user's own, and a folder
// that others may write or that belongs to someone else is named as unsafe.
#include "storage/AtomicFile.h"
#include "storage/DataDirectory.h"
#include "storage/DataFile.h"
#include "storage/ProfileDocument.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace tallix;
using namespace tallix::test;

namespace {

// Another user for links and folders: only root can hand them over.
constexpr uid_t kOtherUser = 65534;

bool giveAway(const QString& path)
{
    return ::lchown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser) == 0;
}

} // namespace

class TestDataFile : public QObject
{
    Q_OBJECT

private slots:
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void onlyRegularFilesAreWritten_data();
    void onlyRegularFilesAreWritten();
    void unsafeFolders_data();
    void unsafeFolders();
    void newFolderIsForItsOwnerOnly();
};

void TestDataFile::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::newRow("regular file") << "file" << int(DataFileStatus::Ok);
    QTest::newRow("own link to a file") << "own link" << int(DataFileStatus::Ok);
    QTest::newRow("another user's link") << "foreign link" << int(DataFileStatus::ForeignLink);
    QTest::newRow("FIFO") << "fifo" << int(DataFileStatus::NotAFile);
    QTest::newRow("link to /dev/zero") << "zero" << int(DataFileStatus::NotAFile);
    QTest::newRow("folder") << "folder" << int(DataFileStatus::NotAFile);
    QTest::newRow("larger than the cap") << "large" << int(DataFileStatus::TooLarge);
    QTest::newRow("missing") << "missing" << int(DataFileStatus::Missing);
}

// Read at once or refused at once: nothing blocks (a FIFO without a writer
// would block open() for good) and nothing reads without end.
void TestDataFile::onlyRegularFilesAreRead()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString path = dir.filePath("Tallix.ini");
    const QString target = dir.filePath("target.ini");
    QVERIFY(writeBytes(target, "[General]\r\nAskUser=0\r\n"));
    if (kind == "file") {
        QVERIFY(QFile::copy(target, path));
    } else if (kind == "own link" || kind == "foreign link") {
        QVERIFY(QFile::link(target, path));
        if (kind == "foreign link" && (::geteuid() != 0 || !giveAway(path)))
            QSKIP("only root can give a link to another user");
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "zero") {
        QVERIFY(QFile::link("/dev/zero", path));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "large") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(kMaxDataFileSize + 1)); // sparse
    }
    ProfileDocument doc;
    QCOMPARE(int(doc.loadFile(path)), status);
    QCOMPARE(doc.sections().isEmpty(), status != int(DataFileStatus::Ok));
    QCOMPARE(int(readDataFile(path).status), status);
    if (status != int(DataFileStatus::Ok) && status != int(DataFileStatus::Missing))
        QVERIFY(dataFileProblemText(path, DataFileStatus(status)).contains(path));
}

void TestDataFile::onlyRegularFilesAreWritten_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("written");
    QTest::newRow("nothing there") << "missing" << true;
    QTest::newRow("regular file") << "file" << true;
    QTest::newRow("own link") << "own link" << true;
    QTest::newRow("another user's link") << "foreign link" << false;
    QTest::newRow("FIFO") << "fifo" << false;
    QTest::newRow("folder") << "folder" << false;
}

// An atomic write never goes through another user's link (it would replace
// the file the link points at) and never replaces a FIFO or a folder.
void TestDataFile::onlyRegularFilesAreWritten()
{
    QFETCH(QString, kind);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString path = dir.filePath("Tallix.BAK");
    const QString target = dir.filePath("passwd");
    const QByteArray secret = "root:x:0:0:root:/root:/bin/bash\n";
    QVERIFY(writeBytes(target, secret));
    if (kind == "file") {
        QVERIFY(writeBytes(path, "alt"));
    } else if (kind == "own link" || kind == "foreign link") {
        QVERIFY(QFile::link(target, path));
        if (kind == "foreign link" && (::geteuid() != 0 || !giveAway(path)))
            QSKIP("only root can give a link to another user");
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "folder") {
        QVERIFY(QDir().mkdir(path));
    }
    QCOMPARE(writeFileAtomically(path, {"neu"}), written);
    if (kind == "own link") {
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(readBytes(target), QByteArray("neu"));
        return;
    }
    QCOMPARE(readBytes(target), secret);
    if (written)
        QCOMPARE(readBytes(path), QByteArray("neu"));
    struct stat st;
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
    if (kind == "foreign link")
        QVERIFY(S_ISLNK(st.st_mode));
    else if (kind == "fifo")
        QVERIFY(S_ISFIFO(st.st_mode));
    else if (kind == "folder")
        QVERIFY(S_ISDIR(st.st_mode));
    // No temporary file left beside it.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
        2);
}

void TestDataFile::unsafeFolders_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("foreign");
    QTest::addColumn<QString>("says"); // empty: safe
    QTest::newRow("owner only") << 0700 << false << "";
    QTest::newRow("readable by all") << 0755 << false << "";
    QTest::newRow("writable by all") << 0777 << false << "chmod go-w";
    QTest::newRow("sticky, writable by all") << 01777 << false << "chmod go-w";
    QTest::newRow("another user's") << 0700 << true << "gehört einem anderen Benutzer";
}

void TestDataFile::unsafeFolders()
{
    QFETCH(int, mode);
    QFETCH(bool, foreign);
    QFETCH(QString, says);
    QTemporaryDir outer;
    const QString path = outer.filePath("Tallix");
    QVERIFY(QDir().mkdir(path));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    if (foreign && (::geteuid() != 0 || !giveAway(path)))
        QSKIP("only root can give a folder to another user");
    const QString reason = DataDirectory(path).unsafeReason();
    if (says.isEmpty()) {
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
    } else {
        QVERIFY2(reason.contains(path) && reason.contains(says), qPrintable(reason));
    }
}

// Whatever the umask, a data folder made by the program is its owner's only.
void TestDataFile::newFolderIsForItsOwnerOnly()
{
    QTemporaryDir outer;
    const QString path = outer.filePath("share/Tallix");
    const mode_t old = ::umask(0);
    const bool made = DataDirectory(path).ensureExists();
    ::umask(old);
    QVERIFY(made);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0700);
    QVERIFY(DataDirectory(path).unsafeReason().isEmpty());
}

QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
