// Moving a window by its body: a left press on the window's own surface becomes a drag
// once the pointer has moved a few pixels, unless the form keeps the press for itself
// (Allowed answers false, e.g. while a scroll thumb is held). Screen coordinates in,
// the window's new top-left out; the window code only carries them out.
#pragma once

#include <functional>

namespace ui::win32 {

class BodyDrag {
 public:
  // What a move of the held pointer means.
  enum class Step {
    None,     // no press, or still within the slack: the form sees the move
    Refused,  // the form keeps this press; it sees the move, and no drag follows
    Began,    // the press became a drag: the form sees its release now, the window moves
    Moved,    // a drag goes on: the window moves
  };

  // A few pixels of slack so that a click with a shaky hand stays a click.
  static constexpr int kSlack = 2;

  void Press(int client_x, int client_y, int screen_x, int screen_y);
  // `allowed` is asked once, when the slack is first exceeded; empty means always.
  Step Move(int screen_x, int screen_y, const std::function<bool()>& allowed, int& left, int& top);
  // Ends the press; true when it had become a drag (the form saw its release already).
  bool Release();
  // The press is gone without a release (capture lost, window hidden).
  void Cancel();

  bool Pressed() const { return pressed_; }
  bool Dragging() const { return dragging_; }

 private:
  bool pressed_ = false;
  bool dragging_ = false;
  int client_x_ = 0, client_y_ = 0;
  int screen_x_ = 0, screen_y_ = 0;
};

}  // namespace ui::win32
