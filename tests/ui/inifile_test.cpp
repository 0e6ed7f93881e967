/*
 * Tests TIniFile against real files in a folder of their own. On reading, it checks
 * case-insensitive sections and keys, trimmed and unquoted values, integer parsing with hex forms,
 * and that only the first of repeated sections or keys counts. On writing, it checks that updates
 * land in place, that new keys and sections are appended, and that comments and the file's own
 * line ending are kept. It also covers erasing, missing files, line breaks in names and values,
 * and a failed write.
 */
#include "ui/inifile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using ui::TIniFile;

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the run's random seed and the test name, so each test gets its own
    // folder, and TearDown removes it whole.
    dir = fs::temp_directory_path() / ("vesk_ini_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    path = (dir / "presets.ini").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  // Binary mode writes the line endings exactly as given, which the CR and CRLF cases depend on.
  void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  std::string Read() {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir;
  std::string path;
};

TEST_F(IniTest, ReadsWithThePlatformRules) {
  // This input carries comments, spaces around '=', a quoted value, hex forms, a malformed number,
  // an out-of-range number, an empty value, a duplicate key, a line without '=', and a second
  // section whose name differs only in case.
  Write(
      "; shipped presets\r\n"
      "[Vesk_1]\r\n"
      "BlendMode = 3\r\n"
      "lightfile=  \"fan_light.jpg\"  \r\n"
      "autopilot=1\r\n"
      "bumpcontrast=-128\r\n"
      "hex=0x10\r\n"
      "pascalhex=$FFFFFFFF\r\n"
      "junk=12abc\r\n"
      "huge=99999999999\r\n"
      "empty=\r\n"
      "blendmode=5\r\n"
      "no equals sign here\r\n"
      "\r\n"
      "[vesk_2]\r\n"
      "rotate=3600\r\n"
      "[VESK_1]\r\n"
      "late=1\r\n");
  TIniFile ini(path);
  struct IntCase {
    const char* key;
    int def;
    int expect;
  };
  // "0x10" reads as 16 and "$FFFFFFFF" wraps to -1. "12abc", 99999999999 (beyond int) and the
  // empty value all fall back to the default. "late" sits in the repeated [VESK_1] section, so it
  // is never seen.
  const IntCase ints[] = {
      {"blendmode", 0, 3},  // key case ignored, spaces trimmed, first of two wins
      {"BUMPCONTRAST", 0, -128}, {"hex", 0, 16},      {"pascalhex", 0, -1}, {"junk", 7, 7}, {"huge", 7, 7},
      {"empty", 9, 9},           {"missing", 11, 11}, {"late", 4, 4},  // a repeated section is not merged
  };
  for (const auto& c : ints) EXPECT_EQ(ini.ReadInteger("vesk_1", c.key, c.def), c.expect) << c.key;
  // The spaces around the value and then its quotes are removed. An empty value reads as "" rather
  // than the default, unlike ReadInteger.
  EXPECT_EQ(ini.ReadString("VESK_1", "lightfile", ""), "fan_light.jpg");
  EXPECT_EQ(ini.ReadString("vesk_1", "empty", "d"), "");
  EXPECT_EQ(ini.ReadString("vesk_9", "lightfile", "d"), "d");
  EXPECT_TRUE(ini.ReadBool("vesk_1", "autopilot", false));
  EXPECT_TRUE(ini.ReadBool("vesk_1", "hex", false));  // any nonzero integer is true
  // -128 is nonzero, so the value reads as true.
  EXPECT_FALSE(ini.ReadBool("vesk_1", "bumpcontrast", false) == false);
  EXPECT_TRUE(ini.ReadBool("vesk_1", "junk", true));  // not a number: the default
  EXPECT_FALSE(ini.ReadBool("vesk_1", "junk", false));
  // Names keep their spelling from the file, and a repeated section is listed once. The key list
  // leaves out the duplicate blendmode and the line without '='.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Vesk_1", "vesk_2"}));
  EXPECT_EQ(ini.ReadSection("VESK_1"), (std::vector<std::string>{"BlendMode", "lightfile", "autopilot", "bumpcontrast",
                                                                 "hex", "pascalhex", "junk", "huge", "empty"}));
  EXPECT_TRUE(ini.SectionExists("vesk_2"));
  EXPECT_FALSE(ini.SectionExists("vesk_3"));
  EXPECT_TRUE(ini.ValueExists("vesk_2", "ROTATE"));
}

TEST_F(IniTest, WritesInPlaceAppendsAndKeepsTheRest) {
  Write("; keep me\n[vesk_1]\nblendmode=0\nautopilot=0\n\n[vesk_2]\nrotate=10\n");
  {
    TIniFile ini(path);
    // The replaced line takes the key spelling passed to this write, so "blendmode=0" becomes
    // "BlendMode=6".
    ini.WriteInteger("VESK_1", "BlendMode", 6);   // replaced in place
    ini.WriteBool("vesk_1", "highlights", true);  // added after the last key, before the blank
    ini.WriteBool("vesk_2", "mononoise", false);
    // A section not yet present is appended at the end of the file with no blank line before it.
    ini.WriteString("my preset", "lightfile", "rgb_light.jpg");  // new section at the end
  }
  EXPECT_EQ(Read(),
            "; keep me\n[vesk_1]\nBlendMode=6\nautopilot=0\nhighlights=1\n\n[vesk_2]\nrotate=10\nmononoise=0\n"
            "[my preset]\nlightfile=rgb_light.jpg\n");
  // Each write replaced the file whole: no temporary file is left beside it.
  int files = 0;
  // Exactly one entry in the folder shows that nothing was left beside presets.ini.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1);
  TIniFile again(path);
  EXPECT_EQ(again.ReadInteger("vesk_1", "blendmode", -1), 6);
  EXPECT_EQ(again.ReadSections(), (std::vector<std::string>{"vesk_1", "vesk_2", "my preset"}));
}

TEST_F(IniTest, LineEndingsOfAnyKindAndKeptOnWrite) {
  for (const std::string eol : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(eol == "\r\n" ? "CRLF" : eol == "\n" ? "LF" : "CR");
    // The last line deliberately has no break, to see how an append treats it.
    Write("[a]" + eol + "x=1" + eol + "[b]" + eol + "y=2");  // last line without a break
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("a", "x", 0), 1);
    EXPECT_EQ(ini.ReadInteger("b", "y", 0), 2);
    ini.WriteInteger("b", "z", 3);
    // The new key uses the file's own line ending, and the previously unterminated last line gains
    // one.
    EXPECT_EQ(Read(), "[a]" + eol + "x=1" + eol + "[b]" + eol + "y=2" + eol + "z=3" + eol);
  }
}

