/*
 * Turns the raw fields of Win32 mouse and key messages into the form's shift state, button, point,
 * wheel delta and key number. Each function maps integers to integers and calls nothing in the
 * system, so each result follows from its arguments alone.
 */
#include "ui/win32/input_mapping.h"

namespace ui::win32 {

TShiftState ShiftFromMouseKeys(unsigned mk_flags, bool alt_down) {
  TShiftState s = 0;
  if (mk_flags & kMkShift) s |= ssShift;
  if (mk_flags & kMkControl) s |= ssCtrl;
  if (alt_down) s |= ssAlt;
  if (mk_flags & kMkLeft) s |= ssLeft;
  if (mk_flags & kMkRight) s |= ssRight;
  if (mk_flags & kMkMiddle) s |= ssMiddle;
  return s;
}

TShiftState ShiftFromKeysDown(const KeysDown& keys) {
  TShiftState s = 0;
  if (keys.Shift) s |= ssShift;
  if (keys.Ctrl) s |= ssCtrl;
  if (keys.Alt) s |= ssAlt;
  if (keys.Left) s |= ssLeft;
  if (keys.Right) s |= ssRight;
  if (keys.Middle) s |= ssMiddle;
  return s;
}

void PointFromLParam(intptr_t lparam, int& x, int& y) {
  // The low word is x and the high word y; each is cast to int16_t, so a low word of 0xFFF6 from a
  // captured pointer gives x = -10, not 65526.
  const auto bits = static_cast<uint32_t>(static_cast<uintptr_t>(lparam));
  x = static_cast<int16_t>(bits & 0xFFFF);
  y = static_cast<int16_t>(bits >> 16);
}

int WheelDeltaFromWParam(uintptr_t wparam) {
  // Only the high word carries the delta; a high word of 0xFF88 reads as -120, one notch toward
  // the user.
  return static_cast<int16_t>((static_cast<uint32_t>(wparam) >> 16) & 0xFFFF);
}

bool ButtonFromMessage(unsigned message, ButtonMessage& out) {
  switch (message) {
    case 0x0201: out = {TMouseButton::mbLeft, ssLeft, true}; return true;       // WM_LBUTTONDOWN
    case 0x0202: out = {TMouseButton::mbLeft, ssLeft, false}; return true;      // WM_LBUTTONUP
    case 0x0204: out = {TMouseButton::mbRight, ssRight, true}; return true;     // WM_RBUTTONDOWN
    case 0x0205: out = {TMouseButton::mbRight, ssRight, false}; return true;    // WM_RBUTTONUP
    case 0x0207: out = {TMouseButton::mbMiddle, ssMiddle, true}; return true;   // WM_MBUTTONDOWN
    case 0x0208: out = {TMouseButton::mbMiddle, ssMiddle, false}; return true;  // WM_MBUTTONUP
    default: return false;
  }
}

uint16_t KeyFromVirtualKey(uintptr_t vk) {
  switch (vk) {
    case 0xA0:  // left and right Shift
    case 0xA1: return 16;
    case 0xA2:  // left and right Ctrl
    case 0xA3: return 17;
    case 0xA4:  // left and right Alt
    case 0xA5: return 18;
    default: break;
  }
  // Any other value from 1 to 0xFE passes through unchanged; 0 and wider values give 0.
  if (vk == 0 || vk > 0xFE) return 0;
  return static_cast<uint16_t>(vk);
}

}  // namespace ui::win32
