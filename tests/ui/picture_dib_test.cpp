/*
 * Checks how a TFastDIB becomes a ui::Picture. Memory rows are stored bottom row first while
 * Picture rows run top-down, so conversion must flip them in every bit depth. It also checks that
 * DrawDibOnto clips at every edge, and that TImageButton takes its shape from the key colour and
 * its clicks from its enabled state.
 */
#include "ui/picture_dib.h"

#include <gtest/gtest.h>

#include "gfx/fastdib.h"
#include "ui/controls.h"

namespace {

// A 3 x 2 surface with distinct pixels, set through memory rows (row 0 is the bottom).
void Fill(TFastDIB& dib) {
  // SetPixel takes the row first. Red is 40 * x, green is 200 - 100 * y, and blue is 8; for
  // example, memory row 1 at x = 2 holds (80, 100, 8).
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) dib.SetPixel(y, x, MakePixelColor(uint8_t(40 * x), uint8_t(200 - 100 * y), 8));
}

TEST(PictureFromDib, UprightInEveryRenderFormat) {
  struct Case {
    const char* what;
    uint8_t bpp, r, g, b;
    // 555 keeps the top 5 bits of each channel (0xF8 per byte), while 565 keeps 6 bits of green
    // (0xFC).
    uint32_t mask;  // the bits each format keeps of 8-bit channels
  };
  const Case cases[] = {
      {"16bit (555)", 16, 5, 5, 5, 0xF8F8F8},
      {"16bit (565)", 16, 5, 6, 5, 0xF8FCF8},
      {"24bit", 24, 8, 8, 8, 0xFFFFFF},
      {"32bit", 32, 8, 8, 8, 0xFFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFastDIB dib;
    if (c.bpp == 16) dib.SetSizeEx(3, 2, 16, c.r, c.g, c.b);
    else dib.SetSize(3, 2, c.bpp);
    Fill(dib);
    const ui::Picture p = ui::PictureFromDib(dib);
    ASSERT_EQ(p.Width, 3);
    ASSERT_EQ(p.Height, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        // Display row y is memory row 1 - y.
        const uint32_t want = MakePixelColor(uint8_t(40 * x), uint8_t(200 - 100 * (1 - y)), 8);
        EXPECT_EQ(p.At(x, y) & c.mask, want & c.mask) << x << "," << y;
      }
  }
  // A DIB that was never sized converts to an empty Picture.
  TFastDIB unsized;
  EXPECT_TRUE(ui::PictureFromDib(unsized).Empty());
}

TEST(DrawDibOnto, ClipsAtEveryEdge) {
  TFastDIB dib;
  dib.SetSize(3, 2, 32);
  Fill(dib);
  const ui::Picture source = ui::PictureFromDib(dib);
  // Offsets run past every side, so fully outside, partly overlapping and fully inside placements
  // are all drawn. Pixels left uncovered must keep the target colour 0x123456.
  for (int dx = -4; dx <= 5; ++dx)
    for (int dy = -3; dy <= 4; ++dy) {
      ui::Picture target(4, 3, 0x123456);
      ui::DrawDibOnto(target, dib, dx, dy);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
          const int sx = x - dx, sy = y - dy;
          const bool inside = sx >= 0 && sy >= 0 && sx < 3 && sy < 2;
          ASSERT_EQ(target.At(x, y), inside ? source.At(sx, sy) : 0x123456u)
              << dx << "," << dy << " at " << x << "," << y;
        }
    }
}

TEST(ImageButton, ShapeFollowsTheKeyColour) {
  ui::TImageButton button;
  // The button's size comes from the up picture. 0xFF00FE is one step off the key, so it is
  // opaque, and HitTest is false for key pixels and for points outside the 4 x 2 bounds.
  ui::Picture up(4, 2, 0xFF00FF);
  up.Set(1, 0, 0x00FF00);
  up.Set(2, 1, 0xFF00FE);  // one step off the key is part of the button
  button.SetPictures(up, ui::Picture(4, 2, 0x0000FF));
  EXPECT_EQ(button.Width(), 4);
  EXPECT_EQ(button.Height(), 2);
  EXPECT_TRUE(button.HitTest(1, 0));
  EXPECT_TRUE(button.HitTest(2, 1));
  EXPECT_FALSE(button.HitTest(0, 0));
  EXPECT_FALSE(button.HitTest(4, 0));
  EXPECT_FALSE(button.HitTest(-1, 1));
  int clicks = 0;
  button.OnClick = [&](ui::TObject* s) { clicks += static_cast<ui::TImageButton*>(s) == &button; };
  // Click fires while the button is enabled. UserClick on a disabled button does not reach
  // OnClick, so the count stays 1, and the sender passed is the button itself.
  button.Click();
  button.SetEnabled(false);
  button.UserClick();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
