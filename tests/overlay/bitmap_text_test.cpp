// Bitmap-font text: font loading, where the glyphs land, boxes and centring,
// clipping at the edges, and the fast glyph path against the definition.
#include "overlay/bitmap_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "bump_fixture.h"
#include "overlay/install_screens.h"
#include "overlay/scene_pictures.h"

namespace {

// Lit pixels of the loaded font and the colour PrintBox's surroundings are checked against.
constexpr TPixelColor kWhite = 0xFFFFFF;

// Fonts are loaded globals, so each test loads them in SetUp and frees them in TearDown. Both
// pictures start at 422 x 384, 24 bits per pixel.
class TextTest : public ::testing::Test {
 protected:
  CreatedForm f{false};
  TBumpRenderer& scene() { return f->Renderer; }
  TSceneText Text() { return TSceneText(f->Renderer); }
  void SetUp() override {
    LoadFonts();
    scene().ImageDib.SetSize(422, 384, 24);
    scene().FrameDib.SetSize(422, 384, 24);
  }
  void TearDown() override { FreeFonts(); }
  // Pixel at display coordinates of the picture.
  TPixelColor At(const TFastDIB& s, int x, int y) { return s.GetPixel(s.AbsHeight - 1 - y, x); }
  // Any non-black pixel of the picture counts as drawn.
  bool Lit(int x, int y) { return At(scene().ImageDib, x, y) != 0; }
  // The glyph of code c takes the 8 columns from (c - 1) * 8 in ConFont, so code 1 starts at
  // column 0 and code 255 ends at column 2039. That matches the width of 2040 checked below, and
  // code 0 has no cell.
  uint32_t FontPixel(uint8_t code, int cx, int cy) { return ConFont->GetPixel((code - 1) * 8 + cx, cy); }
  // Byte-for-byte equality, size included, so padding and channel order count too.
  bool SamePicture(const TFastDIB& a, const TFastDIB& b) {
    return a.Size == b.Size && std::memcmp(a.Bits, b.Bits, size_t(a.Size)) == 0;
  }
};

TEST_F(TextTest, FontsLoadAsWhiteGlyphsOnBlackAndMarkedGlyphStarts) {
  ASSERT_NE(ConFont, nullptr);
  EXPECT_EQ(ConFont->Width, 2040);
  EXPECT_EQ(ConFont->Height, 16);
  int white = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 2040; ++x) {
      const uint32_t p = ConFont->GetPixel(x, y);
      // Every font pixel is pure black or pure white, with nothing in between.
      ASSERT_TRUE(p == 0 || p == 0xFFFFFF) << x << "," << y;
      white += p != 0;
    }
  EXPECT_GT(white, 5000);
  for (int cx = 0; cx < 8; ++cx)
    for (int cy = 0; cy < 16; ++cy) {
      EXPECT_EQ(FontPixel(' ', cx, cy), 0u);
      EXPECT_EQ(FontPixel(219, cx, cy), 0xFFFFFFu);  // full block
    }
  // GlyphStarts[0] is 0, and from index 1 on the entries strictly increase. GlyphStarts[0] is not
  // compared with GlyphStarts[1]. At GlyphStarts[1], BigFont's top row carries the marker.
  ASSERT_GT(GlyphStarts.size(), 2u);
  EXPECT_EQ(GlyphStarts[0], 0);
  for (size_t i = 2; i < GlyphStarts.size(); ++i) EXPECT_LT(GlyphStarts[i - 1], GlyphStarts[i]);
  EXPECT_EQ(BigFont->GetPixel(GlyphStarts[1], 0), kGlyphStartMarker);
}

TEST_F(TextTest, OneLetterLandsOneLineBelowItsPosition) {
  Text().Print2(10, 20, "A");
  int lit = 0;
  for (int y = 0; y < 384; ++y)
    for (int x = 0; x < 422; ++x) {
      const bool inCell = x >= 10 && x <= 17 && y >= 21 && y <= 36;
      const bool want = inCell && FontPixel('A', x - 10, y - 21) != 0;
      ASSERT_EQ(Lit(x, y), want) << x << "," << y;
      lit += want;
    }
  EXPECT_GT(lit, 10);
}

