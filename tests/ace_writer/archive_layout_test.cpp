// Byte-exact checks of what the writer puts around the compressed data:
// headers, check words, stored data and encryption, against archives known
// to be read correctly by other tools.
#include "ace/writer/archive_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/process.h"

namespace vesk::ace {
namespace {

namespace fs = std::filesystem;

// Passed both as the archive time and as every entry's time, so every time field the writer stores
// is fixed and the expected bytes stay the same from run to run.
constexpr uint32_t kTime = 0x58B163C5;  // 2024-05-17 12:30:10

// Reads the whole file as raw bytes; istreambuf_iterator does not skip whitespace, and a file that
// could not be opened yields an empty vector, which then fails the comparison.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Gives each test a scratch folder named after the process id, so test processes running at the
// same time do not share one; TearDown removes it with everything written there.
class ArchiveLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vesk_ace_layout_" + std::to_string(platform::ProcessId()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string PathOf(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(ArchiveLayout, FolderAndStoredFileMatchAKnownGoodArchive) {
  WriterOptions options;
  options.time = kTime;
  ArchiveWriter writer;
  ASSERT_TRUE(writer.Create(PathOf("a.ace"), options)) << writer.Error();
  ASSERT_TRUE(writer.AddFolder("dir", kTime));
  ASSERT_TRUE(writer.BeginFile("dir/stored.txt", kTime));
  ASSERT_TRUE(writer.Write("stored\n", 7));  // too small to shrink: stored
  ASSERT_TRUE(writer.EndFile());
  ASSERT_TRUE(writer.Close()) << writer.Error();

  // The whole file is compared, so any change to a header field, check word, name or the stored
  // bytes fails the test; the folder's entry comes before the file's, in the order they were
  // added.
  const std::vector<uint8_t> expected = {
      // main header
      0x53, 0x9f, 0x1b, 0x00, 0x00, 0x00, 0x00, 0x2a, 0x2a, 0x41, 0x43, 0x45, 0x2a, 0x2a, 0x0a, 0x14, 0x02, 0x00, 0xc5,
      0x63, 0xb1, 0x58, 0x3a, 0x9c, 0x2c, 0x17, 0x00, 0x00, 0x00, 0x00, 0x00,
      // folder "dir"
      0x56, 0x2a, 0x22, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc5, 0x63, 0xb1, 0x58,
      0x10, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x01, 0x03, 0x0a, 0x00, 0x00, 0x00, 0x03, 0x00, 0x64, 0x69, 0x72,
      // stored file "dir\stored.txt"
      0x3d, 0x4e, 0x2d, 0x00, 0x01, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0xc5, 0x63, 0xb1, 0x58,
      0x20, 0x00, 0x00, 0x00, 0x1d, 0x63, 0xac, 0x5a, 0x00, 0x03, 0x0a, 0x00, 0x00, 0x00, 0x0e, 0x00, 0x64, 0x69, 0x72,
      0x5c, 0x73, 0x74, 0x6f, 0x72, 0x65, 0x64, 0x2e, 0x74, 0x78, 0x74, 0x73, 0x74, 0x6f, 0x72, 0x65, 0x64, 0x0a};
  EXPECT_EQ(ReadAll(PathOf("a.ace")), expected);
}

TEST_F(ArchiveLayout, EncryptedStoredFileMatchesAKnownGoodArchive) {
  WriterOptions options;
  options.time = kTime;
  options.password = "test";
  ArchiveWriter writer;
  ASSERT_TRUE(writer.Create(PathOf("e.ace"), options));
  ASSERT_TRUE(writer.BeginFile("secret.txt", kTime));
  ASSERT_TRUE(writer.Write("secret data!\n", 13));
  ASSERT_TRUE(writer.EndFile());
  ASSERT_TRUE(writer.Close()) << writer.Error();

  // With a password set, the exact match shows that for a fixed password and time the writer's
  // encrypted output does not vary between runs.
  const std::vector<uint8_t> expected = {
      0x53, 0x9f, 0x1b, 0x00, 0x00, 0x00, 0x00, 0x2a, 0x2a, 0x41, 0x43, 0x45, 0x2a, 0x2a, 0x0a, 0x14, 0x02, 0x00, 0xc5,
      0x63, 0xb1, 0x58, 0x3a, 0x9c, 0x2c, 0x17, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13, 0xb5, 0x29, 0x00, 0x01, 0x01, 0x40,
      0x10, 0x00, 0x00, 0x00, 0x0d, 0x00, 0x00, 0x00, 0xc5, 0x63, 0xb1, 0x58, 0x20, 0x00, 0x00, 0x00, 0x3e, 0x0c, 0xa8,
      0x7b, 0x00, 0x03, 0x0a, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x73, 0x65, 0x63, 0x72, 0x65, 0x74, 0x2e, 0x74, 0x78, 0x74,
      0x55, 0xc1, 0x1b, 0xe5, 0xc4, 0x65, 0x30, 0x90, 0xfe, 0xa5, 0x35, 0x65, 0xca, 0x94, 0xa8, 0x05};
  EXPECT_EQ(ReadAll(PathOf("e.ace")), expected);
}

TEST(EntryNames, AreRelativeWithBackslashesAndRefuseEscapes) {
  struct Case {
    const char* path;
    const char* stored;  // nullptr: refused
  };
  // Separators become backslashes, and '.' parts, repeated and trailing separators are dropped;
  // absolute paths, drive letters, any other colon, a '..' that climbs above the start, control
  // characters and names that end up empty are refused.
  const Case cases[] = {
      {"a/b/c.txt", "a\\b\\c.txt"}, {"a\\b", "a\\b"},       {"./a//b/", "a\\b"}, {"/etc/passwd", nullptr},
      {"\\Windows\\x", nullptr},    {"a/../../x", nullptr}, {"..", nullptr},     {"C:/x", nullptr},
      {"file.txt:stream", nullptr}, {"a/\x01/b", nullptr},  {"", nullptr},       {"./.", nullptr},
  };
  for (const Case& c : cases) {
    const auto stored = MakeEntryName(c.path);
    if (c.stored) {
      ASSERT_TRUE(stored.has_value()) << c.path;
      EXPECT_EQ(*stored, c.stored);
    } else {
      EXPECT_FALSE(stored.has_value()) << c.path;
    }
  }
  // A 400-character name is refused, so the length limit lies at or below 400.
  EXPECT_FALSE(MakeEntryName(std::string(400, 'x')).has_value());
}

TEST(Quality, ParsesNamesAndDigits) {
  EXPECT_EQ(ParseQuality("fastest"), 1);
  EXPECT_EQ(ParseQuality("normal"), 3);
  EXPECT_EQ(ParseQuality("best"), 5);
  // Besides the three names, a digit string is read as the level number, here 0.
  EXPECT_EQ(ParseQuality("0"), 0);
  EXPECT_FALSE(ParseQuality("ultra").has_value());
}

}  // namespace
}  // namespace vesk::ace
