// The pppd phonebook: peer files, the option file every pppd reads, and the
// chat scripts their connect commands run. The input is a peer file, then
// after a NUL byte its chat script, then after another the options file and
// after a third a second peer file.
#include "FuzzSupport.h"
#include "dialup/PppdDialUp.h"

using namespace tallix;
using namespace tallix::fuzz;

namespace {

PppdPaths paths;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    initialise(argc, argv);
    const QString root = scratchFolder("pppd");
    paths.peers = root + QStringLiteral("/peers");
    paths.chatscripts = root + QStringLiteral("/chatscripts");
    paths.proc = root + QStringLiteral("/proc");
    paths.options = root + QStringLiteral("/options");
    paths.net = root + QStringLiteral("/net");
    paths.run = {root + QStringLiteral("/run")};
    paths.locks = {root + QStringLiteral("/lock")};
    for (const QString& folder : {paths.peers, paths.chatscripts, paths.proc, paths.net})
        QDir().mkpath(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> parts = bytes.split('\0');
    const auto part = [&](int i) { return i < parts.size() ? parts[i] : QByteArray(); };
    writeFile(paths.peers + QStringLiteral("/provider"), part(0));
    writeFile(paths.chatscripts + QStringLiteral("/provider"), part(1));
    writeFile(paths.options, part(2));
    writeFile(paths.peers + QStringLiteral("/zweit"), part(3));

    PppdDialUp dialUp(paths, 49);
    const DialUpResult<QStringList> entries = dialUp.enumEntries();
    FUZZ_CHECK(entries.ok());
    for (const QString& entry : entries.value) {
        const DialUpResult<EntryNumber> number = dialUp.getEntryProperties(entry);
        if (number.ok())
            number.value.dialled();
    }
    dialUp.enumConnections();
    return 0;
}