TEST_F(TextTest, SpacesAndZeroBytesMoveThePenWithoutDrawing) {
  TFastDIB two;
  // The reference puts B one space further on: 30 + 2 * 8 = 46.
  Text().Print2(30, 40, "A");
  Text().Print2(46, 40, "B");
  two.MakeCopy(scene().ImageDib, true);
  // A space and a zero byte each advance the pen 8 pixels without drawing.
  for (const std::string& text : {std::string("A B"), std::string("A\0B", 3)}) {
    scene().ImageDib.ClearRaw(0);
    Text().Print2(30, 40, text);
    EXPECT_TRUE(SamePicture(scene().ImageDib, two));
  }
  scene().ImageDib.ClearRaw(0);
  Text().Print2(30, 40, "");
  // An empty text draws no box either.
  Text().PrintBox(30, 40, "", 0x00FFFFFF);
  for (int y = 0; y < 384; ++y)
    for (int x = 0; x < 422; ++x) ASSERT_FALSE(Lit(x, y));
}

TEST_F(TextTest, BoxCoversOneLineAboveAndBelowTheGlyphs) {
  scene().ImageDib.Clear(kWhite);
  const std::string text = "Hi there";
  Text().PrintBox(45, 170, text, 0);
  const int right = 45 + 8 * int(text.size());
  for (int y = 160; y < 200; ++y)
    for (int x = 40; x < right + 5; ++x) {
      const bool inBox = x >= 45 && x < right && y >= 170 && y <= 187;
      const bool glyph = inBox && y >= 171 && y <= 186 && text[size_t((x - 45) / 8)] != ' ' &&
                         FontPixel(uint8_t(text[size_t((x - 45) / 8)]), (x - 45) % 8, y - 171) != 0;
      const TPixelColor want = !inBox ? kWhite : glyph ? kWhite : 0;
      ASSERT_EQ(At(scene().ImageDib, x, y), want) << x << "," << y;
    }
}

// Centred texts land where the plain text at the computed position lands.
TEST_F(TextTest, CentredTextStartsWhereTheHalfDifferenceSays) {
  const std::string long43(43, 'x');
  struct Case {
    std::function<void()> centred;
    int x;
    std::string text;
  };
  // The expected x values are worked out from the half difference. In the 422-wide picture, 43
  // cells give (422 - 344) / 2 = 39 and one cell gives (422 - 8) / 2 = 207. Within 41..221, 16
  // cells give 41 + (180 - 128) / 2 = 67. Within 100..120, 21 cells give 100 + (20 - 168) / 2 =
  // 26, so text wider than its span starts left of it.
  const Case cases[] = {
      {[&] { Text().PrintCentered(100, long43); }, 39, long43},
      {[&] { Text().PrintCentered(100, "x"); }, 207, "x"},
      {[&] { Text().PrintCenteredIn(41, 221, 100, "To play Nibbles,"); }, 67, "To play Nibbles,"},
      {[&] { Text().PrintCenteredIn(100, 120, 100, "far too wide for this"); }, 26, "far too wide for this"},
  };
  for (const Case& c : cases) {
    scene().ImageDib.ClearRaw(0);
    c.centred();
    TFastDIB centred;
    centred.MakeCopy(scene().ImageDib, true);
    scene().ImageDib.ClearRaw(0);
    Text().Print2(c.x, 100, c.text);
    EXPECT_TRUE(SamePicture(scene().ImageDib, centred)) << c.text;
  }
  scene().ImageDib.ClearRaw(0);
  Text().PrintBoxCentered(230, 330, 206, std::string(13, ' '), MakeColorRef(0, 0, 255));
  EXPECT_EQ(At(scene().ImageDib, 228, 206), MakePixelColor(0, 0, 255));
  EXPECT_EQ(At(scene().ImageDib, 331, 223), MakePixelColor(0, 0, 255));
  EXPECT_EQ(At(scene().ImageDib, 227, 206), 0u);
  EXPECT_EQ(At(scene().ImageDib, 332, 206), 0u);
}

