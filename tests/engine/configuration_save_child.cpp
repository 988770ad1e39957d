// Loads the kill test's configuration and saves it again and again with the
// counter `first`, `first` + 1, ..., printing "loaded" and then each number
// once its save has returned, until it is killed.
#include "ConfigurationKillTest.h"
#include "support/FakeFrontEnd.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

using namespace tallix;
using namespace tallix::test;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: configuration_save_child DIR FIRST COUNT\n");
        return 2;
    }
    VirtualClock clock;
    FakeFrontEnd front;
    const EngineFiles files = engineFilesIn(QString::fromLocal8Bit(argv[1]));
    ChargeEngine engine{clock, front, nullptr, files};
    if (!engine.OpenFile()) {
        std::fprintf(stderr, "configuration not loaded\n");
        return 1;
    }
    std::printf("loaded\n");
    std::fflush(stdout);
    const int first = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    for (int k = first; k < first + count; ++k) {
        setKillTestCounter(engine, k);
        if (!engine.SaveFile()) {
            std::fprintf(stderr, "save %d failed\n", k);
            return 1;
        }
        std::printf("%d\n", k);
        std::fflush(stdout);
    }
    return 0;
}
