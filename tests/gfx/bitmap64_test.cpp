/*
 * Tests TBitmap64: the layout chosen for each bit depth, pixel access on bottom-up storage, reads
 * and writes outside the image, red and blue swaps at 32 and 16 bits, and loading an odd-width
 * 24-bit BMP from a temporary file. WriteTemp writes the built bytes to disk for LoadFromFile.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "bmp_builder.h"
#include "gfx/bitmap64.h"

namespace {

// The stream closes when the function returns, so the file is complete before the caller reads it.
std::string WriteTemp(const std::vector<uint8_t>& file, const char* name) {
  std::string path = testing::TempDir() + name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  return path;
}

TEST(Bitmap64, CreationSetsLayout) {
  struct Case {
    uint16_t bpp;
    int32_t bytes;
    uint8_t rShift;
    uint32_t gMask;
  };
  // At 8 bits the test checks one byte per pixel and an RShift of 16, but not GMask.
  for (const Case& c :
       {Case{32, 4, 16, 0xFF00}, Case{16, 2, 11, 0x07E0}, Case{15, 2, 10, 0x03E0}, Case{8, 1, 16, 0xFF00}}) {
    TBitmap64 b(5, 3, c.bpp);
    EXPECT_EQ(b.BytesPerPixel, c.bytes);
    EXPECT_EQ(b.RowSize, 5 * c.bytes);
    EXPECT_EQ(b.RShift, c.rShift);
    if (c.bpp != 8) {
      EXPECT_EQ(b.GMask, c.gMask);
    }
    EXPECT_FALSE(b.Transparent);
    EXPECT_EQ(b.TransparentColor, 0u);
  }
}

TEST(Bitmap64, PixelsRowsAndBounds) {
  TBitmap64 b(4, 3, 32);
  b.SetPixel(1, 0, 0xABCDEF);
  EXPECT_EQ(b.GetPixel(1, 0), 0xABCDEFu);
  // Row 0 is the top row, stored last.
  EXPECT_EQ(b.Scanline(0), b.Bits + 2 * b.RowSize);
  // Coordinates outside the 4 by 3 image change nothing, and reading them gives 0.
  for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 3}}) {
    b.SetPixel(x, y, 1);
    EXPECT_EQ(b.GetPixel(x, y), 0u);
  }
  b.SetBpp(32);
  EXPECT_EQ(b.GetPixel(1, 0), 0xABCDEFu);
  b.SwapRB();
  EXPECT_EQ(b.GetPixel(1, 0), 0xEFCDABu);

  TBitmap64 w(2, 1, 16);
  // In a 565 pixel, red 31 and blue 1 swap places while green 7 stays.
  w.SetPixel(0, 0, (31u << 11) | (7u << 5) | 1u);
  w.SwapRB();
  EXPECT_EQ(w.GetPixel(0, 0), (1u << 11) | (7u << 5) | 31u);
}

TEST(Bitmap64, LoadsAFontStripWithOddWidth) {
  // Like the proportional font: 2081 pixels wide, one padding byte per row.
  BmpBuilder f;
  f.width = 2081;
  f.height = 3;
  f.bitCount = 24;
  // 2081 pixels of 3 bytes make 6243 bytes, padded to 6244 so that each row is a multiple of 4.
  f.pixels.assign(6244 * 3, 0);
  auto put = [&](int x, int yFromTop, uint8_t b, uint8_t g, uint8_t r) {
    // The file stores rows bottom first, so top row 0 sits at file row 2. Each pixel's bytes are
    // in blue, green, red order.
    size_t at = size_t(2 - yFromTop) * 6244 + size_t(x) * 3;
    f.pixels[at] = b;
    f.pixels[at + 1] = g;
    f.pixels[at + 2] = r;
  };
  put(0, 0, 255, 0, 255);  // magenta marker in the top row
  put(2080, 1, 255, 255, 255);
  put(0, 2, 255, 255, 255);
  std::string path = WriteTemp(f.Build(), "gfx_font_strip.bmp");
  TBitmap64 font(1, 1, 32);
  ASSERT_TRUE(font.LoadFromFile(path));
  std::remove(path.c_str());
  EXPECT_EQ(font.Width, 2081);
  EXPECT_EQ(font.Height, 3);
  EXPECT_EQ(font.GetPixel(0, 0), 0xFF00FFu);
  EXPECT_EQ(font.GetPixel(2080, 1), 0xFFFFFFu);
  EXPECT_EQ(font.GetPixel(0, 2), 0xFFFFFFu);
  EXPECT_EQ(font.GetPixel(1, 2), 0u);
  EXPECT_EQ(font.GetPixel(2079, 1), 0u);

  EXPECT_FALSE(font.LoadFromFile(path));  // gone: the buffer stays as it was
  EXPECT_EQ(font.Width, 2081);
  std::vector<uint8_t> junk = {'B', 'M', 1, 2, 3};
  EXPECT_FALSE(font.LoadFromMemory(junk.data(), junk.size()));
}

}  // namespace
