// Bilinear resampling and rotation in 16.16 fixed point.
#pragma once

#include "gfx/fastdib.h"

// Src resampled into Dst's size (same bit count; 8, 16, 24 or 32 bits).
void SmoothResize(const TFastDIB& Src, TFastDIB& Dst);
// Sizes Dst, in Src's format and palette, to hold Src rotated by Angle degrees.
void RotateSize(const TFastDIB& Src, TFastDIB& Dst, double Angle);
// Draws Src rotated by Angle degrees about the centres into Dst; pixels that
// fall outside Src keep their value. Smooth is accepted but not used.
void Rotate(const TFastDIB& Src, TFastDIB& Dst, bool Smooth, double Angle);
