#include "create_command.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ace/writer/archive_writer.h"
#include "ace/writer/disk_source.h"

namespace {

using namespace vesk::ace;

int Usage()
{
    std::fprintf(stderr,
                 "usage: vesk-ace a [-p PASSWORD] [-q fastest|fast|normal|good|best] [-s] [-v SIZE]\n"
                 "                  ARCHIVE FILES_OR_FOLDERS...\n"
                 "  -p PASSWORD  encrypt the entries\n"
                 "  -q LEVEL     compression level (default normal; 'store' stores only)\n"
                 "  -s           solid archive\n"
                 "  -v SIZE      split into volumes of SIZE bytes (K, M, G suffixes), .c00, .c01, ...\n"
                 "Paths are stored relative to each argument's parent folder.\n");
    return 2;
}

}  // namespace

int RunCreateCommand(int argc, char** argv)
{
    WriterOptions options;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        const std::string flag = argv[i];
        if (flag == "--") {
            ++i;
            break;
        }
        const bool takesValue = flag == "-p" || flag == "-q" || flag == "-v";
        if (takesValue && i + 1 >= argc) return Usage();
        if (flag == "-p") {
            options.password = argv[++i];
        } else if (flag == "-q") {
            const auto quality = ParseQuality(argv[++i]);
            if (!quality) {
                std::fprintf(stderr, "vesk-ace: unknown level '%s'\n", argv[i]);
                return 2;
            }
            options.quality = *quality;
        } else if (flag == "-s") {
            options.solid = true;
        } else if (flag == "-v") {
            const auto size = ParseByteSize(argv[++i]);
            if (!size || *size < kMinVolumeSize) {
                std::fprintf(stderr, "vesk-ace: bad volume size '%s' (at least %llu bytes)\n", argv[i],
                             static_cast<unsigned long long>(kMinVolumeSize));
                return 2;
            }
            options.volumeSize = *size;
        } else {
            return Usage();
        }
    }
    if (argc - i < 2) return Usage();
    const std::string archive = argv[i++];

    ArchiveWriter writer;
    if (!writer.Create(archive, options)) {
        std::fprintf(stderr, "vesk-ace: %s\n", writer.Error().c_str());
        return 1;
    }
    std::string error;
    for (; i < argc; ++i) {
        const bool ok = AddDiskPath(writer, argv[i], &error,
                                    [](const std::string& name) { std::printf("adding %s\n", name.c_str()); });
        if (!ok) {
            std::fprintf(stderr, "vesk-ace: %s\n", error.c_str());
            return 1;  // the writer removes the unfinished archive
        }
    }
    if (!writer.Close()) {
        std::fprintf(stderr, "vesk-ace: %s\n", writer.Error().c_str());
        return 1;
    }
    for (const std::string& volume : writer.Volumes()) std::printf("wrote %s\n", volume.c_str());
    return 0;
}
