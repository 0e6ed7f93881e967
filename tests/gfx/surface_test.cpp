/*
 * Tests TFastDIB itself. It covers row, padding and mask layout from each sizing call, which state
 * a resize resets, and per-pixel reads and writes in each format. It also covers nearest-palette
 * lookup, raw and colour clears, rectangle copies with clipping, overlap and conversion, palette
 * gradients, MakeCopy, the processor record, and export with presentation. Memory row 0 is the
 * bottom line, while CopyRect and export take display coordinates from the top.
 */
#include <gtest/gtest.h>

#include "gfx/fastdib.h"
#include "test_support.h"

namespace {

// Reads a colour entry's four bytes as one word; 16- and 32-bit formats keep their channel masks
// in that form.
uint32_t Mask(const TFastDIB& d, int entry) {
  uint32_t m;
  std::memcpy(&m, &d.Colors[entry], 4);
  return m;
}

TEST(Surface, FreshSurfaceIsEmptyWithBlackPalette) {
  TFastDIB d;
  EXPECT_FALSE(d.Sized());
  EXPECT_EQ(d.Bits, nullptr);
  EXPECT_TRUE(d.Rows.empty());
  EXPECT_EQ(d.Info.Header.biSize, 40u);
  EXPECT_EQ(d.Info.Header.biPlanes, 1);
  EXPECT_EQ(d.Colors, d.Info.Colors);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(Mask(d, i), 0u);
}

struct LayoutCase {
  int32_t width;
  uint8_t bpp, r, g, b;
  int32_t bytesPerRow, gap;
  uint32_t red, green, blue;  // masks in colour entries 0..2 (16/32 bits)
  uint32_t compression;
};

TEST(Surface, LayoutFollowsFormat) {
  // Rows are padded to a multiple of 4 bytes, and Gap is that padding. For example, 33 1-bit
  // pixels use 5 bytes in an 8-byte row, leaving a Gap of 3. Likewise 421 24-bit pixels use 1263
  // bytes in 1264.
  const LayoutCase cases[] = {
      {10, 1, 0, 0, 0, 4, 2, 0, 0, 0, gdi::BI_RGB},
      {33, 1, 0, 0, 0, 8, 3, 0, 0, 0, gdi::BI_RGB},
      {5, 4, 0, 0, 0, 4, 1, 0, 0, 0, gdi::BI_RGB},
      {5, 8, 0, 0, 0, 8, 3, 0, 0, 0, gdi::BI_RGB},
      {3, 16, 0, 0, 0, 8, 2, 0x7C00, 0x03E0, 0x001F, gdi::BI_RGB},
      {3, 16, 5, 6, 5, 8, 2, 0xF800, 0x07E0, 0x001F, gdi::BI_BITFIELDS},
      {421, 24, 0, 0, 0, 1264, 1, 0, 0, 0, gdi::BI_RGB},
      {7, 32, 0, 0, 0, 28, 0, 0xFF0000, 0x00FF00, 0x0000FF, gdi::BI_RGB},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "bpp " << int(c.bpp) << " width " << c.width);
    TFastDIB d;
    d.SetSizeEx(c.width, 3, c.bpp, c.r, c.g, c.b);
    EXPECT_EQ(d.BytesPerRow, c.bytesPerRow);
    EXPECT_EQ(d.Gap, c.gap);
    EXPECT_EQ(d.Size, 3 * c.bytesPerRow);
    EXPECT_EQ(d.Info.Header.biSizeImage, uint32_t(d.Size));
    EXPECT_EQ(d.Info.Header.biCompression, c.compression);
    ASSERT_EQ(d.Rows.size(), 3u);
    // Row y starts y·BytesPerRow bytes into Bits.
    EXPECT_EQ(d.Rows[2], d.Bits + 2 * c.bytesPerRow);
    // The 16-bit default keeps 5-5-5 masks under BI_RGB, while 5-6-5 switches to BI_BITFIELDS. 32
    // bits keeps 8-8-8 masks under BI_RGB.
    if (c.bpp == 16 || c.bpp == 32) {
      EXPECT_EQ(Mask(d, 0), c.red);
      EXPECT_EQ(Mask(d, 1), c.green);
      EXPECT_EQ(Mask(d, 2), c.blue);
    }
  }
  TFastDIB d;
  d.SetSizeEx(4, 4, 16, 5, 6, 5);
  EXPECT_EQ(d.GShl, 5);
  EXPECT_EQ(d.RShl, 11);
  // The left shifts place each field in the pixel, and the right shifts drop a byte to the field
  // width (8 − 6 = 2, 8 − 5 = 3).
  EXPECT_EQ(d.GShr, 2);
  EXPECT_EQ(d.RShr, 3);
}

