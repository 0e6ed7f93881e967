// The per-frame work of the bump-mapped scene: the light lookup displaced by the
// bumpmap's slopes, the blend with the picture, and the generated spot light.
//
// Two ways to compose a frame give the same bytes: the plain one (BumpMap, then
// one of the surface blends) reads like the definition; the fused one does both
// in one pass over the frame and is what the renderer runs every frame.
#pragma once

#include <cstdint>

#include "gfx/fastdib.h"

// Blend modes in the order of the settings window's list.
enum TBlendMode : int32_t {
  bmMultiply = 0,
  bmAverage = 1,
  bmAdd = 2,
  bmDifference = 3,
  bmSubtract = 4,
  bmInverse = 5,
  bmNone = 6,
};

// Fills the square Surface (8, 16, 24 or 32 bits) with a radial spot of the
// given size: 255 at the centre, falling off with the squared distance to 0 at
// Size / 2. 8-bit surfaces get grey indices; the fourth byte of 32-bit pixels is
// left as it was.
void SpotLight(TFastDIB& Surface, int32_t Size);

// Dst(r, x) := Light at (cy + dy + r - Y, cx + dx + x - X), where (dx, dy) are the
// signed slope bytes of Bump at (r, x) and (cx, cy) the light map's centre; black
// where that falls outside the light map (row 0 and column 0 of the light map
// are never read). X is a column, Y a memory row. Light is 8-bit grey (spread
// over the three channels) or in Dst's format; any other light format is
// converted pixel by pixel. Parts of the frame that Bump does not cover take
// no slope. Dst must have 16, 24 or 32 bits per pixel.
void BumpMap(TFastDIB& Dst, const TFastDIB& Bump, const TFastDIB& Light, int32_t X, int32_t Y);

// Blends the lit frame with the picture in place: Frame := Mode(Image, Frame)
// through the surface blends (Inverse is Frame - Image, None leaves the frame;
// an unknown mode does nothing).
void BlendFrame(TFastDIB& Frame, const TFastDIB& Image, int32_t Mode);

// One frame the plain way: BumpMap, then BlendFrame. Frame must already have
// Image's size and format.
void ComposeFrameReference(TFastDIB& Frame, const TFastDIB& Image, const TFastDIB& Bump, const TFastDIB& Light,
                           int32_t X, int32_t Y, int32_t Mode);

// The same frame in one pass; falls back to the plain way for formats it has no
// kernel for. No allocation.
void ComposeFrame(TFastDIB& Frame, const TFastDIB& Image, const TFastDIB& Bump, const TFastDIB& Light, int32_t X,
                  int32_t Y, int32_t Mode);

// The cheapest pass that reads the same inputs (slope, displaced light pixel,
// picture) and writes every frame pixel: the floor the benchmark measures the
// renderer against. Its pixels mean nothing.
void CopyFloorFrame(TFastDIB& Frame, const TFastDIB& Image, const TFastDIB& Bump, const TFastDIB& Light, int32_t X,
                    int32_t Y);

// Keeps light positions far outside any picture from overflowing the 32-bit
// address arithmetic; the result is the same (everything is out of reach).
int32_t ClampLightCoordinate(int64_t V);
