/*
 * Checks a simulated network that takes its state from an ini file: whether the line is up, which
 * phonebook entries and connections there are, and which errors the calls return. The usual path
 * is to write bytes into a temporary sim.ini, build a SimulatedNetwork on its path, call it, and
 * compare the results and at times the bytes of the file. Rewriting the file under a living object
 * stands for a change on the line, and handles given out earlier have to follow it. A smaller
 * group works on IniDocument alone, in memory, and checks that text survives reading, editing and
 * writing.
 */
#include "dialup/SimulatedNetwork.h"
#include "support/TestFiles.h"

#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tallix;
using namespace tallix::test;

// Qt Test runs the private slots as test functions and takes the rows for a slot from the slot of
// the same name with _data behind it, so the two must be renamed together. No slot leaves anything
// behind for another: the files live in a QTemporaryDir local to the function, which removes them
// when it returns.
class TestSimulatedNetwork : public QObject
{
    Q_OBJECT

private slots:
    void linesAreKeptAsRead_data();
    void linesAreKeptAsRead();
    void editReadsBackAsMade_data();
    void editReadsBackAsMade();
    void setValueKeepsTheComment_data();
    void setValueKeepsTheComment();
    void onlineFollowsTheFile_data();
    void onlineFollowsTheFile();
    void readAgainOnEveryQuery();
    void missingFileIsOffline();
    void phonebook_data();
    void phonebook();
    void connectionsAndTheirHandles();
    void injectedErrors_data();
    void injectedErrors();
    void hangUpWritesTheFileBack_data();
    void hangUpWritesTheFileBack();
    void deleteEntryWritesTheFileBack_data();
    void deleteEntryWritesTheFileBack();
    void missingFileFailsEveryDialUpCall();
    void largePhonebookAnswers();
    void byteCountersOfConnections_data();
    void byteCountersOfConnections();
};

namespace {

// Asks for a fresh connection list on each call, so the answer follows the file as it is at that
// moment. A name that is not listed gives a default handle, for which isNull() holds; tests use
// that to see that a connection has gone. A call without an entry is found under its number with a
// dot in front, as in ".0190123".
ConnectionHandle handleOf(SimulatedNetwork& network, const QString& name)
{
    for (const ActiveConnection& connection : network.enumConnections().value) {
        if (connection.entryName == name)
            return connection.handle;
    }
    return {};
}

// Several tests rely on the order and the odd parts. The four [Entry ...] sections give the names
// phonebook() expects, in file order, with [Remarks] and [Call 0190123] between them to show that
// other sections are no entries. "Connected=1" occurs twice, so an expected text made with
// replace() must name the line before it too. [Entry Bare] stays last, with no blank line after
// it, for the deletion of a final section.
const QByteArray kPhonebook = "; phonebook of the test\n"
                              "[Internet]\n"
                              "Online=1\n"
                              "\n"
                              "[Entry Arcor]\n"
                              "CountryCode=49\n"
                              "AreaCode=0192\n"
                              "LocalNumber=070   ; by call\n"
                              "Connected=1\n"
                              "\n"
                              "[Entry TOSW-internal Settings]\n"
                              "PropertiesError=87\n"
                              "\n"
                              "[Remarks]\n"
                              "Who=the tester\n"
                              "\n"
                              "[Entry Wien Online]\n"
                              "CountryCode=43\n"
                              "AreaCode=01\n"
                              "LocalNumber=58800\n"
                              "Connected=0\n"
                              "\n"
                              "[Call 0190123]\n"
                              "Connected=1\n"
                              "\n"
                              "[Entry Bare]\n"
                              "LocalNumber=0190123\n";

} // namespace