TEST(Surface, ResizingKeepsPixelsOnlyWhenNothingChanges) {
  TFastDIB d;
  d.SetSize(8, 8, 24);
  d.SetPixel(1, 1, 0x123456);
  d.SetPen(gdi::PS_SOLID, 1, 0xFF);
  d.SetBrush(gdi::BS_SOLID, 0, 0xFF00);
  d.SetSize(8, 8, 24);
  // Resizing to an identical size and format keeps the pixels and the pen and brush. Any change
  // zeroes the pixels and restores the default pen colour 0 and white brush.
  EXPECT_EQ(d.GetPixel(1, 1), 0x123456u);
  EXPECT_EQ(d.Pen.Color, 0xFFu);
  EXPECT_EQ(d.Brush.Color, 0xFF00u);

  d.SetSize(8, 9, 24);
  EXPECT_EQ(d.GetPixel(1, 1), 0u);
  EXPECT_EQ(d.Pen.Color, 0u);
  EXPECT_EQ(d.Brush.Color, 0xFFFFFFu);

  // Changing only the channel widths is a change too.
  d.SetSizeEx(8, 9, 16, 5, 5, 5);
  d.SetPixel(0, 0, 0xFFFFFF);
  d.SetSizeEx(8, 9, 16, 5, 6, 5);
  EXPECT_EQ(d.GetPixel(0, 0), 0u);
}

TEST(Surface, ResizedToEightBitsKeepsMasksInPalette) {
  TFastDIB d;
  d.SetSizeEx(4, 4, 16, 5, 6, 5);
  d.SetSize(4, 4, 8);
  // Resizing to 8 bits leaves the old masks in palette entries 0 to 2.
  EXPECT_EQ(Mask(d, 0), 0xF800u);
  EXPECT_EQ(Mask(d, 1), 0x07E0u);
  EXPECT_EQ(Mask(d, 2), 0x001Fu);
  // A fresh 8-bit surface shows black everywhere until its palette is filled.
  TFastDIB fresh;
  fresh.SetSize(4, 4, 8);
  EXPECT_EQ(fresh.GetPixel(2, 2), 0u);
}

TEST(Surface, ImpossibleSizesLeaveAnEmptyUsableSurface) {
  // The sizes are a negative width, 10¹⁰ pixels, INT32_MAX width and INT32_MIN height. Each one
  // leaves a 0×0 surface, where Clear and SetPixel change nothing and GetPixel gives 0.
  const int32_t sizes[][2] = {{-5, 10}, {100000, 100000}, {INT32_MAX, 1}, {1, INT32_MIN}};
  for (auto& s : sizes) {
    TFastDIB d;
    d.SetSize(s[0], s[1], 32);
    EXPECT_EQ(d.Width, 0);
    EXPECT_EQ(d.AbsHeight, 0);
    EXPECT_TRUE(d.Rows.empty());
    d.Clear(0xFFFFFF);
    d.SetPixel(0, 0, 1);
    EXPECT_EQ(d.GetPixel(0, 0), 0u);
  }
  TFastDIB odd;
  // A depth of 7 bits yields no pixel memory.
  odd.SetSize(4, 4, 7);
  EXPECT_EQ(odd.Size, 0);
}

