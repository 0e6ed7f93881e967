// What Win32 mouse and key messages carry, turned into the form's terms: the shift state,
// the button, client coordinates and wheel steps. Kept apart from the window code so that
// the bit fiddling is tested anywhere.
#pragma once

#include <cstdint>

#include "ui/form.h"

namespace ui::win32 {

// The key flags of a mouse message's wParam (the MK_ values).
enum : unsigned {
  kMkLeft = 0x0001,
  kMkRight = 0x0002,
  kMkShift = 0x0004,
  kMkControl = 0x0008,
  kMkMiddle = 0x0010,
};

// A mouse message's flags say nothing of Alt; the caller asks the keyboard for it.
TShiftState ShiftFromMouseKeys(unsigned mk_flags, bool alt_down);

// The keyboard and mouse buttons as the key state calls report them.
struct KeysDown {
  bool Shift = false, Ctrl = false, Alt = false;
  bool Left = false, Right = false, Middle = false;
};
TShiftState ShiftFromKeysDown(const KeysDown& keys);

// The point of a mouse message's lParam: two signed 16-bit values. While the mouse is
// captured (a drag, a held button) the pointer may be left of or above the window, and
// those coordinates are negative, not 65535.
void PointFromLParam(intptr_t lparam, int& x, int& y);

// The wheel's turn from WM_MOUSEWHEEL's wParam: positive away from the user, 120 a notch.
int WheelDeltaFromWParam(uintptr_t wparam);

// The button and press/release of a button message; false for other messages.
struct ButtonMessage {
  TMouseButton Button = TMouseButton::mbLeft;
  TShiftState Flag = ssLeft;
  bool Down = true;
};
bool ButtonFromMessage(unsigned message, ButtonMessage& out);

// The key number the form sees for a WM_KEYDOWN's virtual key: the framework used the
// system's own numbers, except that the left and right modifier keys count as one.
// 0 for values outside the key range.
uint16_t KeyFromVirtualKey(uintptr_t vk);

}  // namespace ui::win32
