// Feeds size-capped streams to the decoder, once on the fast paths and once
// on the plain ones: both must give the same bytes, or both fail. Built once
// per mode family: FUZZ_MODE -1 = method 1 (LZ77 v1), 0 = method 2 from its
// first bit (blocked LZ77, and whatever modes the stream itself switches to),
// otherwise the block mode entered (SOUND: 3..6 chosen by the first byte).

#include "ace/decoder.h"
#include "ace/error.h"
#include "stream_prelude.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace vesk::ace;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 64 * 1024) return 0;
  // Header bytes: original size (up to 64 KiB) and dictionary code.
  const uint64_t originalSize = (uint64_t(data[0]) << 8 | data[1]) + 1;
  const unsigned dictBits = 10 + data[2] % 13;
  data += 3;
  size -= 3;
  std::vector<uint8_t> stream;
  uint8_t method = 2;
#if FUZZ_MODE < 0
  method = 1;
  stream.assign(data, data + size);
#elif FUZZ_MODE == 0
  stream.assign(data, data + size);
#elif FUZZ_MODE == 3
  if (size < 1) return 0;
  stream = fuzz::ModeStream(3 + data[0] % 4, data + 1, size - 1);
#else
  stream = fuzz::ModeStream(FUZZ_MODE, data, size);
#endif
  std::vector<uint8_t> outputs[2];
  bool failed[2] = {};
  for (int reference = 0; reference < 2; ++reference) {
    MemorySource source(stream);
    // One decoder per path for every run: its window is allocated once,
    // as for the members of an archive; each file starts without history.
    static Decoder decoders[2];
    Decoder& decoder = decoders[reference];
    decoder.SetReferencePath(reference == 1);
    try {
      decoder.StartFile(source, method, dictBits, originalSize, false);
      uint8_t out[16384];
      while (const size_t n = decoder.Read(out, sizeof out))
        outputs[reference].insert(outputs[reference].end(), out, out + n);
    } catch (const AceError&) {
      failed[reference] = true;
    }
  }
  if (failed[0] != failed[1] || (!failed[0] && outputs[0] != outputs[1])) __builtin_trap();
  return 0;
}
