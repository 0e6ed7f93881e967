/*
 * Renders a bump-mapped frame: each frame pixel takes a light-map pixel displaced by the signed
 * slope bytes of a 16-bit bumpmap, and that light is then blended with the picture. BumpMap and
 * BlendFrame do this in two whole-frame passes through pixel accessors and surface blends.
 * ComposeFrame instead picks a templated kernel by blend mode, pixel format and light layout;
 * ComposeRows gathers each row's light with GatherRow and blends that row at once. When
 * FusedKernelFits or ComposeMode declines a format, ComposeFrame falls back to the two-pass path.
 * Light coordinates are clamped before any arithmetic; SpotLight generates a radial light map, and
 * CopyFloorFrame is a xor-only pass over the same inputs.
 */
#include "bump/bump_render.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "gfx/blend.h"

namespace {

// Far enough out that no light map in memory can reach back into a frame, near
// enough that centre + slope + column - position stays inside 32 bits.
constexpr int64_t kFarAway = int64_t{1} << 28;

// Two surfaces share a layout when their bits per pixel match and, at 16 bits, their red, green
// and blue field widths match too, so 5-5-5 and 5-6-5 differ; at other depths the depth alone
// decides.
bool SameLayout(const TFastDIB& a, const TFastDIB& b) {
  if (a.Bpp != b.Bpp) return false;
  if (a.Bpp == 16) return a.RBits == b.RBits && a.GBits == b.GBits && a.BBits == b.BBits;
  return true;
}

// Slope word of the bumpmap at (row, column); a bumpmap that does not reach
// there (or is not a slope map at all) gives no slope.
uint16_t SlopeAt(const TFastDIB& Bump, int32_t r, int32_t x) {
  if (Bump.Bpp != 16 || r >= Bump.AbsHeight || x >= Bump.Width) return 0;
  return Bump.Pixels16[r][x];
}

// Grey level g spread over the three fields of a 16-bit layout.
void BuildGreyTable16(const TFastDIB& Dst, uint16_t (&table)[256]) {
  // Each field takes the top bits of g and blue takes no left shift, so blue must be the lowest
  // field; for a field whose right shift is 3, g = 200 puts 25 in that field.
  for (uint32_t g = 0; g < 256; ++g)
    table[g] = uint16_t(((g >> Dst.RShr) << Dst.RShl) | ((g >> Dst.GShr) << Dst.GShl) | (g >> Dst.BShr));
}

// Bounds of the light map as unsigned spans: lx is inside when (lx - 1) < span.
// A map narrower or lower than 2 pixels has no readable pixel at all.
struct LightSpan {
  // w1 and h1 stay 0 for a map under 2 pixels wide or high, so Inside then rejects every lx and
  // ly.
  uint32_t w1 = 0, h1 = 0;
  int32_t cx = 0, cy = 0;
  explicit LightSpan(const TFastDIB& Light) {
    if (Light.Width >= 2 && Light.AbsHeight >= 2) {
      w1 = uint32_t(Light.Width - 1);
      h1 = uint32_t(Light.AbsHeight - 1);
    }
    // The centre is taken even for tiny maps; a width of 101 gives cx 50.
    cx = Light.Width / 2;
    cy = Light.AbsHeight / 2;
  }
  // Subtracting 1 and comparing unsigned makes one test of 1 <= lx < Width: with Width 100, w1 is
  // 99; lx 0 wraps to a huge value and fails, lx 99 gives 98 and passes, lx 100 gives 99 and
  // fails. Row 0 and column 0 are never read, matching BumpMap's lx > 0 test.
  bool Inside(int32_t lx, int32_t ly) const { return uint32_t(lx - 1) < w1 && uint32_t(ly - 1) < h1; }
};

// ---- per-channel arithmetic of the blends; i is the picture, l the light ----

template <int Mode, uint32_t Max, int Shift>
inline uint32_t MixChannel(uint32_t i, uint32_t l) {
  // Multiply shifts by Shift instead of dividing by Max, so full scale darkens slightly: 255 * 255
  // >> 8 is 254 and 31 * 31 >> 5 is 30. Add saturates at Max. Subtract is picture minus light and
  // Inverse is light minus picture, both floored at 0. Any other mode, bmNone included, returns
  // the light.
  if constexpr (Mode == bmMultiply) return (i * l) >> Shift;
  else if constexpr (Mode == bmAverage) return (i + l) >> 1;
  else if constexpr (Mode == bmAdd) return std::min(i + l, Max);
  else if constexpr (Mode == bmDifference) return i > l ? i - l : l - i;
  else if constexpr (Mode == bmSubtract) return i > l ? i - l : 0;
  else if constexpr (Mode == bmInverse) return l > i ? l - i : 0;
  else return l;
}

template <int Mode>
inline uint8_t Mix8(uint32_t i, uint32_t l) {
  return uint8_t(MixChannel<Mode, 255, 8>(i, l));
}

template <int Mode, int GBits>
inline uint16_t Mix16(uint32_t i, uint32_t l) {
  // bmNone keeps the light word whole, without splitting it into fields.
  if constexpr (Mode == bmNone) {
    return uint16_t(l);
  } else {
    // Fields are taken as blue in bits 0-4, green next with GBits bits, and red above it, so red
    // starts at bit 11 for 5-6-5 and at bit 10 for 5-5-5.
    constexpr int RShl = 5 + GBits;
    constexpr uint32_t GMax = (1u << GBits) - 1;
    const uint32_t b = MixChannel<Mode, 31, 5>(i & 31, l & 31);
    const uint32_t g = MixChannel<Mode, GMax, GBits>((i >> 5) & GMax, (l >> 5) & GMax);
    const uint32_t r = MixChannel<Mode, 31, 5>((i >> RShl) & 31, (l >> RShl) & 31);
    return uint16_t(b | (g << 5) | (r << RShl));
  }
}

// ---- fused kernels: one pass over the rows, row pointers once per row, no
// allocation. Each row first takes the displaced light into the frame row, then
// blends that row with the picture's row while it is still in the cache; the
// blend loops are plain enough for the compiler to vectorise.

// Light pixel for the frame: same layout as the frame, or grey spread over the
// channels. `old` is the frame pixel being replaced (a grey light keeps the
// 32-bit fourth byte, as the plain lookup does).
struct SameLight16 {
  // A light in the frame's own layout is copied raw, and the old frame pixel is ignored.
  uint16_t operator()(const uint8_t* row, int32_t lx, uint16_t) const {
    return reinterpret_cast<const uint16_t*>(row)[lx];
  }
};
struct GreyLight16 {
  // Points at the frame's 256-entry grey table. ComposeMode and CopyFloorFrame keep that table on
  // their stack for the whole kernel call.
  const uint16_t* table;
  uint16_t operator()(const uint8_t* row, int32_t lx, uint16_t) const { return table[row[lx]]; }
};
struct SameLight24 {
  TFColor operator()(const uint8_t* row, int32_t lx, TFColor) const {
    return reinterpret_cast<const TFColor*>(row)[lx];
  }
};
struct GreyLight24 {
  // TFColor fields go in blue, green, red order, as in BumpMap; a grey light makes all three
  // equal.
  TFColor operator()(const uint8_t* row, int32_t lx, TFColor) const { return TFColor{row[lx], row[lx], row[lx]}; }
};
struct SameLight32 {
  uint32_t operator()(const uint8_t* row, int32_t lx, uint32_t) const {
    return reinterpret_cast<const uint32_t*>(row)[lx];
  }
};
struct GreyLight32 {
  uint32_t operator()(const uint8_t* row, int32_t lx, uint32_t old) const {
    // Multiplying by 0x010101 copies the grey byte into the three low bytes, so 0x80 gives
    // 0x808080; the top byte comes from the pixel already in the frame.
    return (old & 0xFF000000u) | (uint32_t(row[lx]) * 0x010101u);
  }
};

// The displaced light of one frame row; black where the lookup leaves the map.
template <class Px, class Fetch>
inline void GatherRow(Px* out, const uint16_t* slope, int32_t covered, int32_t w, int32_t lx0, int32_t ly0,
                      const LightSpan& span, uint8_t* const* lightRows, const Fetch& fetch) {
  // x carries on from the covered loop into the uncovered one, so each column is written once.
  int32_t x = 0;
  for (; x < covered; ++x) {
    const uint16_t s = slope[x];
    // The low slope byte is a signed column offset and the high byte a signed row offset: s =
    // 0xFE03 moves 3 columns right and 2 rows up.
    const int32_t lx = lx0 + x + int8_t(s & 0xFF);
    const int32_t ly = ly0 + int8_t(s >> 8);
    // Off the map gives Px{}, all zero bytes, which clears the 32-bit fourth byte too, as BumpMap
    // does.
    out[x] = span.Inside(lx, ly) ? fetch(lightRows[ly], lx, out[x]) : Px{};
  }
  // Past the covered columns there is no slope, so every remaining pixel reads light row ly0. Its
  // bounds are tested once for the row, and when that test fails the rest of the row is black.
  if (uint32_t(ly0 - 1) < span.h1) {
    const uint8_t* row = lightRows[ly0];
    for (; x < w; ++x) {
      const int32_t lx = lx0 + x;
      out[x] = uint32_t(lx - 1) < span.w1 ? fetch(row, lx, out[x]) : Px{};
    }
  } else {
    for (; x < w; ++x) out[x] = Px{};
  }
}

template <int Mode>
inline void BlendBytes(uint8_t* frame, const uint8_t* image, int32_t n) {
  // Blending byte by byte treats each colour byte, and the 32-bit fourth byte, as a channel: i is
  // the picture byte and l the gathered light.
  for (int32_t i = 0; i < n; ++i) frame[i] = Mix8<Mode>(image[i], frame[i]);
}

template <int Mode, int GBits>
inline void BlendWords16(uint16_t* frame, const uint16_t* image, int32_t n) {
  for (int32_t i = 0; i < n; ++i) frame[i] = Mix16<Mode, GBits>(image[i], frame[i]);
}

template <class Px, class Fetch, class BlendRowFn>
void ComposeRows(TFastDIB& Frame, const TFastDIB& Image, const TFastDIB& Bump, const TFastDIB& Light, int32_t X,
                 int32_t Y, const Fetch& fetch, BlendRowFn&& blendRow) {
  // The span and the light's row pointers are taken once per frame, not per row.
  const LightSpan span(Light);
  const int32_t w = Frame.Width;
  const int32_t h = Frame.AbsHeight;
  // A bumpmap that is not 16-bit gives no slopes, as in SlopeAt. A smaller one covers only its
  // first bh rows and bw columns of the frame.
  const bool slopes = Bump.Bpp == 16;
  const int32_t bw = slopes ? std::min(Bump.Width, w) : 0;
  const int32_t bh = slopes ? std::min(Bump.AbsHeight, h) : 0;
  uint8_t* const* lightRows = Light.Rows.data();
  // lx0 folds the light's centre and X into one offset: with a 200-wide map (cx 100) and X 30,
  // column x with no slope reads lx = 70 + x.
  const int32_t lx0 = span.cx - X;
  for (int32_t r = 0; r < h; ++r) {
    Px* out = reinterpret_cast<Px*>(Frame.Rows[size_t(r)]);
    const uint16_t* slope = r < bh ? Bump.Pixels16[r] : nullptr;
    // Row r of the frame, of the bumpmap and of the light all count memory rows, so Y is a memory
    // row too.
    GatherRow(out, slope, slope ? bw : 0, w, lx0, span.cy + r - Y, span, lightRows, fetch);
    // The blend reads the light just gathered into this frame row, so it must come after
    // GatherRow.
    blendRow(Frame.Rows[size_t(r)], Image.Rows[size_t(r)]);
  }
}

template <int Mode, int GBits, class Fetch>
void Compose16(TFastDIB& Frame, const TFastDIB& Image, const TFastDIB& Bump, const TFastDIB& Light, int32_t X,
               int32_t Y, const Fetch& fetch) {
  const int32_t w = Frame.Width;
  ComposeRows<uint16_t>(Frame, Image, Bump, Light, X, Y, fetch, [w](uint8_t* frame, const uint8_t* image) {
    if constexpr (Mode != bmNone)
      BlendWords16<Mode, GBits>(reinterpret_cast<uint16_t*>(frame), reinterpret_cast<const uint16_t*>(image), w);
    else (void)w;  // the light alone: nothing to blend
  });
}

template <int Mode, class Px, class Fetch>
void ComposeBytes(TFastDIB& Frame, const TFastDIB& Image, const TFastDIB& Bump, const TFastDIB& Light, int32_t X,
                  int32_t Y, const Fetch& fetch) {
  // n counts bytes, 3 or 4 per pixel, so the blend treats the row as plain bytes.
  const int32_t n = Frame.Width * int32_t(sizeof(Px));
  ComposeRows<Px>(Frame, Image, Bump, Light, X, Y, fetch, [n](uint8_t* frame, const uint8_t* image) {
    if constexpr (Mode != bmNone) BlendBytes<Mode>(frame, image, n);
    else (void)n;  // the light alone: nothing to blend
  });
}

template <int Mode>
bool ComposeMode(TFastDIB& Frame, const TFastDIB& Image, const TFastDIB& Bump, const TFastDIB& Light, int32_t X,
                 int32_t Y) {
  // FusedKernelFits has already required a non-grey light to have the frame's layout, so a raw
  // fetch is enough for it.
  const bool light8 = Light.Bpp == 8;
  switch (Frame.Bpp) {
    case 16: {
      // Mix16's fixed field positions serve only 5-5-5 and 5-6-5. Any other 16-bit layout returns
      // false, and ComposeFrame then takes the plain path.
      if (Frame.RBits != 5 || Frame.BBits != 5 || (Frame.GBits != 5 && Frame.GBits != 6)) return false;
      // The grey table stays on this stack frame for the whole compose, so nothing is allocated.
      uint16_t grey[256];
      BuildGreyTable16(Frame, grey);
      if (Frame.GBits == 6) {
        if (light8) Compose16<Mode, 6>(Frame, Image, Bump, Light, X, Y, GreyLight16{grey});
        else Compose16<Mode, 6>(Frame, Image, Bump, Light, X, Y, SameLight16{});
      } else {
        if (light8) Compose16<Mode, 5>(Frame, Image, Bump, Light, X, Y, GreyLight16{grey});
        else Compose16<Mode, 5>(Frame, Image, Bump, Light, X, Y, SameLight16{});
      }
      return true;
    }
    case 24:
      if (light8) ComposeBytes<Mode, TFColor>(Frame, Image, Bump, Light, X, Y, GreyLight24{});
      else ComposeBytes<Mode, TFColor>(Frame, Image, Bump, Light, X, Y, SameLight24{});
      return true;
    case 32:
      if (light8) ComposeBytes<Mode, uint32_t>(Frame, Image, Bump, Light, X, Y, GreyLight32{});
      else ComposeBytes<Mode, uint32_t>(Frame, Image, Bump, Light, X, Y, SameLight32{});
      return true;
    // Depths other than 16, 24 and 32 return false for the fallback.
    default: return false;
  }
}

// Frame and Image must match in layout and size, because each frame row is blended with the
// picture row of the same index and length. The light must be grey or in the frame's layout, since
// the fetches read it raw.
bool FusedKernelFits(const TFastDIB& Frame, const TFastDIB& Image, const TFastDIB& Light) {
  if (!SameLayout(Frame, Image) || Frame.Width != Image.Width || Frame.AbsHeight != Image.AbsHeight) return false;
  return Light.Bpp == 8 || SameLayout(Frame, Light);
}

// The floor: the same displaced light gathered into the row, then the picture's
// row folded in with xor, the least work that still touches every input.
template <class Px, class Fetch>
void FloorKernel(TFastDIB& Frame, const TFastDIB& Image, const TFastDIB& Bump, const TFastDIB& Light, int32_t X,
                 int32_t Y, const Fetch& fetch) {
  const int32_t n = Frame.Width * int32_t(sizeof(Px));
  ComposeRows<Px>(Frame, Image, Bump, Light, X, Y, fetch, [n](uint8_t* frame, const uint8_t* image) {
    // Xor makes the loop depend on every picture byte with no per-mode work.
    for (int32_t i = 0; i < n; ++i) frame[i] ^= image[i];
  });
}

}  // namespace

