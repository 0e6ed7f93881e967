/*
 * Checks the width-list coders against slower or general versions of themselves. WidthListPricer
 * must give the bits and tokens of CodeWidthList for every allowed base and modulus, with and
 * without random token costs, and the bits of CheapestSplit. WidthSwapPricer must, after each
 * exchange and optional Undo, price the list as a fresh WidthListPricer does. SmallTableWidths
 * must equal BuildLimitedWidths on random frequency tables. All inputs come from fixed seeds, so a
 * failing case repeats.
 */
#include "ace/writer/width_list_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ace/writer/huffman_encoder.h"

namespace vesk::ace {
namespace {

// Width lists as tables have them: runs of unused symbols, runs of equal
// widths long enough for run tokens (and past the longest one), lone widths,
// and lists that end in a run.
std::vector<std::vector<uint8_t>> SampleWidthLists() {
  // Hand-made lists: two equal widths, a leading run of unused symbols, and a run of 40 equal
  // widths.
  std::vector<std::vector<uint8_t>> lists = {
      {3, 3},
      {0, 0, 0, 0, 0, 2, 2, 1},
      std::vector<uint8_t>(40, 7),
  };
  std::mt19937 rng(17);
  for (int k = 0; k < 300; ++k) {
    std::vector<uint8_t> widths;
    // Lengths run from 2 to 301.
    const size_t length = 2 + rng() % 300;
    const int narrowest = 1 + static_cast<int>(rng() % 6);
    // widest lies in narrowest..kMaxSymbolWidth; e.g. narrowest 3 adds rng() % (kMaxSymbolWidth -
    // 2), so the top value is kMaxSymbolWidth itself.
    const int widest = narrowest + static_cast<int>(rng() % (kMaxSymbolWidth - narrowest + 1));
    while (widths.size() < length) {
      // One width in four is 0, an unused symbol.
      const auto width = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : narrowest + rng() % (widest - narrowest + 1));
      // One time in three a run of 1 to 45 copies; min cuts it so the list never grows past
      // length.
      const size_t repeat = rng() % 3 == 0 ? 1 + rng() % 45 : 1;
      widths.insert(widths.end(), std::min(repeat, length - widths.size()), width);
    }
    // An all-zero list gets one used symbol; otherwise RangeOf would give narrowest above widest
    // and no base would be tried.
    if (std::count(widths.begin(), widths.end(), 0) == static_cast<std::ptrdiff_t>(widths.size())) widths[0] = 1;
    lists.push_back(widths);
  }
  return lists;
}

// Starts inverted so the first nonzero width sets both ends.
struct Range {
  int narrowest = kMaxSymbolWidth;
  int widest = 0;
};

// Ignores zeros, which mark unused symbols.
Range RangeOf(const std::vector<uint8_t>& widths) {
  Range range;
  for (uint8_t w : widths) {
    if (w == 0) continue;
    range.narrowest = std::min<int>(range.narrowest, w);
    range.widest = std::max<int>(range.widest, w);
  }
  return range;
}

// The pricer gives what the token-by-token coding gives, for every base and
// modulus a list may be sent with, runs taken whole or split by random token
// costs, and through the passes of the cheapest split.
TEST(WidthListPricer, PricesListsAsTheirTokens) {
  std::mt19937 rng(5);
  WidthListPricer pricer;
  for (const std::vector<uint8_t>& widths : SampleWidthLists()) {
    pricer.Reset(widths);
    const Range range = RangeOf(widths);
    // base < narrowest keeps every used width minus base at least 1, and modulus > widest - base
    // fits the widest one. For {0,0,0,0,0,2,2,1}: narrowest 1, widest 2, so only base 0 and moduli
    // 3..kMaxWidthModulus.
    for (int base = 0; base < range.narrowest; ++base) {
      for (int modulus = range.widest - base + 1; modulus <= kMaxWidthModulus; ++modulus) {
        const WidthListCode whole = CodeWidthList(widths, base, modulus);
        const WidthListPricer::Price price = pricer.Bits(base, modulus);
        ASSERT_EQ(price.bits, whole.bits) << "base " << base << " modulus " << modulus;
        // Compares the first whole.tokenWidths.size() entries of the price's tokens.
        ASSERT_TRUE(std::equal(whole.tokenWidths.begin(), whole.tokenWidths.end(), price.tokenWidths.begin()));

        // Value-initialised, then each token cost set to 1..kMaxWidthTableWidth; the same costs go
        // to both coders.
        WidthTokenCosts costs{};
        for (int& c : costs) c = 1 + static_cast<int>(rng() % kMaxWidthTableWidth);
        ASSERT_EQ(pricer.Bits(base, modulus, &costs).bits, CodeWidthList(widths, base, modulus, &costs).bits)
            << "base " << base << " modulus " << modulus;
        ASSERT_EQ(pricer.CheapestSplitBits(base, modulus), CheapestSplit(widths, whole).bits);
      }
    }
  }
}

TEST(WidthSwapPricer, PricesEveryExchangeAsAFreshCount) {
  std::mt19937 rng(9);
  WidthListPricer fresh;
  for (std::vector<uint8_t> widths : SampleWidthLists()) {
    const Range range = RangeOf(widths);
    // The largest base and smallest modulus the loop above would try: narrowest 3, widest 7 gives
    // base 2 and modulus 6, and 7 - 2 = 5 < 6. Exchanges keep the same widths, so this pair stays
    // valid.
    const int base = range.narrowest - 1, modulus = range.widest - range.narrowest + 2;
    const std::vector<uint8_t> original = widths;
    // The checks below read widths after each Swap and Undo as the current list.
    WidthSwapPricer pricer(widths, base, modulus);
    fresh.Reset(widths);
    ASSERT_EQ(pricer.Bits(), fresh.Bits(base, modulus).bits);
    for (int k = 0; k < 40; ++k) {
      // Neighbours and near neighbours too, whose windows meet.
      const size_t a = rng() % widths.size();
      // Odd rounds pick b one to three places after a, clamped at the end, so near windows
      // overlap; the clamp can make a == b, which is skipped.
      const size_t b = k % 2 ? std::min(widths.size() - 1, a + 1 + rng() % 3) : rng() % widths.size();
      if (a == b) continue;
      const uint64_t bits = pricer.Swap(a, b);
      fresh.Reset(widths);
      ASSERT_EQ(bits, fresh.Bits(base, modulus).bits) << "exchange " << a << ", " << b;
      // Half the exchanges are undone; the running total must match either way.
      if (rng() % 2) pricer.Undo();
      fresh.Reset(widths);
      ASSERT_EQ(pricer.Bits(), fresh.Bits(base, modulus).bits);
    }
    std::vector<uint8_t> sortedNow = widths, sortedBefore = original;
    std::sort(sortedNow.begin(), sortedNow.end());
    std::sort(sortedBefore.begin(), sortedBefore.end());
    EXPECT_EQ(sortedNow, sortedBefore) << "exchanges only move widths";
  }
}

// Tables have 2 to kMaxWidthModulus + 1 symbols.
TEST(SmallTableWidths, EqualTheGeneralBuilder) {
  std::mt19937 rng(3);
  for (int k = 0; k < 3000; ++k) {
    std::vector<uint32_t> freqs(2 + rng() % (kMaxWidthModulus), 0);
    // A third are zero; of the rest, three in four are 1..6 and one in four up to 5000, for skewed
    // trees.
    for (uint32_t& f : freqs) f = rng() % 3 == 0 ? 0 : (rng() % 4 ? 1 + rng() % 6 : 1 + rng() % 5000);
    // Every seventh table is all zeros; the general builder gets it through WithAtLeastTwoSymbols,
    // so SmallTableWidths must match that treatment.
    if (k % 7 == 0) std::fill(freqs.begin(), freqs.end(), 0);  // the dummies case
    if (k % 11 == 0) {
      // Every eleventh table holds powers of two up to 2^20, which would give a deep tree, so
      // kMaxWidthTableWidth has to cut it. At multiples of 77 this replaces the zeros.
      for (size_t s = 0; s < freqs.size(); ++s) freqs[s] = 1u << std::min<size_t>(s, 20);  // deep, limited
    }
    std::vector<uint8_t> small(freqs.size());
    SmallTableWidths(freqs, kMaxWidthTableWidth, small);
    ASSERT_EQ(small, BuildLimitedWidths(WithAtLeastTwoSymbols(freqs), kMaxWidthTableWidth)) << "case " << k;
  }
}

}  // namespace
}  // namespace vesk::ace
