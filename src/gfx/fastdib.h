// TFastDIB: the pixel surface every picture of the program lives on.
//
// A surface owns one block of plain memory laid out like a bottom-up Windows
// device-independent bitmap (rows padded to 4 bytes, memory row 0 is the bottom
// line of the picture) and a table of row pointers into it. Formats: 1, 4 and 8
// bits (palette indices), 16 bits (any channel widths; 5-5-5 and 5-6-5 in use),
// 24 bits (B, G, R) and 32 bits (B, G, R, unused).
//
// Two coordinate systems coexist on purpose: SetPixel/GetPixel, the row tables
// and the row-walking image operations use memory rows (bottom-up); CopyRect,
// Draw and the drawing operations (pens, brushes, lines, text) use display
// coordinates with y = 0 at the top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Colour of the drawing operations: 0x00BBGGRR (red in the low byte).
using COLORREF = uint32_t;
// Colour of the pixel operations: 0x00RRGGBB (blue in the low byte).
using TPixelColor = uint32_t;

constexpr COLORREF MakeColorRef(uint8_t Red, uint8_t Green, uint8_t Blue) {
  return uint32_t(Red) | (uint32_t(Green) << 8) | (uint32_t(Blue) << 16);
}
constexpr TPixelColor MakePixelColor(uint8_t Red, uint8_t Green, uint8_t Blue) {
  return uint32_t(Blue) | (uint32_t(Green) << 8) | (uint32_t(Red) << 16);
}
constexpr uint8_t PixelBlue(TPixelColor c) { return uint8_t(c); }
constexpr uint8_t PixelGreen(TPixelColor c) { return uint8_t(c >> 8); }
constexpr uint8_t PixelRed(TPixelColor c) { return uint8_t(c >> 16); }
// The two colour conventions are the same three bytes in reverse order.
constexpr TPixelColor PixelFromColorRef(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
constexpr COLORREF ColorRefFromPixel(TPixelColor c) { return PixelFromColorRef(c); }

// One palette entry, as stored in a bitmap file's colour table.
struct TRGBQuad {
  uint8_t Blue, Green, Red, Reserved;
};
static_assert(sizeof(TRGBQuad) == 4);

// One 24-bit pixel.
struct TFColor {
  uint8_t b, g, r;
};
static_assert(sizeof(TFColor) == 3);

// The constants of the bitmap format and of the drawing state keep the names
// they have in the bitmap file format and the drawing API they came from,
// inside a namespace of their own so that they clash with nothing.
namespace gdi {
// Compression of a bitmap file's pixels.
enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };
// Pen and brush styles, and the background mode of text.
enum : int32_t { PS_SOLID = 0, PS_NULL = 5 };
enum : int32_t { BS_SOLID = 0, BS_NULL = 1 };
enum : int32_t { TRANSPARENT = 1, OPAQUE = 2 };
}  // namespace gdi

// The 40-byte bitmap info header, field for field.
struct TBitmapInfoHeader {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = gdi::BI_RGB;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
static_assert(sizeof(TBitmapInfoHeader) == 40);

// Header plus a full 256-entry colour table. For 16 and 32 bits, entries 0, 1, 2
// hold the red, green and blue channel masks.
struct TBitmapInfo {
  TBitmapInfoHeader Header;
  TRGBQuad Colors[256]{};
};
static_assert(sizeof(TBitmapInfo) == 1064);

// Processor features, detected once (CPUID) on first use.
struct TCpuInfo {
  std::string Vendor;  // 12 characters, empty when there is no CPUID
  uint8_t Family = 0;
  uint8_t Model = 0;
  bool MMX = false;
  bool SSE = false;
  bool SSE2 = false;
};
const TCpuInfo& CpuInfo();
// Whether the SIMD fast paths may run: the processor has SSE2 and the environment
// does not turn them off (VESK_NO_SIMD set to anything but 0).
bool SimdPathsAllowed();

// Drawing state: 1-pixel pens, solid brushes, text background mode (gdi::).

struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TPen {
  int32_t Style = gdi::PS_SOLID;
  int32_t Width = 1;
  COLORREF Color = 0;  // black
};
struct TBrush {
  int32_t Style = gdi::BS_SOLID;
  int32_t Hatch = 0;
  COLORREF Color = 0x00FFFFFF;  // white
};

class TFontFace;  // a FreeType face at one pixel size (text_render.cpp)

// Typed view of the row table: View[y] is memory row y as an array of T.
template <typename T>
class TRowView {
 public:
  explicit TRowView(const std::vector<uint8_t*>& rows) : rows_(&rows) {}
  T* operator[](std::ptrdiff_t y) const { return reinterpret_cast<T*>((*rows_)[size_t(y)]); }
  size_t size() const { return rows_->size(); }

 private:
  const std::vector<uint8_t*>* rows_;
};

class TFastDIB;
// Receives a surface to show it; the UI layer supplies one.
using TPresenter = std::function<void(const TFastDIB& Surface, int32_t X, int32_t Y)>;

class TFastDIB {
 public:
  TFastDIB();
  ~TFastDIB();
  TFastDIB(const TFastDIB&) = delete;
  TFastDIB& operator=(const TFastDIB&) = delete;

