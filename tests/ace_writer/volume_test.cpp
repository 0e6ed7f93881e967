// Multi-volume output: sizes, names, continuation flags and reading back.
#include <gtest/gtest.h>

#include <cctype>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "ace/extract.h"
#include "ace/format.h"
#include "platform/path_details.h"
#include "round_trip_support.h"

namespace vesk::ace {
namespace {

namespace fs = std::filesystem;
using test::MemoryEntry;

// Every volume is a complete archive file no larger than the volume size,
// numbered in order, and every volume but the last ends inside a file whose
// next piece opens the following volume.
void ExpectWellFormedSet(const std::vector<std::string>& volumes, uint64_t volumeSize) {
  for (size_t v = 0; v < volumes.size(); ++v) {
    SCOPED_TRACE(volumes[v]);
    EXPECT_LE(fs::file_size(volumes[v]), volumeSize);
    EXPECT_EQ(volumes[v], VolumeFileName(volumes.front(), static_cast<unsigned>(v)));
    const std::vector<test::RawHeader> headers = test::ReadRawHeaders(volumes[v]);
    ASSERT_GE(headers.size(), 2u);
    EXPECT_EQ(headers.front().type, kMainHeaderType);
    EXPECT_TRUE(headers.front().flags & kMainFlagMultiVolume);
    for (const auto& h : headers) {
      const bool piece = h.flags & (kFileFlagContinuedInNext | kFileFlagContinuedFromPrevious);
      if (h.type == kFileHeaderType && piece) {
        EXPECT_GT(h.dataSize, 0u) << "a piece without data";
      }
    }
    const bool last = v + 1 == volumes.size();
    EXPECT_EQ(static_cast<bool>(headers.back().flags & kFileFlagContinuedInNext), !last);
    if (v > 0) {
      EXPECT_TRUE(headers[1].flags & kFileFlagContinuedFromPrevious);
    }
  }
}

std::vector<MemoryEntry> SpanningEntries() {
  return {
      {"rel", {}, true},
      {"rel/a.txt", test::TextData(400000, 21)},
      {"rel/b.bin", test::RandomData(150000, 22)},
      {"rel/empty", {}, true},
      {"rel/small.txt", test::TextData(10, 23)},
      {"rel/zero.dat", {}},
      {"rel/c.bin", test::BinaryData(300000, 24)},
  };
}

TEST(WriterVolumes, FilesSpanVolumesInEveryMode) {
  struct Case {
    int quality;
    bool solid;
    const char* password;
    uint64_t volumeSize;
  };
  const Case cases[] = {
      {kQualityNormal, false, "", 64 * 1024}, {kQualityNormal, true, "", 50000}, {kQualityStore, false, "", 100000},
      {kQualityFast, true, "pw", 33333},      {kQualityBest, false, "pw", 3000},  // over 101 volumes: names .100 and up
  };
  const std::vector<MemoryEntry> entries = SpanningEntries();
  for (const Case& c : cases) {
    const test::ScratchDir dir;
    SCOPED_TRACE("quality " + std::to_string(c.quality) + " volume " + std::to_string(c.volumeSize));
    WriterOptions options;
    options.quality = c.quality;
    options.solid = c.solid;
    options.password = c.password;
    options.volumeSize = c.volumeSize;
    const std::string archive = dir / "rel.ace";
    ArchiveWriter writer;
    ASSERT_EQ(test::WriteArchive(archive, options, entries), "");
    std::vector<std::string> volumes;
    for (unsigned v = 0; fs::exists(VolumeFileName(archive, v)); ++v) volumes.push_back(VolumeFileName(archive, v));
    ASSERT_GE(volumes.size(), 3u);
    ExpectWellFormedSet(volumes, c.volumeSize);
    const ExtractSummary summary =
        test::ExtractArchive(archive, dir / "out", *c.password ? std::optional<std::string>(c.password) : std::nullopt);
    EXPECT_TRUE(summary.ok()) << summary.fatalMessage;
    EXPECT_TRUE(test::ReadTree(dir.path() / "out") == test::Expected(entries));
  }
}

// Stored data make the layout exact: the first file fills volume 0 to the
// last byte, so the header after it has no room. The volume must not end at
// that clean boundary (some readers stop there): one byte of the file moves
// on with the headers that follow.
TEST(WriterVolumes, AFileEndingExactlyAtTheVolumeEndStillContinues) {
  constexpr uint64_t kVolume = 4096;
  constexpr size_t kMainHeader = 31;
  // A name too long for any small-string buffer, so that a stale copy of
  // the header would show up under the address sanitizer.
  const std::string nameOfA = "a file with a rather long name.bin";
  const size_t kHeaderOfA = 4 + 31 + nameOfA.size();
  struct Case {
    const char* label;
    size_t sizeOfA;
    std::vector<MemoryEntry> after;
  };
  const Case cases[] = {
      {"exact fit, then a file", kVolume - kMainHeader - kHeaderOfA, {{"b.bin", test::RandomData(500, 31)}}},
      {"exact fit, then folders and a file",
       kVolume - kMainHeader - kHeaderOfA,
       {{"d", {}, true}, {"d/e", {}, true}, {"d/b.bin", test::RandomData(500, 32)}}},
      {"exact fit, then only a folder", kVolume - kMainHeader - kHeaderOfA, {{"d", {}, true}}},
      {"ten bytes left, then a file", kVolume - kMainHeader - kHeaderOfA - 10, {{"b.bin", test::RandomData(9000, 33)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const test::ScratchDir dir;
    std::vector<MemoryEntry> entries = {{nameOfA, test::RandomData(c.sizeOfA, 30)}};
    entries.insert(entries.end(), c.after.begin(), c.after.end());
    WriterOptions options;
    options.quality = kQualityStore;
    options.volumeSize = kVolume;
    const std::string archive = dir / "x.ace";
    ASSERT_EQ(test::WriteArchive(archive, options, entries), "");
    std::vector<std::string> volumes;
    for (unsigned v = 0; fs::exists(VolumeFileName(archive, v)); ++v) volumes.push_back(VolumeFileName(archive, v));
    ASSERT_GE(volumes.size(), 2u);
    ExpectWellFormedSet(volumes, kVolume);
    const ExtractSummary summary = test::ExtractArchive(archive, dir / "out");
    EXPECT_TRUE(summary.ok()) << summary.fatalMessage;
    EXPECT_TRUE(test::ReadTree(dir.path() / "out") == test::Expected(entries));
  }
}

// Many one-byte files and folders put entry ends at every possible position
// near the volume edges, including a one-byte entry right before a header
// that does not fit.
TEST(WriterVolumes, TinyEntriesAtVolumeEdges) {
  std::vector<MemoryEntry> entries;
  for (int i = 0; i < 150; ++i) {
    entries.push_back({"f" + std::to_string(i) + ".txt", {static_cast<uint8_t>('a' + i % 26)}});
    if (i % 7 == 0) entries.push_back({"folder " + std::to_string(i), {}, true});
    if (i % 11 == 0) entries.push_back({"two" + std::to_string(i), {1, 2}});
  }
  for (int quality : {kQualityStore, kQualityNormal}) {
    for (uint64_t volumeSize : {uint64_t{1024}, uint64_t{1100}, uint64_t{1337}}) {
      SCOPED_TRACE("quality " + std::to_string(quality) + " volume " + std::to_string(volumeSize));
      const test::ScratchDir dir;
      WriterOptions options;
      options.quality = quality;
      options.volumeSize = volumeSize;
      const std::string archive = dir / "t.ace";
      ASSERT_EQ(test::WriteArchive(archive, options, entries), "");
      std::vector<std::string> volumes;
      for (unsigned v = 0; fs::exists(VolumeFileName(archive, v)); ++v) volumes.push_back(VolumeFileName(archive, v));
      ExpectWellFormedSet(volumes, volumeSize);
      const ExtractSummary summary = test::ExtractArchive(archive, dir / "out");
      EXPECT_TRUE(summary.ok()) << summary.fatalMessage;
      EXPECT_TRUE(test::ReadTree(dir.path() / "out") == test::Expected(entries));
    }
  }
}

TEST(WriterVolumes, EverythingInTheFirstVolumeMakesAPlainArchive) {
  const test::ScratchDir dir;
  WriterOptions options;
  options.volumeSize = 1 << 20;
  const std::string archive = dir / "s.ace";
  ASSERT_EQ(test::WriteArchive(archive, options, {{"a.txt", test::TextData(5000, 40)}}), "");
  EXPECT_FALSE(fs::exists(VolumeFileName(archive, 1)));
  EXPECT_FALSE(test::ReadRawHeaders(archive).front().flags & kMainFlagMultiVolume);
}

TEST(WriterVolumes, RefusesVolumesTooSmallForTheHeaders) {
  const test::ScratchDir dir;
  WriterOptions options;
  options.volumeSize = 100;
  ArchiveWriter writer;
  EXPECT_FALSE(writer.Create(dir / "t.ace", options));

  // Enough folders to fill more than a volume cannot end a volume properly.
  options.volumeSize = kMinVolumeSize;
  std::vector<MemoryEntry> entries = {{"a.bin", test::RandomData(2000, 41)}};
  for (int i = 0; i < 40; ++i) entries.push_back({"folder number " + std::to_string(i), {}, true});
  entries.push_back({"b.bin", test::RandomData(10, 42)});
  options.quality = kQualityStore;
  EXPECT_NE(test::WriteArchive(dir / "u.ace", options, entries), "");
  EXPECT_FALSE(fs::exists(dir / "u.ace"));
  EXPECT_FALSE(fs::exists(dir / "u.c00"));
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

platform::FileIdentity IdentityOf(const std::string& path) {
  platform::PathDetails details;
  std::string why;
  EXPECT_EQ(platform::DescribePath(path, platform::Links::Describe, details, why), platform::Described::Yes) << why;
  return details.identity;
}

// Names in the folder, temporaries included.
std::set<std::string> NamesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// A later volume's name belongs to the set being replaced or to nobody: a file
// of any other kind there, or right after the new set's last volume (where
// readers would take it for its continuation), is never touched, and the new
// set does not appear. The replaced set's volumes beyond the new one's go.
TEST(WriterVolumes, VolumeNamesTakenByOtherFilesAreLeftAlone) {
  const std::vector<MemoryEntry> threeVolumes = {{"noise.bin", test::RandomData(9000, 31)}};
  const std::vector<MemoryEntry> twoVolumes = {{"noise.bin", test::RandomData(5000, 32)}};
  WriterOptions options;
  options.volumeSize = 4096;
  struct Case {
    const char* what;
    const char* taken;  // the foreign file's name
    const std::vector<MemoryEntry>* entries;
  };
  const Case cases[] = {
      {"at a volume's name", "x.c00", &threeVolumes},
      {"at another letter case", "X.C01", &threeVolumes},
      {"after the last volume", "x.c01", &twoVolumes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::ScratchDir dir;
    std::ofstream(dir / c.taken) << "precious";
    const std::string error = test::WriteArchive(dir / "x.ace", options, *c.entries);
#ifdef _WIN32
    // The file system ignores letter case there: the message names the volume as
    // the writer asked for it.
    auto folded = [](std::string text) {
      for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return text;
    };
    EXPECT_NE(folded(error).find(folded(c.taken) + " exists and is not a volume"), std::string::npos) << error;
#else
    EXPECT_NE(error.find(std::string(c.taken) + " exists and is not a volume"), std::string::npos) << error;
#endif
    EXPECT_EQ(FileText(dir / c.taken), "precious");
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{c.taken});
  }

  // An old set of three volumes, and a stale volume of another set after it.
  const test::ScratchDir dir;
  ASSERT_EQ(test::WriteArchive(dir / "x.ace", options, threeVolumes), "");
  ASSERT_TRUE(fs::exists(dir / "x.c01"));
  std::ofstream(dir / "x.c03") << "another set's";
  WriterOptions replacing = options;
  for (const char* v : {"x.ace", "x.c00", "x.c01"}) replacing.replaceableVolumes.push_back(IdentityOf(dir / v));
  ASSERT_EQ(test::WriteArchive(dir / "x.ace", replacing, twoVolumes), "");
  EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"x.ace", "x.c00", "x.c03"}));
  EXPECT_EQ(FileText(dir / "x.c03"), "another set's");
  EXPECT_TRUE(test::ExtractArchive(dir / "x.ace", dir / "out").ok());
}

// Readers look for .C00 first beside .ACE: the writer names them so.
TEST(WriterVolumes, LaterVolumesTakeTheFirstVolumesLetterCase) {
  const test::ScratchDir dir;
  WriterOptions options;
  options.volumeSize = 4096;
  ASSERT_EQ(test::WriteArchive(dir / "X.ACE", options, {{"noise.bin", test::RandomData(5000, 33)}}), "");
  EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"X.ACE", "X.C00"}));
}

}  // namespace
}  // namespace vesk::ace
