/*
 * Resamples and rotates TFastDIB surfaces in 16.16 fixed point. SmoothResize steps a source
 * position by a fixed increment for each destination pixel and blends the four surrounding source
 * pixels with bilinear weights. RotateSize sizes a destination to the rotated bounding box, and
 * Rotate then fills it by stepping rotated source coordinates across each destination row, copying
 * only pixels that land inside the source. SmoothResize and Rotate do nothing when the bit counts
 * differ, the format is not 8, 16, 24 or 32 bits, or both arguments are the same surface.
 */
#include "gfx/resize.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

bool ChannelsOf(const TFastDIB& s) { return s.Bpp == 8 || s.Bpp == 16 || s.Bpp == 24 || s.Bpp == 32; }

// Bilinear weights of one destination pixel, 16.16 fixed point.
struct TWeights {
  uint32_t w00, w01, w10, w11;
};

inline uint32_t Mix(const TWeights& w, uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11) {
  // The four weights sum to 65537, so a uniform 255 area still mixes to 255; ToByte clamps any
  // overshoot.
  return (w.w00 * p00 + w.w01 * p01 + w.w10 * p10 + w.w11 * p11) >> 16;
}

inline uint8_t ToByte(uint32_t v) { return uint8_t(v > 255 ? 255 : v); }

// A 16-bit field widened by a plain shift (no fill), as the resampler reads it.
inline uint32_t Widen16(uint32_t pixel, uint8_t shift, uint8_t width) {
  // No fill: a 5-bit 31 widens to 248.
  uint32_t v = (pixel >> shift) & ((1u << width) - 1);
  return width >= 8 ? v & 0xFF : v << (8 - width);
}

}  // namespace

void SmoothResize(const TFastDIB& Src, TFastDIB& Dst) {
  if (Src.Bpp != Dst.Bpp || !ChannelsOf(Dst) || Src.Width <= 0 || Src.AbsHeight <= 0 || Dst.Width <= 0 ||
      Dst.AbsHeight <= 0 || &Src == &Dst)
    return;
  // The step spans Src minus one, so samples never pass the last source column; Src.Width 3 into
  // Dst.Width 4 gives 32768, positions 0, 0.5, 1 and 1.5.
  const int32_t xstep = int32_t((int64_t(Src.Width - 1) << 16) / Dst.Width);
  const int32_t ystep = int32_t((int64_t(Src.AbsHeight - 1) << 16) / Dst.AbsHeight);
  const int32_t lastColumn = Src.Width - 1;
  int32_t ypos = 0;
  for (int32_t y = 0; y < Dst.AbsHeight; ++y, ypos += ystep) {
    int32_t sy = ypos >> 16;
    // The last source row pairs with itself.
    int32_t sy1 = sy + 1 < Src.AbsHeight ? sy + 1 : sy;
    const uint8_t* row0 = Src.Rows[size_t(sy)];
    const uint8_t* row1 = Src.Rows[size_t(sy1)];
    uint32_t fy = uint32_t(ypos) & 0xFFFF;
    uint32_t wy0 = 65536 - fy, wy1 = fy + 1;
    uint8_t* out = Dst.Rows[size_t(y)];
    int32_t xpos = 0;
    for (int32_t x = 0; x < Dst.Width; ++x, xpos += xstep) {
      int32_t sx = xpos >> 16;
      // A one-pixel-wide source has no right neighbour; its weight is 0 anyway.
      int32_t sx1 = std::min(sx + 1, lastColumn);
      uint32_t fx = uint32_t(xpos) & 0xFFFF;
      // Each vertical weight is split by fx: with fx 32768 and wy0 65536, a is 32768 and w00 is
      // 32768.
      uint32_t a = (wy0 * fx) >> 16, b = (wy1 * fx) >> 16;
      TWeights w{wy0 - a, a, wy1 - b, b};
      switch (Dst.Bpp) {
        case 8: out[x] = ToByte(Mix(w, row0[sx], row0[sx1], row1[sx], row1[sx1])); break;
        case 16: {
          auto p = [](const uint8_t* r, int32_t i) { return uint32_t(reinterpret_cast<const uint16_t*>(r)[i]); };
          uint32_t q00 = p(row0, sx), q01 = p(row0, sx1), q10 = p(row1, sx), q11 = p(row1, sx1);
          auto channel = [&](uint8_t shift, uint8_t width) {
            return ToByte(Mix(w, Widen16(q00, shift, width), Widen16(q01, shift, width), Widen16(q10, shift, width),
                              Widen16(q11, shift, width)));
          };
          // Each channel is widened, blended and narrowed on its own, then packed with the
          // destination's shifts.
          uint32_t bl = channel(Src.BShl, Src.BBits), gr = channel(Src.GShl, Src.GBits),
                   rd = channel(Src.RShl, Src.RBits);
          reinterpret_cast<uint16_t*>(out)[x] =
              uint16_t(((rd >> Dst.RShr) << Dst.RShl) | ((gr >> Dst.GShr) << Dst.GShl) | (bl >> Dst.BShr));
          break;
        }
        default: {
          // Three or four bytes per pixel; only the first three are blended, so the fourth byte of
          // a 32-bit pixel is not written.
          int32_t n = Dst.Bpp / 8;
          for (int32_t c = 0; c < 3; ++c)
            out[n * x + c] = ToByte(Mix(w, row0[n * sx + c], row0[n * sx1 + c], row1[n * sx + c], row1[n * sx1 + c]));
          break;
        }
      }
    }
  }
}

