/*
 * Turns rows of pixel runs into region rectangles, either one per run or merged down consecutive
 * rows, and copies button pictures onto a frame while skipping pixels whose shape pixel matches
 * the key colour. The Picture overload of DrawPictureKeyed checks its target and hands the pixel
 * buffer to the buffer overload, which clips once per row.
 */
#include "ui/win32/window_shape.h"

#include <algorithm>

namespace ui::win32 {

std::vector<ShapeRect> ShapeRectsOnePerRun(const std::vector<Run>& runs) {
  std::vector<ShapeRect> rects;
  rects.reserve(runs.size());
  for (const Run& r : runs) rects.push_back(ShapeRect{r.X, r.Y, r.X + r.Length, r.Y + 1});
  return rects;
}

std::vector<ShapeRect> ShapeRectsMerged(const std::vector<Run>& runs) {
  std::vector<ShapeRect> rects;
  // Rectangles that reach down to the row before the current one, left to right.
  std::vector<size_t> open, next_open;
  size_t i = 0;
  while (i < runs.size()) {
    const int y = runs[i].Y;
    next_open.clear();
    size_t o = 0;
    for (; i < runs.size() && runs[i].Y == y; ++i) {
      const Run& r = runs[i];
      while (o < open.size() && (rects[open[o]].Left < r.X || rects[open[o]].Bottom != y)) ++o;
      // Only identical columns extend: runs (2,len 3) on rows 0 and 1 give [2,5)x[0,2), while a
      // run (2,len 4) on row 1 starts its own rectangle.
      if (o < open.size() && rects[open[o]].Left == r.X && rects[open[o]].Right == r.X + r.Length) {
        rects[open[o]].Bottom = y + 1;
        next_open.push_back(open[o]);
        ++o;
      } else {
        rects.push_back(ShapeRect{r.X, y, r.X + r.Length, y + 1});
        next_open.push_back(rects.size() - 1);
      }
    }
    std::swap(open, next_open);
  }
  return rects;
}

namespace {

bool Complete(const Picture& p) {
  // Negative sizes count as zero, so a picture with fewer pixels than Width*Height is refused
  // before any row is read.
  return p.Pixels.size() >= static_cast<size_t>(std::max(p.Width, 0)) * static_cast<size_t>(std::max(p.Height, 0));
}

bool Usable(const Picture& into, const Picture& from, const Picture& shape) {
  return Complete(into) && Complete(from) && Complete(shape) && shape.Width == from.Width &&
         shape.Height == from.Height;
}

}  // namespace

void DrawPictureKeyed(Picture& into, const Picture& from, const Picture& shape, uint32_t key, int x, int y) {
  if (!Complete(into)) return;
  DrawPictureKeyed(into.Pixels.data(), into.Width, into.Height, from, shape, key, x, y);
}

void DrawPictureKeyed(uint32_t* into, int width, int height, const Picture& from, const Picture& shape, uint32_t key,
                      int x, int y) {
  if (!into || width <= 0 || height <= 0 || !Usable(from, from, shape)) return;
  // Alpha bits are ignored on both sides of the comparison.
  key &= 0x00FFFFFFu;
  // Clip bounds in source columns: x=-3 into width 10 with from.Width 8 copies columns 3 to 7.
  const int x0 = std::max(0, -x), y0 = std::max(0, -y);
  const int x1 = std::min(from.Width, width - x), y1 = std::min(from.Height, height - y);
  for (int row = y0; row < y1; ++row) {
    const uint32_t* src = from.Row(row);
    const uint32_t* mask = shape.Row(row);
    uint32_t* dst = into + static_cast<size_t>(row + y) * static_cast<size_t>(width) + x;
    for (int col = x0; col < x1; ++col)
      if ((mask[col] & 0x00FFFFFFu) != key) dst[col] = src[col];
  }
}

void DrawPictureKeyedPlain(Picture& into, const Picture& from, const Picture& shape, uint32_t key, int x, int y) {
  if (!Usable(into, from, shape)) return;
  for (int row = 0; row < from.Height; ++row)
    for (int col = 0; col < from.Width; ++col)
      if ((shape.At(col, row) & 0x00FFFFFFu) != (key & 0x00FFFFFFu)) into.Set(x + col, y + row, from.At(col, row));
}

}  // namespace ui::win32
