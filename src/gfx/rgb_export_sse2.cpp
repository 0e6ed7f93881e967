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
  __m128i shiftUp, mask, multiplier;
};

TFieldRegs RegsOf(const TWordField& f) {
  return {_mm_cvtsi32_si128(f.ShiftUp), _mm_set1_epi16(int16_t(f.Mask)), _mm_set1_epi16(int16_t(f.Multiplier))};
}

// One field of eight pixels widened to 8 bits, in 16-bit lanes.
inline __m128i Widened(__m128i v, const TFieldRegs& f) {
  return _mm_mulhi_epu16(_mm_and_si128(_mm_sll_epi16(v, f.shiftUp), f.mask), f.multiplier);
}
inline __m128i WidenedBottom(__m128i v, const TFieldRegs& f) {
  return _mm_mulhi_epu16(_mm_sll_epi16(v, f.shiftUp), f.multiplier);
}
inline __m128i WidenedInPlace(__m128i v, const TFieldRegs& f) {
  return _mm_mulhi_epu16(_mm_and_si128(v, f.mask), f.multiplier);
}

template <bool Lean>
void WordsRun(const TWordLayout& L, uint32_t* out, const uint16_t* in, int32_t count) {
  const TFieldRegs blue = RegsOf(L.Blue), green = RegsOf(L.Green), red = RegsOf(L.Red);
  for (int32_t x = 0; x + 8 <= count; x += 8) {
    __m128i v = Load(in + x);
    __m128i b = Lean ? WidenedBottom(v, blue) : Widened(v, blue);
    __m128i g = Lean ? WidenedInPlace(v, green) : Widened(v, green);
    __m128i r = Lean ? WidenedInPlace(v, red) : Widened(v, red);
    __m128i blueGreen = _mm_or_si128(b, _mm_slli_epi16(g, 8));
    Store(out + x, _mm_unpacklo_epi16(blueGreen, r));
    Store(out + x + 4, _mm_unpackhi_epi16(blueGreen, r));
  }
}

// Pixels 0..3 of a register holding four packed 3-byte pixels in its low 12 bytes.
inline __m128i SpreadTriplets(__m128i v, __m128i mask) {
  __m128i p01 = _mm_unpacklo_epi32(v, _mm_srli_si128(v, 3));
  __m128i p23 = _mm_unpacklo_epi32(_mm_srli_si128(v, 6), _mm_srli_si128(v, 9));
  return _mm_and_si128(_mm_unpacklo_epi64(p01, p23), mask);
}

}  // namespace

void IndicesRowSse2(const uint32_t* palette, uint32_t* out, const uint8_t* in, int32_t count) {
  int32_t x = 0;
  // Four lookups gathered into one store: the row is bound by stores, not loads.
  for (; x + 4 <= count; x += 4) {
    __m128i lo = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(palette[in[x]])), _mm_cvtsi32_si128(int(palette[in[x + 1]])));
    __m128i hi =
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(palette[in[x + 2]])), _mm_cvtsi32_si128(int(palette[in[x + 3]])));
    Store(out + x, _mm_unpacklo_epi64(lo, hi));
  }
  IndicesRowPlain(palette, out + x, in + x, count - x);
}

void PairsRowSse2(const uint32_t (*pairs)[2], uint32_t* out, const uint8_t* in, int32_t count) {
  int32_t x = 0;
  for (; x + 4 <= count; x += 4, in += 2) {
    __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairs[in[0]]));
    __m128i second = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairs[in[1]]));
    Store(out + x, _mm_unpacklo_epi64(first, second));
  }
  for (; x < count; ++x) out[x] = pairs[in[(x & 3) >> 1]][x & 1];
}

void WordsRowSse2(const TWordLayout& L, const TWordTables& T, uint32_t* out, const uint16_t* in, int32_t count) {
  if (L.Lean) WordsRun<true>(L, out, in, count);
  else WordsRun<false>(L, out, in, count);
  int32_t done = count & ~7;
  WordsRowTables(T, out + done, in + done, count - done);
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