void TestSimulatedNetwork::onlineFollowsTheFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("online");
    QTest::newRow("online") << QByteArray("[Internet]\nOnline=1\n") << true;
    QTest::newRow("offline") << QByteArray("[Internet]\nOnline=0\n") << false;
    // The value ends before the blanks that lead to the ";", so "1   ; answer of the probe" has to
    // read as 1.
    QTest::newRow("comment after value")
        << QByteArray("[Internet]\nOnline=1   ; answer of the probe\n") << true;
    // With its only key commented out the section is still there but empty, and a missing key
    // means offline.
    QTest::newRow("commented out") << QByteArray("[Internet]\n;Online=1\n") << false;
    // Covers three things at once: section and key match in any case, blanks around "=" do not
    // count, and the carriage return is not part of the value.
    QTest::newRow("names ignore case") << QByteArray("[INTERNET]\r\nonline = 1\r\n") << true;
    QTest::newRow("other section") << QByteArray("[Entry Arcor]\nOnline=1\n") << false;
    // Online=1 stands before any section and the header lacks its closing bracket, so no
    // [Internet] section comes about. The answer is then offline.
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
    // Closing brings the buffered bytes to disk. The network opens the file by its name and could
    // otherwise meet it still empty.
    file.close();
    SimulatedNetwork network(file.fileName());
    QCOMPARE(network.isOnline(), online);
}

void TestSimulatedNetwork::readAgainOnEveryQuery()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sim.ini");
    // QSaveFile writes to a temporary file and puts it in the place of the old one on commit(), so
    // the path leads to a new file after each call. A network that kept the first file open could
    // go on reading the old content.
    const auto write = [&](const QByteArray& text) {
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        QVERIFY(file.commit());
    };
    write("[Internet]\nOnline=0\n");
    // One object lives through all three states, so an answer remembered from an earlier query
    // would show at the second or third check.
    SimulatedNetwork network(path);
    QVERIFY(!network.isOnline());
    write("[Internet]\nOnline=1\n");
    QVERIFY(network.isOnline());
    write("[Internet]\nOnline=0\n");
    QVERIFY(!network.isOnline());
}

void TestSimulatedNetwork::missingFileIsOffline()
{
    // isOnline() returns a plain bool with no room for an error code, so the unreadable file
    // counts as offline here, while the dial-up calls report it with a code.
    SimulatedNetwork network(QStringLiteral("/nonexistent/sim.ini"));
    QVERIFY(!network.isOnline());
}

void TestSimulatedNetwork::phonebook_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("dialled");
    // The number is country code, area code and local number set one after another with their
    // leading zeros kept: 49, 0192 and 070 give 490192070. The comment behind LocalNumber must not
    // get into it.
    QTest::newRow("German entry") << "Arcor" << int(dialup::Success) << "490192070";
    QTest::newRow("Austrian entry") << "Wien Online" << int(dialup::Success) << "430158800";
    // Bare has nothing but a LocalNumber. The missing country code becomes 49 and the missing area
    // code adds nothing, so 0190123 turns into 490190123.
    QTest::newRow("no country code: home country") << "Bare" << int(dialup::Success) << "490190123";
    // PropertiesError from the section comes back as the result code. The number is compared for
    // Success only, so the rows that fail leave it empty.
    QTest::newRow("properties fail") << "TOSW-internal Settings" << 87 << "";
    QTest::newRow("unknown entry") << "Telekom" << int(dialup::EntryNotFound) << "";
    // The dotted name is the one under which enumConnections() lists [Call 0190123]; it must not
    // work as the name of an entry.
    QTest::newRow("a call is no entry") << ".0190123" << int(dialup::EntryNotFound) << "";
}

void TestSimulatedNetwork::phonebook()
{
    QFETCH(QString, entry);
    QFETCH(int, code);
    QFETCH(QString, dialled);
    QTemporaryDir dir;
    const QString path = dir.filePath("sim.ini");
    QVERIFY(writeBytes(path, kPhonebook));
    SimulatedNetwork network(path);
    // The list is the same for each row. TOSW-internal Settings appears in it although its
    // properties cannot be read, so listing must not depend on them.
    const auto entries = network.enumEntries();
    QCOMPARE(entries.code, int(dialup::Success));
    QCOMPARE(entries.value,
             QStringList({"Arcor", "TOSW-internal Settings", "Wien Online", "Bare"}));
    const auto properties = network.getEntryProperties(entry);
    QCOMPARE(properties.code, code);
    if (code == dialup::Success)
        QCOMPARE(properties.value.dialled(), dialled);
}

