#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ace/writer/bit_writer.h"

namespace vesk::ace {

// Widest code of the literal/copy and length tables, of the SOUND models, and
// of the small table that codes the widths themselves.
inline constexpr int kMaxSymbolWidth = 11;
inline constexpr int kMaxSoundSymbolWidth = 10;
inline constexpr int kMaxWidthTableWidth = 7;

// Code lengths for `freqs`: every symbol with a non-zero frequency gets one,
// none is longer than `maxWidth`, and with two or more symbols the code is
// complete. A single used symbol gets width 1 (callers avoid that case).
std::vector<uint8_t> BuildLimitedWidths(std::span<const uint32_t> freqs, int maxWidth);

// BuildLimitedWidths' steps, on storage the caller brings (the width table's
// small builder keeps it on the stack):
// - optimal (unlimited) code lengths of frequencies sorted ascending, by the
//   two-queue method (leaves and merged nodes both taken in weight order);
//   `weight`, `parent` and `depth` hold 2n - 1 entries, the first n depths
//   are the leaves' lengths;
void HuffmanDepthsOfSorted(std::span<const uint32_t> sortedFreqs, std::span<uint64_t> weight, std::span<size_t> parent,
                           std::span<int> depth);
// - counts of codes per length capped at `maxWidth`, the Kraft sum kept.
void LimitLengthCounts(std::span<int> countOfLength, int maxWidth);

// `freqs` with the first unused symbols given a frequency of 1 until at least
// two are used: a table with a single code is read specially, which the
// writer avoids altogether.
std::vector<uint32_t> WithAtLeastTwoSymbols(std::span<const uint32_t> freqs);

// The codes a decoder assigns to a transmitted width list: widths sorted in
// descending order by the archive's particular quicksort (its tie order is part
// of the format), then slots handed out from the shortest width upwards.
// Unused symbols get code 0. `widths` must be the list exactly as transmitted.
std::vector<uint16_t> CodesFromWidths(std::span<const uint8_t> widths, int maxWidth);

// A table ready for coding symbols: widths and MSB-first codes per symbol.
struct HuffmanTable {
  std::vector<uint8_t> widths;
  std::vector<uint16_t> codes;

  void Put(BitWriter& out, unsigned symbol) const { out.PutBits(codes[symbol], widths[symbol]); }
};

// Builds a table for `freqs` (at least two symbols get a code, adding dummies
// when fewer are used), transmits its widths in the archive's delta/run form and
// returns it. `freqs.size()` is the alphabet size; symbols above the last used
// one are not transmitted. No code is wider than `maxSymbolWidth`. With
// `tuneWidths` the widths are chosen for the table's cost as well as the
// data's (narrower limits, rare symbols trading widths, codes lengthened or
// shortened where the list then costs less than the data gains; the code may
// leave slots unassigned, which no used symbol lands in), and the width list
// is sent in its cheapest form.
HuffmanTable WriteHuffmanTable(BitWriter& out, std::span<const uint32_t> freqs, int maxSymbolWidth = kMaxSymbolWidth,
                               bool tuneWidths = false);

// What coding `freqs` with the table WriteHuffmanTable would send costs in
// bits: the table and the symbols.
uint64_t CodedBits(std::span<const uint32_t> freqs, int maxSymbolWidth = kMaxSymbolWidth, bool tuneWidths = false);

}  // namespace vesk::ace
