/*
 * Implements the five blends twice: a plain per-channel reference, and a dispatcher that chooses
 * between it and the SSE2 kernels. Each public blend goes through Blend, which reads a flag set on
 * first use. Both routes end in WalkRows, which checks that the three surfaces match. It then
 * hands each memory row to a byte kernel or, for 16-bit surfaces, to a word kernel together with
 * the destination's field layout.
 */
#include "gfx/blend.h"

#include <algorithm>
#include <cstdlib>

#include "gfx/blend_internal.h"

// The plain versions below are the yardstick of the SIMD paths: keep them scalar
// so that comparisons and benchmarks measure what they say.
#if defined(__clang__)
#define VESK_SCALAR_LOOP _Pragma("clang loop vectorize(disable) interleave(disable)")
#else
#define VESK_SCALAR_LOOP
#pragma GCC optimize("no-tree-vectorize")
#endif

namespace blend_detail {

TFieldLayout LayoutOf(const TFastDIB& Dst) {
  TFieldLayout L{};
  L.BBits = Dst.BBits;
  L.GBits = Dst.GBits;
  L.RBits = Dst.RBits;
  L.BMask = uint16_t((1u << Dst.BBits) - 1);
  L.GMask = uint16_t((1u << Dst.GBits) - 1);
  L.RMask = uint16_t((1u << Dst.RBits) - 1);
  L.GShl = Dst.GShl;
  L.RShl = Dst.RShl;
  // The top bit of every field after a right shift by one comes from the field
  // above; v collects those bits, the mask clears them.
  uint32_t v = ((1u << Dst.RShl) + (uint32_t(L.RMask) << Dst.RShl)) |
               ((1u << Dst.GShl) + (uint32_t(L.GMask) << Dst.GShl)) | (uint32_t(L.BMask) + 1);
  // For a 5-6-5 layout (RShl 11, GShl 5), v is 0x10000 | 0x800 | 0x20 = 0x10820. Shifted right
  // that is 0x8410, and its complement 0x7BEF clears bits 15, 10 and 4, the top bit of each field.
  L.AvgMask = uint16_t(~(v >> 1));
  return L;
}

namespace {

// Written without data-dependent branches, as any per-channel loop would be.
inline uint32_t Channel(TBlendOp op, uint32_t a, uint32_t b, uint32_t max, uint8_t width) {
  const int32_t difference = int32_t(a) - int32_t(b);
  switch (op) {
    case TBlendOp::Avg: return (a + b) >> 1;
    case TBlendOp::Dif: return uint32_t(std::abs(difference));
    case TBlendOp::Sub: return uint32_t(std::max(difference, 0));
    case TBlendOp::Add: return std::min(a + b, max);
    // Mul keeps the product's top width bits, so full intensity does not stay full: 255 * 255 >> 8
    // = 254.
    case TBlendOp::Mul: return (a * b) >> width;
  }
  return 0;
}

}  // namespace

void BytesReference(TBlendOp Op, uint8_t* d, const uint8_t* a, const uint8_t* b, int32_t count) {
  VESK_SCALAR_LOOP
  for (int32_t i = 0; i < count; ++i) d[i] = uint8_t(Channel(Op, a[i], b[i], 255, 8));
}

void WordsReference(TBlendOp Op, const TFieldLayout& L, uint16_t* d, const uint16_t* a, const uint16_t* b,
                    int32_t count) {
  VESK_SCALAR_LOOP
  for (int32_t i = 0; i < count; ++i) {
    uint32_t x = a[i], y = b[i];
    if (Op == TBlendOp::Avg) {
      // Whole-pixel average: every field gets its exact rounded-down mean.
      d[i] = uint16_t((x & y) + (((x ^ y) >> 1) & L.AvgMask));
      continue;
    }
    // Each field is shifted down to bit 0 and blended with its mask as the Add ceiling and its
    // width as the Mul shift. Bits outside the three fields are not carried into d.
    uint32_t blue = Channel(Op, x & L.BMask, y & L.BMask, L.BMask, L.BBits);
    uint32_t green = Channel(Op, (x >> L.GShl) & L.GMask, (y >> L.GShl) & L.GMask, L.GMask, L.GBits);
    uint32_t red = Channel(Op, (x >> L.RShl) & L.RMask, (y >> L.RShl) & L.RMask, L.RMask, L.RBits);
    d[i] = uint16_t(blue | (green << L.GShl) | (red << L.RShl));
  }
}

}  // namespace blend_detail

