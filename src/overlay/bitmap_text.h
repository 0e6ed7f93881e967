// Bitmap-font text drawn into the scene. The operations are methods of the
// settings window (bump/bump_form.h), which owns the picture (ImageDib, lit by
// the renderer) and the frame (FrameDib, drawn flat); this header names the
// font layout they share with the screens.
#pragma once

#include <cstdint>

#include "bump/bump_form.h"

// The console font: 8 x 16 cells side by side, code c (1..255) at column (c - 1) * 8.
constexpr int32_t kGlyphWidth = 8;
constexpr int32_t kGlyphHeight = 16;
// Width of the main window's scene pictures, across which PrintCentered centres.
constexpr int32_t kSceneWidth = 422;
// Marker colour of the proportional font's glyph starts (0x00RRGGBB).
constexpr uint32_t kGlyphStartMarker = 0xFF00FF;
