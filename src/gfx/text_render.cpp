// Text drawn with FreeType into the pixels. Faces are found through the system
// (font_file.h), so a requested family that is not installed falls back to a
// plain sans face.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "gfx/fastdib.h"
#include "gfx/font_file.h"

namespace {

constexpr int32_t kDefaultCellHeight = 16;

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

// Decodes UTF-8; a byte that does not start a valid sequence stands for itself
// (Latin-1), so plain 8-bit text still shows.
std::vector<uint32_t> CodePoints(const std::string& text) {
  std::vector<uint32_t> out;
  const size_t n = text.size();
  auto byte = [&](size_t k) { return uint8_t(text[k]); };
  size_t i = 0;
  while (i < n) {
    uint8_t c = byte(i);
    size_t extra = c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : 0;
    bool valid = extra > 0 && i + extra < n;
    uint32_t cp = c & (0x3Fu >> extra);
    for (size_t k = 1; valid && k <= extra; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    out.push_back(valid ? cp : c);
    i += valid ? extra + 1 : 1;
  }
  return out;
}

}  // namespace

class TFontFace {
 public:
  TFontFace(const std::string& family, int32_t height) {
    TFontFile file = FindFontFile(family);
    if (!Library() || (file.path.empty() && file.data.empty())) return;
    data_ = std::move(file.data);
    const FT_Error error = data_.empty()
                               ? FT_New_Face(Library(), file.path.c_str(), file.index, &face_)
                               : FT_New_Memory_Face(Library(), data_.data(), FT_Long(data_.size()), file.index, &face_);
    if (error != 0) {
      face_ = nullptr;
      return;
    }
    // Positive heights ask for the whole cell (ascent plus descent), negative
    // ones for the character height, as the classic font API does.
    int32_t cell = height == 0 ? kDefaultCellHeight : std::abs(height);
    double units = face_->units_per_EM > 0 ? face_->units_per_EM : 2048;
    double cellUnits = double(face_->ascender) - double(face_->descender);
    if (cellUnits <= 0) cellUnits = units;
    double em = height < 0 ? cell : cell * units / cellUnits;
    FT_Set_Pixel_Sizes(face_, 0, FT_UInt(std::max(1.0, std::round(em))));
    ascent_ = int32_t(std::lround(face_->ascender * em / units));
    cellHeight_ = height > 0 || height == 0 ? cell : int32_t(std::lround(cellUnits * em / units));
  }
  ~TFontFace() {
    if (face_) FT_Done_Face(face_);
  }
  TFontFace(const TFontFace&) = delete;
  TFontFace& operator=(const TFontFace&) = delete;

  bool Valid() const { return face_ != nullptr; }
  int32_t Ascent() const { return ascent_; }
  int32_t CellHeight() const { return cellHeight_; }

  // Renders one character; false when the face has no usable glyph image.
  bool Render(uint32_t codePoint) { return face_ && FT_Load_Char(face_, codePoint, FT_LOAD_RENDER) == 0; }
  FT_GlyphSlot Slot() const { return face_->glyph; }

  int32_t Advance(uint32_t codePoint) {
    if (!face_ || FT_Load_Char(face_, codePoint, FT_LOAD_DEFAULT) != 0) return 0;
    return int32_t(face_->glyph->advance.x >> 6);
  }

 private:
  std::vector<FT_Byte> data_;  // the face's file when it came as bytes; outlives face_
  FT_Face face_ = nullptr;
  int32_t ascent_ = 0;
  int32_t cellHeight_ = kDefaultCellHeight;
};

namespace {

std::shared_ptr<TFontFace> DefaultFont() {
  static std::shared_ptr<TFontFace> font = std::make_shared<TFontFace>("sans-serif", kDefaultCellHeight);
  return font;
}

TPixelColor Mix(TPixelColor fg, TPixelColor bg, uint32_t alpha) {
  auto channel = [&](int shift) {
    uint32_t f = (fg >> shift) & 0xFF, b = (bg >> shift) & 0xFF;
    return ((f * alpha + b * (255 - alpha) + 127) / 255) << shift;
  };
  return channel(0) | channel(8) | channel(16);
}

}  // namespace

void TFastDIB::SetFont(const std::string& Name, int32_t FontHeight) {
  Font = std::make_shared<TFontFace>(Name, FontHeight);
}

void TFastDIB::TextExtent(const std::string& Text, int32_t& W, int32_t& H) {
  std::shared_ptr<TFontFace> font = Font ? Font : DefaultFont();
  W = 0;
  H = font->CellHeight();
  if (!font->Valid()) return;
  for (uint32_t cp : CodePoints(Text)) W += font->Advance(cp);
}

void TFastDIB::TextOut(int32_t X, int32_t Y, const std::string& Text) {
  std::shared_ptr<TFontFace> font = Font ? Font : DefaultFont();
  if (!font->Valid() || !Bits) return;
  int32_t textWidth = 0, textHeight = 0;
  TextExtent(Text, textWidth, textHeight);
  if (BkMode == gdi::OPAQUE) {
    TBrush saved = Brush;
    Brush = TBrush{gdi::BS_SOLID, 0, BkColor};
    FillRect(TRect{X, Y, X + textWidth, Y + textHeight});
    Brush = saved;
  }
  const TPixelColor color = PixelFromColorRef(TextColor);
  const bool indexed = Bpp <= 8;
  int32_t penX = X;
  const int32_t baseline = Y + font->Ascent();
  for (uint32_t cp : CodePoints(Text)) {
    if (!font->Render(cp)) continue;
    FT_GlyphSlot slot = font->Slot();
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      for (uint32_t row = 0; row < bitmap.rows; ++row) {
        int32_t y = baseline - slot->bitmap_top + int32_t(row);
        if (y < 0 || y >= AbsHeight) continue;
        int32_t memoryRow = Height > 0 ? AbsHeight - 1 - y : y;
        const uint8_t* coverage = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
        for (uint32_t col = 0; col < bitmap.width; ++col) {
          int32_t x = penX + slot->bitmap_left + int32_t(col);
          uint32_t alpha = coverage[col];
          if (x < 0 || x >= Width || alpha == 0) continue;
          // Palette surfaces cannot show partial coverage: half covered is in.
          if (indexed) {
            if (alpha >= 128) SetPixel(memoryRow, x, color);
          } else {
            SetPixel(memoryRow, x, alpha == 255 ? color : Mix(color, GetPixel(memoryRow, x), alpha));
          }
        }
      }
    }
    penX += int32_t(slot->advance.x >> 6);
  }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(__SANITIZE_ADDRESS__)
#define __SANITIZE_ADDRESS__ 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps a few blocks from its initialisation until the process ends;
// they are not ours to free (other users of fontconfig in the process may still
// need them), so the leak checker is told to ignore them.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
