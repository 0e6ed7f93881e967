// A rectangle of the screen in pixels, as the system's window layer reports it.
#pragma once

namespace ui {

struct ScreenArea {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

}  // namespace ui
