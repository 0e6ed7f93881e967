// Pixel-format conversion between surfaces of the same size.
#pragma once

#include "gfx/fastdib.h"

// Dst's pixels become Src's in Dst's format (16, 24 or 32 bits). Dst must already
// have Src's width and height; it is never resized and its palette is untouched.
// Surfaces of different sizes are refused (nothing happens).
void ConvertCopy(const TFastDIB& Src, TFastDIB& Dst);
