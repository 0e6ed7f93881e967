#include "ace/huffman.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/per_thread.h"

namespace vesk::ace {
namespace {

// One sorter for every table a thread builds: the orders it keeps (one per
// range length) serve all of them, so a decoder with many tables (the sound
// models) does not keep a copy per table.
WidthSorter& SharedWidthSorter() { return platform::ThisThreads<WidthSorter>(); }

}  // namespace

void HuffmanDecodeTable::BuildFromWidths(const std::vector<uint8_t>& widths, int maxWidth) {
  maxWidth_ = maxWidth;
  const size_t slotCount = size_t(1) << maxWidth;
  // Every slot is written below: the codes' spans from the start, then the
  // unassigned rest.
  slots_.resize(slotCount);
  codes_.clear();
  codesBuilt_ = false;
  pairs_.clear();
  used_ = 0;
  if (widths.empty()) ThrowCorrupt("empty Huffman table");

  std::vector<uint32_t>& sorted = sorted_;
  sorted.resize(widths.size());
  for (size_t k = 0; k < widths.size(); ++k) {
    if (widths[k] > maxWidth) ThrowCorrupt("Huffman code too long");
    sorted[k] = uint32_t(widths[k]) << 16 | uint32_t(k);
  }
  if (referenceSort_) SortByWidthReference(sorted);
  else SharedWidthSorter().Sort(sorted);

  size_t used = 0;
  while (used < sorted.size() && (sorted[used] >> 16) != 0) ++used;
  // With fewer than two codes the first sorted symbol decodes with one bit.
  forced_ = used < 2;
  if (used == 0) used = 1;

  // Codes are handed out from the narrowest width (the end of the sorted
  // list) on, each covering 2^(maxWidth - width) slots.
  size_t next = 0;
  for (size_t pos = used; pos-- > 0;) {
    const int width = int(sorted[pos] >> 16);
    const size_t span = size_t(1) << (maxWidth - width);
    if (span > slotCount - next) {
      slots_.assign(slotCount, kInvalidSlot);
      ThrowCorrupt("oversubscribed Huffman table");
    }
    const int decodeWidth = (forced_ && pos == 0) ? 1 : width;
    std::fill_n(slots_.begin() + std::ptrdiff_t(next), span, uint16_t(uint16_t(sorted[pos]) | decodeWidth << 9));
    next += span;
  }
  std::fill(slots_.begin() + std::ptrdiff_t(next), slots_.end(), kInvalidSlot);
  used_ = used;
}

// The code list follows from the sorted widths as the slots did; only the
// plain decoding path and the tests read it, so it is made when first asked.
const std::vector<HuffmanDecodeTable::Code>& HuffmanDecodeTable::codes() const {
  if (codesBuilt_) return codes_;
  codes_.clear();
  size_t next = 0;
  for (size_t pos = used_; pos-- > 0;) {
    const int width = int(sorted_[pos] >> 16);
    const int symbol = int(uint16_t(sorted_[pos]));
    const size_t span = size_t(1) << (maxWidth_ - width);
    if (forced_ && pos == 0) codes_.push_back({symbol, 1, uint32_t(next), true, uint32_t(span)});
    else codes_.push_back({symbol, width, uint32_t(next >> (maxWidth_ - width))});
    next += span;
  }
  codesBuilt_ = true;
  return codes_;
}

// The share of W-bit indexes that start with two whole literal codes: the
// chance that a lookup yields two bytes.
double HuffmanDecodeTable::LiteralPairShare() const {
  std::array<double, 16> literalShare{};  // by width: the indexes a literal code of that width covers
  for (size_t pos = forced_ ? 1 : 0; pos < used_; ++pos) {
    const int width = int(sorted_[pos] >> 16);
    if (uint16_t(sorted_[pos]) < 256) literalShare[size_t(width)] += 1.0 / double(1u << width);
  }
  double share = 0;
  for (int first = 1; first < maxWidth_; ++first)
    for (int second = 1; first + second <= maxWidth_; ++second)
      share += literalShare[size_t(first)] * literalShare[size_t(second)];
  return share;
}

void HuffmanDecodeTable::BuildLiteralPairs() {
  pairs_.clear();
  // Where few lookups could yield two literals (data that is mostly copies,
  // or long literal codes), the table and its test on every symbol cost more
  // than they save.
  if (LiteralPairShare() < kMinLiteralPairShare) return;
  pairs_.assign(slots_.size(), kNoPair);
  // A lone code decodes with one bit but spans slots of its transmitted
  // width, so its slot does not follow from the leading bit alone.
  if (forced_) return;
  const uint32_t all = uint32_t(slots_.size()) - 1;
  for (uint32_t index = 0; index <= all; ++index) {
    const uint16_t first = slots_[index];
    if (first == kInvalidSlot || (first & 511) >= 256) continue;
    const int firstWidth = first >> 9;
    // The bits after the first code, zero-filled: the second code is whole
    // only if its width fits in what remains of the index.
    const uint16_t second = slots_[(index << firstWidth) & all];
    if (second == kInvalidSlot || (second & 511) >= 256 || (second >> 9) > maxWidth_ - firstWidth) continue;
    const uint32_t total = uint32_t(firstWidth + (second >> 9));
    pairs_[index] =
        kPairFlag | total << 21 | uint32_t(second & 511) << 13 | uint32_t(firstWidth) << 9 | uint32_t(first & 511);
  }
}

int HuffmanDecodeTable::DecodeReference(BitReader& in) const {
  const uint32_t window = in.Peek(maxWidth_);
  for (const Code& c : codes()) {
    if (c.forced) {
      if (window >= c.bits && window < c.bits + c.slotSpan) {
        in.Skip(1);
        return c.symbol;
      }
      continue;
    }
    if ((window >> (maxWidth_ - c.width)) == c.bits) {
      in.Skip(c.width);
      return c.symbol;
    }
  }
  ThrowCorrupt("unassigned Huffman code");
}

void HuffmanDecodeTable::Read(BitReader& in, int maxWidth, int cap) {
  int last = int(in.Read(9));
  if (last > cap) last = cap;
  const int count = last + 1;
  const int base = int(in.Read(4));
  const int modulus = int(in.Read(4));

  // The scratch buffers and the auxiliary table live on between blocks:
  // small members read a pair of tables each, and their allocations showed
  // in the profile beside the decoding itself.
  std::vector<uint8_t>& auxWidths = scratch_;
  auxWidths.resize(size_t(modulus) + 1);
  for (auto& w : auxWidths) w = uint8_t(in.Read(3));
  if (!aux_) aux_ = std::make_unique<HuffmanDecodeTable>();
  HuffmanDecodeTable& aux = *aux_;
  aux.referenceSort_ = referenceSort_;
  aux.BuildFromWidths(auxWidths, 7);

  // Differences first, then turned into widths in place. The reader's bits,
  // the auxiliary slots and the output are held in locals (a byte store could
  // alias any member), and a run of zeros is stored whole (at most 19 bytes,
  // into spare room behind the list).
  constexpr size_t kLongestZeroRun = 19;
  std::vector<uint8_t>& widths = scratch_;
  widths.resize(size_t(count) + kLongestZeroRun);
  uint8_t* const out = widths.data();
  const uint16_t* const auxSlots = aux.slots_.data();
  const int auxShift = 64 - aux.maxWidth_;
  BitReader::Bits bits = in.Take();
  int64_t overrunBelow = in.OverrunBelow();
  size_t filled = 0;
  while (filled < size_t(count)) {
    if (bits.count < 32) {
      bits = in.TopUp(bits);
      overrunBelow = in.OverrunBelow();
    }
    const uint16_t slot = auxSlots[bits.buffer >> auxShift];
    if (slot == kInvalidSlot) {
      in.Give(bits);
      ThrowCorrupt("unassigned Huffman code");
    }
    bits.buffer <<= slot >> 9;
    bits.count -= slot >> 9;
    const int a = slot & 511;
    if (a < modulus) {
      out[filled++] = uint8_t(a);
    } else {
      const size_t zeros = size_t(bits.buffer >> 60) + 4;
      bits.buffer <<= 4;
      bits.count -= 4;
      std::memset(out + filled, 0, kLongestZeroRun);
      filled += zeros;  // a run past the count ends the list
    }
    if (bits.count < overrunBelow) {
      in.Give(bits);
      ThrowCorrupt("Huffman table runs past the data");
    }
  }
  in.Give(bits);
  widths.resize(size_t(count));

  if (modulus > 0) {
    // The running sum modulo the modulus, 0 for an unused symbol and else
    // offset by the base; without branches, as the sums follow no pattern.
    std::array<uint8_t, 16> widthFor{};
    for (int v = 1; v < modulus; ++v) widthFor[size_t(v)] = uint8_t(v + base);
    int v = 0;
    for (uint8_t& w : widths) {
      v += w;  // both below the modulus: one subtraction does for the remainder
      v -= modulus & -int(v >= modulus);
      w = widthFor[size_t(v)];
    }
  } else {
    std::fill(widths.begin(), widths.end(), uint8_t(0));
  }
  BuildFromWidths(widths, maxWidth);
}

}  // namespace vesk::ace