void TestSimulatedNetwork::connectionsAndTheirHandles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sim.ini");
    QVERIFY(writeBytes(path, "[Entry Arcor]\nConnected=1\n[Entry Wien]\nConnected=0\n"
                             "[Call 0190123]\nConnected=1\n"));
    SimulatedNetwork network(path);
    // Three sections but two connections: Wien has Connected=0 and is left out. The order is that
    // of the file, which the indexes below rely on.
    const auto listed = network.enumConnections();
    QCOMPARE(listed.code, int(dialup::Success));
    QCOMPARE(listed.value.size(), 2);
    QCOMPARE(listed.value[0].entryName, QStringLiteral("Arcor"));
    QCOMPARE(listed.value[1].entryName, QStringLiteral(".0190123"));
    const ConnectionHandle arcor = listed.value[0].handle;
    const ConnectionHandle call = listed.value[1].handle;
    QVERIFY(!arcor.isNull());
    QVERIFY(!call.isNull());
    QVERIFY(arcor != call);

    // Same handle while it stays connected, also across rewrites of the file.
    QVERIFY(
        writeBytes(path, "; edited\n[Entry Arcor]\nConnected=1\n[Call 0190123]\nConnected=1\n"));
    // The new text has a comment line on top and no [Entry Wien], so the sections have moved. The
    // handle must belong to the connection and not to a position in the file.
    QCOMPARE(handleOf(network, "Arcor"), arcor);
    QCOMPARE(network.getConnectStatus(arcor).value, ConnectState::Connected);
    QCOMPARE(network.getConnectStatus(arcor).code, int(dialup::Success));

    // Gone offline: disconnected, and listed no more.
    QVERIFY(writeBytes(path, "[Entry Arcor]\nConnected=0\n[Call 0190123]\nConnected=1\n"));
    // Disconnected comes with Success: the section is still there, so the state of the old handle
    // can be told. These queries also let the network meet the drop before the file says connected
    // again.
    const auto status = network.getConnectStatus(arcor);
    QCOMPARE(status.code, int(dialup::Success));
    QCOMPARE(status.value, ConnectState::Disconnected);
    QVERIFY(handleOf(network, "Arcor").isNull());

    // Back online: a new connection with a new handle; the old one is invalid.
    QVERIFY(writeBytes(path, "[Entry Arcor]\nConnected=1\n[Call 0190123]\nConnected=1\n"));
    const ConnectionHandle again = handleOf(network, "Arcor");
    QVERIFY(!again.isNull());
    QVERIFY(again != arcor);
    QVERIFY(again != call);
    // The same handle gave Disconnected a moment ago and is now invalid, because Arcor has a newer
    // connection. Whoever still polls the old handle cannot take the new connection for its own.
    QCOMPARE(network.getConnectStatus(arcor).code, int(dialup::InvalidHandle));
    QCOMPARE(network.getConnectStatus(again).value, ConnectState::Connected);

    // The call's section removed: its handle is invalid.
    QVERIFY(writeBytes(path, "[Entry Arcor]\nConnected=1\n"));
    // Removing the section is more than setting Connected=0: the answer is InvalidHandle and not
    // Disconnected. A default handle gets the same code.
    QCOMPARE(network.getConnectStatus(call).code, int(dialup::InvalidHandle));
    QCOMPARE(network.getConnectStatus(ConnectionHandle{}).code, int(dialup::InvalidHandle));
}

void TestSimulatedNetwork::injectedErrors_data()
{
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<QString>("failing"); // the call expected to fail with 603
    QTest::newRow("EnumEntries") << QByteArray("EnumEntries=603") << "EnumEntries";
    QTest::newRow("EnumConnections")
        << QByteArray("enumconnections = 603 ; lower case") << "EnumConnections";
    QTest::newRow("GetConnectStatus") << QByteArray("GetConnectStatus=603") << "GetConnectStatus";
    QTest::newRow("GetEntryProperties")
        << QByteArray("GetEntryProperties=603") << "GetEntryProperties";
    QTest::newRow("HangUp") << QByteArray("HangUp=603") << "HangUp";
    QTest::newRow("DeleteEntry") << QByteArray("DeleteEntry=603") << "DeleteEntry";
    // An empty value and 0 both mean no error. GetEntryProperties is left out, which covers the
    // missing key, and the empty name in the second column matches none of the calls.
    QTest::newRow("empty values inject nothing")
        << QByteArray("EnumEntries=\nEnumConnections=\nGetConnectStatus=\nHangUp=\n"
                      "DeleteEntry=0")
        << "";
}

