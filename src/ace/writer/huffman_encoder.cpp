#include "ace/writer/huffman_encoder.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <numeric>
#include <utility>

#include "ace/writer/width_list_code.h"
#include "platform/per_thread.h"

namespace vesk::ace {
namespace {

// Optimal (unlimited) code lengths for frequencies sorted ascending.
std::vector<int> HuffmanLengthsOfSorted(const std::vector<uint32_t>& sortedFreqs) {
  const size_t nodes = 2 * sortedFreqs.size() - 1;
  std::vector<uint64_t> weight(nodes);
  std::vector<size_t> parent(nodes, 0);
  std::vector<int> depth(nodes, 0);
  HuffmanDepthsOfSorted(sortedFreqs, weight, parent, depth);
  depth.resize(sortedFreqs.size());
  return depth;
}

}  // namespace

void HuffmanDepthsOfSorted(std::span<const uint32_t> sortedFreqs, std::span<uint64_t> weight, std::span<size_t> parent,
                           std::span<int> depth) {
  const size_t n = sortedFreqs.size();
  for (size_t i = 0; i < n; ++i) weight[i] = sortedFreqs[i];
  size_t nextLeaf = 0, nextNode = n, created = n;
  auto takeSmallest = [&]() {
    if (nextLeaf < n && (nextNode >= created || weight[nextLeaf] <= weight[nextNode])) return nextLeaf++;
    return nextNode++;
  };
  for (; created < 2 * n - 1; ++created) {
    const size_t a = takeSmallest();
    const size_t b = takeSmallest();
    weight[created] = weight[a] + weight[b];
    parent[a] = parent[b] = created;
  }
  // Depth of every node, from the root (the last one created) downwards.
  for (size_t i = 2 * n - 1; i-- > 0;) depth[i] = i == 2 * n - 2 ? 0 : depth[parent[i]] + 1;
}

// Two leaves too deep become one shallower leaf plus two leaves one level
// below a leaf taken from higher up.
void LimitLengthCounts(std::span<int> countOfLength, int maxWidth) {
  for (int len = static_cast<int>(countOfLength.size()) - 1; len > maxWidth; --len) {
    while (countOfLength[len] > 0) {
      int j = len - 2;
      while (countOfLength[j] == 0) --j;
      countOfLength[len] -= 2;
      countOfLength[len - 1] += 1;
      countOfLength[j + 1] += 2;
      countOfLength[j] -= 1;
    }
  }
}

namespace {

// The decoder's sort: descending by key, with this exact partitioning so that
// equal keys end up in the same order as on the reading side.
void SortWidthsDescending(std::vector<int>& key, std::vector<int>& sym, int lo, int hi) {
  const int pivot = key[hi];
  int i = lo, j = hi;
  do {
    while (key[i] > pivot) ++i;
    while (key[j] < pivot) --j;
    if (i <= j) {
      std::swap(key[i], key[j]);
      std::swap(sym[i], sym[j]);
      ++i;
      --j;
    }
  } while (i < j);
  if (lo < j) {
    if (j - lo >= 2) {
      SortWidthsDescending(key, sym, lo, j);
    } else if (key[lo] < key[j]) {
      std::swap(key[lo], key[j]);
      std::swap(sym[lo], sym[j]);
    }
  }
  if (i < hi) {
    if (hi - i >= 2) {
      SortWidthsDescending(key, sym, i, hi);
    } else if (key[i] < key[hi]) {
      std::swap(key[i], key[hi]);
      std::swap(sym[i], sym[hi]);
    }
  }
}

// Exchanging the widths of two symbols keeps the code complete and costs
// (difference of widths) x (difference of frequencies) bits of data; it pays
// when the width list then reads as longer runs and smaller steps. Tried for
// the rarely used symbols, whose exchanges cost the data little.
void SmoothWidths(std::span<const uint32_t> freqs, std::vector<uint8_t>& widths) {
  constexpr uint32_t kRareFrequency = 12;
  constexpr int64_t kMaxDataCost = 48;
  constexpr size_t kMaxRareSymbols = 96;
  std::vector<size_t> rare;
  int minWidth = kMaxSymbolWidth + 1, maxWidth = 0;
  for (size_t s = 0; s < widths.size(); ++s) {
    if (widths[s] == 0) continue;
    minWidth = std::min<int>(minWidth, widths[s]);
    maxWidth = std::max<int>(maxWidth, widths[s]);
    if (s < freqs.size() && freqs[s] <= kRareFrequency) rare.push_back(s);
  }
  if (rare.size() < 2 || maxWidth == minWidth) return;
  if (rare.size() > kMaxRareSymbols) {
    // The rarest ones, in symbol order.
    std::stable_sort(rare.begin(), rare.end(), [&](size_t a, size_t b) { return freqs[a] < freqs[b]; });
    rare.resize(kMaxRareSymbols);
    std::sort(rare.begin(), rare.end());
  }
  size_t count = widths.size();
  while (count > 0 && widths[count - 1] == 0) --count;
  WidthSwapPricer pricer(std::span<uint8_t>(widths.data(), count), minWidth - 1, maxWidth - minWidth + 2);
  auto freqOf = [&](size_t s) { return static_cast<int64_t>(s < freqs.size() ? freqs[s] : 0); };
  auto current = static_cast<int64_t>(pricer.Bits());
  for (size_t i = 0; i < rare.size(); ++i) {
    for (size_t j = i + 1; j < rare.size(); ++j) {
      const size_t a = rare[i], b = rare[j];
      if (widths[a] == widths[b]) continue;
      const int64_t dataCost = (int64_t{widths[b]} - widths[a]) * (freqOf(a) - freqOf(b));
      if (dataCost > kMaxDataCost) continue;
      const auto bits = static_cast<int64_t>(pricer.Swap(a, b));
      if (bits + dataCost < current) {
        current = bits;
      } else {
        pricer.Undo();
      }
    }
  }
}

// Bits of the width list in the plain base and modulus its range gives:
// what width changes are weighed by (the list is sent in its cheapest form
// later, which tracks this closely).
int64_t WidthListBits(const std::vector<uint8_t>& widths, WidthListPricer& pricer) {
  size_t count = widths.size();
  while (count > 0 && widths[count - 1] == 0) --count;
  int minWidth = kMaxSymbolWidth + 1, maxWidth = 0;
  for (size_t s = 0; s < count; ++s) {
    if (widths[s] == 0) continue;
    minWidth = std::min<int>(minWidth, widths[s]);
    maxWidth = std::max<int>(maxWidth, widths[s]);
  }
  if (maxWidth == 0) return 0;
  pricer.Reset(std::span<const uint8_t>(widths.data(), count));
  return static_cast<int64_t>(pricer.Bits(minWidth - 1, maxWidth - minWidth + 2).bits);
}

// Widths chosen for what they cost to send as well as to use. The reader
// accepts a code with unassigned slots as long as no symbol lands in one, so
// a rare symbol's code may grow to repeat its neighbour's width, and the room
// that frees shortens a frequent symbol's code or gives an unused symbol a
// width that closes a gap in a run. A change is made when the list shrinks by
// more bits than the data grows; symbols keep their place in the list (no
// width is given past the last one sent).
void TradeWidthsForTableBits(std::span<const uint32_t> freqs, std::vector<uint8_t>& widths, int maxSymbolWidth) {
  constexpr int kRounds = 4;
  // A single width change moves the list by a few tokens at most.
  constexpr int64_t kMaxDataCost = 40;
  size_t count = widths.size();
  while (count > 0 && widths[count - 1] == 0) --count;
  const uint64_t full = uint64_t{1} << maxSymbolWidth;
  auto room = [&](int w) { return w == 0 ? uint64_t{0} : uint64_t{1} << (maxSymbolWidth - w); };
  uint64_t kraft = 0;
  int usedCount = 0;
  for (size_t s = 0; s < count; ++s) {
    kraft += room(widths[s]);
    usedCount += widths[s] != 0;
  }
  auto freqOf = [&](size_t s) { return static_cast<int64_t>(s < freqs.size() ? freqs[s] : 0); };
  WidthListPricer pricer;
  int64_t tableBits = WidthListBits(widths, pricer);
  for (int round = 0; round < kRounds; ++round) {
    bool changed = false;
    for (size_t s = 0; s < count; ++s) {
      const int current = widths[s];
      const int64_t freq = freqOf(s);
      const int options[] = {s > 0 ? widths[s - 1] : -1,
                             s + 1 < count ? widths[s + 1] : -1,
                             s > 1 ? widths[s - 2] : -1,
                             s + 2 < count ? widths[s + 2] : -1,
                             current - 1,
                             current + 1};
      int bestWidth = current;
      int64_t bestDelta = 0, bestBits = tableBits;
      for (int w : options) {
        if (w < 0 || w == current || w > maxSymbolWidth) continue;
        if (w == 0 && (freq > 0 || usedCount <= 2 || s + 1 == count)) continue;
        if (kraft - room(current) + room(w) > full) continue;
        const int64_t dataDelta = freq * (w - current);
        if (dataDelta > kMaxDataCost) continue;
        widths[s] = static_cast<uint8_t>(w);
        const int64_t bits = WidthListBits(widths, pricer);
        widths[s] = static_cast<uint8_t>(current);
        if (bits - tableBits + dataDelta < bestDelta) {
          bestDelta = bits - tableBits + dataDelta;
          bestWidth = w;
          bestBits = bits;
        }
      }
      if (bestWidth == current) continue;
      kraft = kraft - room(current) + room(bestWidth);
      usedCount += (bestWidth != 0) - (current != 0);
      widths[s] = static_cast<uint8_t>(bestWidth);
      tableBits = bestBits;
      changed = true;
    }
    if (!changed) break;
  }
}

size_t TrimmedCount(const std::vector<uint8_t>& widths) {
  size_t count = widths.size();
  while (count > 0 && widths[count - 1] == 0) --count;
  return count;
}

uint64_t DataBits(std::span<const uint32_t> freqs, const std::vector<uint8_t>& widths) {
  uint64_t bits = 0;
  for (size_t s = 0; s < freqs.size() && s < widths.size(); ++s) bits += uint64_t{freqs[s]} * widths[s];
  return bits;
}

struct ListRange {
  int minWidth;
  int maxWidth;
};

ListRange RangeOf(std::span<const uint8_t> widths, int maxSymbolWidth) {
  ListRange range{maxSymbolWidth, 0};
  for (uint8_t w : widths) {
    if (w == 0) continue;
    range.minWidth = std::min<int>(range.minWidth, w);
    range.maxWidth = std::max<int>(range.maxWidth, w);
  }
  return range;
}

// The width list in transmitted form: any base below the narrowest width and
// any modulus that keeps the widest one apart from "unused" will do; with
// `tune` the cheapest is taken. This builds the tokens that are sent;
// ListBitsFor prices the same choice without them.
WidthListCode ListCodeFor(const std::vector<uint8_t>& fullWidths, int maxSymbolWidth, bool tune) {
  const std::span<const uint8_t> widths(fullWidths.data(), TrimmedCount(fullWidths));
  const ListRange range = RangeOf(widths, maxSymbolWidth);
  WidthListCode best = CodeWidthList(widths, range.minWidth - 1, range.maxWidth - range.minWidth + 2);
  for (int base = 0; tune && base < range.minWidth; ++base) {
    for (int modulus = range.maxWidth - base + 1; modulus <= kMaxWidthModulus; ++modulus) {
      WidthListCode candidate = CheapestSplit(widths, CodeWidthList(widths, base, modulus));
      if (candidate.bits < best.bits) best = std::move(candidate);
    }
  }
  return best;
}

uint64_t ListBitsFor(const std::vector<uint8_t>& fullWidths, int maxSymbolWidth, bool tune, WidthListPricer& pricer) {
  const std::span<const uint8_t> widths(fullWidths.data(), TrimmedCount(fullWidths));
  const ListRange range = RangeOf(widths, maxSymbolWidth);
  pricer.Reset(widths);
  uint64_t best = pricer.Bits(range.minWidth - 1, range.maxWidth - range.minWidth + 2).bits;
  for (int base = 0; tune && base < range.minWidth; ++base) {
    for (int modulus = range.maxWidth - base + 1; modulus <= kMaxWidthModulus; ++modulus) {
      best = std::min(best, pricer.CheapestSplitBits(base, modulus));
    }
  }
  return best;
}

// The widths a table is sent with, and what the table and the data cost with
// them; `tuned` says the list goes in its cheapest form.
struct TableChoice {
  std::vector<uint8_t> widths;
  uint64_t bits = 0;
  bool tuned = false;
};

// Tuned, the widths are weighed with what their list costs as well as the
// data: narrower width limits give fewer distinct widths, which a small
// block's list sends in fewer bits than its data loses, and each set of
// widths may trade data bits for list bits. Every candidate's list is priced
// in its cheapest form, and the cheapest whole is kept.
TableChoice ChooseWidths(std::span<const uint32_t> freqs, int maxSymbolWidth, bool tune) {
  const std::vector<uint32_t> codedFreqs = WithAtLeastTwoSymbols(freqs);
  WidthListPricer pricer;
  TableChoice best{BuildLimitedWidths(codedFreqs, maxSymbolWidth), 0, tune};
  if (!tune) {
    best.bits = ListBitsFor(best.widths, maxSymbolWidth, false, pricer) + DataBits(freqs, best.widths);
    return best;
  }
  SmoothWidths(freqs, best.widths);
  best.bits = ListBitsFor(best.widths, maxSymbolWidth, true, pricer) + DataBits(freqs, best.widths);
  auto consider = [&](const std::vector<uint8_t>& widths) {
    const uint64_t total = ListBitsFor(widths, maxSymbolWidth, true, pricer) + DataBits(freqs, widths);
    if (total < best.bits) best = {widths, total, true};
  };
  const auto used =
      static_cast<size_t>(std::count_if(codedFreqs.begin(), codedFreqs.end(), [](uint32_t f) { return f != 0; }));
  // No narrower limit than the number of symbols allows.
  for (int limit = maxSymbolWidth - 1; limit >= 1 && used <= (size_t{1} << limit); --limit) {
    std::vector<uint8_t> widths = BuildLimitedWidths(codedFreqs, limit);
    SmoothWidths(freqs, widths);
    consider(widths);
  }
  // Trading is the slow part: only the cheapest set trades.
  std::vector<uint8_t> traded = best.widths;
  TradeWidthsForTableBits(freqs, traded, maxSymbolWidth);
  consider(traded);
  return best;
}

}  // namespace

std::vector<uint8_t> BuildLimitedWidths(std::span<const uint32_t> freqs, int maxWidth) {
  std::vector<uint8_t> widths(freqs.size(), 0);
  std::vector<int> used;
  for (size_t s = 0; s < freqs.size(); ++s) {
    if (freqs[s] != 0) used.push_back(static_cast<int>(s));
  }
  if (used.empty()) return widths;
  if (used.size() == 1) {
    widths[used[0]] = 1;
    return widths;
  }
  // Ascending by frequency; ties by symbol so the result does not depend on
  // the sort implementation.
  std::sort(used.begin(), used.end(), [&](int a, int b) { return freqs[a] != freqs[b] ? freqs[a] < freqs[b] : a < b; });
  std::vector<uint32_t> sortedFreqs(used.size());
  for (size_t i = 0; i < used.size(); ++i) sortedFreqs[i] = freqs[used[i]];
  const std::vector<int> lengths = HuffmanLengthsOfSorted(sortedFreqs);

  std::vector<int> countOfLength(
      static_cast<size_t>(std::max(maxWidth, *std::max_element(lengths.begin(), lengths.end()))) + 1, 0);
  for (int len : lengths) ++countOfLength[len];
  LimitLengthCounts(countOfLength, maxWidth);

  // Hand the lengths out again: the most frequent symbols get the shortest.
  size_t next = used.size();
  for (int len = 1; len <= maxWidth; ++len) {
    for (int k = 0; k < countOfLength[len]; ++k) widths[used[--next]] = static_cast<uint8_t>(len);
  }
  return widths;
}

std::vector<uint16_t> CodesFromWidths(std::span<const uint8_t> widths, int maxWidth) {
  const int count = static_cast<int>(widths.size());
  std::vector<uint16_t> codes(widths.size(), 0);
  if (count == 0) return codes;
  std::vector<int> key(widths.begin(), widths.end());
  std::vector<int> sym(static_cast<size_t>(count));
  std::iota(sym.begin(), sym.end(), 0);
  if (count > 1) SortWidthsDescending(key, sym, 0, count - 1);

  int usedCount = 0;
  while (usedCount < count && key[usedCount] != 0) ++usedCount;
  uint32_t slot = 0;
  for (int pos = usedCount - 1; pos >= 0; --pos) {
    const int width = key[pos];
    codes[sym[pos]] = static_cast<uint16_t>(slot >> (maxWidth - width));
    slot += uint32_t{1} << (maxWidth - width);
  }
  return codes;
}

std::vector<uint32_t> WithAtLeastTwoSymbols(std::span<const uint32_t> freqs) {
  std::vector<uint32_t> result(freqs.begin(), freqs.end());
  int used = 0;
  for (uint32_t f : result) used += f != 0;
  for (size_t s = 0; used < 2 && s < result.size(); ++s) {
    if (result[s] == 0) {
      result[s] = 1;
      ++used;
    }
  }
  return result;
}

namespace {

// The parse's restarts often settle on the same path, and so ask for the
// price of the same symbol counts again: the last answers are kept, one set
// a thread.
class CodedBitsCache {
 public:
  uint64_t BitsFor(std::span<const uint32_t> freqs, int maxSymbolWidth, bool tuneWidths) {
    for (const Entry& entry : entries_) {
      if (entry.maxSymbolWidth == maxSymbolWidth && entry.tuned == tuneWidths &&
          std::equal(freqs.begin(), freqs.end(), entry.freqs.begin(), entry.freqs.end())) {
        return entry.bits;
      }
    }
    Entry& entry = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    entry.freqs.assign(freqs.begin(), freqs.end());
    entry.maxSymbolWidth = maxSymbolWidth;
    entry.tuned = tuneWidths;
    entry.bits = ChooseWidths(freqs, maxSymbolWidth, tuneWidths).bits;
    return entry.bits;
  }

