#include <gtest/gtest.h>

#include "gfx/fastdib.h"

namespace {

// Display-coordinate reader.
TPixelColor At(const TFastDIB& d, int x, int y) { return d.GetPixel(d.AbsHeight - 1 - y, x); }

int CountColor(const TFastDIB& d, TPixelColor c) {
  int n = 0;
  for (int y = 0; y < d.AbsHeight; ++y)
    for (int x = 0; x < d.Width; ++x) n += At(d, x, y) == c;
  return n;
}

TEST(Drawing, FillRectLeavesOutRightAndBottomEdgesAndClips) {
  TFastDIB d;
  d.SetSize(10, 8, 24);
  d.SetBrush(gdi::BS_SOLID, 0, MakeColorRef(255, 0, 0));  // COLORREF: red in the low byte
  d.FillRect(TRect{2, 1, 5, 3});
  EXPECT_EQ(CountColor(d, 0xFF0000), 6);
  EXPECT_EQ(At(d, 2, 1), 0xFF0000u);
  EXPECT_EQ(At(d, 4, 2), 0xFF0000u);
  EXPECT_EQ(At(d, 5, 2), 0u);
  EXPECT_EQ(At(d, 4, 3), 0u);
  d.FillRect(TRect{-5, -5, 100, 100});
  EXPECT_EQ(CountColor(d, 0xFF0000), 80);
  d.SetBrush(gdi::BS_NULL, 0, 0);
  d.FillRect(TRect{0, 0, 10, 8});
  EXPECT_EQ(CountColor(d, 0xFF0000), 80);
}

TEST(Drawing, LinesLeaveOutTheirEndPointAndMoveThePosition) {
  TFastDIB d;
  d.SetSize(10, 10, 32);
  d.SetPen(gdi::PS_SOLID, 1, MakeColorRef(0, 0, 255));
  d.MoveTo(1, 1);
  d.LineTo(6, 1);
  EXPECT_EQ(CountColor(d, 0x0000FF), 5);
  EXPECT_EQ(At(d, 1, 1), 0x0000FFu);
  EXPECT_EQ(At(d, 6, 1), 0u);
  d.LineTo(6, 4);  // continues from the current position
  EXPECT_EQ(At(d, 6, 1), 0x0000FFu);
  EXPECT_EQ(At(d, 6, 4), 0u);
  EXPECT_EQ(d.PenX, 6);
  EXPECT_EQ(d.PenY, 4);

  TFastDIB diagonal;
  diagonal.SetSize(10, 10, 8);
  diagonal.Colors[1] = TRGBQuad{255, 255, 255, 0};
  diagonal.SetPen(gdi::PS_SOLID, 1, MakeColorRef(255, 255, 255));
  diagonal.MoveTo(-3, -3);  // starts outside: clipped pixel by pixel
  diagonal.LineTo(4, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(diagonal.Rows[size_t(9 - i)][i], 1) << i;
  EXPECT_EQ(diagonal.Rows[5][4], 0);

  TFastDIB shallow;
  shallow.SetSize(10, 4, 24);
  shallow.SetPen(gdi::PS_SOLID, 1, 0xFFFFFF);
  shallow.MoveTo(0, 0);
  shallow.LineTo(8, 2);
  EXPECT_EQ(CountColor(shallow, 0xFFFFFF), 8);  // one pixel per column, end left out
}

TEST(Drawing, NewSurfaceHasDefaultDrawingState) {
  TFastDIB d;
  d.SetSize(4, 4, 24);
  EXPECT_EQ(d.TextColor, 0u);
  EXPECT_EQ(d.BkColor, 0xFFFFFFu);
  EXPECT_EQ(d.BkMode, gdi::OPAQUE);
  EXPECT_EQ(d.Pen.Style, gdi::PS_SOLID);
  EXPECT_EQ(d.Brush.Color, 0xFFFFFFu);
}

TEST(Drawing, TextIsRenderedWithAFallbackFace) {
  TFastDIB d;
  d.SetSize(120, 30, 24);
  d.Clear(0x808080);
  d.TextOut(2, 2, "Hello");
  int32_t w = 0, h = 0;
  d.TextExtent("Hello", w, h);
  EXPECT_GT(w, 20);
  EXPECT_EQ(h, 16);  // default font: a plain sans, 16-pixel cell
  // Opaque white background behind black text, inside the text box only.
  EXPECT_GT(CountColor(d, 0xFFFFFF), 50);
  EXPECT_GT(CountColor(d, 0), 10);
  EXPECT_EQ(At(d, 1, 1), 0x808080u);
  EXPECT_EQ(At(d, 2 + w, 10), 0x808080u);

  // A face that is not installed still draws; transparent mode keeps the ground.
  TFastDIB t;
  t.SetSize(120, 40, 32);
  t.SetFont("Tahoma", 20);
  t.SetBkMode(gdi::TRANSPARENT);
  t.SetTextColor(MakeColorRef(0, 255, 0));
  t.TextOut(0, 0, "Wg\xE9");  // Latin-1 byte on its own is taken as that character
  t.TextExtent("Wg", w, h);
  EXPECT_EQ(h, 20);
  EXPECT_GT(CountColor(t, 0x00FF00), 5);
  EXPECT_EQ(CountColor(t, 0xFFFFFF), 0);
  // Text far outside the surface is clipped away.
  t.TextOut(-1000, 5000, "clipped");
}

}  // namespace
