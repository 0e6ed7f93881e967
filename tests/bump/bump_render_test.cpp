// The frame kernels: the spot light, the displaced light lookup and the blends,
// the fused pass held equal to the plain one.
#include "bump/bump_render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "gfx/blend.h"

namespace {

struct Format {
  const char* name;
  uint8_t bpp, r, g, b;
};
const Format kFormats[] = {{"555", 16, 5, 5, 5}, {"565", 16, 5, 6, 5}, {"24", 24, 0, 0, 0}, {"32", 32, 0, 0, 0}};

void SizeAs(TFastDIB& s, const Format& f, int w, int h) {
  if (f.bpp == 16) s.SetSizeEx(w, h, 16, f.r, f.g, f.b);
  else s.SetSize(w, h, f.bpp);
}

// Deterministic bytes, so every pixel of every surface differs.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t seed) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 13);
}

void Fill(TFastDIB& s, uint32_t seed) {
  const int bytes = s.BytesPerRow - s.Gap;
  for (int y = 0; y < s.AbsHeight; ++y)
    for (int x = 0; x < bytes; ++x) s.Rows[size_t(y)][x] = uint8_t(Hash(uint32_t(x), uint32_t(y), seed));
  if (s.Bpp == 16 && s.GBits == 5)  // the unused top bit of 5-5-5 pixels stays clear, as in converted pictures
    for (int y = 0; y < s.AbsHeight; ++y)
      for (int x = 0; x < s.Width; ++x) s.Pixels16[y][x] &= 0x7FFF;
}

// Slopes of every size, the wrapping ones (-128, 127) included.
void FillSlopes(TFastDIB& bump, int w, int h, uint32_t seed, int spread) {
  bump.SetSize(w, h, 16);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t v = Hash(uint32_t(x), uint32_t(y), seed);
      const int dx = int(v % uint32_t(2 * spread + 1)) - spread;
      const int dy = int((v >> 12) % uint32_t(2 * spread + 1)) - spread;
      bump.Pixels16[y][x] = uint16_t(uint8_t(dx) | (uint8_t(dy) << 8));
    }
}

std::string Describe(const TFastDIB& a, const TFastDIB& b) {
  const int bytes = a.BytesPerRow - a.Gap;
  for (int y = 0; y < a.AbsHeight; ++y)
    for (int x = 0; x < bytes; ++x)
      if (a.Rows[size_t(y)][x] != b.Rows[size_t(y)][x])
        return "first difference at row " + std::to_string(y) + " byte " + std::to_string(x) + ": " +
               std::to_string(a.Rows[size_t(y)][x]) + " vs " + std::to_string(b.Rows[size_t(y)][x]);
  return "equal";
}

bool SamePixels(const TFastDIB& a, const TFastDIB& b) {
  if (a.Size != b.Size) return false;
  return a.Size == 0 || std::memcmp(a.Bits, b.Bits, size_t(a.Size)) == 0;
}

TEST(SpotLight, SmallestSpotIsBrightInTheCentreAndBlackInTheCorners) {
  TFastDIB s;
  s.SetSize(32, 32, 8);
  SpotLight(s, 32);
  EXPECT_EQ(s.Pixels8[16][16], 255);
  EXPECT_EQ(s.Pixels8[0][0], 0);
  EXPECT_EQ(s.Pixels8[31][31], 0);
  // K = 65536 for 32: one step of 1 in the squared distance costs one level.
  EXPECT_EQ(s.Pixels8[16][17], 254);
  EXPECT_EQ(s.Pixels8[18][18], 255 - 8);
}

TEST(SpotLight, ValuesFollowTheRoundedScale) {
  // Size, memory row, column, expected grey: K = round(2^26 / N^2).
  struct Case {
    int n, y, x, grey;
  } cases[] = {
      {500, 250, 250, 255},
      {500, 250, 250 + 100, 255 - int((268u * 10000u) >> 16)},
      {500, 0, 250, 0},  // distance N/2 reaches 0
      {1000, 500, 500 + 300, 255 - int((67u * 90000u) >> 16)},
      {222, 111, 111 + 50, 255 - int((1362u * 2500u) >> 16)},
  };
  for (const Case& c : cases) {
    TFastDIB s;
    s.SetSize(c.n, c.n, 24);
    SpotLight(s, c.n);
    const TFColor p = s.Pixels24[c.y][c.x];
    EXPECT_EQ(p.r, c.grey) << c.n;
    EXPECT_EQ(p.g, c.grey) << c.n;
    EXPECT_EQ(p.b, c.grey) << c.n;
  }
}

