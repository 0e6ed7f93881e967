// A window's shape and its image buttons, worked out on pixels before any Win32 call: the
// rectangles a region is made of, and a button picture drawn onto the frame with its
// key-coloured pixels left out.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/picture.h"

namespace ui::win32 {

// [Left, Right) x [Top, Bottom), as a region's rectangles are given.
struct ShapeRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const ShapeRect&) const = default;
};

// One rectangle per run: the plain form, which the merged one must cover exactly.
std::vector<ShapeRect> ShapeRectsOnePerRun(const std::vector<Run>& runs);
// Runs with the same columns on consecutive rows become one taller rectangle. A picture's
// outline mostly repeats from row to row, so a region of a few hundred rectangles is made
// of far fewer, which the system combines faster. `runs` come row by row from the top.
std::vector<ShapeRect> ShapeRectsMerged(const std::vector<Run>& runs);

// Copies the pixels of `from` whose pixel in `shape` is not the key colour onto `into` at
// (x, y), clipped to `into`. `shape` is the picture that gives the button its outline (the
// up picture, also while the down one shows); the same size as `from`.
void DrawPictureKeyed(Picture& into, const Picture& from, const Picture& shape, uint32_t key, int x, int y);
// The same onto top-down rows of `width` pixels that are not a Picture (a DIB section's bits).
void DrawPictureKeyed(uint32_t* into, int width, int height, const Picture& from, const Picture& shape, uint32_t key,
                      int x, int y);
// Pixel by pixel, for tests to hold the row copy to.
void DrawPictureKeyedPlain(Picture& into, const Picture& from, const Picture& shape, uint32_t key, int x, int y);

}  // namespace ui::win32
