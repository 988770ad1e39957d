/*
 * Checks the permissions and content that writeFileAtomically() leaves behind, once for a new file
 * and once for a file that is already there. Each test fixes the umask of the process first, so
 * the expected mode does not depend on the shell that started the test.
 */
#include "storage/AtomicFile.h"

#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace tallix;

namespace {

// Returns the permission bits with setuid, setgid and sticky but without the file type, or -1 when
// stat() fails, which matches no expected mode.
int modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Sets the umask for the lifetime of the object.
class Umask
{
public:
    // The umask belongs to the whole process; the old value is kept so that the next test starts
    // with it again.
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

} // namespace

class TestAtomicFile : public QObject
{
    Q_OBJECT

private slots:
    void newFileIsForItsOwnerOnly_data();
    void newFileIsForItsOwnerOnly();
    void existingFileKeepsItsMode_data();
    void existingFileKeepsItsMode();
};

// What the household spent online is nobody else's business, whatever the
// umask would allow.
void TestAtomicFile::newFileIsForItsOwnerOnly_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("umask 022") << 022;
    QTest::newRow("umask 002") << 002;
    QTest::newRow("umask 000") << 0;
}

void TestAtomicFile::newFileIsForItsOwnerOnly()
{
    QFETCH(int, mask);
    const Umask umask(mode_t(mask & 0777));
    QTemporaryDir dir;
    const QString path = dir.filePath("Tallix.ini");
    QVERIFY(writeFileAtomically(path, {"[General]\r\n"}));
    QCOMPARE(modeOf(path), 0600);
}

// A mode the user chose for a file stays with it through every save.
void TestAtomicFile::existingFileKeepsItsMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("0600") << 0600;
    QTest::newRow("0640, shared with a group") << 0640;
    QTest::newRow("0644, readable by all") << 0644;
}

void TestAtomicFile::existingFileKeepsItsMode()
{
    QFETCH(int, mode);
    const Umask umask(022);
    QTemporaryDir dir;
    const QString path = dir.filePath("Tallix.LOG");
    QVERIFY(writeFileAtomically(path, {"old\r\n"}));
    // chmod() ignores the umask, so the file has exactly the mode of the row before the second
    // save.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    // The chunks are written one after the other with nothing added between them, and nothing of
    // the old text remains.
    QVERIFY(writeFileAtomically(path, {"new\r\n", "and more\r\n"}));
    QCOMPARE(modeOf(path), mode);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("new\r\nand more\r\n"));
}

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