void TestSimulatedNetwork::injectedErrors()
{
    QFETCH(QByteArray, errors);
    QFETCH(QString, failing);
    QTemporaryDir dir;
    const QString path = dir.filePath("sim.ini");
    const QByteArray entries = "[Entry Arcor]\nLocalNumber=0192070\nConnected=1\n"
                               "[Entry Other]\nLocalNumber=0222\n";
    QVERIFY(writeBytes(path, entries));
    SimulatedNetwork network(path);
    // The handle must be taken before [Errors] is added. With EnumConnections=603 in the file the
    // list it comes from would fail.
    const ConnectionHandle handle = handleOf(network, "Arcor");
    QVERIFY(!handle.isNull());
    QVERIFY(writeBytes(path, entries + "[Errors]\n" + errors + "\n"));

    // Where a row names a call, that one must give 603 and the five others must still succeed, so
    // an error set for one call cannot spill over into another.
    const auto expect = [&](const QString& call) {
        return call == failing ? 603 : int(dialup::Success);
    };
    QCOMPARE(network.enumEntries().code, expect("EnumEntries"));
    QCOMPARE(network.enumConnections().code, expect("EnumConnections"));
    QCOMPARE(network.getConnectStatus(handle).code, expect("GetConnectStatus"));
    QCOMPARE(network.getEntryProperties("Arcor").code, expect("GetEntryProperties"));
    // hangUp() comes after the status query because it ends the connection. deleteEntry() takes
    // Other, which is not connected, so its result does not hang on whether the hang-up went
    // through.
    QCOMPARE(network.hangUp(handle), expect("HangUp"));
    QCOMPARE(network.deleteEntry("Other"), expect("DeleteEntry"));
}

void TestSimulatedNetwork::hangUpWritesTheFileBack_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("expected");
    // replace() changes each match, so `from` brings along the end of the line above: "; by call"
    // leads to Arcor's line, the header to that of the call.
    const auto edited = [](const char* from, const char* to) {
        return QByteArray(kPhonebook).replace(from, to);
    };
    QTest::newRow("entry") << "Arcor" << kPhonebook
                           << edited("; by call\nConnected=1", "; by call\nConnected=0");
    QTest::newRow("call without entry")
        << ".0190123" << kPhonebook
        << edited("[Call 0190123]\nConnected=1", "[Call 0190123]\nConnected=0");
    // The blanks around "=" and the two before the comment have to survive; nothing but the digit
    // may change from 1 to 0.
    QTest::newRow("comment after the value")
        << ".0190123" << edited("[Call 0190123]\nConnected=1", "[Call 0190123]\nConnected = 1  ; x")
        << edited("[Call 0190123]\nConnected=1", "[Call 0190123]\nConnected = 0  ; x");
    // All line ends are converted first and the expected text is made from the result, so the
    // changed line must keep its carriage return like its neighbours.
    const QByteArray windows = QByteArray(kPhonebook).replace("\n", "\r\n");
    QTest::newRow("CRLF line ends")
        << "Arcor" << windows
        << QByteArray(windows).replace("; by call\r\nConnected=1", "; by call\r\nConnected=0");
}

void TestSimulatedNetwork::hangUpWritesTheFileBack()
{
    QFETCH(QString, connection);
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("sim.ini");
    QVERIFY(writeBytes(path, original));
    SimulatedNetwork network(path);
    const ConnectionHandle handle = handleOf(network, connection);
    QVERIFY(!handle.isNull());

    QCOMPARE(network.hangUp(handle), int(dialup::Success));
    QCOMPARE(readBytes(path), expected);
    // Asked before the second hang-up on purpose: the handle still tells Disconnected here,
    // although hangUp() does not accept it any more.
    QCOMPARE(network.getConnectStatus(handle).value, ConnectState::Disconnected);
    QVERIFY(handleOf(network, connection).isNull());
    QVERIFY(network.isOnline()); // the probe reads the same file

    // Hung up already: invalid, and the file stays as it is.
    QCOMPARE(network.hangUp(handle), int(dialup::InvalidHandle));
    QCOMPARE(readBytes(path), expected);
}