TEST(SpotLight, SixteenBitFieldsTakeTheTopBitsAndThe32BitFourthByteIsKept) {
  TFastDIB s565, s32;
  s565.SetSizeEx(32, 32, 16, 5, 6, 5);
  SpotLight(s565, 32);
  const uint16_t centre = s565.Pixels16[16][16];
  EXPECT_EQ(centre, 0xFFFF);
  const uint16_t near = s565.Pixels16[18][18];  // grey 247
  EXPECT_EQ(near, uint16_t(((247 >> 3) << 11) | ((247 >> 2) << 5) | (247 >> 3)));
  s32.SetSize(32, 32, 32);
  s32.ClearRaw(int32_t(0xAB000000u));
  SpotLight(s32, 32);
  EXPECT_EQ(s32.Pixels32[16][16], 0xABFFFFFFu);
  EXPECT_EQ(s32.Pixels32[0][0], 0xAB000000u);
}

// The fused pass gives the bytes of BumpMap followed by the blend, for every
// format, light map kind, blend mode and light position.
TEST(ComposeFrame, FusedPassEqualsLookupThenBlend) {
  const int w = 45, h = 37;
  const int positions[][2] = {{22, 18},    {0, 0},
                              {-30, 50},   {44, 36},
                              {200, -300}, {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}};
  for (const Format& f : kFormats) {
    TFastDIB image, bump, light, light8;
    SizeAs(image, f, w, h);
    Fill(image, 1);
    FillSlopes(bump, w, h, 2, 128);
    SizeAs(light, f, 40, 31);
    Fill(light, 3);
    light8.SetSize(33, 29, 8);
    Fill(light8, 4);
    for (const TFastDIB* l : {&light, &light8}) {
      for (int mode = -1; mode <= 7; ++mode) {
        for (const auto& p : positions) {
          TFastDIB fused, plain;
          fused.MakeCopy(image, false);
          plain.MakeCopy(image, false);
          Fill(fused, 9);  // a previous frame: the 32-bit fourth byte survives a grey light
          Fill(plain, 9);
          ComposeFrame(fused, image, bump, *l, p[0], p[1], mode);
          ComposeFrameReference(plain, image, bump, *l, p[0], p[1], mode);
          ASSERT_TRUE(SamePixels(fused, plain)) << f.name << " light " << int(l->Bpp) << " mode " << mode << " at "
                                                << p[0] << "," << p[1] << ": " << Describe(fused, plain);
        }
      }
    }
  }
}

// A bumpmap smaller than the frame (or none at all) and light maps too small to
// read from: no access outside a surface, the same result both ways.
TEST(ComposeFrame, SmallOrMissingInputsStayInsideTheirSurfaces) {
  const Format f = kFormats[1];
  TFastDIB image;
  SizeAs(image, f, 30, 20);
  Fill(image, 5);
  TFastDIB smallBump, noBump, tinyLight, lineLight, light;
  FillSlopes(smallBump, 7, 5, 6, 128);
  tinyLight.SetSize(1, 1, 8);
  lineLight.SetSize(50, 1, 8);
  SizeAs(light, f, 64, 64);
  Fill(light, 7);
  for (const TFastDIB* b : {&smallBump, &noBump}) {
    for (const TFastDIB* l : {&tinyLight, &lineLight, &light}) {
      TFastDIB fused, plain;
      fused.MakeCopy(image, false);
      plain.MakeCopy(image, false);
      ComposeFrame(fused, image, *b, *l, 15, 10, bmAdd);
      ComposeFrameReference(plain, image, *b, *l, 15, 10, bmAdd);
      EXPECT_TRUE(SamePixels(fused, plain)) << Describe(fused, plain);
    }
  }
}

// A light map in another layout than the frame is converted pixel by pixel.
TEST(BumpMap, LightOfAnotherLayoutIsConverted) {
  TFastDIB frame, bump, light;
  frame.SetSizeEx(8, 8, 16, 5, 6, 5);
  light.SetSize(8, 8, 24);
  light.Clear(MakePixelColor(255, 0, 0));
  BumpMap(frame, bump, light, 4, 4);
  EXPECT_EQ(frame.Pixels16[4][4], 0xF800);
  EXPECT_EQ(frame.Pixels16[0][0], 0);  // reaches row 0 of the light map: never read
}

