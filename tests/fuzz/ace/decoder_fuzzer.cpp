// Feeds size-capped streams to the decoder. Built once per mode family:
// FUZZ_MODE -1 = method 1 (LZ77 v1), otherwise the block mode entered
// (SOUND: 3..6 chosen by the first byte).

#include "ace/decoder.h"
#include "ace/error.h"
#include "stream_prelude.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace vesk::ace;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 64 * 1024)
        return 0;
    // Header bytes: original size (up to 1 MiB) and dictionary code.
    const uint64_t originalSize = ((uint64_t(data[0]) << 8 | data[1]) << 4) + 1;
    const unsigned dictBits = 10 + data[2] % 13;
    data += 3;
    size -= 3;
    std::vector<uint8_t> stream;
    uint8_t method = 2;
#if FUZZ_MODE < 0
    method = 1;
    stream.assign(data, data + size);
#elif FUZZ_MODE == 3
    if (size < 1)
        return 0;
    stream = fuzz::ModeStream(3 + data[0] % 4, data + 1, size - 1);
#else
    stream = fuzz::ModeStream(FUZZ_MODE, data, size);
#endif
    MemorySource source(stream);
    // One decoder for every run: its window is allocated once, as for the
    // members of an archive; each file starts without history.
    static Decoder decoder;
    try {
        decoder.StartFile(source, method, dictBits, originalSize, false);
        uint8_t out[16384];
        while (decoder.Read(out, sizeof out) > 0) {
        }
    } catch (const AceError&) {
    }
    return 0;
}