void TestSimulatedNetwork::deleteEntryWritesTheFileBack_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("expected");
    // A section goes with its header, its keys and the blank line after it, so the sections left
    // and right of it stay one blank line apart.
    QByteArray withoutTosw = kPhonebook;
    withoutTosw.replace("[Entry TOSW-internal Settings]\nPropertiesError=87\n\n", "");
    QTest::newRow("entry in the middle")
        << "TOSW-internal Settings" << int(dialup::Success) << withoutTosw;
    // Arcor is connected and is deleted without a hang-up first. The comment behind its
    // LocalNumber goes with the line.
    QByteArray withoutArcor = kPhonebook;
    withoutArcor.replace("[Entry Arcor]\nCountryCode=49\nAreaCode=0192\n"
                         "LocalNumber=070   ; by call\nConnected=1\n\n",
                         "");
    QTest::newRow("connected entry") << "Arcor" << int(dialup::Success) << withoutArcor;
    // No blank line follows the last section, so the one before it goes instead, and the file ends
    // right after the call's Connected=1.
    QByteArray withoutBare = kPhonebook;
    withoutBare.replace("\n[Entry Bare]\nLocalNumber=0190123\n", "");
    QTest::newRow("last entry") << "Bare" << int(dialup::Success) << withoutBare;
    QTest::newRow("unknown entry") << "Telekom" << int(dialup::EntryNotFound) << kPhonebook;
    // [Remarks] does exist in the file, but not as an [Entry ...] section, so it must be neither
    // found nor removed.
    QTest::newRow("unknown section is no entry")
        << "Remarks" << int(dialup::EntryNotFound) << kPhonebook;
}

void TestSimulatedNetwork::deleteEntryWritesTheFileBack()
{
    QFETCH(QString, entry);
    QFETCH(int, code);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("sim.ini");
    QVERIFY(writeBytes(path, kPhonebook));
    SimulatedNetwork network(path);
    // Taken before the deletion, since Arcor is not listed afterwards. The rows for other entries
    // have no use for it.
    const ConnectionHandle arcor = handleOf(network, "Arcor");
    QCOMPARE(network.deleteEntry(entry), code);
    QCOMPARE(readBytes(path), expected);
    QCOMPARE(network.enumEntries().value.contains(entry), false);
    if (entry == QLatin1String("Arcor"))
        QCOMPARE(network.getConnectStatus(arcor).code, int(dialup::InvalidHandle));
}

void TestSimulatedNetwork::missingFileFailsEveryDialUpCall()
{
    SimulatedNetwork network(QStringLiteral("/nonexistent/sim.ini"));
    // An int copy, because QCOMPARE wants both sides to be of one type and the result codes are
    // compared as int.
    const int code = dialup::SimulationUnreadable;
    QCOMPARE(network.enumEntries().code, code);
    QCOMPARE(network.enumConnections().code, code);
    // The handle is made up and belongs to no connection, yet the answer is the unreadable file
    // and not InvalidHandle: trouble with the file is reported first.
    QCOMPARE(network.getConnectStatus(ConnectionHandle{1, 0}).code, code);
    QCOMPARE(network.getEntryProperties("Arcor").code, code);
    QCOMPARE(network.hangUp(ConnectionHandle{1, 0}), code);
    QCOMPARE(network.deleteEntry("Arcor"), code);
    // hangUp() and deleteEntry() write the file when they succeed. After a failure they must not
    // leave a new one behind.
    QVERIFY(!QFile::exists(QStringLiteral("/nonexistent/sim.ini")));
}

// The start-up asks for every entry of the phonebook, each query reading
// the file again: a thousand entries all answer. (How long that takes,
// bench_profile measures.)
void TestSimulatedNetwork::largePhonebookAnswers()
{
    constexpr int kEntries = 1000;
    QByteArray text = "; many entries\n[Internet]\nOnline=1\n";
    // Each section carries its own n as LocalNumber, so the check below can tell the data of one
    // entry from that of a neighbour. Only n = 999 gets Connected=1.
    for (int n = 0; n < kEntries; ++n) {
        const QByteArray number = QByteArray::number(n);
        text += "\n[Entry Anbieter " + number + "]\n; entry " + number +
                "\nCountryCode=49\nAreaCode=0191\nLocalNumber=" + number +
                "\nConnected=" + (n == kEntries - 1 ? "1" : "0") + "\n";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("net.ini"));
    QVERIFY(writeBytes(path, text));
    SimulatedNetwork network(path);

    const DialUpResult<QStringList> entries = network.enumEntries();
    QCOMPARE(entries.code, int(dialup::Success));
    QCOMPARE(entries.value.size(), kEntries);
    // Relies on the list being in file order: entries.value[n] has to be the section written in
    // round n, or its number is not n.
    for (int n = 0; n < kEntries; ++n) {
        const DialUpResult<EntryNumber> number = network.getEntryProperties(entries.value[n]);
        QCOMPARE(number.code, int(dialup::Success));
        QCOMPARE(number.value.localNumber, QString::number(n));
    }
    const DialUpResult<QList<ActiveConnection>> connections = network.enumConnections();
    QCOMPARE(connections.value.size(), 1);
    QCOMPARE(connections.value[0].entryName, QStringLiteral("Anbieter 999"));
}