void RotateSize(const TFastDIB& Src, TFastDIB& Dst, double Angle) {
  double a = std::fabs(Angle) * 0.017453292519943295;
  // Bounding box of the rotated rectangle; the added 0.4 makes nearbyint round up fractions above
  // about 0.1. 100 by 50 at 90 degrees gives 50 by 100.
  double w = std::nearbyint(std::fabs(std::cos(a) * Src.Width) + std::fabs(std::sin(a) * Src.Height) + 0.4);
  double h = std::nearbyint(std::fabs(std::sin(a) * Src.Width) + std::fabs(std::cos(a) * Src.Height) + 0.4);
  // NaN fails every comparison and lands here too.
  if (!(w >= 0 && w < 1e9 && h >= 0 && h < 1e9)) w = h = 0;  // NaN or absurd angles
  // The copied header keeps Src's format and palette; only width and height change.
  TBitmapInfo header = Src.Info;
  header.Header.biWidth = int32_t(w);
  header.Header.biHeight = int32_t(h);
  if (&Src == &Dst) return;
  Dst.SetSizeIndirect(header);
}

void Rotate(const TFastDIB& Src, TFastDIB& Dst, bool Smooth, double Angle) {
  (void)Smooth;  // the program only asks for the plain variant
  if (Src.Bpp != Dst.Bpp || !ChannelsOf(Dst) || &Src == &Dst) return;
  double theta = std::numbers::pi * Angle / 180.0;
  double cd = std::nearbyint(std::cos(theta) * 65536.0), sd = std::nearbyint(std::sin(theta) * 65536.0);
  // An infinite angle gives NaN products and returns without drawing.
  if (!std::isfinite(cd) || !std::isfinite(sd)) return;
  const int64_t C = int64_t(cd), S = int64_t(sd);
  const int64_t cx = Dst.Width / 2, cy = Dst.Height / 2;
  // Half the size difference in 16.16 (32768 is 65536 / 2), so the two centres coincide.
  const int64_t ox = int64_t(Src.Width - Dst.Width) * 32768, oy = int64_t(Src.Height - Dst.Height) * 32768;
  const uint32_t srcWidth = uint32_t(Src.Width), srcHeight = uint32_t(Src.AbsHeight);
  const int32_t bytes = Dst.Bpp / 8;
  for (int32_t y = 0; y < Dst.AbsHeight; ++y) {
    // 32-bit wrap-around arithmetic: a negative coordinate becomes a huge
    // unsigned one and so falls outside the source.
    uint32_t u = uint32_t(cx * 65536 + ox - cx * C + (cy - y) * S);
    uint32_t v = uint32_t(cy * 65536 + oy - cx * S - (cy - y) * C);
    uint8_t* out = Dst.Rows[size_t(y)];
    for (int32_t x = 0; x < Dst.Width; ++x, u += uint32_t(C), v += uint32_t(S)) {
      uint32_t column = u >> 16, row = v >> 16;
      // One unsigned compare rejects both negative and too-large coordinates; skipped pixels keep
      // their value.
      if (column >= srcWidth || row >= srcHeight) continue;
      const uint8_t* in = Src.Rows[row] + size_t(column) * size_t(bytes);
      uint8_t* o = out + size_t(x) * size_t(bytes);
      for (int32_t k = 0; k < bytes; ++k) o[k] = in[k];
    }
  }
}
