// Bitmap-font text: glyphs from the console font written pixel by pixel into
// the picture or the frame, with the box, centring and restore helpers the
// screens use. Pixels outside the target are simply not written.
#include "overlay/bitmap_text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "bump/data_files.h"

// Owned here: null until LoadFonts runs and again after FreeFonts. DrawGlyph draws nothing while
// ConFont is null.
TBitmap64* ConFont = nullptr;
TBitmap64* BigFont = nullptr;
std::vector<uint16_t> GlyphStarts;

namespace {

// A font buffer that starts cleared, so that a missing file shows no text.
TBitmap64* NewFontBuffer(int32_t width, int32_t height) {
  // The memset is skipped when the buffer got no pixels.
  auto* font = new TBitmap64(width, height, 32);
  if (font->Bits) std::memset(font->Bits, 0, size_t(font->RowSize) * size_t(font->Height));
  font->SetBpp(32);
  font->Transparent = false;
  return font;
}

// Font pixels are 0x00RRGGBB words; the glyph colour takes the lowest byte as
// red and the third as blue, so a coloured font would show its channels swapped.
TPixelColor GlyphColour(uint32_t p) { return MakePixelColor(uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)); }

int32_t TextWidth(const std::string& text) { return int32_t(text.size()) * kGlyphWidth; }

}  // namespace

void LoadFonts() {
  // Frees any earlier fonts first, so a second LoadFonts does not leak them.
  FreeFonts();
  // 255 cells of 8 pixels give 2040 columns.
  ConFont = NewFontBuffer(2040, 16);
  ConFont->LoadFromFile(ResolveDataFile("con_font.bmp"));
  BigFont = NewFontBuffer(2081, 18);
  BigFont->LoadFromFile(ResolveDataFile("font.bmp"));
  // Entry 0 is a placeholder. Each column of BigFont's top row holding the marker colour starts a
  // glyph, and every x below 2081 fits in uint16_t.
  GlyphStarts.assign(1, 0);
  for (int32_t x = 0; x < 2081; ++x)
    if (BigFont->GetPixel(x, 0) == kGlyphStartMarker) GlyphStarts.push_back(uint16_t(x));
}

void FreeFonts() {
  delete ConFont;
  delete BigFont;
  ConFont = BigFont = nullptr;
  GlyphStarts.clear();
}

void TSceneText::DrawGlyphReference(TFastDIB& Target, int32_t X, int32_t Y, uint8_t Code) {
  if (!ConFont) return;
  for (int32_t cx = 0; cx < kGlyphWidth; ++cx) {
    for (int32_t cy = 0; cy < kGlyphHeight; ++cy) {
      const uint32_t p = ConFont->GetPixel((int32_t(Code) - 1) * kGlyphWidth + cx, cy);
      // A zero font pixel is transparent, so the target keeps its own pixel there.
      if (p == 0) continue;
      // Display Y counts from the top and memory rows from the bottom. With a picture height of
      // 300, Y 10 and cy 0, the row is 288.
      const int64_t row = int64_t(scene_.ImageDib.Height) - Y - cy - 2;
      const int64_t col = int64_t(X) + cx;
      if (row < 0 || row >= Target.AbsHeight || col < 0 || col >= Target.Width) continue;
      Target.SetPixel(int32_t(row), int32_t(col), GlyphColour(p));
    }
  }
}