// For example, 1 << 30 clamps to 1 << 28, which is still off every map but keeps the later int32
// sums in range.
int32_t ClampLightCoordinate(int64_t V) { return int32_t(std::clamp(V, -kFarAway, kFarAway)); }

void SpotLight(TFastDIB& Surface, int32_t Size) {
  // A size of zero or less draws nothing.
  if (Size <= 0) return;
  // k is 2^26 / Size^2, so (k * distance^2) >> 16 is about 1024 * distance^2 / Size^2 and reaches
  // 256 at distance Size / 2. With Size 500, k is 268; a pixel 125 from the centre gives 268 *
  // 15625 = 4187500, which >> 16 is 63, so grey 192.
  const uint32_t k = uint32_t(std::nearbyint(67108864.0 / (double(Size) * double(Size))));
  // The same centre c serves both axes.
  const int64_t c = Size / 2;
  for (int32_t y = 0; y < Surface.AbsHeight; ++y) {
    uint8_t* row = Surface.Rows[size_t(y)];
    for (int32_t x = 0; x < Surface.Width; ++x) {
      const int64_t dy = y - c, dx = x - c;
      const uint32_t d = k * uint32_t(dy * dy + dx * dx);
      // Results of 255 and above give grey 0, so the spot is black beyond a radius of about Size /
      // 2.
      const uint32_t grey = 255 - std::min<uint32_t>(d >> 16, 255);
      switch (Surface.Bpp) {
        case 8: row[x] = uint8_t(grey); break;
        case 16:
          // Spreads grey over the fields the same way as BuildGreyTable16.
          reinterpret_cast<uint16_t*>(row)[x] =
              uint16_t(((grey >> Surface.RShr) << Surface.RShl) | ((grey >> Surface.GShr) << Surface.GShl) |
                       (grey >> Surface.BShr));
          break;
        case 24: row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = uint8_t(grey); break;
        // The fourth byte is not written.
        case 32: row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = uint8_t(grey); break;
        // An unsupported depth returns at the first pixel, leaving the surface unchanged.
        default: return;
      }
    }
  }
}

