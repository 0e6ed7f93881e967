/*
 * Implements the surface's layout, pixel access, clearing, block copy and palette gradients.
 * SetSize, SetSizeEx, SetSizeIndirect and MakeCopy (through SetSizeIndirect) all end in SetFormat.
 * SetFormat writes the header and channel masks and derives the shift fields, stride and row
 * padding. It then drops the old block together with the drawing state and allocates a zeroed one,
 * with one pointer per memory row. GetPixel, SetPixel, RawValue and ClearRaw read the widths and
 * shifts SetFormat left behind, and every sizing is checked against one program-wide byte limit.
 */
#include "gfx/fastdib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gfx/rgb_export.h"
#include "platform/memory.h"

namespace {

int64_t maxSurfaceBytes = int64_t(256) << 20;
constexpr int64_t kMaxSide = 65536;

bool SupportedBpp(uint8_t bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

// Mask of the low count bits, e.g. 5 gives 0x1F; 32 and above is special-cased because shifting 1u
// by 32 is undefined.
uint32_t LowBits(unsigned count) { return count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1; }

// Stride rounded up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, padded to 96, so 12
// bytes; 10 pixels at 1 bit are 16 bits, padded to 32, so 4 bytes.
int64_t RowBytes(int64_t width, uint8_t bpp) {
  int64_t bits = 0;
  switch (bpp) {
    case 1: bits = (width + 7) & ~int64_t(7); break;
    case 4: bits = (4 * width + 7) & ~int64_t(7); break;
    default: bits = width * bpp; break;
  }
  return ((bits + 31) & ~int64_t(31)) / 8;
}

int64_t PixelBytesOfRow(int64_t width, uint8_t bpp) {
  switch (bpp) {
    case 1: return ((width + 7) & ~int64_t(7)) / 8;
    case 4: return ((4 * width + 7) & ~int64_t(7)) / 8;
    default: return width * (bpp / 8);
  }
}

void StoreMask(TRGBQuad& entry, uint32_t mask) { std::memcpy(&entry, &mask, 4); }

}  // namespace

void SetSurfaceSizeLimit(int64_t Bytes) { maxSurfaceBytes = Bytes; }
int64_t SurfaceSizeLimit() { return maxSurfaceBytes; }

// Repeats the field's top bits below it so 0 stays 0 and the field's maximum becomes 255: a 5-bit
// 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132. Widths of 8 and more keep the low byte.
uint8_t ReplicateBits(uint32_t v, uint8_t w) {
  switch (w) {
    case 0: return 0;
    case 1: return v ? 255 : 0;
    case 2: return uint8_t((v << 6) | (v << 4) | (v << 2) | v);
    case 3: return uint8_t((v << 5) | (v << 2) | (v >> 1));
    case 4: return uint8_t((v << 4) | v);
    case 5: return uint8_t((v << 3) | (v >> 2));
    case 6: return uint8_t((v << 2) | (v >> 4));
    case 7: return uint8_t((v << 1) | (v >> 6));
    default: return uint8_t(v);
  }
}

void TFastDIB::TFree::operator()(uint8_t* p) const { platform::AlignedFree(p); }

TFastDIB::TFastDIB() : Colors(Info.Colors) {}

TFastDIB::~TFastDIB() = default;

void TFastDIB::SetSize(int32_t NewWidth, int32_t NewHeight, uint8_t NewBpp) {
  SetFormat(NewWidth, NewHeight, NewBpp, 0, 0, 0);
}

void TFastDIB::SetSizeEx(int32_t NewWidth, int32_t NewHeight, uint8_t NewBpp, uint8_t R, uint8_t G, uint8_t B) {
  SetFormat(NewWidth, NewHeight, NewBpp, R, G, B);
}

namespace {
// Span from lowest to highest set bit, counting clear bits between them: 0x07E0 has high 10 and
// low 5, so 6. Zero returns early because __builtin_clz and __builtin_ctz are undefined for it.
uint8_t MaskWidth(uint32_t mask) {
  if (mask == 0) return 0;
  int high = 31 - __builtin_clz(mask);
  int low = __builtin_ctz(mask);
  return uint8_t(high - low + 1);
}
}  // namespace

// Only the mask widths are read from the header; SetFormat rebuilds the masks packed upward from
// bit 0 as blue, green, red, so masks placed elsewhere are reinterpreted in that order.
void TFastDIB::SetSizeIndirect(const TBitmapInfo& Header) {
  const TBitmapInfoHeader& h = Header.Header;
  uint8_t r = 0, g = 0, b = 0;
  if (h.biCompression == gdi::BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)) {
    uint32_t masks[3];
    std::memcpy(masks, Header.Colors, sizeof masks);
    r = MaskWidth(masks[0]);
    g = MaskWidth(masks[1]);
    b = MaskWidth(masks[2]);
  }
  // The palette goes in before SetFormat, which leaves Colors alone at these depths, so it
  // survives the resize.
  if (h.biBitCount <= 8) std::memcpy(Info.Colors, Header.Colors, sizeof Info.Colors);
  uint8_t bpp = h.biBitCount > 255 ? 0 : uint8_t(h.biBitCount);
  SetFormat(h.biWidth, h.biHeight, bpp, r, g, b);
}

