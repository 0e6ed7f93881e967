// The demo release's files: the NFO the installer reads the release name from,
// its code page 437 art, and the generator's promise of the same bytes on every
// run (the end-to-end install compares an installed copy with them).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_files.h"

namespace fs = std::filesystem;
using namespace vesk::demo;

namespace {

std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last line end";
  return lines;
}

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file and folder below root, by relative path; folders map to "<dir>".
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(entry.path(), root).generic_string();
    tree[rel] = entry.is_directory() ? "<dir>" : ReadAll(entry.path());
  }
  return tree;
}

class DemoFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("vesk-demo-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

}  // namespace

TEST(DemoNfo, NamesTheReleaseOnLine17InPlainCodePage437) {
  const std::vector<std::string> lines = CrLfLines(MakeNfo());
  ASSERT_GE(lines.size(), 17u);
  // Long enough that the NFO viewer has pages to scroll through.
  EXPECT_GE(lines.size(), 80u);
  // The installer takes line 17 without the blanks around it.
  EXPECT_EQ(Trimmed(lines[16]), kReleaseName);
  EXPECT_NE(lines[16], kReleaseName) << "line 17 should keep blanks around the name";
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 77u) << "line " << i + 1 << " is wider than the NFO viewer shows";
    for (unsigned char c : lines[i]) {
      ASSERT_GE(c, 0x20) << "control character on line " << i + 1;
    }
  }
}

TEST(DemoNfo, ArtCharactersMapToCodePage437) {
  const struct {
    const char* utf8;
    std::string cp437;
  } cases[] = {
      {"plain ASCII 0-9", "plain ASCII 0-9"},  {"█▓▒░", "\xDB\xB2\xB1\xB0"},
      {"╔═╗║╚╝", "\xC9\xCD\xBB\xBA\xC8\xBC"},  {"┌─┐│└┘", "\xDA\xC4\xBF\xB3\xC0\xD9"},
      {"▄▀ · ■ »", "\xDC\xDF \xFA \xFE \xAF"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToCodePage437(c.utf8), c.cp437) << c.utf8;
  // A character the table lacks, a stray continuation byte and a cut-off
  // sequence are refused rather than written as garbage.
  for (const char* bad : {"caf\xC3\xA9", "\x80", "\xE2\x96"}) {
    EXPECT_THROW(ToCodePage437(bad), std::invalid_argument) << bad;
  }
}

TEST_F(DemoFilesTest, TwoRunsWriteTheSameRelease) {
  DemoOptions small;
  small.assetKiB = 64;
  WriteDemoFiles(root / "a", small);
  WriteDemoFiles(root / "b", small);
  const auto a = Tree(root / "a"), b = Tree(root / "b");
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [path, bytes] : a) {
    ASSERT_TRUE(b.count(path)) << path;
    EXPECT_TRUE(b.at(path) == bytes) << path << " differs between runs";
  }
}

TEST_F(DemoFilesTest, ReleaseHoldsTheAwkwardCasesAnInstallMustKeep) {
  DemoOptions options;
  options.assetKiB = 100;
  WriteDemoFiles(root, options);
  const fs::path app = root / "app" / kAppFolder;
  EXPECT_TRUE(fs::is_directory(app / "plugins"));
  EXPECT_TRUE(fs::is_empty(app / "plugins")) << "an empty folder is part of the release";
  EXPECT_EQ(fs::file_size(app / "portable.flag"), 0u);
  EXPECT_TRUE(fs::is_regular_file(app / "Read Me First.txt"));
  EXPECT_EQ(fs::file_size(app / "data" / "assets.pak"), 100u * 1024);
  EXPECT_EQ(ReadAll(root / "vesk.nfo"), MakeNfo());

  for (int i = 1; i <= 6; ++i) {
    const std::string bmp = ReadAll(app / "data" / "starfields" / ("field0" + std::to_string(i) + ".bmp"));
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    const uint32_t declared = uint32_t(uint8_t(bmp[2])) | uint32_t(uint8_t(bmp[3])) << 8 |
                              uint32_t(uint8_t(bmp[4])) << 16 | uint32_t(uint8_t(bmp[5])) << 24;
    EXPECT_EQ(declared, bmp.size()) << "field0" << i;
  }

  // The patch replaces the program image with one of the same size that
  // differs from it, so an install that skips crack.ace, or extracts it
  // before the main archive, leaves the wrong bytes behind.
  const std::string demo = ReadAll(app / "bin" / "starfield-painter.bin");
  const std::string registered = ReadAll(root / "crack" / kAppFolder / "bin" / "starfield-painter.bin");
  EXPECT_EQ(demo.size(), registered.size());
  EXPECT_NE(demo, registered);
}
