// Channel-wise blends of two surfaces into a third (same size and format; 8, 16,
// 24 or 32 bits). Dst may be Src1 or Src2. Per channel of width w:
//   AvgBlend (a + b) / 2, DifBlend |a - b|, SubBlend max(a - b, 0),
//   AddBlend min(a + b, max), MulBlend (a * b) >> w.
// 8/24/32-bit surfaces blend every byte of a row's pixel area (the fourth byte of
// 32-bit pixels too); 16-bit surfaces blend the destination's three fields.
#pragma once

#include "gfx/fastdib.h"

void AvgBlend(TFastDIB& Dst, const TFastDIB& Src1, const TFastDIB& Src2);
void DifBlend(TFastDIB& Dst, const TFastDIB& Src1, const TFastDIB& Src2);
void SubBlend(TFastDIB& Dst, const TFastDIB& Src1, const TFastDIB& Src2);
void AddBlend(TFastDIB& Dst, const TFastDIB& Src1, const TFastDIB& Src2);
void MulBlend(TFastDIB& Dst, const TFastDIB& Src1, const TFastDIB& Src2);

enum class TBlendOp { Avg, Dif, Sub, Add, Mul };

// The plain per-channel version of every blend, the yardstick of the fast paths.
void BlendReference(TBlendOp Op, TFastDIB& Dst, const TFastDIB& Src1, const TFastDIB& Src2);
// The SIMD version; falls back to the reference where none exists.
void BlendFast(TBlendOp Op, TFastDIB& Dst, const TFastDIB& Src1, const TFastDIB& Src2);
// Whether the blends above take the SIMD paths: decided once from the processor
// record and the environment (VESK_NO_SIMD=1 turns them off).
bool BlendFastPathsEnabled();
void SetBlendFastPaths(bool Enabled);
