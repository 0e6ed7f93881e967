// Shared between the plain blends and their SIMD fast paths.
#pragma once

#include <cstdint>

#include "gfx/blend.h"

namespace blend_detail {

// A 16-bit destination layout, fixed once per call.
struct TFieldLayout {
  uint16_t BMask, GMask, RMask;  // field masks after shifting down to bit 0
  uint8_t GShl, RShl;
  uint8_t BBits, GBits, RBits;
  uint16_t AvgMask;  // clears the bit each field receives from the field above
};

TFieldLayout LayoutOf(const TFastDIB& Dst);

// Blends one byte-channel row segment with the plain formulas.
void BytesReference(TBlendOp Op, uint8_t* d, const uint8_t* a, const uint8_t* b, int32_t count);
// Blends one run of 16-bit pixels with the plain formulas.
void WordsReference(TBlendOp Op, const TFieldLayout& L, uint16_t* d, const uint16_t* a, const uint16_t* b,
                    int32_t count);

// SSE2 row kernels; each processes the whole run, tails included.
void BytesSse2(TBlendOp Op, uint8_t* d, const uint8_t* a, const uint8_t* b, int32_t count);
void WordsSse2(TBlendOp Op, const TFieldLayout& L, uint16_t* d, const uint16_t* a, const uint16_t* b, int32_t count);
// Whether WordsSse2 handles this layout (every field at most 8 bits wide).
bool WordsSse2Supports(const TFieldLayout& L);

}  // namespace blend_detail
