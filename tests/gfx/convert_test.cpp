/*
 * Tests ConvertCopy, which copies pixels between equal-sized surfaces of different formats. It
 * narrows or widens channels and expands palette indexes. The cases pin down several behaviours:
 * how 5- and 6-bit fields widen to bytes, and why black widens differently for 24- and 32-bit
 * targets. They also cover bits outside a field being ignored, 1- and 4-bit indexes unpacking
 * without touching row padding, and the fourth byte of a 32-bit target being kept. Finally,
 * surfaces of different sizes are not converted.
 */
#include <gtest/gtest.h>

#include "gfx/pixel_convert.h"
#include "test_support.h"

namespace {

TEST(Convert, RoundTripThrough565FillsLowBitsWithOnes) {
  TFastDIB src, mid, back;
  src.SetSize(3, 1, 24);
  src.SetPixel(0, 0, 0x000000);
  src.SetPixel(0, 1, 0xFFFFFF);
  src.SetPixel(0, 2, 0x8C4A21);
  mid.SetSizeEx(3, 1, 16, 5, 6, 5);
  back.SetSize(3, 1, 24);
  ConvertCopy(src, mid);
  ConvertCopy(mid, back);
  // Black comes back as 7, 3, 7 rather than 0, so the low bits are refilled with ones after the
  // round trip. A 5-bit field gets 7 below it, and the 6-bit green gets 3.
  EXPECT_EQ(back.Pixels24[0][0].b, 7);
  EXPECT_EQ(back.Pixels24[0][0].g, 3);
  EXPECT_EQ(back.Pixels24[0][0].r, 7);
  EXPECT_EQ(back.GetPixel(0, 1), 0xFFFFFFu);
  // 0x8C -> 17 -> 143, 0x4A -> 18 -> 75, 0x21 -> 4 -> 39
  EXPECT_EQ(back.GetPixel(0, 2), MakePixelColor(143, 75, 39));
}

TEST(Convert, SixteenBitBlackDiffersBetween24And32Bits) {
  for (uint8_t green : {5, 6}) {
    TFastDIB src, d24, d32;
    src.SetSizeEx(2, 1, 16, 5, green, 5);
    src.Pixels16[0][1] = uint16_t(1 << src.GShl);  // lowest green step
    d24.SetSize(2, 1, 24);
    d32.SetSize(2, 1, 32);
    // Every byte starts as 0xFF, so the zero expected at pixel 0 proves the conversion wrote it.
    d32.ClearRaw(-1);
    ConvertCopy(src, d24);
    ConvertCopy(src, d32);
    // On a 24-bit target, black widens like any other value: 7, 3, 7 for 5-6-5 and 7, 7, 7 for
    // 5-5-5. On a 32-bit target black stays 0, while a green of 1 becomes 7 with six bits and 15
    // with five.
    EXPECT_EQ(d24.GetPixel(0, 0), MakePixelColor(7, green == 6 ? 3 : 7, 7));
    EXPECT_EQ(d32.Pixels32[0][0], 0u);
    uint32_t g = green == 6 ? 7 : 15;  // rule W of field value 1
    EXPECT_EQ(d32.Pixels32[0][1], MakePixelColor(7, uint8_t(g), 7));
  }
}

TEST(Convert, BitsAboveAFieldDoNotLeakIn) {
  TFastDIB src, dst;
  src.SetSize(1, 1, 16);        // 5-5-5
  src.Pixels16[0][0] = 0x8000;  // only the unused top bit
  dst.SetSize(1, 1, 24);
  ConvertCopy(src, dst);
  // All three fields are 0, and each widens to 7. The set top bit changes nothing.
  EXPECT_EQ(dst.GetPixel(0, 0), 0x070707u);
}

TEST(Convert, SixteenBitLayoutsConvertFieldByField) {
  TFastDIB src, dst;
  src.SetSize(2, 1, 16);
  src.Pixels16[0][0] = uint16_t((31 << 10) | (16 << 5) | 1);
  dst.SetSizeEx(2, 1, 16, 5, 6, 5);
  ConvertCopy(src, dst);
  // green 16 -> 135 -> 33 in six bits; blue 1 -> 15 -> 1
  EXPECT_EQ(dst.Pixels16[0][0], uint16_t((31 << 11) | (33 << 5) | 1));
  // Narrowing black's 7, 7, 7 back to 5-6-5 keeps only green, since 7 >> 2 = 1, while 7 >> 3 = 0
  // for red and blue.
  EXPECT_EQ(dst.Pixels16[0][1], uint16_t((0 << 11) | (1 << 5) | 0));  // black widens to 7, 7, 7
}

TEST(Convert, PalettesAndPackedIndexes) {
  TFastDIB grey, out;
  grey.SetSize(3, 1, 8);
  grey.FillColors(0, 255, {{0, 0, 0}, {255, 255, 255}});
  grey.Rows[0][0] = 200;
  grey.Rows[0][1] = 255;
  out.SetSize(3, 1, 24);
  ConvertCopy(grey, out);
  EXPECT_EQ(out.GetPixel(0, 0), 0xC7C7C7u);  // index 200 shows level 199
  EXPECT_EQ(out.GetPixel(0, 1), 0xFFFFFFu);

  // Ten 1-bit pixels: the second byte of each row gives its top two bits.
  TFastDIB mono;
  // Ten 1-bit pixels use two bytes, and the row is padded to four.
  mono.SetSize(10, 2, 1);
  mono.Colors[1] = TRGBQuad{0x30, 0x20, 0x10, 0};
  // 0xA5 is 10100101, read from the most significant bit, so pixels 0, 2, 5 and 7 use entry 1.
  mono.Rows[1][0] = 0xA5;
  mono.Rows[1][1] = 0x7F;  // bits 0x40 set: pixel 9 only
  for (uint8_t bpp : {16, 24, 32}) {
    SCOPED_TRACE(int(bpp));
    TFastDIB dst;
    dst.SetSize(10, 2, bpp);
    dst.ClearRaw(0x11);
    // At 24 bits, ten pixels fill 30 of the 32 row bytes, so byte 30 is padding.
    if (bpp == 24) dst.Rows[1][30] = 0x11;
    ConvertCopy(mono, dst);
    const bool expect[10] = {1, 0, 1, 0, 0, 1, 0, 1, 0, 1};
    // The 16-bit target takes the 5-5-5 default, so only the top five bits of each channel are
    // compared.
    TPixelColor on = bpp == 16 ? MakePixelColor(0x10, 0x20, 0x30) & 0xF8F8F8 : 0x102030;
    for (int x = 0; x < 10; ++x) {
      TPixelColor c = dst.GetPixel(1, x);
      if (bpp == 16) c &= 0xF8F8F8;
      EXPECT_EQ(c, expect[x] ? on : 0u) << x;
    }
    // Row 0 is all zero bytes, which is index 0, and entry 0 of the fresh palette is black.
    EXPECT_EQ(dst.GetPixel(0, 9), 0u);
    if (bpp == 24) {
      EXPECT_EQ(dst.Rows[1][30], 0x11);  // padding after the tenth pixel untouched
    }
  }

  TFastDIB nib;
  nib.SetSize(3, 1, 4);
  nib.Colors[0xA] = TRGBQuad{1, 2, 3, 0};
  nib.Colors[0x5] = TRGBQuad{4, 5, 6, 0};
  // The high nibble comes first: 0xA5 gives indexes 10 and 5, and 0x5F's high nibble 5 is pixel 2.
  nib.Rows[0][0] = 0xA5;
  nib.Rows[0][1] = 0x5F;
  TFastDIB d32;
  d32.SetSize(3, 1, 32);
  ConvertCopy(nib, d32);
  // TRGBQuad lists blue first, so entry {1, 2, 3} exports as 0x030201.
  EXPECT_EQ(d32.Pixels32[0][0], 0x030201u);
  EXPECT_EQ(d32.Pixels32[0][1], 0x060504u);
  EXPECT_EQ(d32.Pixels32[0][2], 0x060504u);
}

TEST(Convert, TwentyFourTo32KeepsOrZeroesTheFourthByte) {
  TFastDIB src, dst;
  src.SetSize(2, 1, 24);
  src.Clear(0x123456);
  dst.SetSize(2, 1, 32);
  ConvertCopy(src, dst);
  EXPECT_EQ(dst.Pixels32[0][0], 0x00123456u);  // fresh surface: fourth byte 0
  dst.Bits[3] = 0xEE;
  ConvertCopy(src, dst);
  EXPECT_EQ(dst.Pixels32[0][0], 0xEE123456u);  // copied bytes, fourth left alone

  TFastDIB back;
  back.SetSize(2, 1, 24);
  // Going back to 24 bits drops the fourth byte, 0xEE.
  ConvertCopy(dst, back);
  EXPECT_EQ(back.GetPixel(0, 0), 0x123456u);
}

TEST(Convert, ThirtyTwoToSixteenAndSameFormatCopy) {
  TFastDIB src, d16, copy;
  src.SetSize(5, 3, 32);
  FillRandom(src, 7);
  d16.SetSizeEx(5, 3, 16, 5, 6, 5);
  ConvertCopy(src, d16);
  for (int x = 0; x < 5; ++x) {
    uint32_t p = src.Pixels32[1][x];
    // 32-to-5-6-5 keeps the top bits of each channel: red >> 3, green >> 2 and blue >> 3.
    uint16_t want = uint16_t((((p >> 16) & 0xFF) >> 3) << 11 | (((p >> 8) & 0xFF) >> 2) << 5 | ((p & 0xFF) >> 3));
    EXPECT_EQ(d16.Pixels16[1][x], want);
  }
  copy.SetSize(5, 3, 32);
  ConvertCopy(src, copy);
  EXPECT_EQ(PixelBytes(copy), PixelBytes(src));
}

TEST(Convert, MismatchedSizesAreRefused) {
  TFastDIB a, b;
  a.SetSize(4, 4, 24);
  a.Clear(0xFFFFFF);
  b.SetSize(3, 4, 32);
  // The widths differ (4 against 3), so b keeps its zeroed pixels.
  ConvertCopy(a, b);
  EXPECT_EQ(b.Pixels32[0][0], 0u);
}

}  // namespace
