// Checks the embedded data files: presence, formats and sizes, the presets
// file's layout, the two font strips and the shaped pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/embedded_files.h"

namespace {

// Reads n bytes from position at as a little-endian unsigned number, building it from the highest
// byte down. For example, bytes 36 00 00 00 give 54.
uint32_t Le(std::span<const unsigned char> b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

// Channels are int, so the tile test can sum a whole picture into one Rgb without wrapping at 255.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// A 24-bit bottom-up BI_RGB bitmap, read by hand so that the header fields
// themselves are checked.
struct Bmp {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // top row first
  // Row-major lookup with no bounds check. y counts from the top because ReadBmp flips the stored
  // rows.
  Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Integer weights 30/59/11 add up to 100, so white stays 255 and pure red gives 76.
  int Grey(int x, int y) const {
    Rgb c = at(x, y);
    return (c.r * 30 + c.g * 59 + c.b * 11) / 100;
  }
};

// Checks each header field with non-fatal expectations. On a short file it returns a Bmp with no
// size. On a size mismatch it returns one with width and height set but no pixels.
Bmp ReadBmp(const EmbeddedFile& file) {
  auto b = file.bytes;
  Bmp bmp;
  EXPECT_GE(b.size(), 54u) << file.name;
  // EXPECT does not stop the function, so this return keeps the header reads below from running
  // past a short buffer.
  if (b.size() < 54) return bmp;
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  // Offset 2 holds the whole file size, which must equal the embedded byte count.
  EXPECT_EQ(Le(b, 2, 4), b.size()) << file.name << ": size field";
  EXPECT_EQ(Le(b, 10, 4), 54u) << file.name << ": pixel offset";
  EXPECT_EQ(Le(b, 14, 4), 40u) << file.name << ": info header size";
  bmp.width = static_cast<int32_t>(Le(b, 18, 4));
  int32_t h = static_cast<int32_t>(Le(b, 22, 4));
  // Only a positive height, meaning bottom-up row storage, passes this check.
  EXPECT_GT(h, 0) << file.name << ": rows must be bottom-up";
  bmp.height = h;
  EXPECT_EQ(Le(b, 26, 2), 1u);
  EXPECT_EQ(Le(b, 28, 2), 24u) << file.name << ": bits per pixel";
  EXPECT_EQ(Le(b, 30, 4), 0u) << file.name << ": compression";
  // Each row is padded to a multiple of four bytes. A width of 421 gives 1263 bytes, rounded up to
  // 1264.
  const size_t stride = (static_cast<size_t>(bmp.width) * 3 + 3) & ~size_t{3};
  EXPECT_EQ(b.size(), 54 + stride * bmp.height) << file.name;
  // A size that disagrees with the rows stops here, before any pixel offset is computed.
  if (b.size() != 54 + stride * bmp.height) return bmp;
  bmp.pixels.resize(static_cast<size_t>(bmp.width) * bmp.height);
  for (int y = 0; y < bmp.height; ++y)
    for (int x = 0; x < bmp.width; ++x) {
      // Stored row 0 is the bottom, so picture row y comes from stored row height - 1 - y. Bytes
      // are stored blue, green, red, hence the reversed copy.
      size_t at = 54 + stride * (bmp.height - 1 - y) + 3 * x;
      bmp.pixels[static_cast<size_t>(y) * bmp.width + x] = {b[at + 2], b[at + 1], b[at]};
    }
  return bmp;
}

struct JpegInfo {
  int width = 0, height = 0, components = 0;
};

// Width, height and component count from the JPEG's frame header.
JpegInfo ReadJpegInfo(std::span<const unsigned char> b) {
  // Stays all zero unless a frame header is found.
  JpegInfo info;
  // The data must start with the start-of-image marker FF D8.
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return info;
  size_t at = 2;
  // The bound keeps every read up to at + 9 inside the buffer.
  while (at + 9 < b.size()) {
    // Each segment must begin with FF. Anything else ends the walk with whatever has been filled
    // so far, which is zeros.
    if (b[at] != 0xFF) return info;
    unsigned marker = b[at + 1];
    // The segment length is big-endian and counts its own two bytes but not the marker, hence the
    // skip of 2 + length below.
    size_t length = (b[at + 2] << 8) | b[at + 3];
    // Markers C0 to C2 are frame headers. After the length and one precision byte come the height,
    // the width and the component count.
    if (marker >= 0xC0 && marker <= 0xC2) {
      info.height = (b[at + 5] << 8) | b[at + 6];
      info.width = (b[at + 7] << 8) | b[at + 8];
      info.components = b[at + 9];
      return info;
    }
    at += 2 + length;
  }
  return info;
}

// Throws instead of returning null, so a missing file fails the test at the lookup itself.
const EmbeddedFile& File(std::string_view name) {
  const EmbeddedFile* f = FindEmbeddedFile(name);
  if (!f) throw std::runtime_error("missing embedded file " + std::string(name));
  return *f;
}

Bmp LoadBmp(std::string_view name) { return ReadBmp(File(name)); }

// The key colour that marks cut-away pixels in the shaped pictures and glyph starts in the
// proportional font.
constexpr Rgb kFuchsia{255, 0, 255};

struct Expected {
  const char* name;
  int width, height;
  int components;  // 0 for a bitmap, 1 or 3 for a JPEG, -1 for text
};

// Every file in the order they are unpacked, then the main window's pictures.
constexpr Expected kFiles[] = {
    {"presets.ini", 0, 0, -1},        {"_tmp1.bmp", 421, 421, 0},        {"_tmp2.bmp", 379, 418, 0},
    {"_tmp3.bmp", 349, 304, 0},       {"_tmp4.bmp", 379, 383, 0},        {"_tmp5.bmp", 401, 291, 0},
    {"arrow1a.bmp", 24, 24, 0},       {"arrow1b.bmp", 24, 24, 0},        {"arrow2a.bmp", 24, 24, 0},
    {"arrow2b.bmp", 24, 24, 0},       {"brick.bmp", 12, 12, 0},          {"brick1.bmp", 12, 12, 0},
    {"con_font.bmp", 2040, 16, 0},    {"font.bmp", 2081, 18, 0},         {"m00.bmp", 422, 384, 0},
    {"m01.bmp", 650, 450, 0},         {"m02.bmp", 422, 384, 0},          {"scroll.bmp", 23, 23, 0},
    {"b00m_light.jpg", 370, 367, 3},  {"fan_light.jpg", 370, 367, 1},    {"flower_light.jpg", 370, 367, 3},
    {"rgb_light.jpg", 321, 298, 3},   {"star_light.jpg", 370, 367, 3},   {"viewport.bmp", 436, 406, 0},
    {"button1_up.bmp", 100, 33, 0},   {"button1_down.bmp", 100, 33, 0},  {"button2_up.bmp", 101, 33, 0},
    {"button2_down.bmp", 101, 33, 0}, {"button3_up.bmp", 101, 33, 0},    {"button3_down.bmp", 101, 33, 0},
    {"button4_up.bmp", 37, 34, 0},    {"button4_down.bmp", 37, 34, 0},   {"nfoview.bmp", 655, 456, 0},
    {"nfo_close_up.bmp", 35, 34, 0},  {"nfo_close_down.bmp", 35, 34, 0},
};

TEST(EmbeddedFiles, AllPresentInOrderWithTheirSizesAndFormats) {
  auto files = EmbeddedFiles();
  // A count mismatch stops the test here, before kFiles is indexed by each file's position.
  ASSERT_EQ(files.size(), std::size(kFiles));
  for (size_t i = 0; i < files.size(); ++i) {
    const Expected& e = kFiles[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(files[i].name, e.name);
    ASSERT_FALSE(files[i].bytes.empty());
    // Bitmaps are checked through their headers and JPEGs through their frame header. Text
    // entries, marked -1, only need to be non-empty.
    if (e.components == 0) {
      Bmp bmp = ReadBmp(files[i]);
      EXPECT_EQ(bmp.width, e.width);
      EXPECT_EQ(bmp.height, e.height);
    } else if (e.components > 0) {
      JpegInfo info = ReadJpegInfo(files[i].bytes);
      EXPECT_EQ(info.width, e.width);
      EXPECT_EQ(info.height, e.height);
      EXPECT_EQ(info.components, e.components);
    }
  }
}

TEST(EmbeddedFiles, MatchTheGeneratedFilesByteForByte) {
  for (const EmbeddedFile& f : EmbeddedFiles()) {
    // VESK_DATA_DIR names the folder of the generated files. The four-iterator std::equal below
    // also requires equal lengths.
    std::ifstream in(std::string(VESK_DATA_DIR) + "/" + std::string(f.name), std::ios::binary);
    ASSERT_TRUE(in) << f.name;
    std::vector<unsigned char> disk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(std::equal(disk.begin(), disk.end(), f.bytes.begin(), f.bytes.end())) << f.name;
  }
}

TEST(EmbeddedFiles, FindIgnoresCaseAndAnswersNullForUnknownNames) {
  // A lookup of M00.BMP must find the entry stored as m00.bmp. A cut-short name, an empty name and
  // an unlisted name must all give null.
  ASSERT_NE(FindEmbeddedFile("M00.BMP"), nullptr);
  EXPECT_EQ(FindEmbeddedFile("M00.BMP")->name, "m00.bmp");
  EXPECT_EQ(FindEmbeddedFile("m00.bm"), nullptr);
  EXPECT_EQ(FindEmbeddedFile(""), nullptr);
  EXPECT_EQ(FindEmbeddedFile("ijl15.dll"), nullptr);
}

// ---- presets.ini ----

struct Section {
  std::string name;
  std::vector<std::pair<std::string, std::string>> keys;
};

// A minimal INI reader. It drops a trailing carriage return and skips blank lines. A line starting
// with '[' opens a section. Other lines become keys in file order, duplicates included. Lines
// before the first section are ignored, and a line without '=' becomes a key with an empty value.
std::vector<Section> ParseIni(std::span<const unsigned char> bytes) {
  std::vector<Section> sections;
  std::string text(bytes.begin(), bytes.end());
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.front() == '[') {
      // The first and last characters are dropped, so "[vesk_1]" gives the name vesk_1.
      sections.push_back({line.substr(1, line.size() - 2), {}});
    } else if (!sections.empty()) {
      auto eq = line.find('=');
      // The value keeps everything after the first '=', so x=a=b gives key x and value a=b.
      sections.back().keys.emplace_back(line.substr(0, eq), eq == std::string::npos ? "" : line.substr(eq + 1));
    }
  }
  return sections;
}

// Checks key names and their order only, not values. Every section must hold exactly these 25
// keys.
TEST(Presets, TwentyFiveSectionsEachWithAllKeysInWriteOrder) {
  const std::vector<std::string> order = {"uselightfile", "lightfile", "blendmode",     "autopilot", "bumplightness",
                                          "bumpcontrast", "bumpnoise", "lightsize",     "light8bit", "highlights",
                                          "rspecular",    "rfocus",    "rdiffuse",      "gspecular", "gfocus",
                                          "gdiffuse",     "bspecular", "bfocus",        "bdiffuse",  "lightnoise",
                                          "mononoise",    "rotate",    "animaterotate", "x",         "y"};
  auto sections = ParseIni(File("presets.ini").bytes);
  ASSERT_EQ(sections.size(), 25u);
  for (size_t i = 0; i < sections.size(); ++i) {
    // Sections must be named vesk_1 to vesk_25 in file order.
    EXPECT_EQ(sections[i].name, "vesk_" + std::to_string(i + 1));
    ASSERT_EQ(sections[i].keys.size(), order.size()) << sections[i].name;
    for (size_t k = 0; k < order.size(); ++k) EXPECT_EQ(sections[i].keys[k].first, order[k]) << sections[i].name;
  }
}

TEST(Presets, ValuesAsShipped) {
  struct Case {
    int preset;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {1, "lightfile", ""},
      {1, "light8bit", "1"},
      {1, "x", "33"},
      {2, "lightfile", "fan_light.jpg"},
      {2, "rotate", "150"},
      {4, "rotate", "838"},
      {4, "bspecular", "1"},
      {7, "lightnoise", "3"},
      {9, "lightnoise", "255"},
      {10, "y", "355"},
      {11, "lightsize", "222"},
      {11, "gfocus", "169"},
      {13, "blendmode", "5"},
      {14, "blendmode", "2"},
      {14, "rfocus", "1857"},
      {16, "blendmode", "4"},
      {16, "lightsize", "165"},
      {19, "bumplightness", "255"},
      {20, "bfocus", "2533"},
      {21, "bumplightness", "-132"},
      {23, "lightfile", "_tmp4.bmp"},
      {24, "lightfile", "_tmp3.bmp"},
      {25, "bumpcontrast", "127"},
      {25, "highlights", "0"},
      {25, "y", "51"},
  };
  auto sections = ParseIni(File("presets.ini").bytes);
  ASSERT_EQ(sections.size(), 25u);
  for (const Case& c : cases) {
    // Preset numbers are 1-based, so preset 1 is sections[0].
    const auto& keys = sections[c.preset - 1].keys;
    // Takes the first key with that name if it appears more than once.
    auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& kv) { return kv.first == c.key; });
    ASSERT_NE(it, keys.end());
    EXPECT_EQ(it->second, c.value) << "vesk_" << c.preset << " " << c.key;
  }
}

