// Whole-archive fuzzing in memory: the header parsers directly, then listing
// and testing the input as an archive (every header type, comments,
// decryption). Bytes after a "\n--next volume--\n" line form the next volume.

#include "ace/decoder.h"
#include "ace/extract.h"
#include "ace/format.h"
#include "ace/volume_source.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

using namespace vesk::ace;

namespace {

struct Silent : ExtractCallbacks {
  std::optional<std::string> OnPasswordNeeded(const Entry&) override { return std::string("1234"); }
};

std::vector<std::span<const uint8_t>> SplitVolumes(const uint8_t* data, size_t size) {
  static constexpr std::string_view kMark = "\n--next volume--\n";
  std::vector<std::span<const uint8_t>> volumes;
  const uint8_t* begin = data;
  const uint8_t* const end = data + size;
  for (;;) {
    const uint8_t* at = std::search(begin, end, kMark.begin(), kMark.end());
    volumes.emplace_back(begin, size_t(at - begin));
    if (at == end || volumes.size() == 8) break;
    begin = at + kMark.size();
  }
  return volumes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  const std::span<const uint8_t> body(data, size);
  MainHeader main;
  FileHeader file;
  uint64_t dataSize = 0;
  ParseMainHeader(body, main);
  ParseFileHeader(body, file);
  DataSizeOfHeader(body, dataSize);

  MemoryVolumes volumes(SplitVolumes(data, size));
  Silent cb;
  try {
    // Entries keep their comments as stored; a listing decodes them to print them.
    for (const Entry& e : ListArchive(volumes, cb).entries) {
      try {
        if (!e.packedComment.empty()) DecodeComment(e.packedComment);
      } catch (const AceError&) {}
    }
  } catch (const AceError&) {}
  ExtractOptions options;
  options.testOnly = true;
  Extract(volumes, options, cb);
  return 0;
}
