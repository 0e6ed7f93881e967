#pragma once

#include "ace/bit_reader.h"
#include "ace/error.h"
#include "ace/width_sort.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vesk::ace {

// Decoding table of the archive's Huffman codes: 2^W slots indexed by the next
// W bits, each holding symbol and decoding width. The codes follow from the
// transmitted widths through a specific quicksort whose tie order is part of
// the format, so BuildFromWidths reproduces it exactly.
class HuffmanDecodeTable {
 public:
  static constexpr uint16_t kInvalidSlot = 0xFFFF;

  // Builds from widths exactly as transmitted (trailing zeros included).
  // Throws CorruptData for widths above maxWidth or oversubscribed codes.
  void BuildFromWidths(const std::vector<uint8_t>& widths, int maxWidth);

  // Reads a width table (count, base, modulus, auxiliary table, run-coded
  // differences) and builds the codes. `cap` is the highest symbol index.
  void Read(BitReader& in, int maxWidth, int cap);

  int Decode(BitReader& in) const {
    const uint16_t slot = slots_[in.Peek(maxWidth_)];
    if (slot == kInvalidSlot) ThrowCorrupt("unassigned Huffman code");
    in.Skip(slot >> 9);
    return slot & 511;
  }

  // Literal pairs: for each W-bit index, both symbols when the index holds a
  // whole code of a literal (symbol < 256) followed by another whole literal
  // code, so one lookup yields two bytes. Built on request (LZ77 main tables).
  static constexpr uint32_t kPairFlag = 1u << 31;
  static constexpr uint32_t kNoPair = 0;
  // Left out (hasLiteralPairs false) where fewer than kMinLiteralPairShare of
  // the indexes would hold a pair.
  static constexpr double kMinLiteralPairShare = 0.125;
  void BuildLiteralPairs();
  // 0 or kPairFlag | total width << 21 | second literal << 13 | first width << 9 | first literal.
  uint32_t Pair(uint32_t index) const { return pairs_[index]; }
  // The slot and pair arrays themselves, for loops that keep them in locals.
  const uint16_t* SlotData() const { return slots_.data(); }
  const uint32_t* PairData() const { return pairs_.data(); }
  bool hasLiteralPairs() const { return !pairs_.empty(); }

  // Bit-at-a-time decoding by searching the code list: the plain reference
  // the slot table is tested against.
  int DecodeReference(BitReader& in) const;

  // Sorts the widths with the format's quicksort step by step instead of the
  // faster equivalent (the decoder's plain path).
  void SetReferenceSort(bool on) { referenceSort_ = on; }

  int maxWidth() const { return maxWidth_; }
  // Symbol | decoding width << 9 for a W-bit index, or kInvalidSlot.
  uint16_t Slot(uint32_t index) const { return slots_[index]; }

  struct Code {
    int symbol;
    int width;            // bits consumed
    uint32_t bits;        // the code; for a forced code, its first slot
    bool forced = false;  // lone code whose slots span its transmitted width
    uint32_t slotSpan = 0;
  };
  const std::vector<Code>& codes() const;

 private:
  double LiteralPairShare() const;

  std::vector<uint16_t> slots_;
  std::vector<uint32_t> pairs_;
  std::vector<uint32_t> sorted_;     // width << 16 | symbol, kept to spare allocations
  mutable std::vector<Code> codes_;  // made from sorted_ when first asked for
  mutable bool codesBuilt_ = false;
  size_t used_ = 0;                          // sorted entries that got a code
  bool forced_ = false;                      // fewer than two codes: the first decodes with one bit
  std::vector<uint8_t> scratch_;             // Read: the differences, then the widths
  std::unique_ptr<HuffmanDecodeTable> aux_;  // Read: the table the widths are coded with
  bool referenceSort_ = false;
  int maxWidth_ = 0;
};

}  // namespace vesk::ace
