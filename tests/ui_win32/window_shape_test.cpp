#include "ui/win32/window_shape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using ui::Picture;
using ui::win32::ShapeRect;

constexpr uint32_t kKey = 0xFF00FF;

// Every pixel the rectangles cover, counting overlaps: a region built from overlapping
// rectangles would still be right, but it shows the merge took a row twice.
std::vector<int> Coverage(const std::vector<ShapeRect>& rects, int w, int h) {
  std::vector<int> cover(static_cast<size_t>(w) * h, 0);
  for (const auto& r : rects)
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) ++cover[static_cast<size_t>(y) * w + x];
  return cover;
}

Picture Disc(int w, int h) {
  Picture p(w, h, kKey);
  const int cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) p.Set(x, y, 0x102030);
  return p;
}

// A slab with a notch, a hole, a row left empty and a column that splits runs.
Picture Slab() {
  Picture p(40, 30, kKey);
  for (int y = 2; y < 28; ++y)
    for (int x = 3; x < 37; ++x) p.Set(x, y, 0x3366CC);
  for (int y = 2; y < 8; ++y)
    for (int x = 15; x < 20; ++x) p.Set(x, y, kKey);
  for (int x = 0; x < 40; ++x) p.Set(x, 12, kKey);
  for (int y = 20; y < 24; ++y) p.Set(10, y, kKey);
  return p;
}

// A seeded scatter of pixels: no two rows alike, runs that start and end everywhere.
Picture Scatter(uint32_t seed) {
  Picture p(37, 23, kKey);
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x) {
      seed = seed * 134775813u + 1;
      if ((seed >> 28) < 9) p.Set(x, y, 0x00FFFFFF & seed);
    }
  return p;
}

TEST(WindowShape, MergedRectanglesCoverExactlyTheOpaquePixelsOnce) {
  std::vector<Picture> pictures = {Disc(64, 48), Slab(), Picture(5, 4, 0x123456), Picture(5, 4, kKey)};
  for (uint32_t seed = 1; seed <= 20; ++seed) pictures.push_back(Scatter(seed));
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Picture& p = pictures[i];
    const auto runs = ui::OpaqueRuns(p, kKey);
    const auto plain = ui::win32::ShapeRectsOnePerRun(runs);
    const auto merged = ui::win32::ShapeRectsMerged(runs);
    EXPECT_EQ(Coverage(merged, p.Width, p.Height), Coverage(plain, p.Width, p.Height)) << "picture " << i;
    EXPECT_LE(merged.size(), plain.size()) << "picture " << i;
    for (int c : Coverage(merged, p.Width, p.Height)) ASSERT_LE(c, 1) << "picture " << i;
  }
}

TEST(WindowShape, RepeatedRowsBecomeOneRectangle) {
  EXPECT_EQ(ui::win32::ShapeRectsMerged(ui::OpaqueRuns(Picture(7, 5, 0x1), kKey)),
            (std::vector<ShapeRect>{{0, 0, 7, 5}}));
  // The empty row 12 splits the slab's lower part off; runs that only share their start
  // are not merged.
  const auto merged = ui::win32::ShapeRectsMerged(ui::OpaqueRuns(Slab(), kKey));
  EXPECT_LT(merged.size(), 10u);
  EXPECT_TRUE(ui::win32::ShapeRectsMerged({}).empty());
}

TEST(WindowShape, KeyedDrawingLeavesKeyPixelsAndClipsAtEveryEdge) {
  Picture shape(6, 5, 0xAAAAAA);
  shape.Set(0, 0, kKey);
  shape.Set(5, 4, kKey);
  shape.Set(2, 2, 0x01FF00FF);  // the key colour with a stray top byte is still the key
  Picture from(6, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) from.Set(x, y, 0x010101u * static_cast<uint32_t>(10 * y + x + 1));
  const int places[][2] = {{2, 2}, {-3, 1}, {1, -2}, {6, 4}, {-6, 0}, {10, 10}, {-2, -3}};
  for (const auto& at : places) {
    Picture fast(10, 8, 0x777777), plain(10, 8, 0x777777);
    ui::win32::DrawPictureKeyed(fast, from, shape, kKey, at[0], at[1]);
    ui::win32::DrawPictureKeyedPlain(plain, from, shape, kKey, at[0], at[1]);
    EXPECT_EQ(fast, plain) << at[0] << "," << at[1];
  }
  Picture into(10, 8, 0x777777);
  ui::win32::DrawPictureKeyed(into, from, shape, kKey, 2, 2);
  EXPECT_EQ(into.At(2, 2), 0x777777u);  // shape key at (0, 0)
  EXPECT_EQ(into.At(4, 4), 0x777777u);  // shape key at (2, 2)
  EXPECT_EQ(into.At(3, 2), from.At(1, 0));
  // A shape of another size than the picture is not used at all.
  Picture untouched(10, 8, 0x777777);
  ui::win32::DrawPictureKeyed(untouched, from, Picture(5, 5), kKey, 0, 0);
  EXPECT_EQ(untouched, Picture(10, 8, 0x777777));
}

}  // namespace