// With a flat bumpmap the frame is the light map itself, centred on the light
// position; row 0 and column 0 of the light map are never shown.
TEST(BumpMap, FlatBumpmapShowsTheLightMapCentredOnTheLight) {
  TFastDIB frame, bump, light;
  frame.SetSize(20, 20, 24);
  bump.SetSize(20, 20, 16);
  light.SetSize(8, 6, 24);
  Fill(light, 11);
  const int X = 9, Y = 7;  // column, memory row
  BumpMap(frame, bump, light, X, Y);
  for (int r = 0; r < 20; ++r)
    for (int x = 0; x < 20; ++x) {
      const int lx = 4 + x - X, ly = 3 + r - Y;
      const TFColor got = frame.Pixels24[r][x];
      if (lx > 0 && lx < 8 && ly > 0 && ly < 6) {
        const TFColor want = light.Pixels24[ly][lx];
        ASSERT_TRUE(got.b == want.b && got.g == want.g && got.r == want.r) << r << "," << x;
      } else {
        ASSERT_TRUE(got.b == 0 && got.g == 0 && got.r == 0) << r << "," << x;
      }
    }
}

// The slope moves the lookup: dx = 3, dy = -2 reads three columns right and
// two rows down of the undisplaced point.
TEST(BumpMap, SlopeBytesDisplaceTheLookupAsSignedOffsets) {
  TFastDIB frame, bump, light;
  frame.SetSize(4, 4, 32);
  bump.SetSize(4, 4, 16);
  light.SetSize(16, 16, 32);
  Fill(light, 12);
  bump.Pixels16[2][1] = uint16_t(3 | (uint8_t(-2) << 8));
  BumpMap(frame, bump, light, 1, 2);
  EXPECT_EQ(frame.Pixels32[2][1], light.Pixels32[8 - 2][8 + 3]);
  EXPECT_EQ(frame.Pixels32[2][2], light.Pixels32[8][9]);
}

// Far from the light the lookup is black everywhere, and each blend shows what
// it makes of black light.
TEST(ComposeFrame, BlendModesWithTheLightFarAway) {
  enum Expect { Black, Picture };
  const struct {
    int mode;
    Expect expect;
  } cases[] = {{bmMultiply, Black},   {bmAdd, Picture},   {bmDifference, Picture},
               {bmSubtract, Picture}, {bmInverse, Black}, {bmNone, Black}};
  for (const Format& f : kFormats) {
    TFastDIB image, bump, light;
    SizeAs(image, f, 16, 12);
    Fill(image, 21);
    FillSlopes(bump, 16, 12, 22, 20);
    SizeAs(light, f, 64, 64);
    Fill(light, 23);
    for (const auto& c : cases) {
      TFastDIB frame;
      frame.MakeCopy(image, false);
      ComposeFrame(frame, image, bump, light, 100000, -100000, c.mode);
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
          const TPixelColor got = frame.GetPixel(y, x);
          const TPixelColor want = c.expect == Black ? 0 : image.GetPixel(y, x);
          ASSERT_EQ(got, want) << f.name << " mode " << c.mode << " at " << y << "," << x;
        }
    }
  }
}

// A grey (8-bit) light map lights every render format with equal channels.
TEST(ComposeFrame, GreyLightMapGivesGreyLightInEveryFormat) {
  for (const Format& f : kFormats) {
    TFastDIB image, bump, light, frame;
    SizeAs(image, f, 10, 10);
    light.SetSize(16, 16, 8);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) light.Pixels8[y][x] = uint8_t(16 * x + y);
    frame.MakeCopy(image, false);
    ComposeFrame(frame, image, bump, light, 5, 5, bmNone);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        const int lx = 8 + x - 5, ly = 8 + y - 5;
        const uint8_t g = (lx > 0 && ly > 0) ? light.Pixels8[ly][lx] : 0;
        if (f.bpp == 16) {
          const uint16_t p = frame.Pixels16[y][x];
          const uint16_t want = uint16_t(((g >> 3) << (5 + f.g)) | ((g >> (8 - f.g)) << 5) | (g >> 3));
          ASSERT_EQ(p, want) << f.name << " " << y << "," << x;
        } else {
          const uint8_t* p = frame.Rows[size_t(y)] + x * (f.bpp / 8);
          ASSERT_TRUE(p[0] == g && p[1] == g && p[2] == g) << f.name << " " << y << "," << x;
        }
      }
  }
}

TEST(ComposeFrame, InverseOfBlackLightIsBlackAndSubtractIsThePicture) {
  TFastDIB image, bump, light, inverse, subtract;
  image.SetSize(12, 12, 24);
  Fill(image, 31);
  light.SetSize(32, 32, 24);  // all black
  inverse.MakeCopy(image, false);
  subtract.MakeCopy(image, false);
  ComposeFrame(inverse, image, bump, light, 6, 6, bmInverse);
  ComposeFrame(subtract, image, bump, light, 6, 6, bmSubtract);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      EXPECT_EQ(inverse.GetPixel(y, x), 0u);
      EXPECT_EQ(subtract.GetPixel(y, x), image.GetPixel(y, x));
    }
}

}  // namespace