TEST(Surface, PixelsRoundTripInEveryFormat) {
  struct Case {
    uint8_t bpp, r, g, b;
    TPixelColor in, out;
  };
  // At 5-5-5, green 0x80 becomes field 16, then (16 << 3) | (16 >> 2) = 0x84. Blue 0x40 becomes 8,
  // then 0x42. At 5-6-5, 0x0F0307 keeps only red 1 (widened to 8), since green 3 and blue 7 narrow
  // to 0.
  const Case cases[] = {
      {16, 5, 5, 5, 0xFF8040, 0xFF8442},  // bit replication widens the fields
      {16, 5, 6, 5, 0x10FF08, 0x10FF08}, {16, 5, 6, 5, 0x0F0307, 0x080000}, {24, 0, 0, 0, 0xABCDEF, 0xABCDEF},
      {32, 0, 0, 0, 0xABCDEF, 0xABCDEF}, {32, 8, 8, 8, 0xABCDEF, 0xABCDEF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.bpp));
    TFastDIB d;
    d.SetSizeEx(9, 3, c.bpp, c.r, c.g, c.b);
    // GetPixel and SetPixel take the row first, then the column.
    d.SetPixel(2, 8, c.in);
    EXPECT_EQ(d.GetPixel(2, 8), c.out);
    EXPECT_EQ(d.GetPixel(2, 7), 0u);
  }
  TFastDIB d;
  d.SetSizeEx(2, 1, 16, 5, 6, 5);
  d.SetPixel(0, 1, 0xFF0000);
  EXPECT_EQ(d.Pixels16[0][1], 0xF800);
  // The fourth byte of a BI_RGB 32-bit pixel is left alone.
  d.SetSize(2, 1, 32);
  d.Bits[7] = 0x5A;
  d.SetPixel(0, 1, 0x010203);
  EXPECT_EQ(d.Pixels32[0][1], 0x5A010203u);
}

TEST(Surface, PaletteFormatsStoreNearestIndexAtTheRightBits) {
  TFastDIB d;
  d.SetSize(10, 2, 1);
  d.Colors[1] = TRGBQuad{255, 255, 255, 0};
  // 0xF0F0F0 is nearer the white entry 1 than the black entry 0.
  d.SetPixel(0, 9, 0xF0F0F0);
  EXPECT_EQ(d.Rows[0][1], 0x40);  // pixel 9 is bit 6 of the second byte
  EXPECT_EQ(d.GetPixel(0, 9), 0xFFFFFFu);

  d.SetSize(3, 1, 4);
  for (int i = 0; i < 16; ++i) d.Colors[i] = TRGBQuad{uint8_t(i * 16), uint8_t(i * 16), uint8_t(i * 16), 0};
  d.SetPixel(0, 0, 0x202020);  // index 2, high nibble
  d.SetPixel(0, 1, 0x303030);  // index 3, low nibble
  // The first pixel takes the high nibble.
  EXPECT_EQ(d.Rows[0][0], 0x23);
  EXPECT_EQ(d.GetPixel(0, 1), 0x303030u);
}

TEST(Surface, NearestPaletteRule) {
  TFastDIB d;
  d.SetSize(1, 1, 8);
  d.Colors[3] = TRGBQuad{10, 10, 10, 0};
  d.Colors[7] = TRGBQuad{20, 10, 10, 0};
  d.Colors[9] = TRGBQuad{200, 200, 200, 0};
  // Entries 0.. are black; distances sum the three channels.
  EXPECT_EQ(d.NearestIndex(MakePixelColor(10, 10, 10)), 3);
  // Exactly between entries 3 and 7: the lower index wins.
  EXPECT_EQ(d.NearestIndex(MakePixelColor(10, 10, 15)), 3);
  // Blue 16 is 6 from entry 3 and 4 from entry 7, because TRGBQuad lists blue first.
  EXPECT_EQ(d.NearestIndex(MakePixelColor(10, 10, 16)), 7);
  EXPECT_EQ(d.NearestIndex(0xC8C8C8), 9);
  // Black appears at many indexes; the first one wins.
  EXPECT_EQ(d.NearestIndex(0x000001), 0);
  // All entries white: distance 765 from black is never strictly better.
  for (int i = 0; i < 256; ++i) d.Colors[i] = TRGBQuad{255, 255, 255, 0};
  EXPECT_EQ(d.NearestIndex(0), 0);
}