void TestSimulatedNetwork::linesAreKeptAsRead_data()
{
    QTest::addColumn<QByteArray>("text");
    // EF BB BF is the byte order mark in UTF-8. A decoder may swallow it at the start of a text,
    // so the document has to remember it for writing.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[Internet]\nOnline=1\n");
    // Only one mark can belong to the file; the second is text of the first line. Both have to
    // come back.
    QTest::newRow("two marks in front")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[Internet]\nOnline=1\n");
    QTest::newRow("mark at the start of a later line")
        << QByteArray("[Internet]\n\xEF\xBB\xBF; Kommentar\nOnline=1\n");
    // Neither line is a complete header or a key, and the last has no line end. Nothing may be
    // mended or added.
    QTest::newRow("marks in a line of its own") << QByteArray("[\n\xEF\xBB\xBF\xEF\xBB\xBF");
}

// What the program does not change it writes back byte for byte, a zero
// width no-break space at the start of a line too.
void TestSimulatedNetwork::linesAreKeptAsRead()
{
    QFETCH(QByteArray, text);
    QCOMPARE(IniDocument::fromUtf8(text).toUtf8(), text);
}

void TestSimulatedNetwork::editReadsBackAsMade_data()
{
    // Removing Entry A leaves the marked line at the top. Its one mark would then sit where the
    // file's own belongs, so a second is written in front: on the next read the first counts as
    // the file's and the other stays text of the line.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QByteArray>("written");

    // The mark at the start of a line is text, so that line is no header.
    QTest::newRow("line with a mark comes to the top")
        << QByteArray("[Entry A]\nLocalNumber=1\n\xEF\xBB\xBF[Entry B]\n") << "Entry A"
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[Entry B]\n");
    // The file has its own mark already, which stays in front, so the result is the same as in the
    // row above.
    QTest::newRow("file with its mark")
        << QByteArray("\xEF\xBB\xBF[Entry A]\nLocalNumber=1\n\xEF\xBB\xBF[Entry B]\n") << "Entry A"
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[Entry B]\n");
    // Without marks in the text none may be added.
    QTest::newRow("no mark") << QByteArray("[Entry A]\nLocalNumber=1\n[Entry B]\n") << "Entry A"
                             << QByteArray("[Entry B]\n");
}

// What is written after a change reads back as the document it was made in.
void TestSimulatedNetwork::editReadsBackAsMade()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, removed);
    QFETCH(QByteArray, written);
    IniDocument doc = IniDocument::fromUtf8(text);
    doc.removeSection(removed);
    QCOMPARE(doc.toUtf8(), written);
    const IniDocument again = IniDocument::fromUtf8(doc.toUtf8());
    // Comparing the sections catches a marked line that has turned into a header between writing
    // and reading, which the bytes alone would not show.
    QCOMPARE(again.sections(), doc.sections());
    QCOMPARE(again.hasSection(removed), false);
    QCOMPARE(again.toUtf8(), written);
}

void TestSimulatedNetwork::setValueKeepsTheComment_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("value and comment")
        << QByteArray("Connected=1 ; an") << QByteArray("Connected=0 ; an");
    // The blank after "=" stays before the new value and another is put before the ";", which was
    // separated only by the blank now used up.
    QTest::newRow("empty value, comment")
        << QByteArray("Connected= ;an") << QByteArray("Connected= 0 ;an");
    QTest::newRow("empty value, tab, comment")
        << QByteArray("Connected=\t; an") << QByteArray("Connected=\t0 ; an");
    // With no comment behind the value no blank is added at the end of the line.
    QTest::newRow("nothing after") << QByteArray("Connected=") << QByteArray("Connected=0");
}