// When the format already matches, SetFormat keeps the old block, so with CopyBits false the
// previous pixels stay; otherwise the new block is zeroed. Pixels are copied only when both blocks
// exist and are the same size.
void TFastDIB::MakeCopy(const TFastDIB& Src, bool CopyBits) {
  if (&Src == this) return;
  TBitmapInfo header = Src.Info;
  SetSizeIndirect(header);
  if (CopyBits && Bits && Src.Bits && Size == Src.Size) std::memcpy(Bits, Src.Bits, size_t(Size));
}

// Resets the drawing state with the pixels, so every reallocating resize restores the default pen,
// brush, colours, mode, position and font.
void TFastDIB::ReleasePixels() {
  memory_.reset();
  Bits = nullptr;
  Rows.clear();
  Pen = TPen{};
  Brush = TBrush{};
  TextColor = 0;
  BkColor = 0x00FFFFFF;
  BkMode = gdi::OPAQUE;
  PenX = PenY = 0;
  Font.reset();
}

void TFastDIB::SetFormat(int32_t NewWidth, int32_t NewHeight, uint8_t NewBpp, uint8_t R, uint8_t G, uint8_t B) {
  TBitmapInfoHeader& h = Info.Header;
  bool bitFields = (R | G | B) != 0;
  // Channel widths that do not fit the pixel (or leave a channel without bits)
  // cannot describe a layout; such a request gets the format's default layout.
  if (bitFields && ((NewBpp != 16 && NewBpp != 32) || R == 0 || G == 0 || B == 0 || R + G + B > NewBpp)) {
    bitFields = false;
    R = G = B = 0;
  }
  if (bitFields) {
    h.biCompression = gdi::BI_BITFIELDS;
  } else {
    h.biCompression = gdi::BI_RGB;
    if (NewBpp == 16) R = G = B = 5;
    if (NewBpp == 32) R = G = B = 8;
  }
  // Masks are packed from bit 0 upward as blue, green, red: widths 5, 6, 5 give blue 0x001F, green
  // 0x07E0, red 0xF800. They are written before the unchanged-format check, so an identical call
  // still refreshes them.
  if (NewBpp == 16 || NewBpp == 32) {
    uint32_t blue = LowBits(B);
    uint32_t green = LowBits(B + G) & ~blue;
    uint32_t red = LowBits(B + G + R) & ~(blue | green);
    StoreMask(Colors[0], red);
    StoreMask(Colors[1], green);
    StoreMask(Colors[2], blue);
  }
  if (sized_ && NewWidth == Width && NewHeight == Height && NewBpp == Bpp && R == RBits && G == GBits && B == BBits)
    return;

  int64_t absHeight = NewHeight < 0 ? -int64_t(NewHeight) : NewHeight;
  int64_t width = NewWidth;
  int64_t stride = width > 0 && SupportedBpp(NewBpp) ? RowBytes(width, NewBpp) : 0;
  // Checked in 64 bits: the largest stride, 262144 bytes, times 65536 rows is 2^34 and fits; a
  // 65536 by 65536 32-bit request is 16 GiB and exceeds the default 256 MiB.
  bool usable = SupportedBpp(NewBpp) && width >= 0 && width <= kMaxSide && absHeight <= kMaxSide &&
                stride * absHeight <= maxSurfaceBytes;
  if (!usable) {
    // An impossible request leaves an empty surface of that format: every
    // operation on it finds no rows and does nothing.
    width = absHeight = stride = 0;
    NewWidth = NewHeight = 0;
  }

  Width = NewWidth;
  Height = NewHeight;
  AbsHeight = int32_t(absHeight);
  Bpp = NewBpp;
  RBits = R;
  GBits = G;
  BBits = B;
  // Shr drops the low bits of an 8-bit channel to fit its field and Shl places the field: for
  // 5-6-5 that is BShr 3, GShr 2, RShr 3, GShl 5, RShl 11.
  BShr = B >= 8 ? 0 : uint8_t(8 - B);
  GShr = G >= 8 ? 0 : uint8_t(8 - G);
  RShr = R >= 8 ? 0 : uint8_t(8 - R);
  BShl = 0;
  GShl = B;
  RShl = uint8_t(B + G);
  BytesPerRow = int32_t(stride);
  Gap = width > 0 ? int32_t(stride - PixelBytesOfRow(width, NewBpp)) : 0;
  Size = int32_t(stride * absHeight);
  h.biWidth = Width;
  h.biHeight = Height;
  h.biBitCount = Bpp;
  h.biSizeImage = uint32_t(Size);

  ReleasePixels();
  sized_ = true;
  if (Size > 0) {
    // Rounded up to a multiple of 16 for the 16-byte alignment (Size 12 allocates 16); the extra
    // tail is zeroed too.
    size_t bytes = (size_t(Size) + 15) & ~size_t(15);
    memory_.reset(static_cast<uint8_t*>(platform::AlignedAlloc(16, bytes)));
    Bits = memory_.get();
    std::memset(Bits, 0, bytes);
  }
  Rows.resize(size_t(AbsHeight));
  for (int32_t i = 0; i < AbsHeight; ++i) Rows[size_t(i)] = Bits + size_t(i) * size_t(BytesPerRow);
}

