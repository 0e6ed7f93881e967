#include "gfx/pixel_convert.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Widening a field of width w to 8 bits: shifted to the top, the vacated low bits
// filled with ones (0 -> 7 and 31 -> 255 for five bits).
inline uint32_t WidenFilled(uint32_t pixel, uint8_t shift, uint8_t width) {
  uint32_t v = pixel >> shift;
  if (width >= 8) return v & 0xFF;
  return (((v + 1) << (8 - width)) - 1) & 0xFF;
}

struct TChannels {
  uint32_t b, g, r;
};

inline TChannels WidenPixel(const TFastDIB& s, uint32_t pixel) {
  return {WidenFilled(pixel, s.BShl, s.BBits), WidenFilled(pixel, s.GShl, s.GBits),
          WidenFilled(pixel, s.RShl, s.RBits)};
}

// Narrowing to the destination's fields: truncation to the top bits.
inline uint32_t Pack(const TFastDIB& d, uint32_t b, uint32_t g, uint32_t r) {
  return ((r >> d.RShr) << d.RShl) | ((g >> d.GShr) << d.GShl) | (b >> d.BShr);
}

bool SameWidths(const TFastDIB& a, const TFastDIB& b) {
  return a.RBits == b.RBits && a.GBits == b.GBits && a.BBits == b.BBits;
}

// Destination pixel value of each source palette entry (packed, or B | G << 8 |
// R << 16 for 24-bit destinations).
std::array<uint32_t, 256> PackedPalette(const TFastDIB& src, const TFastDIB& dst) {
  std::array<uint32_t, 256> packed{};
  for (int i = 0; i < 256; ++i) {
    const TRGBQuad& e = src.Colors[i];
    packed[size_t(i)] = dst.Bpp == 24 ? uint32_t(e.Blue) | (uint32_t(e.Green) << 8) | (uint32_t(e.Red) << 16)
                                      : Pack(dst, e.Blue, e.Green, e.Red);
  }
  return packed;
}

// Writes pixel x of a destination row from a value made by PackedPalette/Pack.
inline void Put(uint8_t* row, int32_t x, uint8_t bpp, uint32_t value) {
  switch (bpp) {
    case 16: reinterpret_cast<uint16_t*>(row)[x] = uint16_t(value); break;
    case 24:
      row[3 * x] = uint8_t(value);
      row[3 * x + 1] = uint8_t(value >> 8);
      row[3 * x + 2] = uint8_t(value >> 16);
      break;
    default: reinterpret_cast<uint32_t*>(row)[x] = value; break;
  }
}

// 1- and 4-bit sources: one table entry per possible source byte holds the
// destination pixels that byte expands to, leftmost pixel first.
template <int BitsPerIndex>
void FromPacked(const TFastDIB& src, TFastDIB& dst) {
  constexpr int perByte = 8 / BitsPerIndex;
  constexpr unsigned indexMask = (1u << BitsPerIndex) - 1;
  std::array<uint32_t, 256> palette = PackedPalette(src, dst);
  std::vector<uint32_t> table(256 * perByte);
  for (unsigned byte = 0; byte < 256; ++byte)
    for (int k = 0; k < perByte; ++k)
      table[byte * perByte + unsigned(k)] = palette[(byte >> (8 - BitsPerIndex * (k + 1))) & indexMask];
  for (int32_t y = 0; y < src.AbsHeight; ++y) {
    const uint8_t* in = src.Rows[size_t(y)];
    uint8_t* out = dst.Rows[size_t(y)];
    for (int32_t x = 0; x < src.Width; x += perByte) {
      const uint32_t* pixels = &table[size_t(in[x / perByte]) * perByte];
      int32_t count = src.Width - x < perByte ? src.Width - x : perByte;
      for (int32_t k = 0; k < count; ++k) Put(out, x + k, dst.Bpp, pixels[k]);
    }
  }
}

void From8(const TFastDIB& src, TFastDIB& dst) {
  std::array<uint32_t, 256> palette = PackedPalette(src, dst);
  for (int32_t y = 0; y < src.AbsHeight; ++y) {
    const uint8_t* in = src.Rows[size_t(y)];
    uint8_t* out = dst.Rows[size_t(y)];
    for (int32_t x = 0; x < src.Width; ++x) Put(out, x, dst.Bpp, palette[in[x]]);
  }
}

// 16-bit sources to 24 or 32 bits: one table entry per source value.
void From16(const TFastDIB& src, TFastDIB& dst) {
  std::vector<uint32_t> table(65536);
  for (uint32_t v = 0; v < 65536; ++v) {
    TChannels c = WidenPixel(src, v);
    if (dst.Bpp == 24) table[v] = c.b | (c.g << 8) | (c.r << 16);
    else table[v] = v == 0 ? 0 : Pack(dst, c.b, c.g, c.r);  // black stays black in 32 bits
  }
  for (int32_t y = 0; y < src.AbsHeight; ++y) {
    const uint16_t* in = src.Pixels16[y];
    uint8_t* out = dst.Rows[size_t(y)];
    for (int32_t x = 0; x < src.Width; ++x) Put(out, x, dst.Bpp, table[in[x]]);
  }
}

