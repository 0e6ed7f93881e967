/*
 * Holds a pixel buffer of 8, 15, 16, 24 or 32 bits per pixel with no row padding, stored bottom
 * row first so that Scanline maps display row 0 to the last row in memory. The constructor or
 * SetBpp fixes the depth and colour masks before SetSize allocates a zeroed block. Loading decodes
 * through TFastDIB, then TakePixels converts each pixel to the buffer's depth. SetPixel and
 * GetPixel ignore coordinates outside the buffer, and SwapRB exchanges red and blue in place.
 */
#include "gfx/bitmap64.h"

#include <cstdlib>
#include <cstring>

#include "gfx/fastdib.h"

namespace {
// A font strip is a few hundred kilobytes; refuse sizes no picture has.
constexpr int64_t kMaxBufferBytes = int64_t(256) << 20;
}  // namespace

TBitmap64::TBitmap64(int32_t NewWidth, int32_t NewHeight, uint16_t NewBpp) {
  Bpp = NewBpp;
  // Rounds up: 15 bits take 2 bytes, 24 take 3.
  BytesPerPixel = (Bpp + 7) / 8;
  SetMasks();
  SetSize(NewWidth, NewHeight);
}

TBitmap64::~TBitmap64() {
  if (!ExternalBits) std::free(Bits);
}

void TBitmap64::SetMasks() {
  switch (Bpp) {
    case 15:
      RShift = 10;
      GShift = 5;
      BShift = 0;
      RMask = 0x7C00;
      GMask = 0x03E0;
      BMask = 0x001F;
      break;
    case 16:
      RShift = 11;
      GShift = 5;
      BShift = 0;
      RMask = 0xF800;
      GMask = 0x07E0;
      BMask = 0x001F;
      break;
    // Every depth other than 15 and 16, 8 included, gets the 8-8-8 masks.
    default:
      RShift = 16;
      GShift = 8;
      BShift = 0;
      RMask = 0xFF0000;
      GMask = 0x00FF00;
      BMask = 0x0000FF;
      break;
  }
}

void TBitmap64::SetBpp(uint16_t NewBpp) {
  int32_t newBytes = (NewBpp + 7) / 8;
  Bpp = NewBpp;
  SetMasks();
  // 15 and 16 bits both use 2 bytes, so switching between them keeps the pixels and only reads
  // them with the new masks.
  if (newBytes == BytesPerPixel) return;
  BytesPerPixel = newBytes;
  int32_t w = Width, h = Height;
  Width = Height = -1;  // force a new block of the new size
  // The old pixels are dropped and the new block starts zeroed.
  SetSize(w, h);
}

uint8_t* TBitmap64::Scanline(int32_t Row) const {
  if (!Bits || Row < 0 || Row >= Height) return nullptr;
  // Row 0 lies last in memory: with Height 4 it starts at 3 * RowSize.
  return Bits + size_t(RowSize) * size_t(Height - 1 - Row);
}

void TBitmap64::SetSize(int32_t NewWidth, int32_t NewHeight) {
  if (NewWidth == Width && NewHeight == Height) return;
  // A negative or oversized request leaves an empty 0 x 0 buffer with Bits null, which every
  // accessor treats as out of range.
  if (NewWidth < 0 || NewHeight < 0 || int64_t(NewWidth) * NewHeight * BytesPerPixel > kMaxBufferBytes)
    NewWidth = NewHeight = 0;
  if (!ExternalBits) std::free(Bits);
  Bits = nullptr;
  ExternalBits = false;
  Width = NewWidth;
  Height = NewHeight;
  RowSize = BytesPerPixel * Width;
  size_t bytes = size_t(RowSize) * size_t(Height);
  if (bytes) Bits = static_cast<uint8_t*>(std::calloc(bytes, 1));
}