TEST(Presets, EveryLightFileIsCarriedAndFlagged) {
  for (const Section& s : ParseIni(File("presets.ini").bytes)) {
    // operator[] yields an empty string for a missing key, so a section without uselightfile
    // counts as not using a light file.
    std::map<std::string, std::string> kv(s.keys.begin(), s.keys.end());
    if (kv["uselightfile"] == "1") {
      // A flagged light file must be among the embedded files; the lookup ignores case.
      EXPECT_NE(FindEmbeddedFile(kv["lightfile"]), nullptr) << s.name;
    } else {
      EXPECT_EQ(kv["lightfile"], "") << s.name;
    }
  }
}

// ---- fonts ----

TEST(ConsoleFont, CellsAreWhiteOnBlackWithTheCodePageShapes) {
  Bmp font = LoadBmp("con_font.bmp");
  ASSERT_EQ(font.width, 2040);
  // The glyph for a code is the 8-pixel-wide cell starting at column (code - 1) * 8. Code 1 starts
  // at 0 and code 255 at 2032, filling the 2040-pixel strip.
  auto lit = [&](int code, int x, int y) { return font.at((code - 1) * 8 + x, y) == Rgb{255, 255, 255}; };
  auto count = [&](int code) {
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) n += lit(code, x, y);
    return n;
  };
  // Every pixel must be pure black or pure white, so lit() can compare for exact white.
  for (const Rgb& p : font.pixels) EXPECT_TRUE(p == (Rgb{0, 0, 0}) || p == (Rgb{255, 255, 255}));
  EXPECT_EQ(count(32), 0) << "space";
  EXPECT_EQ(count(255), 0) << "no-break space";
  // A full block lights all 8 by 16 = 128 pixels, and the lower half block half of them, 64.
  EXPECT_EQ(count(219), 128) << "full block";
  EXPECT_EQ(count(220), 64) << "lower half block";
  for (int code : {1, 3, 33, 65, 97, 126, 127, 128, 176, 177, 178, 224, 251, 254}) EXPECT_GT(count(code), 4) << code;
  // Shades get denser from 176 to 178.
  EXPECT_LT(count(176), count(177));
  EXPECT_LT(count(177), count(178));
  // Box-drawing lines run through the whole cell so that frames join up.
  for (int code : {196, 205, 197}) EXPECT_TRUE(lit(code, 0, 8) || lit(code, 0, 7)) << code;
  for (int code : {196, 205, 197}) EXPECT_TRUE(lit(code, 7, 8) || lit(code, 7, 7)) << code;
  for (int code : {179, 186, 197}) EXPECT_TRUE(lit(code, 3, 0) || lit(code, 4, 0)) << code;
  for (int code : {179, 186, 197}) EXPECT_TRUE(lit(code, 3, 15) || lit(code, 4, 15)) << code;
}