  // Geometry and layout (read freely; change only through the sizing calls).
  int32_t Width = 0;
  int32_t Height = 0;  // positive: bottom-up
  int32_t AbsHeight = 0;
  uint8_t Bpp = 0;
  int32_t BytesPerRow = 0;  // multiple of 4
  int32_t Gap = 0;          // padding bytes at the end of each row
  int32_t Size = 0;         // AbsHeight * BytesPerRow
  uint8_t* Bits = nullptr;  // memory row 0
  TRGBQuad* Colors;         // always Info.Colors
  TBitmapInfo Info{};

  uint8_t BBits = 0, GBits = 0, RBits = 0;
  uint8_t BShr = 0, GShr = 0, RShr = 0;
  uint8_t BShl = 0, GShl = 0, RShl = 0;

  // Row tables: Rows[y] is the first byte of memory row y.
  std::vector<uint8_t*> Rows;
  TRowView<uint8_t> Pixels8{Rows};
  TRowView<uint16_t> Pixels16{Rows};
  TRowView<TFColor> Pixels24{Rows};
  TRowView<uint32_t> Pixels32{Rows};

  // Drawing state (display coordinates).
  TPen Pen;
  TBrush Brush;
  COLORREF TextColor = 0;         // black
  COLORREF BkColor = 0x00FFFFFF;  // white
  int32_t BkMode = gdi::OPAQUE;
  int32_t PenX = 0, PenY = 0;       // current position
  std::shared_ptr<TFontFace> Font;  // null: default sans, about 16 pixels

  // True once the surface has been sized (it then owns a pixel block).
  bool Sized() const { return sized_; }

  void SetSize(int32_t NewWidth, int32_t NewHeight, uint8_t NewBpp);
  void SetSizeEx(int32_t NewWidth, int32_t NewHeight, uint8_t NewBpp, uint8_t R, uint8_t G, uint8_t B);
  void SetSizeIndirect(const TBitmapInfo& Header);
  void MakeCopy(const TFastDIB& Src, bool CopyBits);

  // Bitmap files (.bmp): the surface takes the file's size, format and palette.
  // Malformed input never reads or writes outside a buffer; it leaves a usable
  // (possibly empty) surface. Returns false when the file cannot be read or its
  // header is unusable.
  bool LoadFromFile(const std::string& FileName);
  bool LoadFromMemory(const uint8_t* Data, size_t Length);

  // Palette changes need no publishing here; kept for callers written against it.
  void UpdateColors() {}

  // Hands the surface to a presenter with its top-left corner at (X, Y).
  void Draw(const TPresenter& Presenter, int32_t X, int32_t Y) const;
  // Top-down 0x00RRGGBB copy of the picture (Stride in bytes), for presenters.
  void ExportRgb32(uint32_t* Dst, int32_t Stride) const;

  void SetPen(int32_t Style, int32_t PenWidth, COLORREF Color);
  void SetBrush(int32_t Style, int32_t Hatch, COLORREF Color);
  // Face name such as "Tahoma"; falls back to an installed sans face.
  // Height > 0: cell height in pixels; < 0: character height; 0: default.
  void SetFont(const std::string& Name, int32_t FontHeight);
  void SetTextColor(COLORREF Color) { TextColor = Color; }
  void SetBkColor(COLORREF Color) { BkColor = Color; }
  void SetBkMode(int32_t Mode) { BkMode = Mode; }
  void FillRect(const TRect& Rect);
  void MoveTo(int32_t X, int32_t Y);
  void LineTo(int32_t X, int32_t Y);
  // The four sides of a rectangle with the current pen, drawn as MoveTo and
  // four LineTo calls: the corner where they start and end is not doubled.
  void OutlineRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  void TextOut(int32_t X, int32_t Y, const std::string& Text);
  // Width and height in pixels of Text in the current font.
  void TextExtent(const std::string& Text, int32_t& W, int32_t& H);

  // Pixel access in memory rows (Y = 0 is the bottom line).
  void SetPixel(int32_t Y, int32_t X, TPixelColor Color);
  TPixelColor GetPixel(int32_t Y, int32_t X) const;
  void Clear(TPixelColor Color);
  void ClearRaw(int32_t Value);
  // Index of the palette entry closest to Color (sum of channel distances).
  int32_t NearestIndex(TPixelColor Color) const;
  // Colour turned into this surface's raw pixel value (index or packed word).
  uint32_t RawValue(TPixelColor Color) const;

  // Display coordinates on both surfaces, clipped to both; Src may be *this.
  void CopyRect(const TFastDIB& Src, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t SX, int32_t SY);
  struct TKey {
    uint8_t b, g, r;
  };
  // Palette entries First..Last become a gradient through Keys.
  void FillColors(int32_t First, int32_t Last, const std::vector<TKey>& Keys);

  // True for 32-bit surfaces with explicit channel widths.
  bool IsBitFields() const { return Info.Header.biCompression == gdi::BI_BITFIELDS; }

 private:
  void SetFormat(int32_t NewWidth, int32_t NewHeight, uint8_t NewBpp, uint8_t R, uint8_t G, uint8_t B);
  void ReleasePixels();

  struct TFree {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, TFree> memory_;
  bool sized_ = false;
};

// Largest pixel block a surface accepts (256 MiB unless changed); a sizing beyond
// it, or with a side above 65536, leaves an empty surface. Bitmap headers are
// outside input, and a damaged one must not become a gigantic allocation.
void SetSurfaceSizeLimit(int64_t Bytes);
int64_t SurfaceSizeLimit();

// Channel field v of width w widened to 8 bits by repeating its bits.
uint8_t ReplicateBits(uint32_t v, uint8_t w);