TEST(Surface, ClearRawFillsEveryFormat) {
  struct Case {
    uint8_t bpp;
    int32_t value;
    uint32_t pattern;  // expected bytes of the block, four at a time
  };
  // The value is repeated to fill the block: 1-bit value 1 sets every bit and 4-bit value 5 gives
  // 0x55. At 8 bits, only the low byte 0xA2 of 0x1A2 is used.
  const Case cases[] = {{1, 1, 0xFFFFFFFF},
                        {4, 5, 0x55555555},
                        {8, 0x1A2, 0xA2A2A2A2},
                        {16, 0x1234, 0x12341234},
                        {32, 0x11223344, 0x11223344}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.bpp));
    TFastDIB d;
    d.SetSize(5, 3, c.bpp);
    d.ClearRaw(c.value);
    for (int32_t i = 0; i < d.Size; ++i) EXPECT_EQ(d.Bits[i], uint8_t(c.pattern >> (8 * (i % 4)))) << i;  // padding too
  }
  TFastDIB d;
  d.SetSize(5, 3, 24);
  d.ClearRaw(-1);
  // Clearing to 0 after −1 zeroes every byte, padding included.
  d.ClearRaw(0);
  for (int32_t i = 0; i < d.Size; ++i) EXPECT_EQ(d.Bits[i], 0);
}

TEST(Surface, ClearOf24BitsLeavesPaddingAlone) {
  TFastDIB d;
  d.SetSize(5, 3, 24);  // 15 pixel bytes, 1 byte of padding per row
  for (int32_t y = 0; y < 3; ++y) d.Rows[size_t(y)][15] = 0x77;
  // Unlike ClearRaw, Clear writes only the pixel bytes.
  d.Clear(0x112233);
  for (int32_t y = 0; y < 3; ++y) {
    EXPECT_EQ(d.Rows[size_t(y)][15], 0x77);
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(d.GetPixel(y, x), 0x112233u);
  }
  d.SetSize(3, 2, 8);
  d.Colors[4] = TRGBQuad{0x33, 0x22, 0x11, 0};
  // At 8 bits Clear stores the nearest index, and entry 4 matches 0x112233 exactly.
  d.Clear(0x112233);
  EXPECT_EQ(d.Rows[1][2], 4);
}

TEST(Surface, SetPixelAndCopyRectUseTheirOwnRowOrder) {
  TFastDIB d;
  d.SetSize(4, 4, 24);
  d.SetPixel(0, 0, 0xFF0000);  // memory row 0 is the bottom line
  // Byte 2 is the red byte of the first pixel, stored in blue, green, red order.
  EXPECT_EQ(d.Bits[2], 0xFF);
  TFastDIB red;
  red.SetSize(2, 2, 24);
  red.Clear(0x00FF00);
  d.CopyRect(red, 0, 0, 2, 2, 0, 0);  // display (0, 0) is the top-left corner
  // Display row 0 is memory row 3.
  EXPECT_EQ(d.GetPixel(3, 0), 0x00FF00u);
  EXPECT_EQ(d.GetPixel(2, 1), 0x00FF00u);
  EXPECT_EQ(d.GetPixel(1, 0), 0u);
  EXPECT_EQ(d.GetPixel(0, 0), 0xFF0000u);
}