void TBitmap64::SetPixel(int32_t X, int32_t Y, uint32_t Value) {
  if (X < 0 || Y < 0 || X >= Width || Y >= Height || !Bits) return;
  uint8_t* p = Scanline(Y) + size_t(X) * size_t(BytesPerPixel);
  switch (BytesPerPixel) {
    case 1: *p = uint8_t(Value); break;
    case 2: {
      uint16_t v = uint16_t(Value);
      std::memcpy(p, &v, 2);
      break;
    }
    case 3: std::memcpy(p, &Value, 3); break;
    default: std::memcpy(p, &Value, 4); break;
  }
}

uint32_t TBitmap64::GetPixel(int32_t X, int32_t Y) const {
  if (X < 0 || Y < 0 || X >= Width || Y >= Height || !Bits) return 0;
  const uint8_t* p = Scanline(Y) + size_t(X) * size_t(BytesPerPixel);
  uint32_t v = 0;
  std::memcpy(&v, p, size_t(BytesPerPixel > 4 ? 4 : BytesPerPixel));
  return v;
}

bool TBitmap64::LoadFromFile(const std::string& FileName) {
  TFastDIB picture;
  return picture.LoadFromFile(FileName) && TakePixels(picture);
}

bool TBitmap64::LoadFromMemory(const uint8_t* Data, size_t Length) {
  TFastDIB picture;
  return picture.LoadFromMemory(Data, Length) && TakePixels(picture);
}

// Row y of the buffer (0 = top) from the picture's display row y, converted to
// the buffer's depth: a 24-bit pixel b, g, r becomes (r << 16) | (g << 8) | b.
bool TBitmap64::TakePixels(const TFastDIB& Picture) {
  SetSize(Picture.Width, Picture.AbsHeight);
  // A picture over the size limit shrinks the buffer to 0 x 0, which shows up here as a failure.
  if (Width != Picture.Width || Height != Picture.AbsHeight) return false;
  for (int32_t y = 0; y < Height; ++y) {
    // A positive DIB height means bottom-up storage, so display row y is memory row AbsHeight - 1
    // - y.
    int32_t memoryRow = Picture.Height > 0 ? Picture.AbsHeight - 1 - y : y;
    for (int32_t x = 0; x < Width; ++x) {
      TPixelColor c = Picture.GetPixel(memoryRow, x);
      uint32_t r = PixelRed(c), g = PixelGreen(c), b = PixelBlue(c);
      uint32_t value;
      switch (Bpp) {
        // An 8-bit source copies its palette indices unchanged; other sources become the mean of
        // r, g and b.
        case 8: value = Picture.Bpp == 8 ? Picture.Pixels8[memoryRow][x] : (r + g + b) / 3; break;
        case 15: value = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); break;
        // Example: r 200, g 100, b 50 gives (25 << 11) | (25 << 5) | 6 = 52006.
        case 16: value = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3); break;
        default: value = (r << 16) | (g << 8) | b; break;
      }
      SetPixel(x, y, value);
    }
  }
  return true;
}

void TBitmap64::SwapRB() {
  if (!Bits) return;
  size_t count = size_t(Width) * size_t(Height);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = Bits + i * size_t(BytesPerPixel);
    // Buffers of 8 or 24 bits are left unchanged.
    if (Bpp == 32) {
      uint32_t v;
      std::memcpy(&v, p, 4);
      // Bytes 0 and 2 of the value trade places and the top byte is cleared.
      v = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
      std::memcpy(p, &v, 4);
    } else if (Bpp == 15 || Bpp == 16) {
      uint16_t v;
      std::memcpy(&v, p, 2);
      uint16_t top = Bpp == 16 ? 11 : 10;
      uint16_t middle = Bpp == 16 ? 0x07E0 : 0x03E0;
      // The low and high 5-bit fields trade places; at 15 bits the unused top bit is cleared.
      v = uint16_t(((v & 31) << top) | (v & middle) | ((v >> top) & 31));
      std::memcpy(p, &v, 2);
    }
  }
}