TEST(ProportionalFont, MagentaMarksEachGlyphsFirstColumnInTheTopRowOnly) {
  Bmp font = LoadBmp("font.bmp");
  ASSERT_EQ(font.width, 2081);
  std::vector<int> starts;
  // Row 0 is a marker row: fuchsia starts a glyph and every other pixel there must be black. The
  // rows below may never be fuchsia.
  for (int x = 0; x < font.width; ++x) {
    Rgb top = font.at(x, 0);
    EXPECT_TRUE(top == kFuchsia || top == (Rgb{0, 0, 0})) << x;
    if (top == kFuchsia) starts.push_back(x);
    for (int y = 1; y < font.height; ++y) EXPECT_NE(font.at(x, y), kFuchsia) << x << "," << y;
  }
  ASSERT_GE(starts.size(), 95u) << "at least printable ASCII";
  EXPECT_EQ(starts.front(), 0);
  // Glyphs are proportional: widths differ, and every glyph but the space shows ink.
  std::vector<int> widths;
  // Widths are gaps between consecutive starts, so the last glyph, which has no next start, gets
  // no width.
  for (size_t i = 0; i + 1 < starts.size(); ++i) widths.push_back(starts[i + 1] - starts[i]);
  EXPECT_LT(*std::min_element(widths.begin(), widths.end()), *std::max_element(widths.begin(), widths.end()));
  // Index 0 is skipped and at most indexes 1 to 94 are checked. A pixel counts as ink when its red
  // channel is above zero.
  for (size_t i = 1; i + 1 < starts.size() && i < 95; ++i) {
    int ink = 0;
    for (int x = starts[i]; x < starts[i + 1]; ++x)
      for (int y = 1; y < font.height; ++y) ink += font.at(x, y).r > 0;
    EXPECT_GT(ink, 0) << "glyph " << i;
  }
}

