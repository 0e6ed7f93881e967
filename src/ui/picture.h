// A picture as the UI layer passes it around: top-down rows of 0x00RRGGBB pixels.
// Surfaces of any format are converted into this before a control or window shows them,
// so the controls stay free of the graphics library and of GTK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ui {

struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;  // Width * Height, row 0 is the top line

  Picture() = default;
  Picture(int width, int height, uint32_t fill = 0);

  bool Empty() const { return Width <= 0 || Height <= 0; }
  // Pixel at display coordinates; 0 outside the picture.
  uint32_t At(int x, int y) const;
  void Set(int x, int y, uint32_t rgb);  // ignored outside the picture
  uint32_t* Row(int y) { return Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width); }
  const uint32_t* Row(int y) const {
    return Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width);
  }
  bool operator==(const Picture&) const = default;
};

// Copies `from` into `into` with its top-left corner at (x, y); what falls outside `into`
// is left out. A picture with fewer pixels than its size says is ignored.
void DrawPicture(Picture& into, const Picture& from, int x, int y);

// One horizontal run of pixels of a shape: [X, X + Length) on row Y.
struct Run {
  int X = 0;
  int Y = 0;
  int Length = 0;
  bool operator==(const Run&) const = default;
};

// The runs of pixels whose colour is not exactly `key` (0x00RRGGBB), row by row from the top.
// This is the visible part of a window or button cut out of its picture.
std::vector<Run> OpaqueRuns(const Picture& picture, uint32_t key);

}  // namespace ui
