/*
 * Tests the pure mappings from Win32 mouse and keyboard message values to the UI layer's shift
 * states, points, wheel deltas, buttons and key codes, so each can be checked without a window.
 */
#include "ui/win32/input_mapping.h"

#include <gtest/gtest.h>

namespace {

using namespace ui::win32;

TEST(InputMapping, ShiftStateFromMouseFlags) {
  struct Case {
    unsigned flags;
    bool alt;
    ui::TShiftState shift;
  } const cases[] = {
      {0, false, 0},
      {kMkLeft, false, ui::ssLeft},
      {kMkRight | kMkShift, false, ui::ssRight | ui::ssShift},
      {kMkMiddle | kMkControl, true, ui::ssMiddle | ui::ssCtrl | ui::ssAlt},
      {0x0020 | 0x0040, false, 0},  // the X buttons have no flag here
  };
  // Alt comes as its own argument and only adds ssAlt to what the flags give.
  for (const auto& c : cases) EXPECT_EQ(ShiftFromMouseKeys(c.flags, c.alt), c.shift) << c.flags;
  EXPECT_EQ(ShiftFromKeysDown({true, true, true, true, true, true}),
            ui::ssShift | ui::ssCtrl | ui::ssAlt | ui::ssLeft | ui::ssRight | ui::ssMiddle);
  EXPECT_EQ(ShiftFromKeysDown({false, true, false, false, false, true}), ui::ssCtrl | ui::ssMiddle);
}

TEST(InputMapping, PointsAreSignedSixteenBitValues) {
  struct Case {
    uint32_t lparam;
    int x, y;
  } const cases[] = {
      {0x00000000u, 0, 0},   {0x00640032u, 50, 100},
      {0xFFFFFFFFu, -1, -1},  // just left of and above the window while captured
      {0x0005FFF6u, -10, 5}, {0x80007FFFu, 32767, -32768},
  };
  for (const auto& c : cases) {
    int x = 0, y = 0;
    // The value is sign-extended first, so each coordinate must come from its own 16-bit half
    // whatever the bits above: 0x0005FFF6 gives x -10 from 0xFFF6 and y 5 from 0x0005.
    PointFromLParam(static_cast<intptr_t>(static_cast<int32_t>(c.lparam)), x, y);
    EXPECT_EQ(x, c.x) << std::hex << c.lparam;
    EXPECT_EQ(y, c.y) << std::hex << c.lparam;
  }
  EXPECT_EQ(WheelDeltaFromWParam(0x00780000u), 120);
  // The delta is the signed high word: 0xFF88 is -120, and the Shift flag in the low word does not
  // change it.
  EXPECT_EQ(WheelDeltaFromWParam(0xFF880000u | ui::win32::kMkShift), -120);
}

TEST(InputMapping, ButtonMessagesAndKeys) {
  ButtonMessage b;
  ASSERT_TRUE(ButtonFromMessage(0x0204, b));  // right button down
  EXPECT_EQ(b.Button, ui::TMouseButton::mbRight);
  EXPECT_EQ(b.Flag, ui::ssRight);
  EXPECT_TRUE(b.Down);
  ASSERT_TRUE(ButtonFromMessage(0x0208, b));  // middle button up
  EXPECT_EQ(b.Button, ui::TMouseButton::mbMiddle);
  EXPECT_FALSE(b.Down);
  EXPECT_FALSE(ButtonFromMessage(0x0200, b));  // a move is no button
  EXPECT_FALSE(ButtonFromMessage(0x0203, b));  // a double click counts through its down

  EXPECT_EQ(KeyFromVirtualKey(0x25), ui::VK_LEFT);
  EXPECT_EQ(KeyFromVirtualKey('A'), 'A');
  EXPECT_EQ(KeyFromVirtualKey(0x70), 112);  // F1
  EXPECT_EQ(KeyFromVirtualKey(0xA1), 16);   // right Shift
  EXPECT_EQ(KeyFromVirtualKey(0xA2), 17);   // left Ctrl
  EXPECT_EQ(KeyFromVirtualKey(0xA5), 18);   // right Alt
  EXPECT_EQ(KeyFromVirtualKey(0), 0);
  EXPECT_EQ(KeyFromVirtualKey(0xFF), 0);
  // Codes 0, 0xFF and anything wider than a byte map to 0; 0x10025 does not fall back to its low
  // byte 0x25 and become VK_LEFT.
  EXPECT_EQ(KeyFromVirtualKey(0x10025), 0);
}

}  // namespace
