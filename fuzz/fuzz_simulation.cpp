// The simulation file behind --simulate: read on every query of the online
// probe and the dial-up calls, written back on hang-up and deletion.
#include "FuzzSupport.h"
#include "dialup/IniDocument.h"
#include "dialup/SimulatedNetwork.h"

using namespace tallix;
using namespace tallix::fuzz;

namespace {

// Set once in LLVMFuzzerInitialize; the bytes of each input are then written to this same file.
QString path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    initialise(argc, argv);
    path = scratchFolder("simulation") + QStringLiteral("/network.ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        IniDocument doc = IniDocument::fromUtf8(bytes);
        const QByteArray text = doc.toUtf8();
        // Read and written again, the text stays as it is.
        FUZZ_CHECK(IniDocument::fromUtf8(text).toUtf8() == text);
        const QStringList sections = doc.sections();
        for (const QString& section : sections) {
            FUZZ_CHECK(doc.hasSection(section));
            doc.value(section, QStringLiteral("Connected"));
        }
        if (!sections.isEmpty()) {
            // The value is checked only where setValue reports success, so a refused write is no
            // failure.
            if (doc.setValue(sections.first(), QStringLiteral("Connected"), QStringLiteral("0")))
                FUZZ_CHECK(doc.value(sections.first(), QStringLiteral("Connected")) ==
                           QStringLiteral("0"));
            // With a single section, first and last are the same, and the section just written to
            // is the one removed.
            doc.removeSection(sections.last());
            FUZZ_CHECK(!doc.hasSection(sections.last()));
            // The removal has to hold in the written text too, not only in memory.
            const IniDocument again = IniDocument::fromUtf8(doc.toUtf8());
            FUZZ_CHECK(!again.hasSection(sections.last()));
        }
    }

    // The network gets the raw input, not the text doc wrote, so its own reading meets the bytes
    // unchanged.
    writeFile(path, bytes);
    SimulatedNetwork network(path);
    network.isOnline();
    const DialUpResult<QStringList> entries = network.enumEntries();
    for (const QString& entry : entries.value)
        network.getEntryProperties(entry);
    const DialUpResult<QList<ActiveConnection>> connections = network.enumConnections();
    for (const ActiveConnection& connection : connections.value)
        network.getConnectStatus(connection.handle);
    // Hanging up waits until the loop above has queried the handles; enumerating again then reads
    // the state the hang-up left.
    if (!connections.value.isEmpty()) {
        network.hangUp(connections.value.first().handle);
        network.enumConnections();
    }
    // The name comes from the list taken before the hang-up, and the last enumeration runs on what
    // the deletion left.
    if (!entries.value.isEmpty()) {
        network.deleteEntry(entries.value.last());
        network.enumEntries();
    }
    return 0;
}
