// The update file: a Tallix.NEW in the data folder is laid over the
// configuration at start, saved with it and deleted.
#include "FuzzSupport.h"
#include "engine/ChargeEngine.h"
#include "support/FakeFrontEnd.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QFileInfo>

using namespace tallix;
using namespace tallix::fuzz;
using namespace tallix::test;

namespace {

EngineFiles files;

// A configuration with accounts, counters, limits and a connection entry, so
// an update has something to change.
const QByteArray kConfiguration =
    quietConfiguration("[General]\nAskUser=0\nUserCount=3\n[Anzeige]\nRound=2\n"
                       "[User 0]\nName=Anna\nActualCost=1,25\nAllCost=17,5\n"
                       "[User 1]\nName=Bert\n[Limits]\nLimitIndex=1\nAllUserLimit=2\n"
                       "[Bezeichnungen]\nEinheit=Euro\n");

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    initialise(argc, argv);
    files = engineFilesIn(scratchFolder("update"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QFile::remove(files.backupFile);
    writeProfile(files.configFile, kConfiguration);
    writeFile(files.updateFile,
              QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));

    QByteArray saved;
    {
        VirtualClock clock;
        FakeFrontEnd front;
        ChargeEngine engine(clock, front, nullptr, files);
        const bool opened = engine.OpenFile();
        // Whatever the update holds, the start goes on with it applied and
        // saved, and the update is gone.
        FUZZ_CHECK(opened);
        FUZZ_CHECK(!QFileInfo::exists(files.updateFile));
        FUZZ_CHECK(front.documentsOpened.isEmpty());
        saved = readBytes(files.configFile);
    }
    // The configuration the update left reads back as itself.
    {
        VirtualClock clock;
        FakeFrontEnd front;
        ChargeEngine engine(clock, front, nullptr, files);
        FUZZ_CHECK(engine.OpenFile());
        FUZZ_CHECK(engine.SaveFile());
        FUZZ_CHECK(readBytes(files.configFile) == saved);
    }
    return 0;
}
