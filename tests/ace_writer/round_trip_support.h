#pragma once

// Helpers for writing archives from in-memory entries and reading them back
// through the extraction engine.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ace/extract.h"
#include "ace/writer/archive_writer.h"
#include "files.h"
#include "scratch_dir.h"

namespace vesk::ace::test {

struct MemoryEntry {
  std::string name;  // '/' separated
  std::vector<uint8_t> data;
  bool folder = false;
  std::string comment = {};  // file comment
};

using vesk::test::ReadFile;
using vesk::test::ScratchDir;

// Pseudo-random test data of different kinds, reproducible from the seed.
std::vector<uint8_t> TextData(size_t size, uint32_t seed);
std::vector<uint8_t> BinaryData(size_t size, uint32_t seed);  // records, runs and noise
std::vector<uint8_t> RandomData(size_t size, uint32_t seed);  // incompressible
// x86 machine code: short instructions between CALLs (E8) and JMPs (E9) to a
// few dozen targets, as compilers lay them out.
std::vector<uint8_t> X86Data(size_t size, uint32_t seed);
// Uncompressed sound: a few mixed tones with a little noise, little-endian
// 16-bit stereo frames or unsigned 8-bit mono samples.
std::vector<uint8_t> Sound16Data(size_t size, uint32_t seed);
std::vector<uint8_t> Sound8Data(size_t size, uint32_t seed);
// A 24-bit BMP file of smooth gradients with a little noise (rows padded to
// four bytes).
std::vector<uint8_t> BmpPicture(int width, int height, uint32_t seed);

// Writes the entries (file data fed in pieces of `chunk` bytes, sizes not
// given in advance); returns the writer's error, empty on success.
std::string WriteArchive(const std::string& path, const WriterOptions& options, const std::vector<MemoryEntry>& entries,
                         size_t chunk = 7777);

// A stored comment that decodes to `length` bytes ("abab...") from a few
// hundred bits: one copy of 30 bytes after another, each taken from where the
// same two-byte context was last seen. The writer's own comments are all
// literals; this is what other archivers' comments can amount to.
std::vector<uint8_t> PackedRepeatingComment(uint32_t length);

// The text of an entry's comment, empty for none.
std::string CommentOf(const Entry& entry);

// An archive of `count` empty files (`f00000.txt`, ...), each carrying the
// stored comment `packedComment` as it is; returns the writer's error, empty
// on success.
std::string WriteCommentedArchive(const std::string& path, size_t count, const std::vector<uint8_t>& packedComment);

// Extracts with the engine into `destination` and returns the summary.
ExtractSummary ExtractArchive(const std::string& path, const std::string& destination,
                              std::optional<std::string> password = std::nullopt);

// Every regular file and folder below `root`: relative '/' path -> contents
// (folders map to nullopt).
std::map<std::string, std::optional<std::vector<uint8_t>>> ReadTree(const std::filesystem::path& root);
std::map<std::string, std::optional<std::vector<uint8_t>>> Expected(const std::vector<MemoryEntry>& entries);

// The raw headers of one volume file, in order (the main header first).
struct RawHeader {
  uint8_t type = 0;
  uint16_t flags = 0;
  uint64_t dataSize = 0;
  uint64_t originalSize = 0;  // file headers
};
std::vector<RawHeader> ReadRawHeaders(const std::string& volumePath);

}  // namespace vesk::ace::test
