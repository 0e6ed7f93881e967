#include "ui/picture_dib.h"

#include <algorithm>

#include "gfx/fastdib.h"

namespace ui {

Picture PictureFromDib(const TFastDIB& dib) {
  if (!dib.Sized() || dib.Width <= 0 || dib.AbsHeight <= 0) return Picture();
  Picture p(dib.Width, dib.AbsHeight);
  dib.ExportRgb32(p.Pixels.data(), dib.Width * 4);
  return p;
}

void DrawDibOnto(Picture& into, const TFastDIB& dib, int x, int y) {
  if (!dib.Sized() || dib.Width <= 0 || dib.AbsHeight <= 0) return;
  // The whole surface in one go when it fits exactly, the common case of a frame.
  if (x == 0 && y == 0 && dib.Width == into.Width && dib.AbsHeight == into.Height) {
    dib.ExportRgb32(into.Pixels.data(), into.Width * 4);
    return;
  }
  DrawPicture(into, PictureFromDib(dib), x, y);
}

}  // namespace ui
