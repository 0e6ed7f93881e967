// SSE2 versions of the blends: 16 bytes (or eight 16-bit pixels) per step, with
// the same results as the plain formulas; the run's tail goes through the plain
// formulas too.
#include <emmintrin.h>

#include "gfx/blend_internal.h"

namespace blend_detail {

namespace {

// Unaligned loads and stores, because row pointers carry no 16-byte alignment guarantee.
inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

template <TBlendOp Op>
inline __m128i BytesStep(__m128i a, __m128i b) {
  if constexpr (Op == TBlendOp::Avg) {
    // (a and b) + ((a xor b) >> 1), per byte: the 16-bit shift drags one bit
    // from the byte above into bit 7, which the mask removes.
    __m128i half = _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(a, b), 1), _mm_set1_epi8(0x7F));
    return _mm_add_epi8(_mm_and_si128(a, b), half);
  } else if constexpr (Op == TBlendOp::Dif) {
    // Saturating subtraction in each direction leaves 0 in one result and |a - b| in the other, so
    // OR gives the difference.
    return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
  } else if constexpr (Op == TBlendOp::Sub) {
    // Saturation gives the plain formulas' clamps directly: results below 0 become 0 and results
    // above 255 become 255.
    return _mm_subs_epu8(a, b);
  } else if constexpr (Op == TBlendOp::Add) {
    return _mm_adds_epu8(a, b);
  } else {
    __m128i zero = _mm_setzero_si128();
    // Bytes are widened to 16-bit lanes by interleaving with zero. 255 * 255 = 65025 still fits,
    // so the low 16 bits of the product are exact and the shift by 8 leaves at most 254.
    __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)), 8);
    __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)), 8);
    // The unsigned-saturating pack puts the low eight results back in bytes 0 to 7 and the high
    // eight in bytes 8 to 15. No value exceeds 254, so nothing saturates.
    return _mm_packus_epi16(lo, hi);
  }
}

template <TBlendOp Op>
void BytesRun(uint8_t* d, const uint8_t* a, const uint8_t* b, int32_t count) {
  int32_t i = 0;
  // Both 16-byte steps are loaded before either store, so when d equals a or b every byte is read
  // before it is overwritten.
  for (; i + 32 <= count; i += 32) {
    __m128i r0 = BytesStep<Op>(Load(a + i), Load(b + i));
    __m128i r1 = BytesStep<Op>(Load(a + i + 16), Load(b + i + 16));
    Store(d + i, r0);
    Store(d + i + 16, r1);
  }
  for (; i + 16 <= count; i += 16) Store(d + i, BytesStep<Op>(Load(a + i), Load(b + i)));
  // Fewer than 16 bytes remain at this point, and count - i may be 0.
  BytesReference(Op, d + i, a + i, b + i, count - i);
}

// One field of eight pixels: shifted down to bit 0 and masked.
inline __m128i Field(__m128i v, __m128i shift, __m128i mask) { return _mm_and_si128(_mm_srl_epi16(v, shift), mask); }

template <TBlendOp Op>
inline __m128i FieldOp(__m128i a, __m128i b, __m128i max, __m128i width) {
  if constexpr (Op == TBlendOp::Dif) {
    return _mm_or_si128(_mm_subs_epu16(a, b), _mm_subs_epu16(b, a));
  } else if constexpr (Op == TBlendOp::Sub) {
    return _mm_subs_epu16(a, b);
  } else if constexpr (Op == TBlendOp::Add) {
    return _mm_min_epi16(_mm_add_epi16(a, b), max);  // fields are at most 8 bits: no sign trouble
  } else {
    // Two fields of at most 8 bits multiply to at most 65025, so the 16-bit low product is exact
    // and the logical shift never meets a sign.
    return _mm_srl_epi16(_mm_mullo_epi16(a, b), width);
  }
}

struct TFieldRegs {
  __m128i shift, mask, width;
};

template <TBlendOp Op>
void WordsRun(const TFieldLayout& L, uint16_t* d, const uint16_t* a, const uint16_t* b, int32_t count) {
  int32_t i = 0;
  if constexpr (Op == TBlendOp::Avg) {
    __m128i mask = _mm_set1_epi16(int16_t(L.AvgMask));
    for (; i + 8 <= count; i += 8) {
      __m128i x = Load(a + i), y = Load(b + i);
      __m128i half = _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(x, y), 1), mask);
      Store(d + i, _mm_add_epi16(_mm_and_si128(x, y), half));
    }
  } else {
    // Blue has shift 0. Each entry's mask doubles as the Add ceiling and its width as the Mul
    // shift count, the same values WordsReference passes to Channel.
    const TFieldRegs fields[3] = {
        {_mm_cvtsi32_si128(0), _mm_set1_epi16(int16_t(L.BMask)), _mm_cvtsi32_si128(L.BBits)},
        {_mm_cvtsi32_si128(L.GShl), _mm_set1_epi16(int16_t(L.GMask)), _mm_cvtsi32_si128(L.GBits)},
        {_mm_cvtsi32_si128(L.RShl), _mm_set1_epi16(int16_t(L.RMask)), _mm_cvtsi32_si128(L.RBits)}};
    for (; i + 8 <= count; i += 8) {
      __m128i x = Load(a + i), y = Load(b + i);
      __m128i result = _mm_setzero_si128();
      for (const TFieldRegs& f : fields) {
        __m128i r = FieldOp<Op>(Field(x, f.shift, f.mask), Field(y, f.shift, f.mask), f.mask, f.width);
        // Each blended field is shifted back into place and ORed in, so bits outside the three
        // fields come out 0, as in the reference.
        result = _mm_or_si128(result, _mm_sll_epi16(r, f.shift));
      }
      Store(d + i, result);
    }
  }
  // Fewer than eight pixels remain, and the reference gives them the same results.
  WordsReference(Op, L, d + i, a + i, b + i, count - i);
}

}  // namespace

void BytesSse2(TBlendOp Op, uint8_t* d, const uint8_t* a, const uint8_t* b, int32_t count) {
  switch (Op) {
    case TBlendOp::Avg: BytesRun<TBlendOp::Avg>(d, a, b, count); break;
    case TBlendOp::Dif: BytesRun<TBlendOp::Dif>(d, a, b, count); break;
    case TBlendOp::Sub: BytesRun<TBlendOp::Sub>(d, a, b, count); break;
    case TBlendOp::Add: BytesRun<TBlendOp::Add>(d, a, b, count); break;
    case TBlendOp::Mul: BytesRun<TBlendOp::Mul>(d, a, b, count); break;
  }
}

void WordsSse2(TBlendOp Op, const TFieldLayout& L, uint16_t* d, const uint16_t* a, const uint16_t* b, int32_t count) {
  switch (Op) {
    case TBlendOp::Avg: WordsRun<TBlendOp::Avg>(L, d, a, b, count); break;
    case TBlendOp::Dif: WordsRun<TBlendOp::Dif>(L, d, a, b, count); break;
    case TBlendOp::Sub: WordsRun<TBlendOp::Sub>(L, d, a, b, count); break;
    case TBlendOp::Add: WordsRun<TBlendOp::Add>(L, d, a, b, count); break;
    case TBlendOp::Mul: WordsRun<TBlendOp::Mul>(L, d, a, b, count); break;
  }
}

bool WordsSse2Supports(const TFieldLayout& L) {
  // The 8-bit limit keeps products within 16 bits and sums positive as signed 16-bit values. The
  // last test keeps the red field inside the word.
  return L.BBits <= 8 && L.GBits <= 8 && L.RBits <= 8 && L.RShl + L.RBits <= 16;
}

}  // namespace blend_detail