TEST_F(TextTest, DrawingTwiceGivesTheSamePictureAsOnce) {
  // Glyphs overwrite rather than combine, so a second identical print changes no byte.
  Text().Print2(12, 34, "twice \xB0\xDB");
  TFastDIB once;
  once.MakeCopy(scene().ImageDib, true);
  Text().Print2(12, 34, "twice \xB0\xDB");
  EXPECT_TRUE(SamePicture(scene().ImageDib, once));
}

// Every format, every code and positions hanging over every edge: the fast
// glyph path writes exactly what the per-pixel definition writes, and nothing
// outside the target. The font here has coloured pixels, so the channel order
// of the definition shows too.
TEST_F(TextTest, FastGlyphPathEqualsThePixelByPixelDefinition) {
  // The font is replaced with pseudo-random colours, about a third of them black. The | 0x10 keeps
  // every other pixel non-zero, so a lit pixel never turns black by accident.
  for (int x = 0; x < 2040; ++x)
    for (int y = 0; y < 16; ++y) {
      const uint32_t h = uint32_t(x * 2654435761u) ^ uint32_t(y * 40503u);
      ConFont->SetPixel(x, y, (h >> 7) % 3 == 0 ? 0 : (h & 0xFFFFFF) | 0x10);
    }
  // The targets are 8-bit palette, 16-bit 555 and 565 masks, 24-bit, plain 32-bit, and 32-bit with
  // explicit 8-8-8 fields. Only the mask formats go through SetSizeEx.
  struct Target {
    const char* name;
    uint8_t bpp, r, g, b;
  } targets[] = {{"8", 8, 0, 0, 0},   {"555", 16, 5, 5, 5}, {"565", 16, 5, 6, 5},
                 {"24", 24, 0, 0, 0}, {"32", 32, 0, 0, 0},  {"32 fields", 32, 8, 8, 8}};
  // The positions include negative offsets and offsets past the 41 x 30 size, so glyphs are
  // clipped on every side as well as drawn whole.
  const int positions[][2] = {{0, 0}, {-5, -9}, {37, 20}, {35, 22}, {-8, 10}, {40, 28}, {20, -17}};
  for (const Target& t : targets) {
    for (int frameHeight : {30, 24}) {  // the frame may be lower than the picture
      TFastDIB fast, plain;
      auto size = [&](TFastDIB& s) {
        if (t.bpp == 16 || (t.bpp == 32 && t.r)) s.SetSizeEx(41, frameHeight, t.bpp, t.r, t.g, t.b);
        else s.SetSize(41, frameHeight, t.bpp);
        if (t.bpp == 8) s.FillColors(0, 255, {{0, 0, 0}, {255, 255, 255}});
      };
      size(fast);
      size(plain);
      // The picture stays 41 x 30 while a target may be 24 lines high, so the target's own height
      // must bound the writes.
      scene().ImageDib.SetSize(41, 30, 24);
      // Glyphs pile up across positions and codes in both targets. The targets are compared after
      // each code, so the first code that differs is reported.
      for (int code = 0; code < 256; ++code) {
        for (const auto& p : positions) {
          Text().DrawGlyph(fast, p[0], p[1], uint8_t(code));
          Text().DrawGlyphReference(plain, p[0], p[1], uint8_t(code));
        }
        ASSERT_TRUE(SamePicture(fast, plain)) << t.name << " height " << frameHeight << " code " << code;
      }
    }
  }
}

