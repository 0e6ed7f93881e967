// Bitmap-font text drawn into the scene: the fonts, and the text operations
// that write glyphs into the renderer's picture (ImageDib, lit by the renderer)
// or its frame (FrameDib, drawn flat).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bump/bump_renderer.h"
#include "gfx/bitmap64.h"
#include "gfx/fastdib.h"

// The console font: 8 x 16 cells side by side, code c (1..255) at column (c - 1) * 8.
constexpr int32_t kGlyphWidth = 8;
constexpr int32_t kGlyphHeight = 16;
// Width of the main window's scene pictures, across which PrintCentered centres.
constexpr int32_t kSceneWidth = 422;
// Marker colour of the proportional font's glyph starts (0x00RRGGBB).
constexpr uint32_t kGlyphStartMarker = 0xFF00FF;

// The 8 x 16 console font (255 cells for codes 1..255) and the proportional font
// with the first column of each glyph in GlyphStarts[1..]; GlyphStarts[0] is unused.
extern TBitmap64* ConFont;
extern TBitmap64* BigFont;
extern std::vector<uint16_t> GlyphStarts;

// The font pictures from the data folder (AppDir); FreeFonts releases them.
void LoadFonts();
void FreeFonts();

// Text on the renderer's surfaces, in display coordinates of the picture (Y from
// the top). Pixels outside the target are simply not written.
class TSceneText {
 public:
  explicit TSceneText(TBumpRenderer& Scene) : scene_(Scene) {}

  void DrawGlyph(TFastDIB& Target, int32_t X, int32_t Y, uint8_t Code);
  // The definition pixel by pixel: one font read and one SetPixel per cell pixel.
  void DrawGlyphReference(TFastDIB& Target, int32_t X, int32_t Y, uint8_t Code);
  // Into the picture.
  void Print2(int32_t X, int32_t Y, const std::string& Text);
  // Into the frame.
  void PrintFrame(int32_t X, int32_t Y, const std::string& Text);
  // Into the picture on a box of Color as wide as the text.
  void PrintBox(int32_t X, int32_t Y, const std::string& Text, COLORREF Color);
  void PrintCentered(int32_t Y, const std::string& Text);
  void PrintCenteredIn(int32_t X1, int32_t X2, int32_t Y, const std::string& Text);
  void PrintBoxCentered(int32_t X1, int32_t X2, int32_t Y, const std::string& Text, COLORREF Color);
  // The picture as the preset left it, without any text.
  void RestoreImage();

 private:
  TBumpRenderer& scene_;
};
