/*
 * Tests TStringList. It splits text on CRLF, LF and CR alike, keeping empty lines and embedded NUL
 * bytes. It loads and saves files byte for byte, reporting failure on a missing file or folder.
 * Out-of-range indexes clamp or are ignored rather than failing.
 */
#include "ui/stringlist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using ui::TStringList;

TEST(StringList, SplitsOnEveryLineBreakKind) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // A trailing break adds no empty last line, yet "\n" alone gives one empty line. LF followed by
  // CR counts as two breaks, and CR followed by LF as one.
  const std::vector<Case> cases = {
      {"", {}},
      {"one", {"one"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR are two breaks
      {"\n", {""}},
      {"mixed\r\nends\nhere\rnow", {"mixed", "ends", "here", "now"}},
      {std::string("nul\0inside\n", 11), {std::string("nul\0inside", 10)}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(list.Lines(), c.lines) << testing::PrintToString(c.text);
  }
}

TEST(StringList, FilesRoundTripAndMissingFilesFail) {
  const fs::path dir = fs::temp_directory_path() / "vesk_stringlist_test";
  fs::create_directories(dir);
  const std::string nfo = (dir / "vesk.nfo").string();
  { std::ofstream(nfo, std::ios::binary) << "\xDB\xDB line 1\r\n\r\n  Release.Name-GRP\r\n"; }
  TStringList list;
  ASSERT_TRUE(list.LoadFromFile(nfo));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Strings(0), "\xDB\xDB line 1");
  EXPECT_EQ(list.Strings(2), "  Release.Name-GRP");
  // Reading outside 0..Count()-1 returns "".
  EXPECT_EQ(list.Strings(3), "");  // outside: empty, no crash
  EXPECT_EQ(list.Strings(-1), "");
  list.Add("last");
  ASSERT_TRUE(list.SaveToFile(nfo, "\r\n"));
  TStringList back;
  ASSERT_TRUE(back.LoadFromFile(nfo));
  EXPECT_EQ(back.Lines(), list.Lines());

  // A failed load returns false and leaves the list empty.
  EXPECT_FALSE(back.LoadFromFile((dir / "missing.nfo").string()));
  EXPECT_EQ(back.Count(), 0);
  EXPECT_FALSE(list.SaveToFile((dir / "no" / "dir.txt").string()));
  fs::remove_all(dir);
}

TEST(StringList, EditingKeepsIndexesInRange) {
  TStringList list;
  // Insert clamps its index into range, while Delete and SetStrings ignore an index out of range.
  // Text ends every line with the separator, which is "\n" unless one is given.
  list.Insert(5, "b");   // past the end: appended
  list.Insert(-2, "a");  // before the start: first
  EXPECT_EQ(list.Add("c"), 2);
  list.Delete(7);
  list.SetStrings(9, "x");
  EXPECT_EQ(list.Text(), "a\nb\nc\n");
  EXPECT_EQ(list.IndexOf("c"), 2);
  EXPECT_EQ(list.IndexOf("d"), -1);
  list.Delete(1);
  EXPECT_EQ(list.Text("\r\n"), "a\r\nc\r\n");
}

}  // namespace