void BumpMap(TFastDIB& Dst, const TFastDIB& Bump, const TFastDIB& Light, int32_t X, int32_t Y) {
  // Only 16, 24 and 32-bit frames are written; any other depth returns with Dst unchanged.
  if (Dst.Bpp != 16 && Dst.Bpp != 24 && Dst.Bpp != 32) return;
  X = ClampLightCoordinate(X);
  Y = ClampLightCoordinate(Y);
  const int32_t wl = Light.Width, hl = Light.AbsHeight;
  const int32_t cx = wl / 2, cy = hl / 2;
  const bool grey = Light.Bpp == 8;
  // grey is tested before same in every branch, so same only matters for a light that is not
  // 8-bit.
  const bool same = SameLayout(Dst, Light);
  uint16_t grey16[256];
  // Built for every depth of Dst but used only at 16 bits.
  BuildGreyTable16(Dst, grey16);
  for (int32_t r = 0; r < Dst.AbsHeight; ++r) {
    for (int32_t x = 0; x < Dst.Width; ++x) {
      const uint16_t s = SlopeAt(Bump, r, x);
      // Gives the same coordinates as GatherRow's lx0 + x + dx and ly0 + dy.
      const int32_t lx = cx + int8_t(s & 0xFF) + x - X;
      const int32_t ly = cy + int8_t(s >> 8) + r - Y;
      // lx > 0 and ly > 0 exclude column 0 and row 0, as LightSpan does.
      const bool inside = lx > 0 && lx < wl && ly > 0 && ly < hl;
      if (Dst.Bpp == 16) {
        uint16_t v = 0;
        if (inside)
          v = grey   ? grey16[Light.Pixels8[ly][lx]]
              : same ? Light.Pixels16[ly][lx]
                     : uint16_t(Dst.RawValue(Light.GetPixel(ly, lx)));
        Dst.Pixels16[r][x] = v;
      } else if (Dst.Bpp == 24) {
        TFColor v{0, 0, 0};
        if (inside) {
          if (grey) {
            const uint8_t g = Light.Pixels8[ly][lx];
            v = {g, g, g};
          } else if (same) {
            v = Light.Pixels24[ly][lx];
          } else {
            const TPixelColor c = Light.GetPixel(ly, lx);
            v = {PixelBlue(c), PixelGreen(c), PixelRed(c)};
          }
        }
        Dst.Pixels24[r][x] = v;
      } else if (!inside) {
        // A pixel off the map is cleared whole, fourth byte included.
        Dst.Pixels32[r][x] = 0;
      } else if (grey) {
        uint8_t* p = Dst.Rows[size_t(r)] + 4 * x;
        // A grey light leaves the frame's fourth byte as it was.
        p[0] = p[1] = p[2] = Light.Pixels8[ly][lx];
      } else if (same) {
        Dst.Pixels32[r][x] = Light.Pixels32[ly][lx];
      } else {
        Dst.SetPixel(r, x, Light.GetPixel(ly, lx));
      }
    }
  }
}