// ---- pictures ----

TEST(ShapePictures, KeyColourOnlyOutsideTheOutline) {
  Bmp shape = LoadBmp("viewport.bmp");
  ASSERT_EQ(shape.width, 436);
  int keyed = 0;
  for (const Rgb& p : shape.pixels) keyed += p == kFuchsia;
  // Corners and the area beyond the scene are cut away; the body is solid.
  EXPECT_EQ(shape.at(0, 0), kFuchsia);
  EXPECT_EQ(shape.at(435, 405), kFuchsia);
  EXPECT_EQ(shape.at(421, 383), kFuchsia);
  for (auto [x, y] : {std::pair{211, 192}, {337, 50}, {5, 100}, {416, 320}, {50, 380}})
    EXPECT_NE(shape.at(x, y), kFuchsia) << x << "," << y;
  // Not a plain rectangle: the top edge rises to a crown on the right.
  int firstRowLeft = 0, firstRowCrown = 0;
  while (shape.at(100, firstRowLeft) == kFuchsia) ++firstRowLeft;
  while (shape.at(337, firstRowCrown) == kFuchsia) ++firstRowCrown;
  // The key pixels above the shape are counted down column 100 and down column 337. The crown
  // column must turn solid more than 10 rows sooner.
  EXPECT_LT(firstRowCrown + 10, firstRowLeft);
  // The key count must exceed the area of the 436 by 406 picture outside a 422 by 384 block, which
  // is 14,968 pixels.
  EXPECT_GT(keyed, 436 * 406 - 422 * 384);
  // The outline of every row is one solid run: no key-coloured holes inside.
  for (int y = 0; y < 384; ++y) {
    int first = -1, last = -1;
    for (int x = 0; x < 422; ++x)
      if (shape.at(x, y) != kFuchsia) last = x, first = first < 0 ? x : first;
    for (int x = first; first >= 0 && x <= last; ++x) ASSERT_NE(shape.at(x, y), kFuchsia) << x << "," << y;
  }
}

