// Prints where the program looks for its help when it runs from the given
// bin folder, so the install test can check that the file is there.
//   help_path <bin folder>

#include "storage/DataDirectory.h"

#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: help_path <bin folder>\n");
        return 2;
    }
    const QString path = tallix::helpFilePath(QString::fromLocal8Bit(argv[1]));
    std::printf("%s\n", path.toLocal8Bit().constData());
    return 0;
}
