// Whole-archive fuzzing: header parsers directly, then listing and testing
// the input as an archive file (every header type, comments, decryption).

#include "ace/extract.h"
#include "ace/format.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace vesk::ace;

namespace {

const std::string& ScratchPath()
{
    static const std::string path = [] {
        std::string p = "/tmp/vesk-ace-fuzz-XXXXXX";
        const int fd = mkstemp(p.data());
        if (fd >= 0)
            close(fd);
        return p;
    }();
    return path;
}

struct Silent : ExtractCallbacks {
    std::optional<std::string> OnPasswordNeeded(const Entry&) override { return std::string("1234"); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const std::span<const uint8_t> body(data, size);
    MainHeader main;
    FileHeader file;
    uint64_t dataSize = 0;
    ParseMainHeader(body, main);
    ParseFileHeader(body, file);
    DataSizeOfHeader(body, dataSize);

    std::FILE* f = std::fopen(ScratchPath().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    Silent cb;
    try {
        ListArchive(ScratchPath(), cb);
    } catch (const AceError&) {
    }
    ExtractOptions options;
    options.testOnly = true;
    Extract(ScratchPath(), options, cb);
    return 0;
}