void From24(const TFastDIB& src, TFastDIB& dst) {
  if (dst.Bpp == 16) {
    std::array<uint16_t, 256> blue{}, green{}, red{};
    for (uint32_t c = 0; c < 256; ++c) {
      blue[c] = uint16_t(Pack(dst, c, 0, 0));
      green[c] = uint16_t(Pack(dst, 0, c, 0));
      red[c] = uint16_t(Pack(dst, 0, 0, c));
    }
    for (int32_t y = 0; y < src.AbsHeight; ++y) {
      const TFColor* in = src.Pixels24[y];
      uint16_t* out = dst.Pixels16[y];
      for (int32_t x = 0; x < src.Width; ++x) out[x] = uint16_t(blue[in[x].b] | green[in[x].g] | red[in[x].r]);
    }
    return;
  }
  bool bytes = dst.BBits == 8 && dst.GBits == 8 && dst.RBits == 8;
  for (int32_t y = 0; y < src.AbsHeight; ++y) {
    const TFColor* in = src.Pixels24[y];
    uint8_t* out = dst.Rows[size_t(y)];
    for (int32_t x = 0; x < src.Width; ++x) {
      if (bytes) {
        // The fourth byte of the destination pixel is left as it was.
        out[4 * x] = in[x].b;
        out[4 * x + 1] = in[x].g;
        out[4 * x + 2] = in[x].r;
      } else {
        Put(out, x, 32, Pack(dst, in[x].b, in[x].g, in[x].r));
      }
    }
  }
}

void From32(const TFastDIB& src, TFastDIB& dst) {
  bool bytes = src.BBits == 8 && src.GBits == 8 && src.RBits == 8;
  for (int32_t y = 0; y < src.AbsHeight; ++y) {
    const uint32_t* in = src.Pixels32[y];
    uint8_t* out = dst.Rows[size_t(y)];
    for (int32_t x = 0; x < src.Width; ++x) {
      uint32_t p = in[x];
      if (dst.Bpp == 24 && bytes) {
        std::memcpy(out + 3 * x, &p, 3);
        continue;
      }
      TChannels c = bytes ? TChannels{p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF} : WidenPixel(src, p);
      Put(out, x, dst.Bpp, dst.Bpp == 24 ? c.b | (c.g << 8) | (c.r << 16) : Pack(dst, c.b, c.g, c.r));
    }
  }
}

// Two 16-bit or two 32-bit surfaces with different channel widths.
void FieldByField(const TFastDIB& src, TFastDIB& dst) {
  for (int32_t y = 0; y < src.AbsHeight; ++y) {
    const uint8_t* in = src.Rows[size_t(y)];
    uint8_t* out = dst.Rows[size_t(y)];
    for (int32_t x = 0; x < src.Width; ++x) {
      uint32_t p = src.Bpp == 16 ? reinterpret_cast<const uint16_t*>(in)[x] : reinterpret_cast<const uint32_t*>(in)[x];
      TChannels c = WidenPixel(src, p);
      Put(out, x, dst.Bpp, Pack(dst, c.b, c.g, c.r));
    }
  }
}

// Indexed destinations are never needed by the program; they get the nearest
// palette entry of every pixel.
void ToIndexed(const TFastDIB& src, TFastDIB& dst) {
  for (int32_t y = 0; y < src.AbsHeight; ++y)
    for (int32_t x = 0; x < src.Width; ++x) dst.SetPixel(y, x, src.GetPixel(y, x));
}

}  // namespace

void ConvertCopy(const TFastDIB& Src, TFastDIB& Dst) {
  if (&Src == &Dst || Src.Width != Dst.Width || Src.AbsHeight != Dst.AbsHeight || !Src.Bits || !Dst.Bits) return;
  bool fields = Src.Bpp == 16 || Src.Bpp == 32;
  if (Src.Bpp == Dst.Bpp && (!fields || SameWidths(Src, Dst))) {
    std::memcpy(Dst.Bits, Src.Bits, size_t(Dst.Size));
    return;
  }
  if (Src.Bpp == Dst.Bpp && fields) {
    FieldByField(Src, Dst);
    return;
  }
  if (Dst.Bpp <= 8) {
    ToIndexed(Src, Dst);
    return;
  }
  switch (Src.Bpp) {
    case 1: FromPacked<1>(Src, Dst); break;
    case 4: FromPacked<4>(Src, Dst); break;
    case 8: From8(Src, Dst); break;
    case 16: From16(Src, Dst); break;
    case 24: From24(Src, Dst); break;
    case 32: From32(Src, Dst); break;
    default: break;
  }
}
