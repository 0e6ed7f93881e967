// Writes the two font strips:
//  con_font.bmp  2040 x 16: the code-page-437 characters 1..255 in 8 x 16 cells,
//                taken from the Terminus console font through its Unicode map;
//                the few characters it lacks are drawn here.
//  font.bmp      2081 x 18: a proportional font (DejaVu Sans Bold), with a
//                magenta pixel in the top row at the first column of every glyph.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "canvas.h"
#include "cp437_extra.h"

namespace {

using datagen::Color;
using datagen::Picture;

// Unicode code point of each code-page-437 byte.
constexpr uint16_t kCp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564,
    0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Owns a FreeType library handle and one face opened from a file. The constructor throws when
// either step fails, and copying is deleted so that two objects can never release the same
// handles.
struct Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  explicit Face(const std::string& file) {
    // The `||` short-circuits, so the face is opened only after the library has initialised.
    if (FT_Init_FreeType(&library) || FT_New_Face(library, file.c_str(), 0, &face))
      throw std::runtime_error("cannot open font " + file);
  }
  ~Face() {
    // The face is released before the library it was created from.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
};

// Reads one glyph pixel as on or off. Rows start `pitch` bytes apart, and the row is widened to
// long first so that a negative pitch is not turned into a huge unsigned offset. Mono bitmaps pack
// 8 pixels per byte with the leftmost in bit 7: for example, col 10 reads byte 1, bit 5. In grey
// bitmaps a pixel counts as set at 128 or more.
bool BitmapPixel(const FT_Bitmap& bitmap, unsigned row, unsigned col) {
  const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
  if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) return (line[col / 8] >> (7 - col % 8)) & 1;
  return line[col] >= 128;
}

// Picks the bitmap strike that is 16 pixels high and 8 wide.
void SelectCellStrike(FT_Face face) {
  // Scans the face's fixed bitmap sizes for a strike 16 high and 8 wide; once it is selected,
  // later glyph loads use that strike. A failed select leaves the loop and ends in the same
  // exception as when no such size exists.
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const FT_Bitmap_Size& s = face->available_sizes[i];
    if (s.height == 16 && s.width == 8) {
      if (FT_Select_Size(face, i)) break;
      return;
    }
  }
  throw std::runtime_error("console font has no 8 x 16 strike");
}

// Whitens the set bits of one hand-drawn cell, with bit 7 leftmost. Code c starts at x = (c - 1) *
// 8, so code 2 fills x 8..15. Clear bits leave the strip untouched.
void DrawCell(Picture& strip, int code, const uint8_t rows[16]) {
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      if ((rows[y] >> (7 - x)) & 1) strip.at((code - 1) * 8 + x, y) = {255, 255, 255};
}

// Builds the strip from 255 cells of 8 pixels (255 * 8 = 2040) for codes 1..255; code 0 gets no
// cell. Hand-drawn rows take precedence over the font. A code whose Unicode point the font cannot
// map or render stays blank and adds one "missing N" line to `report`.
Picture MakeConsoleFont(const std::string& fontFile, std::string& report) {
  Face font(fontFile);
  SelectCellStrike(font.face);
  // The metrics are 26.6 fixed point, so dividing by 64 gives whole pixels: the baseline's
  // distance below the top of the cell.
  const int ascender = static_cast<int>(font.face->size->metrics.ascender / 64);
  Picture strip(2040, 16);
  for (int code = 1; code <= 255; ++code) {
    if (const uint8_t* drawn = cp437extra::Glyph(code)) {  // our own drawing wins
      DrawCell(strip, code, drawn);
      continue;
    }
    // Index 0 is FreeType's "no glyph" value.
    FT_UInt index = FT_Get_Char_Index(font.face, kCp437[code]);
    if (index == 0 || FT_Load_Glyph(font.face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) {
      report += "missing " + std::to_string(code) + "\n";
      continue;
    }
    const FT_GlyphSlot slot = font.face->glyph;
    // bitmap_top counts rows above the baseline. With an ascender of 12 and a bitmap_top of 10,
    // the glyph's first row lands at y 2.
    const int top = ascender - slot->bitmap_top;
    for (unsigned row = 0; row < slot->bitmap.rows; ++row)
      for (unsigned col = 0; col < slot->bitmap.width; ++col) {
        int x = slot->bitmap_left + static_cast<int>(col), y = top + static_cast<int>(row);
        // Clips to the 8 x 16 cell so that an oversized glyph cannot spill into a neighbouring
        // code's cell.
        if (x < 0 || x >= 8 || y < 0 || y >= 16 || !BitmapPixel(slot->bitmap, row, col)) continue;
        strip.at((code - 1) * 8 + x, y) = {255, 255, 255};
      }
  }
  return strip;
}

// Proportional strip: printable ASCII, then the printable Latin-1 letters and signs.
Picture MakeProportionalFont(const std::string& fontFile) {
  Face font(fontFile);
  // Width 0 asks FreeType to use the same value as the 15-pixel height.
  FT_Set_Pixel_Sizes(font.face, 0, 15);
  const int baseline = 14;  // glyph rows 1..17, marker row 0
  Picture strip(2081, 18);
  int pen = 0;
  // Renders one character at `pen` and advances `pen`. It returns true when the character cannot
  // be loaded (nothing is placed), and false only when its advance would pass the strip's right
  // edge.
  auto place = [&](unsigned code) {
    if (FT_Load_Char(font.face, code, FT_LOAD_RENDER)) return true;
    const FT_GlyphSlot slot = font.face->glyph;
    // Rounds the 26.6 advance up to whole pixels, with a minimum of 1: an advance of 531 gives
    // (531 + 63) / 64 = 9.
    const int advance = std::max(1, static_cast<int>((slot->advance.x + 63) / 64));
    if (pen + advance > strip.width) return false;
    // The gap from one marker to the next equals that glyph's advance.
    strip.at(pen, 0) = {255, 0, 255};
    for (unsigned row = 0; row < slot->bitmap.rows; ++row)
      for (unsigned col = 0; col < slot->bitmap.width; ++col) {
        // A negative left bearing is clamped to 0, and pixels beyond the advance or outside rows
        // 1..17 are dropped, so each glyph stays inside its own span.
        int x = pen + std::max(0, slot->bitmap_left) + static_cast<int>(col);
        int y = baseline - slot->bitmap_top + static_cast<int>(row);
        if (y < 1 || y >= 18 || x >= pen + advance) continue;
        float v = slot->bitmap.buffer[row * slot->bitmap.pitch + col];
        strip.at(x, y) = {v, v, v};
      }
    pen += advance;
    return true;
  };
  // Printable ASCII; the return value is ignored here.
  for (unsigned code = 32; code <= 126; ++code) place(code);
  for (unsigned code = 161; code <= 255; ++code)
    if (code != 173 && !place(code)) break;
  return strip;
}

}  // namespace

// Exits with 2 on a wrong argument count, 1 with the message on stderr when any step throws, and 0
// otherwise.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR CONSOLE_FONT PROPORTIONAL_FONT\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  try {
    std::string report;
    datagen::WriteBmp24(out + "/con_font.bmp", MakeConsoleFont(argv[2], report));
    // Missing console glyphs are reported but do not fail the run; the proportional strip is still
    // written.
    if (!report.empty()) std::fprintf(stderr, "%s", report.c_str());
    datagen::WriteBmp24(out + "/font.bmp", MakeProportionalFont(argv[3]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