namespace {

using namespace blend_detail;

// Requiring equal stride and row count as well as size and depth lets WalkRows index every
// surface's rows with the same y.
bool Compatible(const TFastDIB& d, const TFastDIB& s) {
  return d.Width == s.Width && d.AbsHeight == s.AbsHeight && d.Bpp == s.Bpp && d.BytesPerRow == s.BytesPerRow &&
         s.Rows.size() == d.Rows.size();
}

bool Blendable(const TFastDIB& d, const TFastDIB& s1, const TFastDIB& s2) {
  return (d.Bpp == 8 || d.Bpp == 16 || d.Bpp == 24 || d.Bpp == 32) && Compatible(d, s1) && Compatible(d, s2);
}

// Function-local static: the first call makes the initial choice, and SetBlendFastPaths writes
// through the returned reference.
bool& FastPathsFlag() {
  static bool enabled = SimdPathsAllowed();
  return enabled;
}

template <typename BytesKernel, typename WordsKernel>
void WalkRows(TBlendOp op, TFastDIB& dst, const TFastDIB& s1, const TFastDIB& s2, BytesKernel bytes,
              WordsKernel words) {
  // Surfaces that fail these checks are left untouched, and nothing reports it.
  if (!Blendable(dst, s1, s2)) return;
  // BytesPerRow - Gap leaves out the row padding, so the byte kernels never touch padding bytes.
  int32_t pixelBytes = dst.BytesPerRow - dst.Gap;
  if (dst.Bpp == 16) {
    TFieldLayout layout = LayoutOf(dst);
    for (int32_t y = 0; y < dst.AbsHeight; ++y)
      words(op, layout, dst.Pixels16[y], s1.Pixels16[y], s2.Pixels16[y], dst.Width);
    return;
  }
  for (int32_t y = 0; y < dst.AbsHeight; ++y)
    bytes(op, dst.Rows[size_t(y)], s1.Rows[size_t(y)], s2.Rows[size_t(y)], pixelBytes);
}

void Blend(TBlendOp op, TFastDIB& dst, const TFastDIB& s1, const TFastDIB& s2) {
  if (FastPathsFlag()) BlendFast(op, dst, s1, s2);
  else BlendReference(op, dst, s1, s2);
}

}  // namespace

void BlendReference(TBlendOp Op, TFastDIB& Dst, const TFastDIB& Src1, const TFastDIB& Src2) {
  WalkRows(Op, Dst, Src1, Src2, BytesReference, WordsReference);
}

void BlendFast(TBlendOp Op, TFastDIB& Dst, const TFastDIB& Src1, const TFastDIB& Src2) {
  // Whole-call fallback: without SSE2, or when a 16-bit destination's fields are too wide for
  // WordsSse2, the reference kernels do everything.
  if (!CpuInfo().SSE2 || (Dst.Bpp == 16 && !WordsSse2Supports(LayoutOf(Dst)))) {
    BlendReference(Op, Dst, Src1, Src2);
    return;
  }
  WalkRows(Op, Dst, Src1, Src2, BytesSse2, WordsSse2);
}

bool BlendFastPathsEnabled() { return FastPathsFlag(); }
// The flag can be switched on only when the processor reports SSE2; BlendFast still checks again
// on every call.
void SetBlendFastPaths(bool Enabled) { FastPathsFlag() = Enabled && CpuInfo().SSE2; }

void AvgBlend(TFastDIB& Dst, const TFastDIB& Src1, const TFastDIB& Src2) { Blend(TBlendOp::Avg, Dst, Src1, Src2); }
void DifBlend(TFastDIB& Dst, const TFastDIB& Src1, const TFastDIB& Src2) { Blend(TBlendOp::Dif, Dst, Src1, Src2); }
void SubBlend(TFastDIB& Dst, const TFastDIB& Src1, const TFastDIB& Src2) { Blend(TBlendOp::Sub, Dst, Src1, Src2); }
void AddBlend(TFastDIB& Dst, const TFastDIB& Src1, const TFastDIB& Src2) { Blend(TBlendOp::Add, Dst, Src1, Src2); }
void MulBlend(TFastDIB& Dst, const TFastDIB& Src1, const TFastDIB& Src2) { Blend(TBlendOp::Mul, Dst, Src1, Src2); }
