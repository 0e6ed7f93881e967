// Round trip: the input becomes files (with the options its first bytes
// choose), our writer packs them, our reader must give back the same bytes.
// The writer only writes files, so the archive goes to a scratch folder in
// memory-backed /dev/shm when there is one.

#include "ace/crc.h"
#include "ace/extract.h"
#include "ace/writer/archive_writer.h"

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace vesk::ace;

namespace {

const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/vesk-ace-roundtrip-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  return folder;
}

// Collects what the reader decodes, per entry name.
struct Collect : ExtractCallbacks {
  std::map<std::string, uint32_t> crcs;
  unsigned failures = 0;
  Answer OnFileEnd(const Entry& e, bool ok, ErrorKind) override {
    if (!ok) ++failures;
    else crcs[e.name] = e.crc32;
    return Answer::Continue;
  }
  Answer OnFileError(const Entry&, ErrorKind, const std::string&) override {
    ++failures;
    return Answer::Continue;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 128 * 1024) return 0;
  WriterOptions options;
  options.quality = data[0] % 6;
  options.solid = data[0] & 0x08;
  // One run in four encrypts: setting up the cipher's key costs more than the
  // rest of a small round trip under the sanitizers.
  if ((data[0] & 0x50) == 0x50) options.password = "fuzz";
  if (data[0] & 0x20) options.volumeSize = kMinVolumeSize + uint64_t(data[1]) * 64;
  options.time = 0x5A000000;
  // Two workers where the input asks for them: the threaded path writes the
  // same archive, and starting threads on every run would slow the search.
  options.threads = data[1] & 0x80 ? 2 : 1;
  const unsigned files = 1 + data[1] % 4;
  data += 2;
  size -= 2;

  const std::string archive = ScratchFolder() + "/round.ace";
  std::map<std::string, uint32_t> expected;
  {
    ArchiveWriter writer;
    if (!writer.Create(archive, options)) std::abort();
    for (unsigned f = 0; f < files; ++f) {
      const size_t from = size * f / files, to = size * (f + 1) / files;
      const std::string name = "file" + std::to_string(f);
      if (!writer.BeginFile(name, options.time) || !writer.Write(data + from, to - from) || !writer.EndFile())
        std::abort();
      expected[name] = Crc32(data + from, to - from);
    }
    if (!writer.Close()) std::abort();
  }
  Collect got;
  ExtractOptions extract;
  extract.testOnly = true;
  extract.password = options.password.empty() ? std::nullopt : std::optional<std::string>(options.password);
  const ExtractSummary summary = Extract(archive, extract, got);
  if (!summary.ok() || got.failures != 0 || got.crcs != expected)
    std::abort();  // the reader must take back exactly what the writer wrote
  for (unsigned v = 0; std::filesystem::exists(VolumeFileName(archive, v)); ++v)
    std::filesystem::remove(VolumeFileName(archive, v));
  return 0;
}
