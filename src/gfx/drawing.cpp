// Pens, brushes and lines drawn straight into the pixels, in display coordinates
// (y = 0 at the top), with the conventions of the classic drawing API: 1-pixel
// lines that leave out their end point, rectangles that leave out their right
// and bottom edges.
#include <algorithm>
#include <cstdlib>

#include "gfx/fastdib.h"

void TFastDIB::SetPen(int32_t Style, int32_t PenWidth, COLORREF Color) { Pen = TPen{Style, PenWidth, Color}; }

void TFastDIB::SetBrush(int32_t Style, int32_t Hatch, COLORREF Color) { Brush = TBrush{Style, Hatch, Color}; }

void TFastDIB::FillRect(const TRect& Rect) {
  if (Brush.Style == gdi::BS_NULL) return;
  TPixelColor color = PixelFromColorRef(Brush.Color);
  int32_t left = std::max(Rect.Left, 0), right = std::min(Rect.Right, Width);
  int32_t top = std::max(Rect.Top, 0), bottom = std::min(Rect.Bottom, AbsHeight);
  for (int32_t y = top; y < bottom; ++y) {
    int32_t memoryRow = Height > 0 ? AbsHeight - 1 - y : y;
    for (int32_t x = left; x < right; ++x) SetPixel(memoryRow, x, color);
  }
}

void TFastDIB::MoveTo(int32_t X, int32_t Y) {
  PenX = X;
  PenY = Y;
}

void TFastDIB::OutlineRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  MoveTo(Left, Top);
  LineTo(Left, Bottom);
  LineTo(Right, Bottom);
  LineTo(Right, Top);
  LineTo(Left, Top);
}

void TFastDIB::LineTo(int32_t X, int32_t Y) {
  if (Pen.Style != gdi::PS_NULL) {
    TPixelColor color = PixelFromColorRef(Pen.Color);
    // Bresenham over 64-bit values: far-away end points cannot overflow.
    int64_t x = PenX, y = PenY;
    const int64_t dx = std::llabs(int64_t(X) - x), dy = -std::llabs(int64_t(Y) - y);
    const int64_t sx = x < X ? 1 : -1, sy = y < Y ? 1 : -1;
    int64_t err = dx + dy;
    while (x != X || y != Y) {
      if (x >= 0 && y >= 0 && x < Width && y < AbsHeight)
        SetPixel(int32_t(Height > 0 ? AbsHeight - 1 - y : y), int32_t(x), color);
      int64_t e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  }
  PenX = X;
  PenY = Y;
}
