// SSE2 rows of the export: eight 16-bit, four 24-bit or sixteen 32-bit pixels per
// step, with the same results as the tables; the run's tail goes through the
// plain rows.
#include <emmintrin.h>

#include "gfx/rgb_export_internal.h"

namespace export_detail {

namespace {

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

struct TFieldRegs {
  __m128i shift, mask, up, down;
};

TFieldRegs RegsOf(const TWordField& f) {
  return {_mm_cvtsi32_si128(f.Shift), _mm_set1_epi16(int16_t(f.Mask)), _mm_cvtsi32_si128(f.Up),
          _mm_cvtsi32_si128(f.Down)};
}

// One field of eight pixels widened to 8 bits, in 16-bit lanes.
inline __m128i Widened(__m128i v, const TFieldRegs& f) {
  __m128i field = _mm_and_si128(_mm_srl_epi16(v, f.shift), f.mask);
  return _mm_or_si128(_mm_sll_epi16(field, f.up), _mm_srl_epi16(field, f.down));
}

// Pixels 0..3 of a register holding four packed 3-byte pixels in its low 12 bytes.
inline __m128i SpreadTriplets(__m128i v, __m128i mask) {
  __m128i p01 = _mm_unpacklo_epi32(v, _mm_srli_si128(v, 3));
  __m128i p23 = _mm_unpacklo_epi32(_mm_srli_si128(v, 6), _mm_srli_si128(v, 9));
  return _mm_and_si128(_mm_unpacklo_epi64(p01, p23), mask);
}

}  // namespace

void WordsRowSse2(const TWordLayout& L, const TWordTables& T, uint32_t* out, const uint16_t* in, int32_t count) {
  const TFieldRegs blue = RegsOf(L.Blue), green = RegsOf(L.Green), red = RegsOf(L.Red);
  int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    __m128i v = Load(in + x);
    __m128i blueGreen = _mm_or_si128(Widened(v, blue), _mm_slli_epi16(Widened(v, green), 8));
    __m128i r = Widened(v, red);
    Store(out + x, _mm_unpacklo_epi16(blueGreen, r));
    Store(out + x + 4, _mm_unpackhi_epi16(blueGreen, r));
  }
  WordsRowTables(T, out + x, in + x, count - x);
}

void TripletsRowSse2(uint32_t* out, const uint8_t* in, int32_t count) {
  const __m128i mask = _mm_set1_epi32(0xFFFFFF);
  int32_t x = 0;
  // Sixteen pixels are exactly three registers, so no load reaches past the row.
  for (; x + 16 <= count; x += 16) {
    const uint8_t* p = in + 3 * x;
    __m128i a = Load(p), b = Load(p + 16), c = Load(p + 32);
    Store(out + x, SpreadTriplets(a, mask));
    Store(out + x + 4, SpreadTriplets(_mm_or_si128(_mm_srli_si128(a, 12), _mm_slli_si128(b, 4)), mask));
    Store(out + x + 8, SpreadTriplets(_mm_or_si128(_mm_srli_si128(b, 8), _mm_slli_si128(c, 8)), mask));
    Store(out + x + 12, SpreadTriplets(_mm_srli_si128(c, 4), mask));
  }
  TripletsRowPlain(out + x, in + 3 * x, count - x);
}

void QuadsRowSse2(uint32_t* out, const uint32_t* in, int32_t count) {
  const __m128i mask = _mm_set1_epi32(0xFFFFFF);
  int32_t x = 0;
  for (; x + 16 <= count; x += 16) {
    __m128i a = Load(in + x), b = Load(in + x + 4), c = Load(in + x + 8), d = Load(in + x + 12);
    Store(out + x, _mm_and_si128(a, mask));
    Store(out + x + 4, _mm_and_si128(b, mask));
    Store(out + x + 8, _mm_and_si128(c, mask));
    Store(out + x + 12, _mm_and_si128(d, mask));
  }
  QuadsRowPlain(out + x, in + x, count - x);
}

}  // namespace export_detail
