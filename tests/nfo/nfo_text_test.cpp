// The NFO's text: line ends, tabs, code page 437 kept or reached from UTF-8,
// and a read that stays bounded whatever the file holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "nfo/code_page_437.h"
#include "nfo/nfo_text.h"
#include "platform/process.h"

namespace fs = std::filesystem;
using namespace nfo;

namespace {

std::vector<std::string> Lines(const TNfoText& text) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < text.Count(); ++i) lines.emplace_back(text.Line(i));
  return lines;
}

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

class NfoFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vesk_nfo_" + std::to_string(platform::ProcessId()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Write(const std::string& bytes) {
    const fs::path path = dir_ / "vesk.nfo";
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  fs::path dir_;
};

}  // namespace

TEST(NfoText, LinesEndAtCrLfLfOrCr) {
  const struct {
    const char* bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"a\r\n\r\n\r\nb\r\n", {"a", "", "", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Lines(SplitNfoText(c.bytes)), c.lines) << testing::PrintToString(c.bytes);
}

TEST(NfoText, TabsStopEveryEightColumns) {
  const struct {
    const char* bytes;
    const char* line;
  } cases[] = {
      {"\tx", "        x"},
      {"ab\tc", "ab      c"},
      {"1234567\tx", "1234567 x"},
      {"12345678\tx", "12345678        x"},
      {"\t\t", "                "},
      // Columns are counted in cells, after a UTF-8 file became code page 437.
      {"\xC3\xA9\tx", "\x82       x"},
  };
  for (const auto& c : cases) {
    const TNfoText text = SplitNfoText(c.bytes);
    ASSERT_EQ(text.Count(), 1) << c.bytes;
    EXPECT_EQ(text.Line(0), c.line) << testing::PrintToString(c.bytes);
  }
}

TEST(NfoText, AnEnormousLineKeepsItsStartOnly) {
  const TNfoText letters = SplitNfoText(std::string(100000, 'a') + "\nnext");
  ASSERT_EQ(letters.Count(), 2);
  EXPECT_EQ(letters.Line(0), std::string(kMaxLineColumns, 'a'));
  EXPECT_EQ(letters.Line(1), "next");
  const TNfoText tabs = SplitNfoText(std::string(100000, '\t'));
  ASSERT_EQ(tabs.Count(), 1);
  EXPECT_EQ(tabs.Line(0), std::string(kMaxLineColumns, ' '));
}

TEST(NfoText, CodePage437BytesAreKept) {
  // Box drawing as the release group saved it: not UTF-8, so byte for byte.
  const std::string art = "\xC9\xCD\xCD\xBB\r\n\xBA\xDB\xB2\xB1\xB0\xBA\r\n\xC8\xCD\xCD\xBC";
  EXPECT_EQ(Lines(SplitNfoText(art)),
            (std::vector<std::string>{"\xC9\xCD\xCD\xBB", "\xBA\xDB\xB2\xB1\xB0\xBA", "\xC8\xCD\xCD\xBC"}));
  // Byte sequences that look like UTF-8 but are not valid keep the file as it is.
  for (const char* bytes :
       {"\xC0\xAF x", "\xED\xA0\x80 x", "\xF5\x80\x80\x80 x", "\x80 x", "x \xE2\x96", "\xE2\x96\x88 \xB0"}) {
    const TNfoText text = SplitNfoText(bytes);
    ASSERT_EQ(text.Count(), 1);
    EXPECT_EQ(text.Line(0), bytes) << testing::PrintToString(std::string(bytes));
  }
}

TEST(NfoText, Utf8BecomesCodePage437WhereTheFontHasTheGlyph) {
  const struct {
    const char* utf8;
    const char* cp437;
  } cases[] = {
      {"╔═╗║╚╝", "\xC9\xCD\xBB\xBA\xC8\xBC"},
      {"█▓▒░▄▀", "\xDB\xB2\xB1\xB0\xDC\xDF"},
      {"café Ñandú", "caf\x82 \xA5\x61nd\xA3"},
      {"½ ± ≥ ∞ √ ²", "\xAB \xF1 \xF2 \xEC \xFB \xFD"},
      {"☺♥♪ ⌂", "\x01\x03\x0D \x7F"},
      // Symbols that share their codes with tab, LF and CR are neither.
      {"○◙♪\tx", "\x09\x0A\x0D     x"},
      {"β μ Ω ∑", "\xE1 \xE6 \xEA \xE4"},
      // No glyph: one "?" cell per character, whatever its length in UTF-8.
      {"€ “x” 😀 x\xCC\x81", "? ?x? ? x?"},
      // The byte order mark an editor puts first is not text.
      {"\xEF\xBB\xBFhi", "hi"},
  };
  for (const auto& c : cases) {
    const TNfoText text = SplitNfoText(c.utf8);
    ASSERT_EQ(text.Count(), 1) << c.utf8;
    EXPECT_EQ(text.Line(0), c.cp437) << c.utf8;
  }
}

TEST(NfoText, PlainAsciiIsNeverConverted) {
  // Control characters of an ASCII file are drawn as the font's symbols.
  const std::string bytes = std::string("a\x01\x7F", 3) + std::string(1, '\0') + "z";
  const TNfoText text = SplitNfoText(bytes);
  ASSERT_EQ(text.Count(), 1);
  EXPECT_EQ(text.Line(0), bytes);
}

TEST(CodePage437, EveryCodeComesBackFromItsCharacter) {
  for (int code = 0; code < 256; ++code) {
    const char32_t c = UnicodeFromCp437(static_cast<uint8_t>(code));
    EXPECT_EQ(Cp437FromUnicode(c), code) << "code " << code;
    const std::string viaUtf8 = Cp437FromUtf8(Utf8(c));
    ASSERT_EQ(viaUtf8.size(), 1u) << "code " << code;
    EXPECT_EQ(static_cast<uint8_t>(viaUtf8[0]), code) << "code " << code;
  }
  for (char32_t c = 0; c < 0x80; ++c) EXPECT_EQ(Cp437FromUnicode(c), c);
  EXPECT_EQ(Cp437FromUnicode(0x10FFFF), '?');
  EXPECT_EQ(Cp437FromUnicode(0x2670), '?');
}

TEST(NfoText, BinaryGarbageSplitsWithoutTrouble) {
  std::mt19937 random(20261213);
  std::string bytes(1 << 20, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  const TNfoText text = SplitNfoText(bytes);
  EXPECT_GT(text.Count(), 1000);
  size_t cells = 0;
  for (int32_t i = 0; i < text.Count(); ++i) {
    ASSERT_LE(text.Line(i).size(), kMaxLineColumns);
    ASSERT_EQ(text.Line(i).find_first_of("\r\n"), std::string_view::npos);
    cells += text.Line(i).size();
  }
  EXPECT_GT(cells, bytes.size() / 2);
  EXPECT_EQ(text.Line(-1), "");
  EXPECT_EQ(text.Line(text.Count()), "");
}

TEST_F(NfoFileTest, ReadsTheWholeOfAnOrdinaryFile) {
  const TNfoText text = LoadNfoFile(Write("one\r\ntwo\r\n"));
  EXPECT_EQ(Lines(text), (std::vector<std::string>{"one", "two"}));
  EXPECT_FALSE(text.Truncated());
  const TNfoText empty = LoadNfoFile(Write(""));
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_FALSE(empty.Truncated());
  EXPECT_EQ(LoadNfoFile((dir_ / "missing.nfo").string()).Count(), 0);
  EXPECT_EQ(LoadNfoFile(dir_.string()).Count(), 0) << "a folder reads as nothing";
}

TEST_F(NfoFileTest, ReadsOnlyTheStartOfAHugeFile) {
  // 50 MB of zero bytes: one line, cut to its start.
  const std::string path = Write("");
  fs::resize_file(path, 50'000'000);
  const TNfoText zeros = LoadNfoFile(path);
  ASSERT_EQ(zeros.Count(), 1);
  EXPECT_EQ(zeros.Line(0), std::string(kMaxLineColumns, '\0'));
  EXPECT_TRUE(zeros.Truncated());

  // Numbered lines past the limit: the lines up to it, the last one cut short.
  std::string numbered;
  for (int i = 0; numbered.size() <= kMaxNfoBytes + 100; ++i) numbered += "line " + std::to_string(i) + "\r\n";
  const TNfoText text = LoadNfoFile(Write(numbered));
  EXPECT_TRUE(text.Truncated());
  const TNfoText whole = SplitNfoText(numbered.substr(0, kMaxNfoBytes));
  EXPECT_EQ(Lines(text), Lines(whole));
  EXPECT_EQ(text.Line(0), "line 0");
}

TEST_F(NfoFileTest, AUtf8CharacterCutByTheLimitDoesNotSpoilTheConversion) {
  // "é\n" is 3 bytes, and 3 does not divide the limit: the read ends inside an é.
  ASSERT_NE(kMaxNfoBytes % 3, 0u);
  std::string bytes;
  bytes.reserve(kMaxNfoBytes + 3);
  while (bytes.size() <= kMaxNfoBytes) bytes += "\xC3\xA9\n";
  const TNfoText text = LoadNfoFile(Write(bytes));
  EXPECT_TRUE(text.Truncated());
  ASSERT_EQ(text.Count(), static_cast<int32_t>(kMaxNfoBytes / 3));
  EXPECT_EQ(text.Line(0), "\x82");
  EXPECT_EQ(text.Line(text.Count() - 1), "\x82");
}
