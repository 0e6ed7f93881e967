#include "ui/win32/body_drag.h"

#include <gtest/gtest.h>

namespace {

using ui::win32::BodyDrag;
using Step = BodyDrag::Step;

TEST(BodyDrag, SlackKeepsAClickAndThenTheHeldPointStaysUnderThePointer) {
  BodyDrag drag;
  int left = -1, top = -1;
  EXPECT_EQ(drag.Move(500, 500, {}, left, top), Step::None);  // nothing pressed
  drag.Press(30, 40, 130, 240);                               // window at (100, 200)
  EXPECT_EQ(drag.Move(132, 238, {}, left, top), Step::None);
  EXPECT_EQ(left, -1);
  EXPECT_EQ(drag.Move(133, 240, {}, left, top), Step::Began);
  EXPECT_EQ(left, 103);
  EXPECT_EQ(top, 200);
  // Back within the slack of the press point: the drag goes on, it does not fall back.
  EXPECT_EQ(drag.Move(130, 240, {}, left, top), Step::Moved);
  EXPECT_EQ(left, 100);
  EXPECT_EQ(drag.Move(90, 100, {}, left, top), Step::Moved);
  EXPECT_EQ(left, 60);
  EXPECT_EQ(top, 60);
  EXPECT_TRUE(drag.Release());
  EXPECT_FALSE(drag.Pressed());
  EXPECT_EQ(drag.Move(0, 0, {}, left, top), Step::None);
}

TEST(BodyDrag, ClickWithoutMovingIsNoDrag) {
  BodyDrag drag;
  drag.Press(1, 1, 11, 11);
  EXPECT_FALSE(drag.Release());
  EXPECT_FALSE(drag.Release());  // a second release of the same press
}

TEST(BodyDrag, FormKeepsThePressWhenNotAllowedAndIsAskedOnce) {
  BodyDrag drag;
  int asked = 0, left = 0, top = 0;
  const auto refuse = [&] {
    ++asked;
    return false;
  };
  drag.Press(5, 5, 105, 105);
  EXPECT_EQ(drag.Move(106, 106, refuse, left, top), Step::None);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(drag.Move(120, 105, refuse, left, top), Step::Refused);
  EXPECT_EQ(drag.Move(150, 105, refuse, left, top), Step::None);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(drag.Release());

  // Allowed once the drag began, it is not asked again while the drag lasts.
  bool allow = true;
  drag.Press(5, 5, 105, 105);
  EXPECT_EQ(drag.Move(
                110, 105, [&] { return allow; }, left, top),
            Step::Began);
  allow = false;
  EXPECT_EQ(drag.Move(
                130, 105, [&] { return allow; }, left, top),
            Step::Moved);
  drag.Cancel();
  EXPECT_FALSE(drag.Release());
}

}  // namespace
