#include "ace/writer/huffman_encoder.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "ace/byte_source.h"
#include "ace/huffman.h"
#include "ace/writer/bit_writer.h"

namespace vesk::ace {
namespace {

TEST(BitWriter, PacksBitsMostSignificantFirstIntoLittleEndianWords) {
  // The word 0x8491A496 starts with the 9 bits 100001001 (= 265).
  BitWriter bits;
  bits.PutBits(265, 9);
  bits.PutBits(0x91A496 & 0x7FFFFF, 23);
  bits.PutBits(1, 1);
  bits.PadToWord();
  const std::vector<uint8_t> expected = {0x96, 0xA4, 0x91, 0x84, 0x00, 0x00, 0x00, 0x80};
  EXPECT_EQ(bits.Bytes(), expected);
}

TEST(HuffmanCodes, FollowTheDecodersSortOrder) {
  struct Case {
    std::vector<uint8_t> widths;
    int maxWidth;
    std::vector<std::pair<int, std::string>> codes;  // symbol, bits
  };
  const Case cases[] = {
      {{2, 2, 4, 0, 3, 3, 3, 4},
       7,
       {{1, "00"}, {0, "01"}, {6, "100"}, {4, "101"}, {5, "110"}, {2, "1110"}, {7, "1111"}}},
      {{1, 1, 0}, 7, {{1, "0"}, {0, "1"}}},
  };
  for (const Case& c : cases) {
    const std::vector<uint16_t> codes = CodesFromWidths(c.widths, c.maxWidth);
    for (const auto& [symbol, bits] : c.codes) {
      std::string text;
      for (int b = c.widths[symbol] - 1; b >= 0; --b) text += (codes[symbol] >> b & 1) ? '1' : '0';
      EXPECT_EQ(text, bits) << "symbol " << symbol;
    }
  }
}

// Kraft sum of the widths, scaled so that a complete code gives 2^maxWidth.
uint64_t KraftSum(const std::vector<uint8_t>& widths, int maxWidth) {
  uint64_t sum = 0;
  for (uint8_t w : widths) {
    if (w) sum += uint64_t{1} << (maxWidth - w);
  }
  return sum;
}

TEST(HuffmanWidths, AreLimitedCompleteAndGiveEveryUsedSymbolACode) {
  std::vector<std::vector<uint32_t>> cases;
  // Fibonacci frequencies make the unlimited tree as deep as it gets.
  std::vector<uint32_t> fib(40);
  fib[0] = fib[1] = 1;
  for (size_t i = 2; i < fib.size(); ++i) fib[i] = fib[i - 1] + fib[i - 2];
  cases.push_back(fib);
  cases.push_back(std::vector<uint32_t>(285, 7));  // flat
  cases.push_back({0, 5, 0, 0, 9});                // two used symbols
  std::vector<uint32_t> skewed(285, 1);
  skewed[65] = 1000000;
  cases.push_back(skewed);
  for (int maxWidth : {7, 11}) {
    for (const auto& freqs : cases) {
      if (freqs.size() > (size_t{1} << maxWidth)) continue;
      const std::vector<uint8_t> widths = BuildLimitedWidths(freqs, maxWidth);
      for (size_t s = 0; s < freqs.size(); ++s) {
        EXPECT_EQ(freqs[s] != 0, widths[s] != 0) << "symbol " << s;
        EXPECT_LE(widths[s], maxWidth);
      }
      EXPECT_EQ(KraftSum(widths, maxWidth), uint64_t{1} << maxWidth);
    }
  }
}

TEST(HuffmanWidths, MoreFrequentSymbolsNeverGetLongerCodes) {
  std::vector<uint32_t> freqs(256);
  for (size_t i = 0; i < freqs.size(); ++i) freqs[i] = static_cast<uint32_t>((i * 7919) % 1000 + 1);
  const std::vector<uint8_t> widths = BuildLimitedWidths(freqs, 11);
  for (size_t a = 0; a < freqs.size(); ++a) {
    for (size_t b = 0; b < freqs.size(); ++b) {
      if (freqs[a] > freqs[b]) {
        EXPECT_LE(widths[a], widths[b]);
      }
    }
  }
}

// Tables sent in their cheapest form (runs of equal widths split into run
// and zero tokens as the token widths make cheapest, a last run that reaches
// past the list's end, widths traded for a shorter list, which may leave
// code space unassigned) read back by the engine's reader as the same codes,
// and every used symbol keeps a code.
TEST(HuffmanTables, TunedTablesReadBackAsTheirCodes) {
  std::vector<std::vector<uint32_t>> cases;
  cases.push_back(std::vector<uint32_t>(256, 7));  // one width, one long run to the end
  std::vector<uint32_t> fives(40, 0);
  for (size_t s = 0; s < fives.size(); ++s) fives[s] = s % 9 < 5 ? 100 : 1 + static_cast<uint32_t>(s % 3);
  cases.push_back(fives);  // runs of five and four
  std::vector<uint32_t> tail(285, 0);
  for (size_t s = 0; s < 6; ++s) tail[s] = 1000;
  for (size_t s = 279; s < tail.size(); ++s) tail[s] = 3;  // short runs at the end
  cases.push_back(tail);
  std::mt19937 rng(41);
  for (int k = 0; k < 30; ++k) {
    std::vector<uint32_t> freqs(1 + rng() % 285, 0);
    for (uint32_t& f : freqs) f = rng() % 3 ? 0 : 1 + (rng() % 4 ? rng() % 5 : rng() % 2000);
    cases.push_back(freqs);
  }
  // A small block's text literals: many symbols used once or twice, whose
  // widths a tuned table may lengthen until its code is incomplete.
  std::vector<uint32_t> text(285, 0);
  for (size_t s = 'a'; s <= 'z'; ++s) text[s] = 1 + static_cast<uint32_t>(s * 7 % 5);
  text[' '] = 60;
  text['e'] = 40;
  text[256] = 30;
  text[262] = 9;
  cases.push_back(text);
  int incomplete = 0;
  for (size_t c = 0; c < cases.size(); ++c) {
    const std::vector<uint32_t>& freqs = cases[c];
    BitWriter bits;
    const HuffmanTable table = WriteHuffmanTable(bits, freqs, kMaxSymbolWidth, true);
    incomplete += KraftSum(table.widths, kMaxSymbolWidth) < (uint64_t{1} << kMaxSymbolWidth);
    for (size_t s = 0; s < freqs.size(); ++s) {
      if (freqs[s]) {
        ASSERT_NE(table.widths[s], 0) << "case " << c << " symbol " << s;
      }
    }
    std::vector<unsigned> symbols;
    for (unsigned s = 0; s < freqs.size(); ++s) {
      if (table.widths[s]) symbols.push_back(s);
    }
    for (unsigned s : symbols) table.Put(bits, s);
    bits.PadToWord();

    MemorySource source(bits.Bytes());
    BitReader reader(&source);
    HuffmanDecodeTable decoded;
    decoded.Read(reader, kMaxSymbolWidth, static_cast<int>(freqs.size()) - 1);
    for (unsigned s : symbols) ASSERT_EQ(decoded.Decode(reader), static_cast<int>(s)) << "case " << c;
  }
  EXPECT_GT(incomplete, 0) << "no case left code space unassigned";
}

}  // namespace
}  // namespace vesk::ace
