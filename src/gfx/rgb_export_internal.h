// Shared between the table export and its SSE2 rows.
#pragma once

#include <cstdint>

namespace export_detail {

// Colour of a raw 16-bit pixel as the OR of its two bytes' colours: every channel
// widens by copying bits, so the colour of a pixel is the OR of the colours of
// its single bits.
struct TWordTables {
  uint32_t Low[256];
  uint32_t High[256];
};

// One 16-bit channel field f of width w (4 to 8), widened as ReplicateBits does:
// (f << (8 - w)) | (f >> (2w - 8)) is (f * (2^w + 1)) >> (2w - 8), as the two
// copies of f do not overlap, so the high half of one 16-bit multiply widens the
// field: ((v << ShiftUp) & Mask) * Multiplier >> 16.
struct TWordField {
  uint8_t ShiftUp;      // 0 where the field's own position gives a multiplier that fits
  uint16_t Mask;        // the field's bits after ShiftUp
  uint16_t Multiplier;  // (2^w + 1) shifted to turn the field's position into 2w - 8
};
struct TWordLayout {
  TWordField Blue, Green, Red;
  // Blue at the bottom and the others in place, the case of every layout in use:
  // blue then needs no mask and the others no shift.
  bool Lean;
};

void IndicesRowScalar(const uint32_t* palette, uint32_t* out, const uint8_t* in, int32_t count);
void WordsRowTables(const TWordTables& T, uint32_t* out, const uint16_t* in, int32_t count);
void TripletsRowScalar(uint32_t* out, const uint8_t* in, int32_t count);
void QuadsRowScalar(uint32_t* out, const uint32_t* in, int32_t count);

// SSE2 rows; each converts the whole run, tail included.
void IndicesRowSse2(const uint32_t* palette, uint32_t* out, const uint8_t* in, int32_t count);
void PairsRowSse2(const uint32_t (*pairs)[2], uint32_t* out, const uint8_t* in, int32_t count);
void WordsRowSse2(const TWordLayout& L, const TWordTables& T, uint32_t* out, const uint16_t* in, int32_t count);
void TripletsRowSse2(uint32_t* out, const uint8_t* in, int32_t count);
void QuadsRowSse2(uint32_t* out, const uint32_t* in, int32_t count);

}  // namespace export_detail