TEST_F(IniTest, EraseDeleteAndMissingFile) {
  // A file that does not exist reads as having no sections, so every read returns its default.
  TIniFile missing((dir / "none.ini").string());
  EXPECT_TRUE(missing.ReadSections().empty());
  EXPECT_EQ(missing.ReadInteger("vesk_1", "blendmode", 5), 5);
  EXPECT_FALSE(fs::exists(dir / "none.ini"));  // reading never creates the file

  Write("[a]\nx=1\n[B]\ny=2\n[b]\nz=3\n");
  TIniFile ini(path);
  // Both [B] and [b] are removed, and DeleteKey matches "X" to "x", leaving only the "[a]" header.
  ini.EraseSection("b");  // every section of that name
  ini.DeleteKey("A", "X");
  EXPECT_EQ(Read(), "[a]\n");
  EXPECT_FALSE(ini.SectionExists("B"));
}

TEST_F(IniTest, NamesAndValuesCannotForgeLines) {
  // A preset name typed by the user becomes a section name; a line break in it must not
  // create other sections or keys.
  TIniFile ini(path);
  // Line breaks in the section name and in the value become spaces. For example, "evil\n[vesk_1"
  // is stored as "evil [vesk_1".
  ini.WriteString("evil\n[vesk_1", "blendmode", "1\nautopilot=1");
  TIniFile back(path);
  EXPECT_EQ(back.ReadSections(), (std::vector<std::string>{"evil [vesk_1"}));
  EXPECT_EQ(back.ReadString("evil [vesk_1", "blendmode", ""), "1 autopilot=1");
  EXPECT_FALSE(back.SectionExists("vesk_1"));
}

TEST_F(IniTest, WriteFailureIsReported) {
  // The target folder does not exist, so writing to it throws IniFileError, yet the value stays
  // readable from memory.
  TIniFile ini((dir / "no_such_folder" / "presets.ini").string());
  EXPECT_THROW(ini.WriteInteger("vesk_1", "x", 1), ui::IniFileError);
  EXPECT_EQ(ini.ReadInteger("vesk_1", "x", 0), 1);  // kept in memory for a later UpdateFile
}

}  // namespace
