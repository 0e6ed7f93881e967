/*
 * Checks the five byte blends (Avg, Dif, Sub, Add, Mul) against fixed results, and checks that the
 * fast blend path matches the reference path on 8-, 16-, 24- and 32-bit surfaces. ExpectBytes and
 * the 16-bit cases run both paths over row widths that end partway through a block, so loop tails
 * get exercised. The random test compares fast against reference, including the in-place call
 * where the destination is also the second source. The last test flips the global fast-path switch
 * and restores its starting value before it ends, then calls blends with a height mismatch and
 * with 1-bit surfaces.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/blend.h"
#include "test_support.h"

namespace {

using BlendFn = void (*)(TFastDIB&, const TFastDIB&, const TFastDIB&);

// Pairs a trace name with the operation code passed to BlendReference and BlendFast, and with the
// matching direct blend function.
struct Named {
  const char* name;
  TBlendOp op;
  BlendFn fn;
};
const Named kBlends[] = {{"Avg", TBlendOp::Avg, AvgBlend},
                         {"Dif", TBlendOp::Dif, DifBlend},
                         {"Sub", TBlendOp::Sub, SubBlend},
                         {"Add", TBlendOp::Add, AddBlend},
                         {"Mul", TBlendOp::Mul, MulBlend}};

// Blends two one-channel values through a surface of the given format, at every
// position of a row whose length is not a multiple of any block size.
void ExpectBytes(TBlendOp op, uint8_t a, uint8_t b, uint8_t want) {
  // All three surfaces get the same 37×2 size, and both sources are filled byte by byte. Every
  // channel of every pixel therefore sees the same pair (a, b), so one expected byte covers every
  // format.
  for (uint8_t bpp : {8, 24, 32}) {
    TFastDIB d, s1, s2;
    for (TFastDIB* s : {&d, &s1, &s2}) s->SetSize(37, 2, bpp);
    // The memset spans Size, so row padding and the fourth byte of 32-bit pixels hold the same
    // value as the channels.
    std::memset(s1.Bits, a, size_t(s1.Size));
    std::memset(s2.Bits, b, size_t(s2.Size));
    for (bool fast : {false, true}) {
      if (fast) BlendFast(op, d, s1, s2);
      else BlendReference(op, d, s1, s2);
      for (uint8_t v : PixelBytes(d)) ASSERT_EQ(v, want) << "bpp " << int(bpp) << " fast " << fast;
    }
  }
}

TEST(Blend, ByteChannelFormulas) {
  struct Case {
    TBlendOp op;
    uint8_t a, b, want;
  };
  // Avg rounds down (3, 4 gives 3) and Dif is the absolute difference. Sub stops at 0, and Add
  // stops at 255. The Mul results fit (a·b) >> 8: 255·255 = 65025 gives 254, and 128·2 = 256 gives
  // 1.
  const Case cases[] = {
      {TBlendOp::Avg, 255, 0, 127},   {TBlendOp::Avg, 3, 4, 3},    {TBlendOp::Dif, 10, 20, 10},
      {TBlendOp::Dif, 20, 10, 10},    {TBlendOp::Sub, 10, 20, 0},  {TBlendOp::Sub, 20, 10, 10},
      {TBlendOp::Add, 200, 100, 255}, {TBlendOp::Add, 20, 30, 50}, {TBlendOp::Mul, 255, 255, 254},
      {TBlendOp::Mul, 128, 2, 1},
  };
  for (const Case& c : cases) ExpectBytes(c.op, c.a, c.b, c.want);
}

// Packs a 5-6-5 pixel with red at bit 11, green at bit 5 and blue at bit 0. Nothing is masked, so
// each argument must already fit its field.
uint16_t Pack565(unsigned r, unsigned g, unsigned b) { return uint16_t((r << 11) | (g << 5) | b); }

// Each field is blended on its own and never carries or borrows into its neighbour. For example,
// Avg of 0xF800 and 0x07FF must give 0x7BEF (red 15, green 31, blue 15), whereas averaging the two
// 16-bit words gives 0x7FFF.
TEST(Blend, SixteenBitFieldsNeverCarry) {
  struct Case {
    TBlendOp op;
    uint8_t green;
    uint16_t a, b, want;
  };
  // Add saturates each field at that field's own maximum: green 40+30 gives 63 and blue 20+20
  // gives 31. Sub clamps each field at 0, so red 1−2 gives 0. The green-5 cases use the 5-5-5
  // layout, with red at shift 10.
  const Case cases[] = {
      {TBlendOp::Avg, 6, 0xF800, 0x07FF, 0x7BEF},
      {TBlendOp::Avg, 5, uint16_t(31 << 10), 0, uint16_t(15 << 10)},
      {TBlendOp::Add, 6, Pack565(3, 40, 20), Pack565(4, 30, 20), Pack565(7, 63, 31)},
      {TBlendOp::Mul, 6, Pack565(31, 63, 31), Pack565(31, 63, 31), Pack565(30, 62, 30)},
      {TBlendOp::Sub, 6, Pack565(1, 10, 31), Pack565(2, 5, 0), Pack565(0, 5, 31)},
      {TBlendOp::Dif, 5, uint16_t((1 << 10) | (30 << 5) | 2), uint16_t((3 << 10) | (1 << 5) | 9),
       uint16_t((2 << 10) | (29 << 5) | 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.op) << " " << std::hex << c.a << " " << c.b);
    TFastDIB d, s1, s2;
    // Widths 1..11 cover the tail of every block size.
    for (int32_t width = 1; width <= 11; ++width) {
      // A green width of 6 gives 5-6-5 and a width of 5 gives 5-5-5. All three surfaces are
      // resized on every width.
      for (TFastDIB* s : {&d, &s1, &s2}) s->SetSizeEx(width, 1, 16, 5, c.green, 5);
      for (int32_t x = 0; x < width; ++x) {
        s1.Pixels16[0][x] = c.a;
        s2.Pixels16[0][x] = c.b;
      }
      BlendReference(c.op, d, s1, s2);
      for (int32_t x = 0; x < width; ++x) ASSERT_EQ(d.Pixels16[0][x], c.want) << "reference width " << width;
      // The fast path writes over the same d that the reference just filled. Each result is
      // therefore checked before the next call.
      BlendFast(c.op, d, s1, s2);
      for (int32_t x = 0; x < width; ++x) ASSERT_EQ(d.Pixels16[0][x], c.want) << "fast width " << width;
    }
  }
}

// Widths just below and above 16 and 32, plus 421, hit every block tail. The seeds come from width
// and bpp, so the sources differ and repeat from run to run. For example, width 17 at 24 bits
// gives seeds 551 and 1313.
TEST(Blend, FastPathsMatchReferenceOnRandomSurfaces) {
  struct Format {
    uint8_t bpp, green;
  };
  const Format formats[] = {{8, 0}, {16, 5}, {16, 6}, {24, 0}, {32, 0}};
  for (const Format& f : formats) {
    for (int32_t width : {1, 3, 7, 15, 17, 31, 33, 421}) {
      for (const Named& blend : kBlends) {
        SCOPED_TRACE(testing::Message() << blend.name << " bpp " << int(f.bpp) << " width " << width);
        TFastDIB s1, s2, ref, fast;
        for (TFastDIB* s : {&s1, &s2, &ref, &fast}) SizeLike(*s, width, 5, f.bpp, f.green);
        FillRandom(s1, uint32_t(width * 31 + f.bpp));
        FillRandom(s2, uint32_t(width * 17 + f.bpp + 1000));
        BlendReference(blend.op, ref, s1, s2);
        BlendFast(blend.op, fast, s1, s2);
        ASSERT_EQ(PixelBytes(fast), PixelBytes(ref));
        // In place, the renderer's way: Dst is also the second source.
        TFastDIB inPlace;
        // Copying s2 with its pixels makes the in-place destination start equal to the second
        // source. The in-place result must therefore equal ref.
        inPlace.MakeCopy(s2, true);
        BlendFast(blend.op, inPlace, s1, inPlace);
        ASSERT_EQ(PixelBytes(inPlace), PixelBytes(ref));
      }
    }
  }
}

// Adding 0x80 to 0x80 in the top byte saturates to 0xFF. This shows the fourth byte of a 32-bit
// pixel is blended like a channel, while the zero channels stay 0.
TEST(Blend, ThirtyTwoBitBlendsTouchTheFourthByte) {
  TFastDIB d, s1, s2;
  for (TFastDIB* s : {&d, &s1, &s2}) s->SetSize(3, 1, 32);
  s1.Pixels32[0][1] = 0x80000000;
  s2.Pixels32[0][1] = 0x80000000;
  AddBlend(d, s1, s2);
  EXPECT_EQ(d.Pixels32[0][1], 0xFF000000u);
}

TEST(Blend, SwitchChoosesPathAndMismatchesAreRefused) {
  // The switch is global, so its start value is kept and put back after the fast-paths-off check.
  bool initial = BlendFastPathsEnabled();
  const char* env = std::getenv("VESK_NO_SIMD");
  // Only an unset or "0" VESK_NO_SIMD has a known starting state. Any other value leaves the
  // initial state unchecked.
  if (!env || std::string(env) == "0") {
    EXPECT_TRUE(initial);
  }
  SetBlendFastPaths(false);
  EXPECT_FALSE(BlendFastPathsEnabled());
  TFastDIB d, s1, s2;
  for (TFastDIB* s : {&d, &s1, &s2}) s->SetSize(9, 2, 24);
  s1.Clear(0x101010);
  s2.Clear(0x050505);
  SubBlend(d, s1, s2);
  // With fast paths off, each channel computes 0x10 − 0x05 = 0x0B. Pixel (1, 8) is the last column
  // of row 1.
  EXPECT_EQ(d.GetPixel(1, 8), 0x0B0B0Bu);
  SetBlendFastPaths(initial);

  TFastDIB other;
  other.SetSize(9, 3, 24);
  d.Clear(0);
  AddBlend(d, s1, other);  // different height: nothing happens
  EXPECT_EQ(d.GetPixel(0, 0), 0u);
  TFastDIB mono1, mono2, mono3;
  for (TFastDIB* s : {&mono1, &mono2, &mono3}) s->SetSize(9, 2, 1);
  // Nothing is checked for 1-bit surfaces; the test only requires that the call returns.
  AddBlend(mono1, mono2, mono3);
}

}  // namespace