void BlendFrame(TFastDIB& Frame, const TFastDIB& Image, int32_t Mode) {
  // Frame is both an operand and the result. Inverse swaps the subtract's operands to give light
  // minus picture; bmNone and unknown modes leave the lit frame.
  switch (Mode) {
    case bmMultiply: MulBlend(Frame, Image, Frame); break;
    case bmAverage: AvgBlend(Frame, Image, Frame); break;
    case bmAdd: AddBlend(Frame, Image, Frame); break;
    case bmDifference: DifBlend(Frame, Image, Frame); break;
    case bmSubtract: SubBlend(Frame, Image, Frame); break;
    case bmInverse: SubBlend(Frame, Frame, Image); break;
    default: break;
  }
}

void ComposeFrameReference(TFastDIB& Frame, const TFastDIB& Image, const TFastDIB& Bump, const TFastDIB& Light,
                           int32_t X, int32_t Y, int32_t Mode) {
  // BumpMap rewrites every frame pixel first, so BlendFrame always works on freshly gathered
  // light.
  BumpMap(Frame, Bump, Light, X, Y);
  BlendFrame(Frame, Image, Mode);
}

void ComposeFrame(TFastDIB& Frame, const TFastDIB& Image, const TFastDIB& Bump, const TFastDIB& Light, int32_t X,
                  int32_t Y, int32_t Mode) {
  // Clamped once here; in the fallback, BumpMap clamps again, which changes nothing.
  X = ClampLightCoordinate(X);
  Y = ClampLightCoordinate(Y);
  bool done = false;
  // done stays false when a format does not fit, which sends the frame down the plain path.
  if (FusedKernelFits(Frame, Image, Light)) {
    switch (Mode) {
      case bmMultiply: done = ComposeMode<bmMultiply>(Frame, Image, Bump, Light, X, Y); break;
      case bmAverage: done = ComposeMode<bmAverage>(Frame, Image, Bump, Light, X, Y); break;
      case bmAdd: done = ComposeMode<bmAdd>(Frame, Image, Bump, Light, X, Y); break;
      case bmDifference: done = ComposeMode<bmDifference>(Frame, Image, Bump, Light, X, Y); break;
      case bmSubtract: done = ComposeMode<bmSubtract>(Frame, Image, Bump, Light, X, Y); break;
      case bmInverse: done = ComposeMode<bmInverse>(Frame, Image, Bump, Light, X, Y); break;
      // Unknown modes compose as bmNone, just as BlendFrame leaves the lit frame for them.
      default: done = ComposeMode<bmNone>(Frame, Image, Bump, Light, X, Y); break;
    }
  }
  if (!done) ComposeFrameReference(Frame, Image, Bump, Light, X, Y, Mode);
}