// A comment after the value stays a comment when the value is changed, also
// after an empty value: a ";" glued to the value would be read as part of it.
void TestSimulatedNetwork::setValueKeepsTheComment()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, written);
    IniDocument doc = IniDocument::fromUtf8("[Call 0190]\n" + line + "\n");
    QVERIFY(doc.setValue(QStringLiteral("Call 0190"), QStringLiteral("Connected"),
                         QStringLiteral("0")));
    QCOMPARE(doc.value(QStringLiteral("Call 0190"), QStringLiteral("Connected")),
             QStringLiteral("0"));
    QCOMPARE(doc.toUtf8(), "[Call 0190]\n" + written + "\n");
    // The check above asks the changed document; this one asks its text read anew, which is what a
    // later query of the file would see.
    const IniDocument again = IniDocument::fromUtf8(doc.toUtf8());
    QCOMPARE(again.value(QStringLiteral("Call 0190"), QStringLiteral("Connected")),
             QStringLiteral("0"));
}

void TestSimulatedNetwork::byteCountersOfConnections_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("name"); // empty: the status mode's [Internet]
    QTest::addColumn<bool>("counted");
    QTest::addColumn<quint64>("received");
    QTest::addColumn<quint64>("sent");

    // Wien is not connected and has no row, since handleOf() would find no handle for it.
    const QByteArray phonebook = "[Internet]\nOnline=1\nRxBytes=700\nTxBytes=80\n"
                                 "[Entry Arcor]\nConnected=1\nRxBytes=1500000 ; comment\n"
                                 "TxBytes=2500\n"
                                 "[Entry Wien]\nConnected=0\nRxBytes=5\nTxBytes=6\n"
                                 "[Call 0190123]\nConnected=1\nrxbytes=9\nTXBYTES=10\n"
                                 "[Entry Half]\nConnected=1\nRxBytes=5\n"
                                 "[Entry Text]\nConnected=1\nRxBytes=viel\nTxBytes=1\n";
    QTest::newRow("internet") << phonebook << QString() << true << quint64(700) << quint64(80);
    QTest::newRow("entry") << phonebook << "Arcor" << true << quint64(1500000) << quint64(2500);
    QTest::newRow("call, keys in any case")
        << phonebook << ".0190123" << true << quint64(9) << quint64(10);
    // Both keys are needed: RxBytes=5 alone gives no counters at all, and not 5 received and 0
    // sent.
    QTest::newRow("one key only") << phonebook << "Half" << false << quint64(0) << quint64(0);
    // One value that is no number voids the pair, although TxBytes=1 could be read.
    QTest::newRow("no number") << phonebook << "Text" << false << quint64(0) << quint64(0);
    // 18446744073709551615 is 2^64 - 1, the same as ~quint64(0). Parsing by way of a signed 64-bit
    // number would fail in the upper half of the range.
    QTest::newRow("largest counter")
        << QByteArray("[Entry Big]\nConnected=1\nRxBytes=18446744073709551615\nTxBytes=0\n")
        << "Big" << true << ~quint64(0) << quint64(0);
    QTest::newRow("internet without keys")
        << QByteArray("[Internet]\nOnline=1\n") << QString() << false << quint64(0) << quint64(0);
}

void TestSimulatedNetwork::byteCountersOfConnections()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, name);
    QFETCH(bool, counted);
    QFETCH(quint64, received);
    QFETCH(quint64, sent);
    QTemporaryDir dir;
    const QString path = dir.filePath("sim.ini");
    QVERIFY(writeBytes(path, file));
    SimulatedNetwork network(path);
    std::optional<ByteCounters> counters;
    // The empty name picks the overload without a handle. The other overload needs one, so those
    // rows must name a connected section.
    if (name.isEmpty()) {
        counters = network.byteCounters();
    } else {
        const ConnectionHandle handle = handleOf(network, name);
        QVERIFY(!handle.isNull());
        counters = network.byteCounters(handle);
    }
    QCOMPARE(counters.has_value(), counted);
    // In rows without counters the two numbers are mere fillers, and the empty optional must not
    // be dereferenced.
    if (counted) {
        QCOMPARE(counters->received, received);
        QCOMPARE(counters->sent, sent);
    }
}

// Supplies main() with a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// defined in this source, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestSimulatedNetwork)
#include "tst_simulatednetwork.moc"
