// The writer's temporary names, the registry of partial files, entries copied
// packed, Unix modes, and large files that do not shrink.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ace/archive.h"
#include "ace/extract.h"
#include "ace/partial_files.h"
#include "ace/unix_mode.h"
#include "ace/writer/registered_files.h"
#include "round_trip_support.h"

namespace vesk::ace {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, so results compare directly with byte vectors.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Creates or truncates the file and writes the text in binary mode, so no line ends are
// translated.
void WriteAll(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Sorted, so comparing with a fixed list does not depend on the order directory iteration happens
// to give. Temporaries show up too, which lets the tests see that none remain.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Fails the current test if the path cannot be described. The identity it returns is what
// replaceableVolumes takes to recognise files the writer may replace.
platform::FileIdentity IdentityOf(const std::string& path) {
  platform::PathDetails details;
  std::string why;
  EXPECT_EQ(platform::DescribePath(path, platform::Links::Describe, details, why), platform::Described::Yes) << why;
  return details.identity;
}

TEST(WriterCommit, TheOldArchiveStaysUntilCommit) {
  const test::ScratchDir dir;
  WriteAll(dir.path() / "a.ace", "old archive");
  WriteAll(dir.path() / "a.c00", "old volume");
  {
    WriterOptions options;
    // With 4096-byte volumes, 20000 noise bytes need several volumes.
    options.volumeSize = 4096;
    options.replaceableVolumes = {IdentityOf(dir / "a.c00")};  // it stands for the old set's
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Create(dir / "a.ace", options));
    ASSERT_TRUE(writer.BeginFile("noise.bin", 0));
    const auto noise = test::RandomData(20000, 90);
    ASSERT_TRUE(writer.Write(noise.data(), noise.size()) && writer.EndFile() && writer.Finish());
    EXPECT_GT(writer.Volumes().size(), 2u);
    // After Finish but before Commit, a.ace still holds the old contents: finishing alone replaces
    // nothing.
    EXPECT_EQ(ReadAll(dir.path() / "a.ace"),
              std::vector<uint8_t>({'o', 'l', 'd', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'}));
    // Before commit, the first entry in Volumes() is where the new set lies, and it already
    // extracts.
    EXPECT_EQ(test::ExtractArchive(writer.Volumes().front(), dir / "check").filesOk, 1u);
    // Abandoned: only its own temporaries go.
  }
  // The writer went out of scope without Commit: its new volumes are gone, the old a.ace and a.c00
  // are untouched, and only the check folder was added.
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.ace", "a.c00", "check"}));

  ArchiveWriter writer;
  ASSERT_TRUE(writer.Create(dir / "a.ace", WriterOptions{}));
  ASSERT_TRUE(writer.BeginFile("t.txt", 0) && writer.Write("text", 4) && writer.EndFile() && writer.Finish());
  // Commit puts the single-file archive under a.ace. Volumes() then lists the final name, and
  // a.c00 stays because nothing in these options marks it as replaceable.
  ASSERT_TRUE(writer.Commit()) << writer.Error();
  EXPECT_EQ(writer.Volumes(), std::vector<std::string>{dir / "a.ace"});
  EXPECT_EQ(test::ExtractArchive(dir / "a.ace", dir / "x").filesOk, 1u);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.ace", "a.c00", "check", "x"}));
}

TEST(PartialFiles, TheCleanUpRemovesWhatIsStillRegistered) {
  const test::ScratchDir dir;
  const std::string folder = dir / "staging";
  fs::create_directories(folder);
  ASSERT_TRUE(RegisterPartialPath(folder, true));
  std::string temp = folder + "/part-XXXXXX";
  std::string why;
  std::FILE* file = CreateRegisteredTempFile(temp, 0, why);
  ASSERT_NE(file, nullptr) << why;
  std::fclose(file);
  WriteAll(dir.path() / "done.txt", "kept");
  ASSERT_TRUE(RegisterPartialPath(dir / "done.txt"));
  ForgetPartialPath(dir / "done.txt");  // it took its final name

  // Removes what is still registered, the temporary file and the staging folder. done.txt survives
  // because it was forgotten first.
  RemovePartialPaths();
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(dir.path() / "done.txt"));
  // Clearing the registry afterwards keeps these paths from reaching any later clean-up in the
  // same process.
  ForgetPartialPath(folder);
  ForgetPartialPath(temp);
}

TEST(WriterRoundTrip, LargeFilesThatDoNotShrinkAreStored) {
  for (const bool solid : {false, true}) {
    const test::ScratchDir dir;
    WriterOptions options;
    options.solid = solid;
    const std::vector<test::MemoryEntry> entries = {
        {"noise.bin", test::RandomData(3u << 20, 91)},
        {"after.txt", test::TextData(200000, 92)},  // solid: its copies may reach into the noise
    };
    // 3u << 20 is 3145728 bytes of noise, written in 65536-byte pieces.
    ASSERT_EQ(test::WriteArchive(dir / "n.ace", options, entries, 65536), "");
    ExtractCallbacks callbacks;
    const ArchiveListing listing = ListArchive(dir / "n.ace", callbacks);
    // Method 0 and a packed size equal to the original size show the noise was stored, solid or
    // not. The text after it must still compress with method 1.
    EXPECT_EQ(listing.entries[0].method, 0) << "solid " << solid;
    EXPECT_EQ(listing.entries[0].packedSize, 3u << 20);
    EXPECT_EQ(listing.entries[1].method, 1);
    ASSERT_TRUE(test::ExtractArchive(dir / "n.ace", dir / "x").ok());
    EXPECT_TRUE(test::ReadTree(dir.path() / "x") == test::Expected(entries));
  }
}

TEST(WriterCopy, CopiedEntriesKeepTheirPackedBytes) {
  const test::ScratchDir dir;
  WriterOptions options;
  options.password = "pw";
  const std::vector<test::MemoryEntry> entries = {
      {"docs", {}, true},
      {"docs/a.txt", test::TextData(90000, 93)},
      {"docs/empty.txt", {}},
      {"b.bin", test::BinaryData(50000, 94)},
  };
  ASSERT_EQ(test::WriteArchive(dir / "src.ace", options, entries), "");
  ExtractCallbacks callbacks;
  const ArchiveListing source = ListArchive(dir / "src.ace", callbacks);

  // The copying writer has no password of its own. The copied entries stay encrypted and still
  // extract with "pw".
  WriterOptions copyOptions;
  copyOptions.volumeSize = 16384;  // the copies are split across volumes
  ArchiveWriter writer;
  ASSERT_TRUE(writer.Create(dir / "copy.ace", copyOptions));
  // The reader walks the entries in the same order as the listing, so index i pairs each Entry
  // with its full listed details.
  ArchiveReader reader(dir / "src.ace");
  reader.Open();
  Entry e;
  for (size_t i = 0; reader.Next(e); ++i) {
    const Entry& full = source.entries[i];
    FileHeader h;
    h.name = full.name;
    h.flags = full.flags;
    h.attributes = full.attributes;
    h.packedSize = full.packedSize;
    h.originalSize = full.originalSize;
    h.crc32 = full.crc32;
    h.method = full.method;
    // The dictionary size travels as its offset from kMinDictionaryBits; a dictionary of exactly
    // kMinDictionaryBits gives params 0.
    h.params = static_cast<uint16_t>(full.dictionaryBits - kMinDictionaryBits);
    ASSERT_TRUE(writer.BeginCopiedFile(h)) << writer.Error();
    // Folders and empty files carry no packed bytes. For them BeginCopiedFile alone is called,
    // with no EndFile.
    if (full.IsDirectory() || full.packedSize == 0) continue;
    std::vector<uint8_t> buffer(4096);
    // Packed bytes are copied 4096 at a time until Read returns 0.
    for (size_t n; (n = reader.PackedData().Read(buffer.data(), buffer.size())) > 0;)
      ASSERT_TRUE(writer.Write(buffer.data(), n));
    ASSERT_TRUE(writer.EndFile()) << writer.Error();
  }
  ASSERT_TRUE(writer.Close()) << writer.Error();
  // With 16384-byte volumes the copies span more than two volumes, yet each entry's packed size
  // must come out unchanged.
  ASSERT_GT(writer.Volumes().size(), 2u);

  const ArchiveListing copy = ListArchive(dir / "copy.ace", callbacks);
  ASSERT_EQ(copy.entries.size(), source.entries.size());
  for (size_t i = 0; i < copy.entries.size(); ++i) {
    EXPECT_EQ(copy.entries[i].packedSize, source.entries[i].packedSize) << copy.entries[i].name;
    EXPECT_EQ(copy.entries[i].IsEncrypted(), source.entries[i].IsEncrypted()) << copy.entries[i].name;
  }
  ASSERT_TRUE(test::ExtractArchive(dir / "copy.ace", dir / "x", std::string("pw")).ok());
  EXPECT_TRUE(test::ReadTree(dir.path() / "x") == test::Expected(entries));
}

TEST(UnixMode, PermissionsComeOnlyFromUnixHostsWithAPlausibleMode) {
  struct Case {
    uint8_t host;
    uint32_t attributes;
    std::optional<mode_t> permissions;
  };
  const Case cases[] = {
      {kHostUnix, AttributesWithUnixMode(kAttrArchive, S_IFREG | 0755), 0755},
      {kHostLinux, AttributesWithUnixMode(kAttrArchive, S_IFREG | 04755), 0755},  // never set-id
      {kHostUnix, AttributesWithUnixMode(kAttrDirectory, S_IFDIR | 0700), 0700},
      {kHostUnix, AttributesWithUnixMode(kAttrArchive, S_IFDIR | 0700), std::nullopt},  // type disagrees
      {kHostUnix, kAttrArchive, std::nullopt},                                          // nothing stored
      {2, AttributesWithUnixMode(kAttrArchive, S_IFREG | 0755), std::nullopt},          // a Windows host
      {0, 0x298A0020, std::nullopt},                                                    // old junk
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoredUnixPermissions(c.host, c.attributes), c.permissions) << std::hex << c.attributes;
  }
  // With umask 022, 0775 becomes 0775 & ~022 = 0755.
  EXPECT_EQ(ExtractedFileMode(kHostUnix, AttributesWithUnixMode(kAttrArchive, S_IFREG | 0775), 022), mode_t(0755));
  // Without Unix permissions, the read-only attribute gives read bits only: 0444 after the 022
  // umask.
  EXPECT_EQ(ExtractedFileMode(2, kAttrArchive | kAttrReadOnly, 022), mode_t(0444));
}

}  // namespace
}  // namespace vesk::ace
