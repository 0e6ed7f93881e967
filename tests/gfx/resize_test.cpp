/*
 * Tests SmoothResize and the rotation routines RotateSize and Rotate. The resize cases check that
 * uniform images stay uniform in each format. They also trace the 16.16 weights of a 2×2 to 4×4
 * scale and cover widening of 16-bit fields between layouts. The rotation cases check the output
 * size for several angles, exact copying at 0°, the pixel mapping of a quarter turn, and that
 * destination pixels outside the rotated source keep their value.
 */
#include <gtest/gtest.h>

#include "gfx/resize.h"
#include "test_support.h"

namespace {

TEST(SmoothResize, UniformStaysUniformInEveryFormat) {
  for (uint8_t bpp : {8, 16, 24, 32}) {
    TFastDIB src, dst;
    SizeLike(src, 37, 23, bpp, 6);
    SizeLike(dst, 105, 105, bpp, 6);
    // The fresh palette is all black, so 8-bit surfaces are filled and compared by index.
    if (bpp == 8) src.ClearRaw(77);
    else src.Clear(0xC08040);
    SmoothResize(src, dst);
    for (int32_t y = 0; y < dst.AbsHeight; ++y)
      for (int32_t x = 0; x < dst.Width; ++x)
        ASSERT_EQ(bpp == 8 ? TPixelColor(dst.Rows[size_t(y)][x]) : dst.GetPixel(y, x),
                  bpp == 8 ? 77u : src.GetPixel(0, 0))
            << int(bpp) << " " << x << "," << y;
  }
}

TEST(SmoothResize, InterpolatesInFixedPoint) {
  TFastDIB src, dst;
  src.SetSize(2, 2, 8);
  src.Rows[0][0] = 0;
  src.Rows[0][1] = 200;
  src.Rows[1][0] = 100;
  src.Rows[1][1] = 100;
  dst.SetSize(4, 4, 8);
  SmoothResize(src, dst);
  EXPECT_EQ(dst.Rows[0][0], 0);  // first output pixel is the source's first pixel
  // xstep = ystep = 16384: pixel (1, 0) has fx 16384, wy0 65536, wy1 1.
  EXPECT_EQ(dst.Rows[0][1], (49152u * 0 + 16384u * 200 + 1u * 100 + 0u * 100) >> 16);
  // Row 2: fy 32768; pixel (2, 2): fx 32768.
  uint32_t wy0 = 32768, wy1 = 32769, a = (wy0 * 32768) >> 16, b = (wy1 * 32768) >> 16;
  // Both fx weights work out to 16384 (32769·32768 >> 16 rounds down). The sum is 16384·200 +
  // 16385·100 + 16384·100 = 6553700, and shifting right by 16 gives 100.
  EXPECT_EQ(dst.Rows[2][2], ((wy0 - a) * 0 + a * 200 + (wy1 - b) * 100 + b * 100) >> 16);

  // A source one pixel wide reads no neighbour beyond its row.
  TFastDIB thin, wide;
  thin.SetSize(1, 3, 32);
  thin.Clear(0x102030);
  wide.SetSize(5, 5, 32);
  SmoothResize(thin, wide);
  // The far corner still holds the single column's colour.
  EXPECT_EQ(wide.GetPixel(4, 4), 0x102030u);
}

TEST(SmoothResize, SixteenBitsBetweenLayouts) {
  TFastDIB src, dst;
  src.SetSize(3, 3, 16);  // 5-5-5
  src.ClearRaw((31 << 10) | (16 << 5) | 1);
  dst.SetSizeEx(2, 2, 16, 5, 6, 5);
  SmoothResize(src, dst);
  // Fields widen by a plain shift: 31 -> 248, 16 -> 128, 1 -> 8.
  EXPECT_EQ(dst.Pixels16[1][1], uint16_t((31 << 11) | (32 << 5) | 1));
}

TEST(Rotate, SizesFollowTheAngle) {
  struct Case {
    double angle;
    int32_t w, h;
  };
  // The sizes follow the bounding box of the turned source. For example, at 30° the width is
  // 100·cos + 50·sin ≈ 111.6 and the height is 100·sin + 50·cos ≈ 93.3, giving 112 by 94. The
  // palette entry is checked to show it is copied.
  const Case cases[] = {{0, 100, 50}, {90, 50, 100}, {-90, 50, 100}, {180, 100, 50}, {45, 106, 106}, {30, 112, 94}};
  for (const Case& c : cases) {
    TFastDIB src, dst;
    src.SetSize(100, 50, 8);
    src.Colors[9].Red = 99;
    RotateSize(src, dst, c.angle);
    EXPECT_EQ(dst.Width, c.w) << c.angle;
    EXPECT_EQ(dst.Height, c.h) << c.angle;
    EXPECT_EQ(dst.Bpp, 8);
    EXPECT_EQ(dst.Colors[9].Red, 99);
  }
}

TEST(Rotate, ZeroDegreesCopiesAndQuarterTurnsMovePixels) {
  for (uint8_t bpp : {8, 16, 24, 32}) {
    TFastDIB src, dst;
    SizeLike(src, 9, 7, bpp);
    SizeLike(dst, 9, 7, bpp);
    FillRandom(src, bpp);
    Rotate(src, dst, false, 0);
    EXPECT_EQ(PixelBytes(dst), PixelBytes(src)) << int(bpp);
  }
  TFastDIB src, dst;
  src.SetSize(4, 4, 8);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.Rows[size_t(y)][x] = uint8_t(1 + 4 * y + x);
  dst.SetSize(4, 4, 8);
  Rotate(src, dst, false, 90);
  // A quarter turn about (2, 2): destination (row y, column x) reads source row x,
  // column 4 - y; row 0 would read column 4, outside the source, and stays 0.
  const int want[4][4] = {{0, 0, 0, 0}, {4, 8, 12, 16}, {3, 7, 11, 15}, {2, 6, 10, 14}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Rows[size_t(y)][x], want[y][x]) << x << "," << y;
}

TEST(Rotate, UncoveredCornersKeepTheirValue) {
  TFastDIB src, dst;
  src.SetSize(20, 10, 24);
  src.Clear(0xFFFFFF);
  RotateSize(src, dst, 30);
  // The destination is filled after sizing, so corners the rotated source does not reach can be
  // detected.
  dst.Clear(0x123456);
  Rotate(src, dst, false, 30);
  EXPECT_EQ(dst.GetPixel(0, 0), 0x123456u);
  EXPECT_EQ(dst.GetPixel(dst.AbsHeight / 2, dst.Width / 2), 0xFFFFFFu);
  Rotate(src, dst, false, 1e300);  // absurd angles do nothing harmful
}

}  // namespace
