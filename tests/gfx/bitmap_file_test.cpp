/*
 * Tests TFastDIB on BMP images built in memory by BmpBuilder. They cover 24-bit row padding, 8-bit
 * palettes, 16-bit default and bitfield layouts, OS/2 core headers, RLE8 and RLE4 decoding,
 * damaged and short files, and loading from disk. GetPixel takes the row first and then the
 * column, with row 0 at the bottom of the image.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "bmp_builder.h"
#include "test_support.h"

namespace {

// Each entry is blue, green, red and a zero byte, with all three colours equal to the entry's
// index.
std::vector<uint8_t> GreyPalette(int entries) {
  std::vector<uint8_t> p;
  for (int i = 0; i < entries; ++i) p.insert(p.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
  return p;
}

TEST(BitmapFile, TwentyFourBitRowsKeepTheirPaddingAndShowUpright) {
  BmpBuilder b;
  b.width = 421;
  b.height = 3;
  // 421 pixels times 3 bytes is 1263, padded to 1264, which leaves a gap of 1.
  b.pixels.assign(1264 * 3, 0);
  // Bottom file row first: mark the first pixel of the bottom row red and the
  // last pixel of the top row blue.
  b.pixels[2] = 0xFF;
  // This is byte 0, the blue byte, of pixel 420 in file row 2, the top row.
  b.pixels[2 * 1264 + 420 * 3] = 0xFF;
  std::vector<uint8_t> file = b.Build();
  TFastDIB d;
  ASSERT_TRUE(d.LoadFromMemory(file.data(), file.size()));
  EXPECT_EQ(d.Width, 421);
  EXPECT_EQ(d.Height, 3);
  EXPECT_EQ(d.Bpp, 24);
  EXPECT_EQ(d.BytesPerRow, 1264);
  EXPECT_EQ(d.Gap, 1);
  EXPECT_EQ(d.GetPixel(0, 0), 0xFF0000u);    // bottom-left
  EXPECT_EQ(d.GetPixel(2, 420), 0x0000FFu);  // top-right
}

TEST(BitmapFile, PalettesShortAndFull) {
  // A 16-entry palette must work just like a full one for indices below 16.
  for (int entries : {256, 16}) {
    BmpBuilder b;
    b.width = 4;
    b.height = 2;
    b.bitCount = 8;
    b.palette = GreyPalette(entries);
    b.pixels = {1, 2, 3, 15, 0, 0, 0, 0};
    std::vector<uint8_t> file = b.Build();
    TFastDIB d;
    ASSERT_TRUE(d.LoadFromMemory(file.data(), file.size())) << entries;
    EXPECT_EQ(d.Bpp, 8);
    EXPECT_EQ(d.GetPixel(0, 3), 0x0F0F0Fu);
    EXPECT_EQ(d.Colors[2].Green, 2);
  }
}

TEST(BitmapFile, SixteenBitLayoutsFromHeader) {
  BmpBuilder b;
  b.width = 2;
  b.height = 1;
  b.bitCount = 16;
  // Little-endian 0xF800 and 0x001F. Without masks the loader uses 5 bits of green.
  b.pixels = {0x00, 0xF8, 0x1F, 0x00};  // red, blue
  TFastDIB d;
  std::vector<uint8_t> plain = b.Build();
  ASSERT_TRUE(d.LoadFromMemory(plain.data(), plain.size()));
  EXPECT_EQ(d.GBits, 5);
  EXPECT_EQ(d.Info.Header.biCompression, uint32_t(gdi::BI_RGB));

  b.compression = gdi::BI_BITFIELDS;
  // The masks go where the palette would go, after the header, and give 5, 6 and 5 bits.
  for (uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu}) BmpBuilder::Put32(b.palette, mask);
  std::vector<uint8_t> fields = b.Build();
  ASSERT_TRUE(d.LoadFromMemory(fields.data(), fields.size()));
  EXPECT_EQ(d.RBits, 5);
  EXPECT_EQ(d.GBits, 6);
  EXPECT_EQ(d.BBits, 5);
  EXPECT_EQ(d.GetPixel(0, 0), 0xFF0000u);
  EXPECT_EQ(d.GetPixel(0, 1), 0x0000FFu);
}

TEST(BitmapFile, Os2CoreHeaderWithThreeBytePalette) {
  BmpBuilder b;
  b.os2 = true;
  b.width = 3;
  b.height = 2;
  b.bitCount = 8;
  // OS/2 entries are 3 bytes: blue i, green 255 - i and red 7. Index 10 gives red 7, green 245,
  // blue 10.
  for (int i = 0; i < 256; ++i) b.palette.insert(b.palette.end(), {uint8_t(i), uint8_t(255 - i), 7});
  b.pixels = {0, 10, 255, 0, 4, 4, 4, 0};
  std::vector<uint8_t> file = b.Build();
  TFastDIB d;
  ASSERT_TRUE(d.LoadFromMemory(file.data(), file.size()));
  EXPECT_EQ(d.Width, 3);
  EXPECT_EQ(d.Bpp, 8);
  EXPECT_EQ(d.GetPixel(0, 1), MakePixelColor(7, 245, 10));
  EXPECT_EQ(d.GetPixel(1, 2), MakePixelColor(7, 251, 4));
}

TEST(BitmapFile, Rle8RunsDeltasAndAbsoluteRuns) {
  BmpBuilder b;
  b.width = 8;
  b.height = 4;
  b.bitCount = 8;
  b.compression = gdi::BI_RLE8;
  b.palette = GreyPalette(256);
  b.pixels = {
      3,  9,               // row 0: three pixels 9
      0,  2,  2, 1,        // delta: right 2, up 1 -> (5, 1)
      2,  7,               // (5, 1), (6, 1) = 7
      0,  0,               // end of line -> (0, 2)
      0,  3,  1, 2, 3, 0,  // absolute run of three, padded to four bytes
      12, 5,               // run longer than the row: extra pixels dropped
      0,  0,               // -> (0, 3)
      1,  8,               //
      0,  1,               // end of bitmap
      1,  99,              // never read
  };
  std::vector<uint8_t> file = b.Build();
  TFastDIB d;
  ASSERT_TRUE(d.LoadFromMemory(file.data(), file.size()));
  // Rows[0] is the first decoded row. The run of 12 fives covers columns 3 to 7 only. Row 3 holds
  // a single 8 because decoding stops at the end-of-bitmap code.
  const uint8_t want[4][8] = {
      {9, 9, 9, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 7, 7, 0}, {1, 2, 3, 5, 5, 5, 5, 5}, {8, 0, 0, 0, 0, 0, 0, 0}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(d.Rows[size_t(y)][x], want[y][x]) << x << "," << y;
}

TEST(BitmapFile, Rle4NibblesAndPaddedAbsoluteRuns) {
  BmpBuilder b;
  b.width = 7;
  b.height = 3;
  b.bitCount = 4;
  b.compression = gdi::BI_RLE4;
  b.palette = GreyPalette(16);
  b.pixels = {
      5, 0x12,                          // 1 2 1 2 1
      0, 0,                             //
      0, 3,    0x34, 0x50,              // absolute run of 3: two data bytes
      0, 5,    0x67, 0x89, 0xA0, 0x00,  // absolute run of 5: three bytes padded to four
      0, 0,                             //
      9, 0xFE,                          // overlong encoded run: only seven pixels land
  };
  std::vector<uint8_t> file = b.Build();
  TFastDIB d;
  ASSERT_TRUE(d.LoadFromMemory(file.data(), file.size()));
  // The high nibble holds the even column, so 0x12 decodes as 1 and then 2.
  auto index = [&](int y, int x) { return (d.Rows[size_t(y)][x / 2] >> ((x & 1) ? 0 : 4)) & 15; };
  // Row 2 is a run of 9 alternating 15 and 14, cut at the image width of 7.
  const int want[3][7] = {{1, 2, 1, 2, 1, 0, 0}, {3, 4, 5, 6, 7, 8, 9}, {15, 14, 15, 14, 15, 14, 15}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(index(y, x), want[y][x]) << x << "," << y;
}

// Damaged files: each must load without touching memory outside any buffer and
// leave a surface that works afterwards.
TEST(BitmapFile, DamagedFilesNeverBreakTheSurface) {
  // 16 rows of 48 bytes each, so the file is 54 + 768 bytes.
  BmpBuilder good;
  good.width = 16;
  good.height = 16;
  good.bitCount = 24;
  good.pixels.assign(16 * 48, 0x5A);
  std::vector<uint8_t> base = good.Build();

  struct Damage {
    const char* name;
    std::vector<uint8_t> file;
    bool loads;
  };
  std::vector<Damage> cases;
  // A file cut at 54 bytes or more still holds both headers (14 + 40), so it loads. The last cut
  // is one byte short of the full file.
  for (size_t cut : {0, 1, 14, 17, 20, 54, 100, 54 + 16 * 48 - 1})
    cases.push_back({"truncated", std::vector<uint8_t>(base.begin(), base.begin() + std::ptrdiff_t(cut)), cut >= 54});
  BmpBuilder huge = good;
  huge.width = 0x7FFFFFFF;
  huge.height = 0x7FFFFFFF;
  cases.push_back({"huge width and height", huge.Build(), false});
  huge.width = 60000;
  huge.height = 60000;
  cases.push_back({"huge block", huge.Build(), false});
  huge.width = -16;
  cases.push_back({"negative width", huge.Build(), false});
  BmpBuilder offset = good;
  offset.offsetOverride = 0xFFFFFFF0;
  cases.push_back({"offset beyond the file", offset.Build(), true});
  offset.offsetOverride = 3;
  cases.push_back({"offset inside the header", offset.Build(), true});
  BmpBuilder rle;
  rle.width = 16;
  rle.height = 16;
  rle.bitCount = 8;
  rle.compression = gdi::BI_RLE8;
  rle.palette = GreyPalette(256);
  rle.pixels = {0, 2, 255, 255, 200, 1, 0, 2, 0, 250, 0, 200, 1, 2};  // deltas far outside, run past the end
  rle.fileSizeOverride = 0x7FFFFFFF;
  cases.push_back({"rle with lying file size", rle.Build(), true});
  rle.fileSizeOverride = 3;
  cases.push_back({"rle with small file size", rle.Build(), true});
  rle.pixels = {0, 255, 1, 2};  // absolute run longer than the data
  rle.fileSizeOverride = -1;
  cases.push_back({"rle absolute run past the data", rle.Build(), true});
  BmpBuilder odd = good;
  odd.bitCount = 7;
  cases.push_back({"unknown bit count", odd.Build(), false});
  odd.bitCount = 24;
  odd.compression = gdi::BI_RLE8;
  cases.push_back({"rle8 on 24 bits", odd.Build(), false});
  std::vector<uint8_t> badHeader = base;
  // Byte 14 starts the info header's size field, and 13 is not a size the loader accepts.
  badHeader[14] = 13;
  cases.push_back({"unknown header size", badHeader, false});

  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    TFastDIB d;
    EXPECT_EQ(d.LoadFromMemory(c.file.data(), c.file.size()), c.loads);
    // Whether the load worked or not, the surface must still clear, take a pixel, resize to 4 by 4
    // at 24 bits, and read back the colour it was cleared to.
    d.Clear(0x010203);
    d.SetPixel(0, 0, 0xFFFFFF);
    d.SetSize(4, 4, 24);
    d.Clear(0x010203);
    EXPECT_EQ(d.GetPixel(3, 3), 0x010203u);
  }
}

TEST(BitmapFile, ShortFileLeavesTheRestOfTheBlock) {
  BmpBuilder b;
  b.width = 4;
  b.height = 2;
  b.bitCount = 32;
  b.pixels.assign(32, 0xEE);
  std::vector<uint8_t> file = b.Build();
  // Two rows of 16 bytes make 32. Cutting 20 leaves 12 bytes, which is the first 3 pixels of the
  // bottom row.
  file.erase(file.end() - 20, file.end());  // the top row and part of the bottom one are missing
  TFastDIB d;
  ASSERT_TRUE(d.LoadFromMemory(file.data(), file.size()));
  EXPECT_EQ(d.Pixels32[0][0], 0xEEEEEEEEu);
  EXPECT_EQ(d.Pixels32[0][3], 0u);
  EXPECT_EQ(d.Pixels32[1][0], 0u);
}

TEST(BitmapFile, LoadsFromDisk) {
  BmpBuilder b;
  b.width = 2;
  b.height = 2;
  b.bitCount = 24;
  // Each 2 by 2 row holds 6 pixel bytes and 2 padding bytes. The top row's second pixel has blue
  // 10, green 11 and red 12.
  b.pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  std::vector<uint8_t> file = b.Build();
  std::string path = testing::TempDir() + "gfx_load_test.bmp";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  TFastDIB d;
  ASSERT_TRUE(d.LoadFromFile(path));
  EXPECT_EQ(d.GetPixel(1, 1), 0x0C0B0Au);
  std::remove(path.c_str());
  EXPECT_FALSE(d.LoadFromFile(path));
  EXPECT_EQ(d.Width, 2);  // a missing file changes nothing
}

}  // namespace
