#include "ace/huffman.h"

#include <algorithm>
#include <utility>

namespace vesk::ace {
namespace {

// Entries are width << 16 | symbol, so an exchange moves both at once and
// comparing entries' widths is comparing their high halves.
void SortRange(uint32_t* e, int lo, int hi) {
  const uint32_t pivot = e[hi] >> 16;
  int i = lo, j = hi;
  do {
    while (i < hi && (e[i] >> 16) > pivot) ++i;
    while (j > lo && (e[j] >> 16) < pivot) --j;
    if (i <= j) {
      std::swap(e[i], e[j]);
      ++i;
      --j;
    }
  } while (i < j);
  if (lo < j) {
    if (j - lo >= 2) SortRange(e, lo, j);
    else if ((e[lo] >> 16) < (e[j] >> 16)) std::swap(e[lo], e[j]);
  }
  if (i < hi) {
    if (hi - i >= 2) SortRange(e, i, hi);
    else if ((e[i] >> 16) < (e[hi] >> 16)) std::swap(e[i], e[hi]);
  }
}

void SortEntries(std::vector<uint32_t>& entries) {
  if (entries.size() > 1) SortRange(entries.data(), 0, int(entries.size()) - 1);
}

}  // namespace

void HuffmanDecodeTable::BuildFromWidths(const std::vector<uint8_t>& widths, int maxWidth) {
  maxWidth_ = maxWidth;
  const size_t slotCount = size_t(1) << maxWidth;
  slots_.assign(slotCount, kInvalidSlot);
  codes_.clear();
  pairs_.clear();
  if (widths.empty()) ThrowCorrupt("empty Huffman table");

  std::vector<uint32_t>& sorted = sorted_;
  sorted.resize(widths.size());
  for (size_t k = 0; k < widths.size(); ++k) {
    if (widths[k] > maxWidth) ThrowCorrupt("Huffman code too long");
    sorted[k] = uint32_t(widths[k]) << 16 | uint32_t(k);
  }
  SortEntries(sorted);
  auto key = [&](size_t pos) { return int(sorted[pos] >> 16); };
  auto sym = [&](size_t pos) { return uint16_t(sorted[pos]); };

  size_t used = 0;
  while (used < sorted.size() && key(used) != 0) ++used;
  // With fewer than two codes the first sorted symbol decodes with one bit.
  const bool forced = used < 2;
  if (used == 0) used = 1;

  size_t next = 0;
  for (size_t pos = used; pos-- > 0;) {
    const int width = key(pos);
    const size_t span = size_t(1) << (maxWidth - width);
    if (span > slotCount - next) ThrowCorrupt("oversubscribed Huffman table");
    const int decodeWidth = (forced && pos == 0) ? 1 : width;
    const uint16_t slot = uint16_t(sym(pos) | decodeWidth << 9);
    std::fill_n(slots_.begin() + std::ptrdiff_t(next), span, slot);
    if (forced && pos == 0) codes_.push_back({sym(pos), 1, uint32_t(next), true, uint32_t(span)});
    else codes_.push_back({sym(pos), width, uint32_t(next >> (maxWidth - width))});
    next += span;
  }
}

void HuffmanDecodeTable::BuildLiteralPairs() {
  pairs_.assign(slots_.size(), kNoPair);
  // A lone code decodes with one bit but spans slots of its transmitted
  // width, so its slot does not follow from the leading bit alone.
  if (codes_.size() == 1 && codes_[0].forced) return;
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
  for (const Code& c : codes_) {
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

  std::vector<uint8_t> auxWidths(size_t(modulus) + 1);
  for (auto& w : auxWidths) w = uint8_t(in.Read(3));
  HuffmanDecodeTable aux;
  aux.BuildFromWidths(auxWidths, 7);

  std::vector<uint8_t> diff;
  diff.reserve(size_t(count));
  while (int(diff.size()) < count) {
    const int a = aux.Decode(in);
    if (a < modulus) {
      diff.push_back(uint8_t(a));
    } else {
      int zeros = int(in.Read(4)) + 4;
      while (zeros-- > 0 && int(diff.size()) < count) diff.push_back(0);
    }
    if (in.overrun()) ThrowCorrupt("Huffman table runs past the data");
  }

  std::vector<uint8_t> widths(size_t(count), 0);
  if (modulus > 0) {
    int v = 0;
    for (int i = 0; i < count; ++i) {
      v = (v + diff[size_t(i)]) % modulus;
      widths[size_t(i)] = v == 0 ? 0 : uint8_t(v + base);
    }
  }
  BuildFromWidths(widths, maxWidth);
}

}  // namespace vesk::ace
