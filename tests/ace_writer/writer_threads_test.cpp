// Files packed on worker threads: the archive must be byte for byte the one
// a single thread writes, whatever finishes first.
#include <gtest/gtest.h>

#include <filesystem>

#include "ace/extract.h"
#include "round_trip_support.h"

namespace vesk::ace {
namespace {

namespace fs = std::filesystem;
using test::MemoryEntry;

// Many files of very different sizes, so that workers finish out of order,
// with folders, empty and one-byte files (entries without data, or with a
// single byte, have rules of their own at volume ends) between them.
std::vector<MemoryEntry> ManyEntries(bool withStreamedFile) {
  std::vector<MemoryEntry> entries;
  for (uint32_t i = 0; i < 24; ++i) {
    const std::string folder = "set" + std::to_string(i / 6);
    if (i % 6 == 0) entries.push_back({folder, {}, true});
    const std::string name = folder + "/f" + std::to_string(i);
    switch (i % 6) {
      case 0: entries.push_back({name + ".txt", test::TextData(200000 - i * 7000, i)}); break;
      case 1: entries.push_back({name + ".bin", test::BinaryData(1000 + i * 3000, i)}); break;
      case 2: entries.push_back({name + ".rnd", test::RandomData(20000 + i * 100, i)}); break;
      case 3: entries.push_back({name + ".one", {static_cast<uint8_t>(i)}}); break;
      case 4: entries.push_back({name + ".empty", {}}); break;
      default: entries.push_back({name + ".txt", test::TextData(5000 + i, i)}); break;
    }
  }
  // Beyond what is packed whole: it streams on the caller's thread while
  // the files before it may still be packing.
  if (withStreamedFile) entries.insert(entries.begin() + 9, {"big/streamed.txt", test::TextData(9 << 20, 99)});
  return entries;
}

std::vector<std::vector<uint8_t>> WriteWithThreads(const test::ScratchDir& dir, WriterOptions options, unsigned threads,
                                                   const std::vector<MemoryEntry>& entries) {
  options.threads = threads;
  options.time = 0x58B163C5;
  const std::string archive = dir / ("t" + std::to_string(threads) + ".ace");
  EXPECT_EQ(test::WriteArchive(archive, options, entries), "");
  std::vector<std::vector<uint8_t>> volumes;
  for (unsigned v = 0; fs::exists(VolumeFileName(archive, v)); ++v) {
    volumes.push_back(test::ReadFile(VolumeFileName(archive, v)));
  }
  return volumes;
}

TEST(WriterThreads, ArchiveEqualsTheOneThreadArchiveInEveryMode) {
  struct Case {
    const char* label;
    int quality;
    const char* password;
    uint64_t volumeSize;
    bool withStreamedFile;
  };
  const Case cases[] = {
      {"fastest, one large file streaming", kQualityFastest, "", 0, true},
      {"normal in volumes", kQualityNormal, "", 65536, false},
      {"store, encrypted, in volumes", kQualityStore, "pw", 50000, false},
      {"best, encrypted", kQualityBest, "pw", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const test::ScratchDir dir;
    WriterOptions options;
    options.quality = c.quality;
    options.password = c.password;
    options.volumeSize = c.volumeSize;
    const std::vector<MemoryEntry> entries = ManyEntries(c.withStreamedFile);
    const auto single = WriteWithThreads(dir, options, 1, entries);
    const auto parallel = WriteWithThreads(dir, options, 4, entries);
    ASSERT_FALSE(single.empty());
    EXPECT_EQ(single.size(), parallel.size());
    EXPECT_TRUE(single == parallel);

    const ExtractSummary summary = test::ExtractArchive(
        dir / "t4.ace", dir / "out", *c.password ? std::optional<std::string>(c.password) : std::nullopt);
    EXPECT_TRUE(summary.ok()) << summary.fatalMessage;
    EXPECT_TRUE(test::ReadTree(dir.path() / "out") == test::Expected(entries));
  }
}

TEST(WriterThreads, AFailureWhileFilesArePackingLeavesNothingBehind) {
  const test::ScratchDir dir;
  const std::string archive = dir / "f.ace";
  {
    WriterOptions options;
    options.threads = 4;
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Create(archive, options));
    for (int i = 0; i < 8; ++i) {
      const std::vector<uint8_t> data = test::TextData(300000, static_cast<uint32_t>(i));
      ASSERT_TRUE(writer.BeginFile("f" + std::to_string(i), 0));
      ASSERT_TRUE(writer.Write(data.data(), data.size()));
      ASSERT_TRUE(writer.EndFile());
    }
    EXPECT_FALSE(writer.BeginFile("a/../../x", 0));
    EXPECT_FALSE(writer.Close());
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace vesk::ace