void CopyFloorFrame(TFastDIB& Frame, const TFastDIB& Image, const TFastDIB& Bump, const TFastDIB& Light, int32_t X,
                    int32_t Y) {
  X = ClampLightCoordinate(X);
  Y = ClampLightCoordinate(Y);
  // Formats the fused kernels cannot read leave the frame untouched, since this function has no
  // fallback.
  if (!FusedKernelFits(Frame, Image, Light)) return;
  const bool light8 = Light.Bpp == 8;
  switch (Frame.Bpp) {
    // Unlike ComposeMode, there is no 5-5-5 or 5-6-5 check here, because xor ignores field
    // positions.
    case 16: {
      uint16_t grey[256];
      BuildGreyTable16(Frame, grey);
      if (light8) FloorKernel<uint16_t>(Frame, Image, Bump, Light, X, Y, GreyLight16{grey});
      else FloorKernel<uint16_t>(Frame, Image, Bump, Light, X, Y, SameLight16{});
      break;
    }
    case 24:
      if (light8) FloorKernel<TFColor>(Frame, Image, Bump, Light, X, Y, GreyLight24{});
      else FloorKernel<TFColor>(Frame, Image, Bump, Light, X, Y, SameLight24{});
      break;
    case 32:
      if (light8) FloorKernel<uint32_t>(Frame, Image, Bump, Light, X, Y, GreyLight32{});
      else FloorKernel<uint32_t>(Frame, Image, Bump, Light, X, Y, SameLight32{});
      break;
    default: break;
  }
}