TEST(Surface, CopyRectClipsAgainstBothSurfaces) {
  TFastDIB src;
  src.SetSize(4, 4, 8);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.Rows[size_t(3 - y)][x] = uint8_t(1 + 10 * y + x);  // display (x, y)
  for (int i = 0; i < 64; ++i) src.Colors[i] = TRGBQuad{uint8_t(i), 0, 0, 0};

  struct Case {
    int x, y, w, h, sx, sy;
    int expectCopied;
    int probeX, probeY, probeValue;  // a destination display pixel and its index
  };
  // Worked examples: at (−1, −1) only 3×3 pixels land, and display (0, 0) reads source (1, 1) =
  // 12. With the source corner at (2, 3), only two source pixels remain, and display (1, 0) reads
  // source (3, 3) = 34. With the corner at (−2, −1), a 2×3 block lands one row down and two
  // columns right.
  const Case cases[] = {
      {0, 0, 4, 4, 0, 0, 16, 3, 3, 34}, {-1, -1, 4, 4, 0, 0, 9, 0, 0, 12},  // hangs over the left and top edges
      {2, 2, 4, 4, 0, 0, 4, 3, 3, 12},                                      // hangs over the right and bottom edges
      {0, 0, 4, 4, 2, 3, 2, 1, 0, 34},   // source block hangs over the source's edges
      {0, 0, 4, 4, -2, -1, 6, 2, 1, 1},  // negative source corner shifts the target
      {4, 0, 4, 4, 0, 0, 0, 0, 0, 0},    // wholly outside the destination
      {0, 0, 4, 4, 4, 0, 0, 0, 0, 0},    // wholly outside the source
      {0, 0, 0, 4, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " from " << c.sx << ","
                                    << c.sy);
    TFastDIB dst;
    dst.SetSize(4, 4, 8);
    dst.CopyRect(src, c.x, c.y, c.w, c.h, c.sx, c.sy);
    int copied = 0;
    for (int32_t i = 0; i < dst.Size; ++i) copied += dst.Bits[i] != 0;
    EXPECT_EQ(copied, c.expectCopied);
    EXPECT_EQ(dst.Rows[size_t(3 - c.probeY)][c.probeX], c.probeValue);
  }
}

TEST(Surface, CopyRectWithinOneSurfaceIsOverlapSafe) {
  TFastDIB d;
  d.SetSize(8, 1, 8);
  for (int x = 0; x < 8; ++x) d.Rows[0][x] = uint8_t(x + 1);
  // Copying six pixels two to the right within one row gives the result of reading them all before
  // writing.
  d.CopyRect(d, 2, 0, 6, 1, 0, 0);
  const uint8_t expect[8] = {1, 2, 1, 2, 3, 4, 5, 6};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(d.Rows[0][x], expect[x]);
}

TEST(Surface, CopyRectConvertsBetweenFormatsAndCopiesIndexes) {
  TFastDIB src;
  src.SetSize(2, 2, 24);
  src.Clear(0xFF8040);
  TFastDIB dst;
  dst.SetSizeEx(2, 2, 16, 5, 6, 5);
  dst.CopyRect(src, 0, 0, 2, 2, 0, 0);
  // Red 0xFF narrows to 31, green 0x80 to 32 and blue 0x40 to 8.
  EXPECT_EQ(dst.Pixels16[0][0], uint16_t((31 << 11) | (32 << 5) | 8));

  TFastDIB a, b;
  a.SetSize(2, 1, 8);
  b.SetSize(2, 1, 8);
  a.Rows[0][0] = 77;
  a.Colors[77] = TRGBQuad{1, 2, 3, 0};
  b.CopyRect(a, 0, 0, 2, 1, 0, 0);
  // Between two 8-bit surfaces the index is copied even though b's entry 77 differs.
  EXPECT_EQ(b.Rows[0][0], 77);  // indexes, not colours
}

