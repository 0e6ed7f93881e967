#include "ui/picture.h"

#include <gtest/gtest.h>

namespace {

using ui::Picture;

constexpr uint32_t kKey = 0xFF00FF;

TEST(OpaqueRuns, CutsExactlyTheKeyColour) {
  // Row 0: key, two body pixels, key. Row 1: all key. Row 2: a near-key pixel is body,
  // the key's alpha byte is ignored, and runs touch both edges.
  Picture p(4, 3, kKey);
  p.Set(1, 0, 0x123456);
  p.Set(2, 0, 0x000000);
  p.Set(0, 2, 0xFE00FF);
  p.Set(1, 2, 0xFF00FF | 0xFF000000u);
  p.Set(2, 2, 0x010101);
  p.Set(3, 2, 0x020202);
  const std::vector<ui::Run> expect = {{1, 0, 2}, {0, 2, 1}, {2, 2, 2}};
  EXPECT_EQ(ui::OpaqueRuns(p, kKey), expect);
}

TEST(OpaqueRuns, EmptyOrShortPicturesGiveNoRuns) {
  EXPECT_TRUE(ui::OpaqueRuns(Picture(), kKey).empty());
  Picture broken(10, 10);
  broken.Pixels.resize(5);  // fewer pixels than the size says
  EXPECT_TRUE(ui::OpaqueRuns(broken, kKey).empty());
  EXPECT_EQ(Picture(2, 2, 7).At(5, 5), 0u);
}

TEST(DrawPicture, ClipsAtEveryEdgeAndIgnoresBrokenPictures) {
  Picture from(3, 2);
  for (int i = 0; i < 6; ++i) from.Pixels[static_cast<size_t>(i)] = 0x100u + static_cast<uint32_t>(i);
  for (int dx = -4; dx <= 5; ++dx)
    for (int dy = -3; dy <= 4; ++dy) {
      Picture into(4, 3, 7);
      ui::DrawPicture(into, from, dx, dy);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
          const bool inside = x - dx >= 0 && y - dy >= 0 && x - dx < 3 && y - dy < 2;
          ASSERT_EQ(into.At(x, y), inside ? from.At(x - dx, y - dy) : 7u) << dx << "," << dy;
        }
    }
  Picture broken(3, 2);
  broken.Pixels.resize(2);
  Picture into(4, 3, 7);
  ui::DrawPicture(into, broken, 0, 0);
  EXPECT_EQ(into, Picture(4, 3, 7));
}

}  // namespace
