/*
 * Tests export of a surface to top-down 32-bit RGB words through the plain, table and SSE2 paths,
 * which must give identical words. Exported writes into rows kPadWords wider than the image and
 * prefilled with kUntouched. ExpectPathsAgree can then confirm that padding survives and that each
 * fast path matches plain. Formats cover palettes, many 16- and 32-bit channel layouts and both
 * signs of height. Widths are chosen around block sizes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/rgb_export.h"
#include "test_support.h"

namespace {

// Every output word starts with this value, so any word still holding it was not written.
constexpr uint32_t kUntouched = 0xA5A5A5A5;
constexpr int32_t kPadWords = 3;  // output rows wider than the picture: padding must survive

std::vector<uint32_t> Exported(TExportPath path, const TFastDIB& s) {
  int32_t strideWords = s.Width + kPadWords;
  // One word past the last row is also part of every whole-vector comparison.
  std::vector<uint32_t> out(size_t(strideWords) * size_t(s.AbsHeight) + 1, kUntouched);
  ExportRgb32Using(path, s, out.data(), strideWords * 4);
  return out;
}

// The table and SSE2 exports give exactly the plain export's bytes, and leave the
// output's row padding alone.
void ExpectPathsAgree(const TFastDIB& s) {
  std::vector<uint32_t> plain = Exported(TExportPath::Plain, s);
  // Only the plain output's padding is checked directly. The other paths are compared whole
  // against plain, so their padding must match as well.
  for (int32_t y = 0; y < s.AbsHeight; ++y)
    for (int32_t x = 0; x < kPadWords; ++x)
      ASSERT_EQ(plain[size_t(y) * size_t(s.Width + kPadWords) + size_t(s.Width + x)], kUntouched);
  ASSERT_EQ(Exported(TExportPath::Tables, s), plain) << "tables";
  ASSERT_EQ(Exported(TExportPath::Sse2, s), plain) << "SSE2";
}

struct Format {
  const char* name;
  uint8_t bpp, r, g, b;  // channel widths 0: the format's plain layout
};
const Format kFormats[] = {
    {"1", 1, 0, 0, 0},
    {"4", 4, 0, 0, 0},
    {"8", 8, 0, 0, 0},
    {"555", 16, 0, 0, 0},
    {"565", 16, 5, 6, 5},
    {"444", 16, 4, 4, 4},
    {"3-3-2", 16, 3, 3, 2},
    {"1-1-14", 16, 1, 1, 14},
    {"8-4-4", 16, 8, 4, 4},
    {"24", 24, 0, 0, 0},
    {"32", 32, 0, 0, 0},
    {"32 8-8-8", 32, 8, 8, 8},
    {"32 10-10-10", 32, 10, 10, 10},
    {"32 5-6-5", 32, 5, 6, 5},
    {"32 1-30-1", 32, 1, 30, 1},
};

void SizeAs(TFastDIB& s, const Format& f, int32_t width, int32_t height) {
  // A non-zero red width selects explicit channel widths through SetSizeEx.
  if (f.r) s.SetSizeEx(width, height, f.bpp, f.r, f.g, f.b);
  else s.SetSize(width, height, f.bpp);
}

void FillPalette(TFastDIB& s, uint32_t seed) {
  for (TRGBQuad& e : s.Info.Colors) {
    // Each entry takes its four bytes from a new step of a 32-bit linear congruential sequence,
    // shifted right by 4.
    seed = seed * 1103515245u + 12345u;
    uint32_t v = seed >> 4;
    e = TRGBQuad{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};  // Reserved must not leak out
  }
}

TEST(Export, FastPathsMatchPlainOnEveryFormat) {
  for (const Format& f : kFormats) {
    for (int32_t width : {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 19, 31, 33, 47, 421}) {
      for (int32_t height : {5, -5}) {
        SCOPED_TRACE(testing::Message() << f.name << " width " << width << " height " << height);
        TFastDIB s;
        SizeAs(s, f, width, height);
        FillRandom(s, uint32_t(width * 131 + height + f.bpp));  // row padding and spare bits too
        FillPalette(s, uint32_t(width + f.bpp));
        ExpectPathsAgree(s);
      }
    }
  }
}

// Every raw 16-bit value once: 256 rows of 256 pixels, plus a row tail.
TEST(Export, EverySixteenBitValue) {
  for (const Format& f : kFormats) {
    if (f.bpp != 16) continue;
    SCOPED_TRACE(f.name);
    TFastDIB s;
    SizeAs(s, f, 257, 256);
    // The value y·256 + x at x = 256 equals the next row's first value, which fills the one-pixel
    // tail.
    for (int32_t y = 0; y < 256; ++y)
      for (int32_t x = 0; x < 257; ++x) s.Pixels16[y][x] = uint16_t(y * 256 + x);
    ExpectPathsAgree(s);
  }
}

// Every byte value in every byte of the pixel, and every palette entry.
TEST(Export, EveryByteValueAndPaletteEntry) {
  for (const Format& f : kFormats) {
    if (f.bpp == 16) continue;
    SCOPED_TRACE(f.name);
    TFastDIB s;
    SizeAs(s, f, 259, 3);
    FillPalette(s, 7);
    for (int32_t y = 0; y < 3; ++y) {
      uint8_t* row = s.Rows[size_t(y)];
      // Odd multipliers 1, 3 and 5 make byte i cycle through all 256 values. At 8 bits or more, a
      // row of 259 pixels has at least 256 bytes.
      for (int32_t i = 0; i < s.BytesPerRow; ++i) row[i] = uint8_t(i * (2 * y + 1) + y);
    }
    ExpectPathsAgree(s);
  }
}

TEST(Export, KnownColoursAndEmptySurfaces) {
  TFastDIB s;
  s.SetSizeEx(3, 1, 16, 5, 6, 5);
  s.Pixels16[0][0] = 0xFFFF;
  s.Pixels16[0][1] = 0xF800;
  // 0x0410 is green 32 and blue 16. Bit replication gives green (32 << 2) | (32 >> 4) = 0x82 and
  // blue (16 << 3) | (16 >> 2) = 0x84.
  s.Pixels16[0][2] = 0x0410;  // top bit of green, 5th bit of blue
  for (TExportPath path : {TExportPath::Plain, TExportPath::Tables, TExportPath::Sse2}) {
    uint32_t out[3] = {};
    ExportRgb32Using(path, s, out, 12);
    EXPECT_EQ(out[0], 0xFFFFFFu);
    EXPECT_EQ(out[1], 0xFF0000u);
    EXPECT_EQ(out[2], 0x008284u);
  }
  for (int32_t width : {0, 4}) {
    TFastDIB empty;
    // Both a zero width and a zero height are tried.
    empty.SetSize(width, width ? 0 : 3, 24);
    ExpectPathsAgree(empty);
  }
}

TEST(Export, SurfaceTakesTheChosenPath) {
  const char* env = std::getenv("VESK_NO_SIMD");
  // If VESK_NO_SIMD is unset, empty or "0", the SSE2 path is expected; any other value expects the
  // table path.
  bool simd = !env || !*env || std::string(env) == "0";
  EXPECT_EQ(ChosenExportPath(), simd ? TExportPath::Sse2 : TExportPath::Tables);
  TFastDIB s;
  s.SetSize(21, 4, 24);
  FillRandom(s, 9);
  std::vector<uint32_t> viaSurface(21 * 4);
  // A stride of 84 bytes equals 21 words, so the output has no row padding.
  s.ExportRgb32(viaSurface.data(), 21 * 4);
  std::vector<uint32_t> plain(21 * 4);
  ExportRgb32Using(TExportPath::Plain, s, plain.data(), 21 * 4);
  EXPECT_EQ(viaSurface, plain);
}

}  // namespace
