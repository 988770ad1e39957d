// The profile reader: the configuration file, the update file and the log
// are all read through it.
#include "FuzzSupport.h"
#include "storage/ProfileDocument.h"
#include "storage/ProfileValues.h"

#include <cmath>

using namespace tallix;
using namespace tallix::fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ProfileDocument doc;
    doc.loadBytes(bytes);

    const QString point = QStringLiteral(",");
    // Taken before any edit, so after the erasures below this list still names the sections as
    // they were loaded.
    const QStringList sections = doc.sections();
    for (const QString& section : sections) {
        FUZZ_CHECK(doc.hasSection(section));
        for (const QString& key : doc.keys(section)) {
            FUZZ_CHECK(doc.hasKey(section, key));
            const QString value = doc.readString(section, key);
            FUZZ_CHECK(value.size() <= ProfileDocument::MaxValueLength);
            doc.readInteger(section, key, 0);
            doc.readBool(section, key, false);
            const double number = doc.readFloat(section, key, 0, point);
            doc.readFloat(section, key, 0, QStringLiteral("."));
            // Where the value parses, readFloat has to give the same number. NaN never equals
            // itself, so NaN on both sides is matched by isnan; a value that doesn't parse leaves
            // number unchecked.
            if (const std::optional<double> parsed = parseProfileFloat(value, point))
                FUZZ_CHECK(number == *parsed || (std::isnan(number) && std::isnan(*parsed)));
            parseProfileInteger(value);
            parseProfileFloatBytes(value.toLatin1(), ",");
        }
    }

    // What is written reads back as the same document.
    const QByteArray profile = doc.toBytes();
    const QByteArray compact = doc.toBytes(ProfileDocument::Layout::Compact);
    {
        ProfileDocument again;
        again.loadBytes(profile);
        // Compared with the first output and not with the input bytes, so the input may be laid
        // out differently from what toBytes writes.
        FUZZ_CHECK(again.toBytes() == profile);
        FUZZ_CHECK(again.sections() == sections);
        ProfileDocument compacted;
        compacted.loadBytes(compact);
        FUZZ_CHECK(compacted.toBytes(ProfileDocument::Layout::Compact) == compact);
    }

    // Erasing and writing into whatever the file holds reads back as done.
    if (sections.size() > 1)
        doc.eraseSection(sections.last());
    // With exactly two sections, sections[1] is the last one, already erased above; a different
    // one is there only from three on.
    if (sections.size() > 2)
        doc.eraseSections({sections[1]});
    // Neither erasure above takes index 0, so the first section can serve as the target.
    const QString section = sections.isEmpty() ? QStringLiteral("Neu") : sections.first();
    const QString key = QStringLiteral("FuzzWert");
    doc.removeKey(section, key);
    doc.writeString(section, key, QStringLiteral("Wert 1"));
    doc.writeInteger(QStringLiteral("Zahlen"), QStringLiteral("Ganz"), -42);
    // 1.25 is 1 + 1/4, which a double holds exactly, so the check below can use == without a
    // tolerance.
    doc.writeFloat(QStringLiteral("Zahlen"), QStringLiteral("Bruch"), 1.25, point);
    ProfileDocument written;
    written.loadBytes(doc.toBytes());
    FUZZ_CHECK(written.readString(section, key) == QStringLiteral("Wert 1"));
    FUZZ_CHECK(written.readInteger(QStringLiteral("Zahlen"), QStringLiteral("Ganz"), 0) == -42);
    FUZZ_CHECK(written.readFloat(QStringLiteral("Zahlen"), QStringLiteral("Bruch"), 0, point) ==
               1.25);
    // The write to Zahlen can bring a section of that name back, whatever case the input spelled
    // it in, so such a last section is left out. With a single section nothing was erased.
    if (sections.size() > 1 &&
        sections.last().compare(QStringLiteral("Zahlen"), Qt::CaseInsensitive) != 0)
        FUZZ_CHECK(!written.hasSection(sections.last()));
    return 0;
}
