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

}  // namespace