// Numbered buttons use fuchsia as key and the NFO close buttons yellow. Each must show its key at
// the top-left and bottom-right corners. The centre and the middle of the second row must not be
// key.
TEST(ShapePictures, ButtonsAreCutToRoundedKeys) {
  const Rgb kYellow{255, 255, 0};
  std::vector<std::pair<std::string, Rgb>> buttons;
  for (int i = 1; i <= 4; ++i)
    for (const char* state : {"_up", "_down"})
      buttons.push_back({"button" + std::to_string(i) + state + ".bmp", kFuchsia});
  buttons.push_back({"nfo_close_up.bmp", kYellow});
  buttons.push_back({"nfo_close_down.bmp", kYellow});
  for (const auto& [name, key] : buttons) {
    SCOPED_TRACE(name);
    Bmp b = LoadBmp(name);
    EXPECT_EQ(b.at(0, 0), key);
    EXPECT_EQ(b.at(b.width - 1, b.height - 1), key);
    EXPECT_NE(b.at(b.width / 2, b.height / 2), key);
    EXPECT_NE(b.at(b.width / 2, 1), key);
  }
  // Pressed and released pictures differ.
  EXPECT_NE(LoadBmp("button1_up.bmp").pixels, LoadBmp("button1_down.bmp").pixels);
}

