#include "platform/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

// "Relé 日本": the folder a release may sit in, named beyond ASCII.
const std::string kReleaseFolder =
    "Rel\xC3\xA9 "
    "\xE6\x97\xA5\xE6\x9C\xAC";

TEST(FileNamesTest, LettersOfEveryCaseFoldedScriptCompareRegardlessOfCase) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"GAME.C00", "game.c00", true},
      {"game.c00", "game.c01", false},
      {"game", "game.", false},
      {"RELÉ.NFO", "relé.nfo", true},  // Latin-1
      {"ŁÓDŹ", "łódź", true},          // Latin Extended-A, pairs of both orders
      {"ΣΟΦΊΑ", "σοφία", true},        // Greek, with an accent
      {"ΛΌΓΟΣ", "λόγος", true},        // final sigma
      {"ИГРА Ё", "игра ё", true},      // Cyrillic
      {"日本", "日本", true},          // no case: only itself
      {"日本", "日夲", false},
      {"×", "÷", false},        // signs, not letters
      {"İ", "i", false},        // its small letter is a different length
      {"\xC3", "\xE3", false},  // a lone lead byte is a byte like any other
      {"a\xFF", "A\xFF", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::SameNameIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(platform::FoldedName(c.a) == platform::FoldedName(c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(platform::FoldedName(c.a).size(), std::string(c.a).size()) << c.a;
  }
  EXPECT_TRUE(platform::StartsWithIgnoringCase("ÉTÉ.C00", "été."));
  EXPECT_FALSE(platform::StartsWithIgnoringCase("été", "été."));
  EXPECT_TRUE(platform::EndsWithIgnoringCase("Relé 日本.ACE", ".ace"));
  EXPECT_FALSE(platform::EndsWithIgnoringCase("ace", ".ace"));
}

class FolderLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = platform::MakePrivateFolder(platform::TempRoot(), "vesk_names_");
    ASSERT_FALSE(root_.empty());
    folder_ = platform::JoinPath(root_, kReleaseFolder);
    fs::create_directory(platform::PathFromUtf8(folder_));
  }
  void TearDown() override { fs::remove_all(platform::PathFromUtf8(root_)); }

  void Make(const std::string& name) {
    ASSERT_TRUE(platform::ReplaceFileContents(platform::JoinPath(folder_, name), name)) << name;
  }

  // The lookup and its plain reference agree, and give `expected`.
  void ExpectFound(const std::string& name, const std::optional<std::string>& expected) {
    EXPECT_EQ(platform::FindEntryIgnoringCase(folder_, name), expected) << name;
    EXPECT_EQ(platform::FindEntryByListing(folder_, name), expected) << name;
    const std::optional<std::string> path =
        expected ? std::optional(platform::JoinPath(folder_, *expected)) : std::nullopt;
    EXPECT_EQ(platform::FindPathIgnoringCase(platform::JoinPath(folder_, name)), path) << name;
  }

  std::string root_;
  std::string folder_;
};

TEST_F(FolderLookupTest, FindsNamesBeyondAsciiInAFolderNamedBeyondAscii) {
  Make("VESK.NFO");
  Make("RELÉ 日本.ACE");
  Make("Σκηνή.mod");
  ExpectFound("vesk.nfo", "VESK.NFO");
  ExpectFound("VESK.NFO", "VESK.NFO");
  ExpectFound("relé 日本.ace", "RELÉ 日本.ACE");
  ExpectFound("ΣΚΗΝΉ.MOD", "Σκηνή.mod");
  ExpectFound("relé 日夲.ace", std::nullopt);
  ExpectFound("missing.ace", std::nullopt);
  ExpectFound("", std::nullopt);
#ifndef _WIN32
  // Only the last part is looked up: the folder part is used as given (Windows itself
  // finds a folder in any case).
  EXPECT_EQ(platform::FindPathIgnoringCase(platform::JoinPath(root_, "RELÉ 日本/vesk.nfo")), std::nullopt);
#endif
  EXPECT_EQ(platform::FindEntryIgnoringCase(platform::JoinPath(root_, "missing"), "vesk.nfo"), std::nullopt);
}

#ifndef _WIN32
// Names that differ in case only can share a folder where the file system tells them
// apart (Windows' cannot hold them together).
TEST_F(FolderLookupTest, AnExactNameWinsAndOtherwiseTheChoiceIsTheSameOnEveryListing) {
  Make("game.ace");
  Make("GAME.ACE");
  Make("Game.Ace");
  ExpectFound("game.ace", "game.ace");
  ExpectFound("GAME.ACE", "GAME.ACE");
  ExpectFound("Game.Ace", "Game.Ace");
  ExpectFound("gAME.ace", "GAME.ACE");  // the first in byte order
  Make("été");
  Make("ÉTÉ");
  ExpectFound("été", "été");
  ExpectFound("Été", "ÉTÉ");
}
#endif

TEST(FileNamesTest, JoinedPathsHaveOneSeparator) {
  EXPECT_EQ(platform::JoinPath("a", "b"), "a/b");
  EXPECT_EQ(platform::JoinPath("a/", "b"), "a/b");
  EXPECT_EQ(platform::JoinPath("", "b"), "b");
  EXPECT_EQ(platform::WithTrailingSeparator(""), "");
#ifdef _WIN32
  EXPECT_EQ(platform::JoinPath("C:\\Games\\", "b"), "C:\\Games\\b");
#else
  EXPECT_EQ(platform::JoinPath("a\\", "b"), "a\\/b");  // a name may end in '\' there
#endif
}

}  // namespace