 private:
  struct Entry {
    std::vector<uint32_t> freqs;
    int maxSymbolWidth = 0;
    bool tuned = false;
    uint64_t bits = 0;
  };
  std::array<Entry, 16> entries_{};
  size_t next_ = 0;
};

}  // namespace

uint64_t CodedBits(std::span<const uint32_t> freqs, int maxSymbolWidth, bool tuneWidths) {
  return platform::ThisThreads<CodedBitsCache>().BitsFor(freqs, maxSymbolWidth, tuneWidths);
}

HuffmanTable WriteHuffmanTable(BitWriter& out, std::span<const uint32_t> freqs, int maxSymbolWidth, bool tuneWidths) {
  const TableChoice choice = ChooseWidths(freqs, maxSymbolWidth, tuneWidths);
  const std::vector<uint8_t>& fullWidths = choice.widths;
  const WidthListCode best = ListCodeFor(fullWidths, maxSymbolWidth, choice.tuned);
  assert(best.bits + DataBits(freqs, fullWidths) == choice.bits);
  const size_t count = TrimmedCount(fullWidths);
  const std::span<const uint8_t> widths(fullWidths.data(), count);
  const std::vector<uint16_t> tokenCodes = CodesFromWidths(best.tokenWidths, kMaxWidthTableWidth);
  out.PutBits(static_cast<uint32_t>(count - 1), 9);
  out.PutBits(static_cast<uint32_t>(best.base), 4);
  out.PutBits(static_cast<uint32_t>(best.modulus), 4);
  for (uint8_t w : best.tokenWidths) out.PutBits(w, 3);
  for (const WidthToken& t : best.tokens) {
    out.PutBits(tokenCodes[t.symbol], best.tokenWidths[t.symbol]);
    if (t.symbol == best.modulus) out.PutBits(static_cast<uint32_t>(t.runExtra), 4);
  }

  HuffmanTable table;
  table.codes = CodesFromWidths(widths, maxSymbolWidth);
  table.widths.assign(widths.begin(), widths.end());
  table.codes.resize(freqs.size(), 0);
  table.widths.resize(freqs.size(), 0);
  return table;
}

}  // namespace vesk::ace