TEST(ShapePictures, NfoViewerShapeIsThePlateWithYellowAround) {
  const Rgb kYellow{255, 255, 0};
  // Points outside the plate must be yellow. Inside points must equal m01 at the same coordinates.
  Bmp shape = LoadBmp("nfoview.bmp"), scene = LoadBmp("m01.bmp");
  EXPECT_EQ(shape.at(0, 0), kYellow);
  EXPECT_EQ(shape.at(652, 200), kYellow);
  EXPECT_EQ(shape.at(300, 453), kYellow);
  // Inside the plate the shape picture shows the scene itself.
  for (auto [x, y] : {std::pair{5, 5}, {325, 225}, {640, 440}, {630, 100}}) EXPECT_EQ(shape.at(x, y), scene.at(x, y));
}

// Where the screens draw text the picture is calm: no relief that would break
// up the letters under the moving light.
TEST(ScenePictures, TextAreasAreFlat) {
  struct Area {
    const char* file;
    int x0, y0, x1, y1;
  };
  const Area areas[] = {
      {"m00.bmp", 39, 234, 383, 277},  // intro line(s)
      {"m02.bmp", 45, 150, 372, 251},  // destination screen
      {"m02.bmp", 39, 71, 223, 315},   // game board
      {"m02.bmp", 231, 73, 374, 300},  // progress panel
      {"m01.bmp", 5, 45, 610, 437},    // NFO text
  };
  for (const Area& a : areas) {
    Bmp bmp = LoadBmp(a.file);
    int lo = 255, hi = 0;
    for (int y = a.y0; y <= a.y1; ++y)
      for (int x = a.x0; x <= a.x1; ++x) lo = std::min(lo, bmp.Grey(x, y)), hi = std::max(hi, bmp.Grey(x, y));
    // A grey spread of at most 6 levels across the inclusive box counts as flat, and the brightest
    // pixel must stay below 160.
    EXPECT_LE(hi - lo, 6) << a.file << " " << a.x0 << "," << a.y0;
    EXPECT_LT(hi, 160) << a.file << ": white text must stand out";
  }
}

TEST(ScenePictures, NoKeyColourInsideTheScenes) {
  // Neither key colour, fuchsia or yellow, may appear in any of the three scene pictures.
  for (const char* name : {"m00.bmp", "m01.bmp", "m02.bmp"}) {
    Bmp bmp = LoadBmp(name);
    EXPECT_EQ(std::count(bmp.pixels.begin(), bmp.pixels.end(), kFuchsia), 0) << name;
    EXPECT_EQ(std::count(bmp.pixels.begin(), bmp.pixels.end(), (Rgb{255, 255, 0})), 0) << name;
  }
}