// Scans the 2, 16 or 256 entries of the depth's palette by the sum of absolute channel
// differences; the strict comparison keeps the lowest index on ties.
int32_t TFastDIB::NearestIndex(TPixelColor Color) const {
  if (Bpp > 8) return 0;
  int32_t count = 1 << Bpp;
  int b = PixelBlue(Color), g = PixelGreen(Color), r = PixelRed(Color);
  int32_t best = 0;
  int bestDistance = 765;
  for (int32_t i = 0; i < count; ++i) {
    const TRGBQuad& e = Colors[i];
    int d = std::abs(b - e.Blue) + std::abs(g - e.Green) + std::abs(r - e.Red);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// Channels are cut and shifted into their fields: 0xFF8040 in 5-6-5 gives (31 << 11) | (32 << 5) |
// 8 = 0xFC08. Plain 24 and 32 bits return the colour's low three bytes, already in memory order B,
// G, R.
uint32_t TFastDIB::RawValue(TPixelColor Color) const {
  if (Bpp <= 8) return uint32_t(NearestIndex(Color));
  uint32_t b = PixelBlue(Color), g = PixelGreen(Color), r = PixelRed(Color);
  uint32_t packed = ((r >> RShr) << RShl) | ((g >> GShr) << GShl) | (b >> BShr);
  if (Bpp == 16) return packed & 0xFFFF;
  if (Bpp == 32 && IsBitFields()) return packed;
  return Color & 0xFFFFFF;
}

void TFastDIB::SetPixel(int32_t Y, int32_t X, TPixelColor Color) {
  if (X < 0 || Y < 0 || X >= Width || Y >= AbsHeight) return;
  uint8_t* row = Rows[size_t(Y)];
  switch (Bpp) {
    case 1: {
      uint8_t bit = uint8_t(0x80 >> (X & 7));
      // Bit 7 of each byte is the leftmost pixel; only the low bit of the nearest index is stored.
      if (NearestIndex(Color) & 1) row[X >> 3] |= bit;
      else row[X >> 3] &= uint8_t(~bit);
      break;
    }
    case 4: {
      uint8_t index = uint8_t(NearestIndex(Color) & 15);
      uint8_t& byte = row[X >> 1];
      byte = (X & 1) ? uint8_t((byte & 0xF0) | index) : uint8_t((byte & 0x0F) | (index << 4));
      break;
    }
    case 8: row[X] = uint8_t(NearestIndex(Color)); break;
    case 16: Pixels16[Y][X] = uint16_t(RawValue(Color)); break;
    case 24: Pixels24[Y][X] = TFColor{PixelBlue(Color), PixelGreen(Color), PixelRed(Color)}; break;
    case 32:
      if (IsBitFields()) {
        Pixels32[Y][X] = RawValue(Color);
      } else {
        uint8_t* p = row + 4 * X;
        p[0] = PixelBlue(Color);
        p[1] = PixelGreen(Color);
        p[2] = PixelRed(Color);
      }
      break;
    default: break;
  }
}

TPixelColor TFastDIB::GetPixel(int32_t Y, int32_t X) const {
  if (X < 0 || Y < 0 || X >= Width || Y >= AbsHeight) return 0;
  const uint8_t* row = Rows[size_t(Y)];
  auto fromPalette = [this](unsigned index) {
    const TRGBQuad& e = Colors[index];
    return MakePixelColor(e.Red, e.Green, e.Blue);
  };
  auto fromFields = [this](uint32_t v) {
    uint32_t b = v & LowBits(BBits);
    uint32_t g = (v >> GShl) & LowBits(GBits);
    uint32_t r = (v >> RShl) & LowBits(RBits);
    // Widened with ReplicateBits so a full-scale 5-bit channel reads back as 255, not 248.
    return MakePixelColor(ReplicateBits(r, RBits), ReplicateBits(g, GBits), ReplicateBits(b, BBits));
  };
  switch (Bpp) {
    case 1: return fromPalette((row[X >> 3] >> (7 - (X & 7))) & 1);
    case 4: return fromPalette((X & 1) ? (row[X >> 1] & 15) : (row[X >> 1] >> 4));
    case 8: return fromPalette(row[X]);
    case 16: return fromFields(Pixels16[Y][X]);
    case 24: {
      TFColor c = Pixels24[Y][X];
      return MakePixelColor(c.r, c.g, c.b);
    }
    case 32:
      if (IsBitFields()) return fromFields(Pixels32[Y][X]);
      return Pixels32[Y][X] & 0xFFFFFF;
    default: return 0;
  }
}

void TFastDIB::Clear(TPixelColor Color) { ClearRaw(int32_t(RawValue(Color))); }

// 24 bits cannot repeat as a 32-bit word, so row 0's pixels are written byte by byte and copied to
// the other rows, leaving padding untouched; other depths fill the whole block, padding included.
void TFastDIB::ClearRaw(int32_t Value) {
  if (!Bits) return;
  uint32_t v = uint32_t(Value);
  if (Bpp == 24) {
    uint8_t* row0 = Rows[0];
    for (int32_t x = 0; x < Width; ++x) {
      row0[3 * x] = uint8_t(v);
      row0[3 * x + 1] = uint8_t(v >> 8);
      row0[3 * x + 2] = uint8_t(v >> 16);
    }
    size_t pixelBytes = size_t(BytesPerRow - Gap);
    for (int32_t y = 1; y < AbsHeight; ++y) std::memcpy(Rows[size_t(y)], row0, pixelBytes);
    return;
  }
  // At 1 bit a value of 1 must set every bit: 1 becomes 15, then 0xFF after the nibble doubling;
  // 4-bit 3 becomes 0x33.
  if (Bpp == 1 && v == 1) v = 15;
  if (Bpp == 1 || Bpp == 4) v |= v << 4;
  uint32_t pattern = v;
  if (Bpp <= 8) pattern = (v & 0xFF) * 0x01010101u;
  if (Bpp == 16) pattern = (v & 0xFFFF) * 0x00010001u;
  size_t words = size_t(Size) / 4;
  auto* p = reinterpret_cast<uint32_t*>(Bits);
  std::fill(p, p + words, pattern);
  for (size_t i = words * 4; i < size_t(Size); ++i) Bits[i] = uint8_t(pattern >> (8 * (i % 4)));
}

void TFastDIB::CopyRect(const TFastDIB& Src, int32_t X_, int32_t Y_, int32_t W_, int32_t H_, int32_t SX_, int32_t SY_) {
  // 64-bit arithmetic: callers may hand in blocks far larger than either surface.
  int64_t X = X_, Y = Y_, W = W_, H = H_, SX = SX_, SY = SY_;
  // On a bottom-up surface display Y becomes the memory row of the block's bottom line: AbsHeight
  // 100, H 10, Y 0 gives memory rows 90 to 99, the top of the picture. Clipping then works in
  // memory rows.
  if (Height > 0) Y = int64_t(AbsHeight) - H - Y;
  if (Src.Height > 0) SY = int64_t(Src.Height) - H - SY;
  // A negative start advances the other surface's start by the same amount and shortens the block,
  // keeping both aligned.
  if (X < 0) {
    SX -= X;
    W += X;
    X = 0;
  }
  if (Y < 0) {
    SY -= Y;
    H += Y;
    Y = 0;
  }
  if (SX < 0) {
    X -= SX;
    W += SX;
    SX = 0;
  }
  if (SY < 0) {
    Y -= SY;
    H += SY;
    SY = 0;
  }
  if (SX >= Src.Width || SY >= Src.AbsHeight || X >= Width || Y >= AbsHeight) return;
  W = std::min({W, int64_t(Src.Width) - SX, int64_t(Width) - X});
  H = std::min({H, int64_t(Src.AbsHeight) - SY, int64_t(AbsHeight) - Y});
  if (W <= 0 || H <= 0) return;
  // Equal depths of 8 bits or more copy byte spans; sub-byte or differing formats go pixel by
  // pixel, with SetPixel converting the colour.
  if (Bpp == Src.Bpp && Bpp >= 8) {
    size_t bytesPerPixel = Bpp / 8;
    for (int64_t i = 0; i < H; ++i)
      std::memmove(Rows[size_t(Y + i)] + size_t(X) * bytesPerPixel,
                   Src.Rows[size_t(SY + i)] + size_t(SX) * bytesPerPixel, size_t(W) * bytesPerPixel);
    return;
  }
  for (int64_t i = 0; i < H; ++i)
    for (int64_t j = 0; j < W; ++j)
      SetPixel(int32_t(Y + i), int32_t(X + j), Src.GetPixel(int32_t(SY + i), int32_t(SX + j)));
}

void TFastDIB::FillColors(int32_t First, int32_t Last, const std::vector<TKey>& Keys) {
  int32_t n = Last - First;
  int32_t k = int32_t(Keys.size());
  if (n <= 0 || k == 0 || First < 0 || Last > 255) return;
  // Step is (k - 1) / n keys per entry in 16.16. With First 0, Last 4 and three keys, step is
  // 32768: entries 0 and 2 take keys 0 and 1, entries 1 and 3 blend half and half, and Last takes
  // key 2.
  int32_t step = int32_t((int64_t(k - 1) << 16) / n);
  int32_t pos = 0;
  TKey c2 = Keys[0];
  for (int32_t e = 0; e < n; ++e) {
    int32_t i = pos >> 16;
    TKey c1 = Keys[size_t(i)];
    c2 = i < k - 1 ? Keys[size_t(i) + 1] : Keys[size_t(i)];
    int32_t frac = pos & 0xFFFF;
    int32_t f = 65536 - frac;
    TRGBQuad& entry = Colors[First + e];
    TKey c;
    // An entry within half a step of a key takes that key instead of blending.
    if (f < step - f) {
      c = c2;
    } else if (frac < step - frac) {
      c = c1;
    } else {
      c.b = uint8_t((c1.b * f + c2.b * frac) >> 16);
      c.g = uint8_t((c1.g * f + c2.g * frac) >> 16);
      c.r = uint8_t((c1.r * f + c2.r * frac) >> 16);
    }
    entry.Blue = c.b;
    entry.Green = c.g;
    entry.Red = c.r;
    pos += step;
  }
  Colors[Last].Blue = c2.b;
  Colors[Last].Green = c2.g;
  Colors[Last].Red = c2.r;
}

void TFastDIB::Draw(const TPresenter& Presenter, int32_t X, int32_t Y) const {
  if (Presenter) Presenter(*this, X, Y);
}

void TFastDIB::ExportRgb32(uint32_t* Dst, int32_t Stride) const {
  ExportRgb32Using(ChosenExportPath(), *this, Dst, Stride);
}