TEST(Surface, FillColorsGreyPaletteAndGradients) {
  TFastDIB d;
  d.SetSize(1, 1, 8);
  d.Colors[10].Reserved = 0x99;
  d.FillColors(0, 255, {{0, 0, 0}, {255, 255, 255}});
  EXPECT_EQ(d.Colors[0].Red, 0);
  // In the black-to-white ramp, entries 1 to 254 hold level k − 1, while entries 0 and 255 hold
  // the exact keys.
  for (int k = 1; k <= 254; ++k) {
    EXPECT_EQ(d.Colors[k].Blue, k - 1) << k;
    EXPECT_EQ(d.Colors[k].Green, k - 1) << k;
    EXPECT_EQ(d.Colors[k].Red, k - 1) << k;
  }
  EXPECT_EQ(d.Colors[255].Blue, 255);
  EXPECT_EQ(d.Colors[10].Reserved, 0x99);  // reserved bytes are not touched

  // Three keys over a short range: the middle entry lands on the middle key.
  d.FillColors(10, 14, {{0, 0, 0}, {100, 0, 0}, {0, 0, 200}});
  EXPECT_EQ(d.Colors[10].Blue, 0);
  // Entry 12 is the middle key (blue 100) and entry 14 is the last key (red 200); TRGBQuad lists
  // blue first.
  EXPECT_EQ(d.Colors[12].Blue, 100);
  EXPECT_EQ(d.Colors[14].Red, 200);
  EXPECT_EQ(d.Colors[15].Red, 14);  // outside the range: unchanged grey
}

TEST(Surface, MakeCopyTakesFormatPaletteAndPixels) {
  TFastDIB src;
  src.SetSize(3, 2, 8);
  src.Colors[5] = TRGBQuad{9, 8, 7, 0};
  src.Rows[1][2] = 5;
  TFastDIB copy;
  copy.MakeCopy(src, true);
  EXPECT_EQ(copy.Bpp, 8);
  // The copy also takes the palette, so index 5 shows red 7, green 8, blue 9.
  EXPECT_EQ(copy.GetPixel(1, 2), MakePixelColor(7, 8, 9));
  TFastDIB shape;
  shape.MakeCopy(src, false);
  EXPECT_EQ(shape.Rows[1][2], 0);
}

TEST(Surface, BitFieldHeaderCountsChannelWidths) {
  TBitmapInfo info{};
  info.Header.biWidth = 2;
  info.Header.biHeight = 2;
  info.Header.biBitCount = 16;
  info.Header.biCompression = gdi::BI_BITFIELDS;
  const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
  std::memcpy(info.Colors, masks, sizeof masks);
  TFastDIB d;
  // SetSizeIndirect reads the masks from the header's colour entries and counts each channel's
  // width.
  d.SetSizeIndirect(info);
  EXPECT_EQ(d.RBits, 5);
  EXPECT_EQ(d.GBits, 6);
  EXPECT_EQ(d.BBits, 5);
  // Masks that cannot describe a pixel fall back to the plain layout.
  const uint32_t bad[3] = {0xFFFF, 0xFFFF, 0};
  std::memcpy(info.Colors, bad, sizeof bad);
  d.SetSizeIndirect(info);
  EXPECT_EQ(d.GBits, 5);
  EXPECT_EQ(d.Info.Header.biCompression, uint32_t(gdi::BI_RGB));
}

TEST(Surface, ProcessorRecordIsFilled) {
  const TCpuInfo& cpu = CpuInfo();
  // The CPUID vendor string is 12 characters.
  EXPECT_EQ(cpu.Vendor.size(), 12u);
  EXPECT_TRUE(cpu.SSE2);  // every x86-64 processor has it
  EXPECT_TRUE(cpu.MMX);
  // Each call returns the same record.
  EXPECT_EQ(&cpu, &CpuInfo());
}

TEST(Surface, ExportGivesTopDownRgb) {
  TFastDIB d;
  d.SetSizeEx(2, 2, 16, 5, 6, 5);
  d.SetPixel(0, 0, 0xFF0000);  // bottom-left
  uint32_t out[4] = {};
  // A stride of 8 bytes is two words per row. The bottom-left pixel lands in output row 1, at word
  // 2.
  d.ExportRgb32(out, 8);
  EXPECT_EQ(out[2], 0xFF0000u);
  EXPECT_EQ(out[0], 0u);
  int presented = 0;
  // Draw calls the given callback once, passing the surface and the offset.
  d.Draw([&](const TFastDIB& s, int32_t x, int32_t y) { presented += (&s == &d) && x == 3 && y == 4; }, 3, 4);
  EXPECT_EQ(presented, 1);
}

}  // namespace