TEST(LightMaps, BrightCentreFadingToBlackAtTheBorder) {
  for (const char* name : {"_tmp1.bmp", "_tmp2.bmp", "_tmp3.bmp", "_tmp4.bmp", "_tmp5.bmp"}) {
    Bmp m = LoadBmp(name);
    int edge = 0;
    // The brightest grey along all four borders must be at most 4, while the centre pixel must
    // reach at least 128.
    for (int x = 0; x < m.width; ++x) edge = std::max({edge, m.Grey(x, 0), m.Grey(x, m.height - 1)});
    for (int y = 0; y < m.height; ++y) edge = std::max({edge, m.Grey(0, y), m.Grey(m.width - 1, y)});
    EXPECT_LE(edge, 4) << name;
    EXPECT_GE(m.Grey(m.width / 2, m.height / 2), 128) << name;
  }
}

TEST(SmallPictures, ArrowsAreColouredMirrorPairsOnBlack) {
  Bmp up = LoadBmp("arrow1a.bmp"), down = LoadBmp("arrow2a.bmp");
  Bmp upPressed = LoadBmp("arrow1b.bmp"), downPressed = LoadBmp("arrow2b.bmp");
  const Rgb black{0, 0, 0};
  for (const Bmp* a : {&up, &down, &upPressed, &downPressed}) {
    EXPECT_EQ(a->at(0, 0), black);
    EXPECT_EQ(a->at(23, 23), black);
  }
  int inked = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      // The down arrow must be the up arrow flipped top to bottom. The pressed up arrow must have
      // the same shape as the released one.
      EXPECT_EQ(up.at(x, y) == black, down.at(x, 23 - y) == black) << x << "," << y;
      EXPECT_EQ(up.at(x, y) == black, upPressed.at(x, y) == black) << x << "," << y;
      if (up.at(x, y) == black) continue;
      ++inked;
      // Ink is bluer than red when released and redder than blue when pressed.
      EXPECT_GT(up.at(x, y).b, up.at(x, y).r);
      EXPECT_GT(upPressed.at(x, y).r, upPressed.at(x, y).b);
    }
  EXPECT_GT(inked, 80);
  // The up arrow's point is at the top: its first inked row is narrower than the stem.
  auto width = [&](int y) {
    int n = 0;
    for (int x = 0; x < 24; ++x) n += up.at(x, y) != black;
    return n;
  };
  int top = 0;
  while (width(top) == 0) ++top;
  // The first inked row from the top must be narrower than row 18.
  EXPECT_LT(width(top), width(18));
}

// The thumb is copied onto the NFO picture's scroll groove: its corners must
// be the groove's own colour or a frame would show around it.
TEST(SmallPictures, ScrollThumbCornersMatchTheGroove) {
  Bmp thumb = LoadBmp("scroll.bmp"), nfo = LoadBmp("m01.bmp");
  for (int y : {65, 200, 394})
    for (auto [cx, cy] : {std::pair{0, 0}, {22, 0}, {0, 22}, {22, 22}}) {
      // The thumb's four corners are compared with m01 at column 617 plus the corner offset, at
      // three heights, 65, 200 and 394.
      EXPECT_EQ(thumb.at(cx, cy), nfo.at(617 + cx, y + cy)) << cx << "," << cy << " at thumb y " << y;
    }
  EXPECT_NE(thumb.at(11, 11), nfo.at(628, 200)) << "the thumb itself stands out";
}

TEST(SmallPictures, TilesAreGreenAndBlueStone) {
  // Sums each channel over the whole tile without dividing. Comparing channels within one tile
  // gives the same answer either way, since the pixel count is shared.
  auto mean = [](const Bmp& b) {
    Rgb m{0, 0, 0};
    for (const Rgb& p : b.pixels) m.r += p.r, m.g += p.g, m.b += p.b;
    return m;
  };
  Rgb green = mean(LoadBmp("brick.bmp")), blue = mean(LoadBmp("brick1.bmp"));
  // The green tile must be led by its green sum and the blue tile by its blue sum.
  EXPECT_GT(green.g, green.r);
  EXPECT_GT(green.g, green.b);
  EXPECT_GT(blue.b, blue.r);
  EXPECT_GT(blue.b, blue.g);
}

}  // namespace
