/*
 * Holds a picture's pixels and offers bounds-checked pixel access, clipped copying of one picture
 * into another, and the split of a picture into horizontal runs of pixels unlike a colour key. Row
 * addresses a row without any check and assumes Pixels holds at least Width*Height entries, so the
 * functions that walk whole rows first check that count.
 */
#include "ui/picture.h"

#include <algorithm>

namespace ui {

// Negative sizes clamp to 0 before Pixels is sized from them, so a picture of (-3, 5) is empty and
// holds no pixels.
Picture::Picture(int width, int height, uint32_t fill)
    : Width(width > 0 ? width : 0),
      Height(height > 0 ? height : 0),
      Pixels(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height), fill) {}

uint32_t Picture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
  return Row(y)[x];
}

void Picture::Set(int x, int y, uint32_t rgb) {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return;
  Row(y)[x] = rgb;
}

void DrawPicture(Picture& into, const Picture& from, int x, int y) {
  const auto complete = [](const Picture& p) {
    return p.Pixels.size() >=
           static_cast<std::size_t>(std::max(p.Width, 0)) * static_cast<std::size_t>(std::max(p.Height, 0));
  };
  if (!complete(into) || !complete(from)) return;
  const int x0 = std::max(0, -x), y0 = std::max(0, -y);
  // The clip window is in source coordinates: drawing a 10-wide picture at x = -4 into an 8-wide
  // one gives x0 = 4 and x1 = min(10, 12) = 10, so source columns 4..9 land at destination columns
  // 0..5.
  const int x1 = std::min(from.Width, into.Width - x), y1 = std::min(from.Height, into.Height - y);
  if (x0 >= x1 || y0 >= y1) return;  // entirely outside
  for (int row = y0; row < y1; ++row) std::copy(from.Row(row) + x0, from.Row(row) + x1, into.Row(row + y) + x + x0);
}

std::vector<Run> OpaqueRuns(const Picture& picture, uint32_t key) {
  std::vector<Run> runs;
  if (picture.Empty() ||
      picture.Pixels.size() < static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height))
    return runs;
  // The top byte is dropped on both sides, so a key or pixel with bits above 0x00FFFFFF still
  // compares by colour only.
  key &= 0x00FFFFFFu;
  for (int y = 0; y < picture.Height; ++y) {
    const uint32_t* row = picture.Row(y);
    int x = 0;
    // Each pass skips key-coloured pixels, then takes the following run of other colours; a row
    // made only of key pixels adds no run.
    while (x < picture.Width) {
      while (x < picture.Width && (row[x] & 0x00FFFFFFu) == key) ++x;
      const int start = x;
      while (x < picture.Width && (row[x] & 0x00FFFFFFu) != key) ++x;
      if (x > start) runs.push_back(Run{start, y, x - start});
    }
  }
  return runs;
}

}  // namespace ui
