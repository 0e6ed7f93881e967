// Surfaces of the graphics library turned into pictures the UI layer shows.
#pragma once

#include "ui/picture.h"

class TFastDIB;

namespace ui {

// The surface's picture, upright, whatever its format (palette, 16, 24 or 32 bits).
// An unsized surface gives an empty picture.
Picture PictureFromDib(const TFastDIB& dib);

// Copies the surface into `into` with its top-left corner at (x, y); pixels outside
// `into` are left out.
void DrawDibOnto(Picture& into, const TFastDIB& dib, int x, int y);

}  // namespace ui