TEST_F(TextTest, TextPastTheEdgesIsClipped) {
  scene().ImageDib.SetSize(50, 20, 16);
  Text().Print2(-100, -8, std::string(40, '\xDB'));
  Text().Print2(45, 15, "\xDB\xDB");
  Text().PrintCentered(200, "below the picture");
  // Full blocks: exactly the cells' visible parts are white.
  // The first text's cells cover display lines -7 .. 8.
  EXPECT_EQ(scene().ImageDib.GetPixel(19, 0), kWhite);
  EXPECT_EQ(scene().ImageDib.GetPixel(19 - 8, 49), kWhite);
  EXPECT_EQ(scene().ImageDib.GetPixel(19 - 9, 0), 0u);
  EXPECT_EQ(scene().ImageDib.GetPixel(0, 49), kWhite);  // second text, bottom-right corner
  EXPECT_EQ(scene().ImageDib.GetPixel(0, 44), 0u);
}

TEST(TextFonts, MissingFontFileDrawsNothing) {
  CreatedForm f(false);
  std::filesystem::remove(f.data.File("con_font.bmp"));
  LoadFonts();
  // Without the file, ConFont still exists, but printing leaves every pixel black.
  ASSERT_NE(ConFont, nullptr);
  f->Renderer.ImageDib.SetSize(100, 40, 24);
  TSceneText(f->Renderer).Print2(0, 0, "nothing to see");
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(f->Renderer.ImageDib.GetPixel(y, x), 0u);
  FreeFonts();
}

// Text in the picture stays until it is restored; text on the frame lasts one frame.
// The screens bring the fonts and the scene pictures in with the settings
// window's creation and take them out with its end.
TEST(TextInTheScene, FontsAndPicturesComeWithTheCreation) {
  CreatedForm f(false);
  InstallScreens(f->Renderer, {});
  // Installing the screens alone loads no fonts. DoCreate brings them in, and DoDestroy removes
  // them.
  EXPECT_EQ(ConFont, nullptr);
  f->DoCreate();
  ASSERT_NE(ScrollPic, nullptr);
  EXPECT_EQ(ScrollPic->Width, 23);
  ASSERT_NE(ArrowBitmaps[8], nullptr);
  EXPECT_EQ(ArrowBitmaps[8]->Width, 24);
  // Slot 0 of ArrowBitmaps holds an empty bitmap, while slot 8 holds a 24-wide arrow.
  EXPECT_EQ(ArrowBitmaps[0]->Width, 0);
  ASSERT_NE(ConFont, nullptr);
  EXPECT_GT(GlyphStarts.size(), 50u);
  f->DoDestroy();
  EXPECT_EQ(ConFont, nullptr);
  EXPECT_EQ(ScrollPic, nullptr);
  f.form.reset();
}

TEST(TextInTheScene, PictureTextPersistsFrameTextDoesNot) {
  CreatedForm f(false);
  InstallScreens(f->Renderer, {});
  f->DoCreate();
  TBumpForm& form = *f.form;
  TSceneText text(form.Renderer);
  // Add blending lets the picture show in the rendered frame, so text carved into the picture
  // changes FrameDib.
  form.BlendBox.SetItemIndex(2);  // Add: the picture shows through
  form.Render(211, 192);
  TFastDIB clean;
  clean.MakeCopy(form.Renderer.FrameDib, true);
  auto frameDiffers = [&] { return std::memcmp(form.Renderer.FrameDib.Bits, clean.Bits, size_t(clean.Size)) != 0; };
  text.PrintFrame(50, 50, "flat");
  EXPECT_TRUE(frameDiffers());
  // The next render rebuilds the frame, so the frame text is gone.
  form.Render(211, 192);
  EXPECT_FALSE(frameDiffers());
  text.Print2(50, 50, "carved");
  form.Render(211, 192);
  EXPECT_TRUE(frameDiffers());
  // Text in ImageDib survives every render until RestoreImage puts the clean picture back.
  form.Render(211, 192);
  EXPECT_TRUE(frameDiffers());
  text.RestoreImage();
  form.Render(211, 192);
  EXPECT_FALSE(frameDiffers());
}

}  // namespace