void TSceneText::DrawGlyph(TFastDIB& Target, int32_t X, int32_t Y, uint8_t Code) {
  if (!ConFont || Code == 0) return;
  // Only a 32-bit font on a 16, 24 or 32-bit target takes the direct path; anything else goes
  // pixel by pixel.
  const bool direct = ConFont->Bpp == 32 && (Target.Bpp == 16 || Target.Bpp == 24 || Target.Bpp == 32);
  if (!direct) {
    DrawGlyphReference(Target, X, Y, Code);
    return;
  }
  const int32_t fontX = (int32_t(Code) - 1) * kGlyphWidth;
  // Capped at the font's height, so a shorter font picture is never read past its last row.
  const int32_t rows = std::min(kGlyphHeight, ConFont->Height);
  // 16-bit and bitfield 32-bit targets need the target's packed encoding. The last colour and its
  // encoding are cached across pixels, and colour 0 is paired with RawValue(0) to match.
  const bool rawWord = Target.Bpp == 16 || (Target.Bpp == 32 && Target.IsBitFields());
  TPixelColor lastColour = 0;
  uint32_t lastRaw = Target.RawValue(0);
  for (int32_t cy = 0; cy < rows; ++cy) {
    const int64_t row = int64_t(scene_.ImageDib.Height) - Y - cy - 2;
    if (row < 0 || row >= Target.AbsHeight) continue;
    const auto* font = reinterpret_cast<const uint32_t*>(ConFont->Scanline(cy));
    uint8_t* out = Target.Rows[size_t(row)];
    for (int32_t cx = 0; cx < kGlyphWidth; ++cx) {
      const int32_t fx = fontX + cx;
      const int64_t col = int64_t(X) + cx;
      if (fx >= ConFont->Width || col < 0 || col >= Target.Width) continue;
      const uint32_t p = font[fx];
      if (p == 0) continue;
      const TPixelColor colour = GlyphColour(p);
      if (rawWord) {
        if (colour != lastColour) {
          lastColour = colour;
          lastRaw = Target.RawValue(colour);
        }
        if (Target.Bpp == 16) reinterpret_cast<uint16_t*>(out)[col] = uint16_t(lastRaw);
        else reinterpret_cast<uint32_t*>(out)[col] = lastRaw;
      } else {
        // 24-bit and plain 32-bit targets take blue, green and red bytes in that order. The fourth
        // byte of a 32-bit pixel is left unchanged.
        uint8_t* px = out + size_t(col) * (Target.Bpp / 8u);
        px[0] = PixelBlue(colour);
        px[1] = PixelGreen(colour);
        px[2] = PixelRed(colour);
      }
    }
  }
}

namespace {

template <class DrawFn>
void DrawText(int32_t X, const std::string& Text, DrawFn&& draw) {
  // Every byte advances the pen by 8 pixels, spaces included, so a space leaves the background
  // showing. A byte of 0 reaches DrawGlyph, which ignores it.
  int32_t pen = X;
  for (unsigned char b : Text) {
    if (b != ' ') draw(pen, b);
    pen += kGlyphWidth;
  }
}

}  // namespace

void TSceneText::Print2(int32_t X, int32_t Y, const std::string& Text) {
  DrawText(X, Text, [&](int32_t pen, uint8_t code) { DrawGlyph(scene_.ImageDib, pen, Y, code); });
}

void TSceneText::PrintFrame(int32_t X, int32_t Y, const std::string& Text) {
  DrawText(X, Text, [&](int32_t pen, uint8_t code) { DrawGlyph(scene_.FrameDib, pen, Y, code); });
}

void TSceneText::PrintBox(int32_t X, int32_t Y, const std::string& Text, COLORREF Color) {
  TFastDIB& picture = scene_.ImageDib;
  picture.SetPen(gdi::PS_SOLID, 1, Color);
  picture.SetBrush(gdi::BS_SOLID, 0, Color);
  // The box is 18 pixels high, two more than a glyph, and as wide as the text. It is filled before
  // the text is printed on top.
  picture.FillRect({X, Y, X + TextWidth(Text), Y + 18});
  Print2(X, Y, Text);
}

void TSceneText::PrintCentered(int32_t Y, const std::string& Text) {
  // A 10-character text is 80 pixels wide and starts at (422 - 80) / 2 = 171. A text wider than
  // 422 pixels starts at a negative X, and its left pixels are skipped.
  Print2((kSceneWidth - TextWidth(Text)) / 2, Y, Text);
}

void TSceneText::PrintCenteredIn(int32_t X1, int32_t X2, int32_t Y, const std::string& Text) {
  Print2(X1 + (X2 - X1 - TextWidth(Text)) / 2, Y, Text);
}

void TSceneText::PrintBoxCentered(int32_t X1, int32_t X2, int32_t Y, const std::string& Text, COLORREF Color) {
  PrintBox(X1 + (X2 - X1 - TextWidth(Text)) / 2, Y, Text, Color);
}

void TSceneText::RestoreImage() {
  const TFastDIB& clean = scene_.CleanImage;
  // Copies the whole clean picture, erasing every glyph and box printed since the preset was
  // loaded.
  scene_.ImageDib.CopyRect(clean, 0, 0, clean.Width, clean.AbsHeight, 0, 0);
}
