// Small helpers shared by the surface tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/fastdib.h"

// Fills every byte of the pixel block from a fixed linear congruential sequence.
inline void FillRandom(TFastDIB& dib, uint32_t seed) {
  for (int32_t i = 0; i < dib.Size; ++i) {
    seed = seed * 1103515245u + 12345u;
    dib.Bits[i] = uint8_t(seed >> 16);
  }
}

// The pixel bytes of every row (padding left out), for whole-surface comparisons.
inline std::vector<uint8_t> PixelBytes(const TFastDIB& dib) {
  std::vector<uint8_t> out;
  size_t n = size_t(dib.BytesPerRow - dib.Gap);
  for (int32_t y = 0; y < dib.AbsHeight; ++y) out.insert(out.end(), dib.Rows[size_t(y)], dib.Rows[size_t(y)] + n);
  return out;
}

inline void SizeLike(TFastDIB& dib, int32_t w, int32_t h, uint8_t bpp, uint8_t greenBits = 5) {
  if (bpp == 16) dib.SetSizeEx(w, h, 16, 5, greenBits, 5);
  else dib.SetSize(w, h, bpp);
}
