/*
 * Tests the lookup-table effects, the shared random sequence, noise, grey conversion and tiling.
 * The table builders fill a 256-entry TLookupTable; ApplyTable maps every pixel byte through one
 * table, and ApplyTables maps each channel through its own table. MergeTables composes a stack of
 * tables into one. AddNoise draws from the global RandSeed, so the noise tests set RandSeed, run
 * the effect, set it again and replay Random to predict each byte.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/effects.h"
#include "gfx/random.h"
#include "test_support.h"

namespace {

uint16_t Pack(unsigned r, unsigned g, unsigned b) { return uint16_t((r << 11) | (g << 5) | b); }

// Each helper returns a zeroed table filled by the named builder.
TLookupTable Lightness(int32_t amount) {
  TLookupTable t{};
  LightnessTable(amount, t);
  return t;
}
TLookupTable Contrast(int32_t amount) {
  TLookupTable t{};
  ContrastTable(amount, t);
  return t;
}

TEST(Tables, WorkedValues) {
  struct Case {
    bool contrast;
    int32_t amount, in, out;
  };
  // Negative lightness scales toward black: 255 → 155 and 128 → 78 at −100. Positive lightness
  // moves toward white by the same share: 0 → 100 and 128 → 178. At ±255 the table is all white or
  // all black. Negative contrast pulls values toward 128 (0 → 50, 255 → 205). Large positive
  // contrast becomes a step: at 127 the cut lies between 127 and 128.
  const Case cases[] = {
      {false, -100, 128, 78}, {false, -100, 255, 155}, {false, 100, 0, 100},  {false, 100, 128, 178},
      {false, 1, 255, 255},   {false, 255, 0, 255},    {false, -255, 255, 0}, {true, -50, 0, 50},
      {true, -50, 128, 128},  {true, -50, 255, 205},   {true, 126, 125, 0},   {true, 126, 126, 0},
      {true, 126, 127, 85},   {true, 126, 128, 170},   {true, 126, 129, 255}, {true, 126, 130, 255},
      {true, 127, 127, 0},    {true, 127, 128, 255},   {true, 300, 0, 0},
  };
  for (const Case& c : cases) {
    TLookupTable t = c.contrast ? Contrast(c.amount) : Lightness(c.amount);
    EXPECT_EQ(t[size_t(c.in)], c.out) << (c.contrast ? "contrast " : "lightness ") << c.amount << " at " << c.in;
  }
}

TEST(Tables, ZeroIsIdentityAndLargeContrastIsAThreshold) {
  TLookupTable l = Lightness(0), c = Contrast(0), t = Contrast(200);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(l[size_t(i)], i);
    EXPECT_EQ(c[size_t(i)], i);
    // At contrast 200 every input below 56 gives 0 and every other input gives 255.
    EXPECT_EQ(t[size_t(i)], i < 56 ? 0 : 255) << i;
  }
}

TEST(Tables, MergeAppliesTheFirstTableFirst) {
  TLookupTable stack[2] = {Lightness(-100), Contrast(-50)};
  TLookupTable merged{};
  // The count acts as the index of the last table to merge: 1 merges both tables, and 0 copies
  // only the first.
  MergeTables(stack, 1, merged);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(merged[size_t(v)], stack[1][stack[0][size_t(v)]]);
  MergeTables(stack, 0, merged);
  EXPECT_EQ(merged, stack[0]);
}

TEST(Tables, ApplyTableMapsEveryPixelByteButNotThePadding) {
  TLookupTable invert{};
  for (int i = 0; i < 256; ++i) invert[size_t(i)] = uint8_t(255 - i);
  TFastDIB d;
  d.SetSize(5, 2, 24);
  // Five 24-bit pixels use 15 bytes, so byte 15 is row padding.
  d.Rows[0][15] = 9;  // padding
  ApplyTable(d, invert);
  EXPECT_EQ(d.GetPixel(1, 4), 0xFFFFFFu);
  EXPECT_EQ(d.Rows[0][15], 9);
  d.SetSize(2, 1, 32);
  ApplyTable(d, invert);
  // At 32 bits, the fourth byte also passes through the table.
  EXPECT_EQ(d.Pixels32[0][1], 0xFFFFFFFFu);  // the fourth byte too
}

TEST(Tables, ApplyTablesPerChannel) {
  TLookupTable zero{}, full{}, same{};
  for (int i = 0; i < 256; ++i) {
    full[size_t(i)] = 255;
    same[size_t(i)] = uint8_t(i);
  }
  TFastDIB d;
  d.SetSize(3, 1, 32);
  d.ClearRaw(0x77112233);
  // The tables apply to red, green and blue in that order. Red 0x11 becomes 0xFF, green 0x22
  // becomes 0, blue 0x33 is kept, and the fourth byte 0x77 is untouched.
  ApplyTables(d, full, zero, same);
  EXPECT_EQ(d.Pixels32[0][2], 0x77FF0033u);

  d.SetSizeEx(3, 1, 16, 5, 6, 5);
  d.Pixels16[0][0] = Pack(31, 0, 7);
  // At 5-6-5, full saturates green at its 6-bit maximum of 63, zero clears red, and blue 7 is
  // kept.
  ApplyTables(d, zero, full, same);
  EXPECT_EQ(d.Pixels16[0][0], uint16_t((63 << 5) | 7));

  d.SetSize(3, 1, 8);
  d.Colors[4] = TRGBQuad{1, 2, 3, 0};
  // At 8 bits the tables act on the palette, including entries no pixel uses, such as 200.
  ApplyTables(d, same, same, full);
  EXPECT_EQ(d.Colors[4].Blue, 255);
  EXPECT_EQ(d.Colors[4].Green, 2);
  EXPECT_EQ(d.Colors[200].Blue, 255);
}

TEST(Random, SequenceAndDraws) {
  RandSeed = 0;
  // The seed steps as seed·134775813 + 1 modulo 2³², and a draw is (seed·range) >> 32. From seed 0
  // the next seed is 1, then 134775814, and a range of 0 always draws 0.
  EXPECT_EQ(Random(100), 0u);  // seed 1: (1 * 100) >> 32
  EXPECT_EQ(RandSeed, 1u);
  EXPECT_EQ(Random(0), 0u);
  EXPECT_EQ(RandSeed, 134775814u);
  RandSeed = 0xFFFFFFFF;
  // Unsigned arithmetic wraps modulo 2³², just like the generator's own step.
  uint32_t next = 0xFFFFFFFFu * 134775813u + 1u;
  EXPECT_EQ(Random(1000), uint32_t((uint64_t(next) * 1000) >> 32));
  Randomize();
  uint32_t afterRandomize = RandSeed;
  EXPECT_LT(afterRandomize, 86400000u);  // milliseconds of the day
}

TEST(Noise, AmountZeroLeavesEveryFormatUnchanged) {
  for (uint8_t bpp : {8, 16, 24, 32}) {
    for (bool mono : {false, true}) {
      TFastDIB d;
      // For 16-bit, SizeLike is given a green width of 6.
      SizeLike(d, 13, 3, bpp, 6);
      FillRandom(d, bpp);
      std::vector<uint8_t> before = PixelBytes(d);
      AddNoise(d, 0, mono);
      EXPECT_EQ(PixelBytes(d), before) << int(bpp) << " mono " << mono;
    }
  }
}

TEST(Noise, FollowsTheSharedSequence) {
  // 8 bits: -5 .. +4 for Amount 10, clamped at the ends.
  TFastDIB d;
  d.SetSize(300, 2, 8);
  d.ClearRaw(100);
  d.Rows[1][0] = 0;
  d.Rows[1][1] = 255;
  RandSeed = 42;
  AddNoise(d, 10, false);
  RandSeed = 42;
  int low = 0, high = 0;
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 300; ++x) {
      // At 8 bits there is one draw per pixel in row order, and Random(10) − 5 spans −5 to +4.
      int draw = int(Random(10)) - 5;
      int start = y == 1 && x == 0 ? 0 : y == 1 && x == 1 ? 255 : 100;
      int want = std::clamp(start + draw, 0, 255);
      ASSERT_EQ(d.Rows[size_t(y)][x], want) << x;
      // From 100, levels 95 and 104 are the two ends of the range, so this checks that both ends
      // occur.
      low += d.Rows[size_t(y)][x] == 95;
      high += d.Rows[size_t(y)][x] == 104;
    }
  }
  EXPECT_GT(low, 0);
  EXPECT_GT(high, 0);

  // 24 bits, not mono: one draw per channel, blue first; fourth byte of 32 untouched.
  TFastDIB c;
  c.SetSize(2, 1, 32);
  c.ClearRaw(int32_t(0xAA808080));
  RandSeed = 7;
  AddNoise(c, 50, false);
  RandSeed = 7;
  for (int x = 0; x < 2; ++x)
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(c.Rows[0][4 * x + ch], 0x80 + int(Random(50)) - 25);
  EXPECT_EQ(c.Rows[0][3], 0xAA);

  // Mono: the three channels move together.
  c.ClearRaw(0x00808080);
  // The seed is not reset here, so only the equality of the three channels is checked.
  AddNoise(c, 50, true);
  EXPECT_EQ(c.Rows[0][0], c.Rows[0][1]);
  EXPECT_EQ(c.Rows[0][1], c.Rows[0][2]);

  // 16 bits: field 16 of five bits with draw d becomes ((17 << 3) + d - 26) >> 3.
  TFastDIB w;
  w.SetSize(1, 1, 16);
  w.Pixels16[0][0] = uint16_t(0x8000 | (16 << 10) | (16 << 5) | 16);
  RandSeed = 99;
  AddNoise(w, 50, false);
  RandSeed = 99;
  uint16_t want = 0x8000;
  // Fields are processed from shift 0 upward, one draw each. For example, a draw of 25 gives (136
  // + 25 − 26) >> 3 = 16, and a draw of 0 gives 13. The top bit 0x8000 survives.
  for (int shift : {0, 5, 10}) want = uint16_t(want | ((((17 << 3) + int(Random(50)) - 26) >> 3) << shift));
  EXPECT_EQ(w.Pixels16[0][0], want);
}

TEST(GrayScale, ThirdsOfEachChannel) {
  struct Case {
    uint8_t bpp;
    TPixelColor color;
    uint8_t index;
  };
  const Case cases[] = {{24, 0xFFFFFF, 255}, {24, 0x808080, 129}, {32, 0x000000, 0},
                        {32, 0xFF0000, 85},  {16, 0xFFFFFF, 255}, {24, 0x00FF00, 85}};
  for (const Case& c : cases) {
    TFastDIB src, dst;
    src.SetSize(3, 2, c.bpp);
    src.Clear(c.color);
    GrayScale(src, dst);
    ASSERT_EQ(dst.Bpp, 8);
    EXPECT_EQ(dst.Rows[1][2], c.index) << int(c.bpp) << " " << std::hex << c.color;
    // The output is 8-bit with a grey palette in which entry 129 holds level 128.
    EXPECT_EQ(dst.Colors[129].Red, 128);  // grey palette
  }
  TFastDIB pal, out;
  pal.SetSize(2, 1, 8);
  pal.Colors[3] = TRGBQuad{255, 255, 255, 0};
  pal.Rows[0][1] = 3;
  GrayScale(pal, out);
  EXPECT_EQ(out.Rows[0][1], 255);
  EXPECT_EQ(out.Rows[0][0], 0);
  // Passing the same surface as source and destination still gives the right indexes.
  GrayScale(out, out);  // in place
  EXPECT_EQ(out.Rows[0][1], 255);
}

TEST(Tile, RepeatsTheSourceFromTheTopLeft) {
  TFastDIB src, dst;
  src.SetSize(64, 64, 8);
  FillRandom(src, 5);
  dst.SetSize(200, 150, 8);
  Tile(src, dst);
  // The row is flipped so (x, y) counts from the top. The tiles therefore start at the top-left,
  // and sizes 200 and 150 leave partial tiles at the right and bottom.
  auto at = [](const TFastDIB& d, int x, int y) { return d.Rows[size_t(d.AbsHeight - 1 - y)][x]; };
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(at(dst, x, y), at(src, x % 64, y % 64)) << x << "," << y;
}

}  // namespace
