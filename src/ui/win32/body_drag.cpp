/*
 * Follows one press on a window's body through Press, Move and Release or Cancel. The press
 * becomes a drag once it passes the slack and the caller's check allows it, and Move then reports
 * the window position that keeps the pressed client point under the pointer.
 */
#include "ui/win32/body_drag.h"

#include <cstdlib>

namespace ui::win32 {

void BodyDrag::Press(int client_x, int client_y, int screen_x, int screen_y) {
  pressed_ = true;
  dragging_ = false;
  client_x_ = client_x;
  client_y_ = client_y;
  screen_x_ = screen_x;
  screen_y_ = screen_y;
}

BodyDrag::Step BodyDrag::Move(int screen_x, int screen_y, const std::function<bool()>& allowed, int& left, int& top) {
  if (!pressed_) return Step::None;
  Step step = Step::Moved;
  if (!dragging_) {
    // The slack is checked per axis from the press point: with kSlack 2, a move of (2, 2) stays a
    // click and (3, 0) goes on towards a drag.
    if (std::abs(screen_x - screen_x_) <= kSlack && std::abs(screen_y - screen_y_) <= kSlack) return Step::None;
    if (allowed && !allowed()) {
      pressed_ = false;
      return Step::Refused;
    }
    dragging_ = true;
    step = Step::Began;
  }
  // The point held stays under the pointer.
  left = screen_x - client_x_;
  // Pressed at client (10, 5) with the pointer now at screen (300, 200), the window's top-left
  // becomes (290, 195).
  top = screen_y - client_y_;
  return step;
}

bool BodyDrag::Release() {
  const bool was_dragging = pressed_ && dragging_;
  pressed_ = false;
  dragging_ = false;
  return was_dragging;
}

void BodyDrag::Cancel() {
  pressed_ = false;
  dragging_ = false;
}

}  // namespace ui::win32
