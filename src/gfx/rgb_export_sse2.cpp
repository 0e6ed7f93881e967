// SSE2 rows of the export, with the same results as the tables; the run's tail
// goes through the scalar rows.
#include <emmintrin.h>

#include <cstring>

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

}  // namespace

// Eight indices come in one load and four colours leave in one store: a load and
// a store per pixel would be the limit otherwise.
void IndicesRowSse2(const uint32_t* palette, uint32_t* out, const uint8_t* in, int32_t count) {
  int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    uint64_t eight = 0;
    std::memcpy(&eight, in + x, 8);
    auto color = [&](int i) { return _mm_cvtsi32_si128(int(palette[(eight >> (8 * i)) & 0xFF])); };
    Store(out + x, _mm_unpacklo_epi64(_mm_unpacklo_epi32(color(0), color(1)), _mm_unpacklo_epi32(color(2), color(3))));
    Store(out + x + 4,
          _mm_unpacklo_epi64(_mm_unpacklo_epi32(color(4), color(5)), _mm_unpacklo_epi32(color(6), color(7))));
  }
  IndicesRowScalar(palette, out + x, in + x, count - x);
}

void PairsRowSse2(const uint32_t (*pairs)[2], uint32_t* out, const uint8_t* in, int32_t count) {
  auto pair = [pairs](unsigned byte) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairs[byte])); };
  int32_t x = 0;
  for (; x + 16 <= count; x += 16, in += 8) {
    uint64_t eight = 0;
    std::memcpy(&eight, in, 8);
    for (int i = 0; i < 4; ++i, eight >>= 16)
      Store(out + x + 4 * i, _mm_unpacklo_epi64(pair(eight & 0xFF), pair((eight >> 8) & 0xFF)));
  }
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

// Pixels 0 and 1 in the low half, 2 and 3 in the high half, each pair taken by an
// 8-byte load of its own; one 64-bit shift then moves the odd pixel up by a byte.
void TripletsRowSse2(uint32_t* out, const uint8_t* in, int32_t count) {
  const __m128i evenMask = _mm_set1_epi64x(0xFFFFFF), oddMask = _mm_set1_epi64x(0xFFFFFF00000000);
  int32_t x = 0;
  // The second load reads two bytes of the fifth pixel: stay a pixel short of the row's end.
  for (; x + 5 <= count; x += 4) {
    const uint8_t* p = in + 3 * x;
    __m128d low = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    __m128i v = _mm_castpd_si128(_mm_loadh_pd(low, reinterpret_cast<const double*>(p + 6)));
    Store(out + x, _mm_or_si128(_mm_and_si128(v, evenMask), _mm_and_si128(_mm_slli_epi64(v, 8), oddMask)));
  }
  TripletsRowScalar(out + x, in + 3 * x, count - x);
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
  QuadsRowScalar(out + x, in + x, count - x);
}

}  // namespace export_detail
