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

// One 16-bit channel field, widened as ReplicateBits does for widths 4 to 8: the
// field moves to the top of the byte and its top bits fill the bottom.
struct TWordField {
  uint8_t Shift;  // position of the field in the pixel
  uint16_t Mask;  // field mask after shifting down to bit 0
  uint8_t Up;     // 8 - width
  uint8_t Down;   // 2 * width - 8
};
struct TWordLayout {
  TWordField Blue, Green, Red;
};

void WordsRowTables(const TWordTables& T, uint32_t* out, const uint16_t* in, int32_t count);
void TripletsRowPlain(uint32_t* out, const uint8_t* in, int32_t count);
void QuadsRowPlain(uint32_t* out, const uint32_t* in, int32_t count);

// SSE2 rows; each converts the whole run, tail included.
void WordsRowSse2(const TWordLayout& L, const TWordTables& T, uint32_t* out, const uint16_t* in, int32_t count);
void TripletsRowSse2(uint32_t* out, const uint8_t* in, int32_t count);
void QuadsRowSse2(uint32_t* out, const uint32_t* in, int32_t count);

}  // namespace export_detail
