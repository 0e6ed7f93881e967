#include "ace/writer/width_list_code.h"

#include <algorithm>
#include <cassert>

#include "ace/writer/huffman_encoder.h"
#include "platform/per_thread.h"

namespace vesk::ace {
namespace {

// Appends `run` repeats of the previous value as zero tokens and run tokens.
// Without `tokenCost` runs are taken whole, up to the longest a token holds.
// With it the split is the cheapest: where a zero token is short and the run
// token long, a run of four or five is cheaper as zeros. `atEnd`: the repeats
// close the list, so the last run token may cover fewer than four (the reader
// stops at the list's end).
void AppendRepeats(std::vector<WidthToken>& tokens, size_t run, bool atEnd, int modulus,
                   const WidthTokenCosts* tokenCost) {
  if (!tokenCost) {
    while (run > 0) {
      if (run >= static_cast<size_t>(kWidthRunMin)) {
        // Leave a remainder that is either zero or itself a whole run.
        size_t take = std::min<size_t>(run, kWidthRunMax);
        if (run - take > 0 && run - take < static_cast<size_t>(kWidthRunMin)) take = run - kWidthRunMin;
        tokens.push_back({modulus, static_cast<int>(take) - kWidthRunMin});
        run -= take;
      } else {
        tokens.push_back({0, 0});
        --run;
      }
    }
    return;
  }
  const int zeroCost = (*tokenCost)[0];
  const int runCost = (*tokenCost)[static_cast<size_t>(modulus)] + 4;
  // cost[n]: cheapest cover of the first n repeats; piece[n]: the length of
  // its last token's cover.
  std::vector<int> cost(run + 1, 0);
  std::vector<int> piece(run + 1, 0);
  for (size_t n = 1; n <= run; ++n) {
    cost[n] = cost[n - 1] + zeroCost;
    piece[n] = 1;
    const size_t shortest = atEnd && n == run ? 1 : static_cast<size_t>(kWidthRunMin);
    for (size_t k = shortest; k <= std::min<size_t>(n, kWidthRunMax); ++k) {
      if (cost[n - k] + runCost < cost[n]) {
        cost[n] = cost[n - k] + runCost;
        piece[n] = static_cast<int>(k);
      }
    }
  }
  std::vector<WidthToken> pieces;
  for (size_t n = run; n > 0; n -= static_cast<size_t>(piece[n])) {
    const bool zero = piece[n] == 1 && cost[n] == cost[n - 1] + zeroCost;
    pieces.push_back(zero ? WidthToken{0, 0} : WidthToken{modulus, std::max(piece[n], kWidthRunMin) - kWidthRunMin});
  }
  tokens.insert(tokens.end(), pieces.rbegin(), pieces.rend());
}

struct RepeatTokens {
  uint32_t zeros = 0;
  uint32_t runs = 0;
};

RepeatTokens WholeRunTokens(uint32_t run) {
  RepeatTokens tokens;
  while (run >= static_cast<uint32_t>(kWidthRunMin)) {
    uint32_t take = std::min<uint32_t>(run, kWidthRunMax);
    if (run - take > 0 && run - take < static_cast<uint32_t>(kWidthRunMin)) take = run - kWidthRunMin;
    ++tokens.runs;
    run -= take;
  }
  tokens.zeros += run;
  return tokens;
}

// AppendRepeats' cheapest split, counted: the split of n repeats depends only
// on n and the two token costs, so each pair of costs keeps its table of
// splits, grown as longer runs come (one set a thread).
class RepeatSplits {
 public:
  RepeatTokens Split(uint32_t run, bool atEnd, int zeroCost, int runCost) {
    Table& table = TableFor(zeroCost, runCost);
    Grow(table, run);
    if (!atEnd) return table.tokens[run];
    // The last token may cover fewer than four repeats.
    int best = table.cost[run - 1] + zeroCost;
    uint32_t piece = 1;
    bool zero = true;
    for (uint32_t k = 1; k <= std::min<uint32_t>(run, kWidthRunMax); ++k) {
      if (table.cost[run - k] + runCost < best) {
        best = table.cost[run - k] + runCost;
        piece = k;
        zero = false;
      }
    }
    RepeatTokens tokens = table.tokens[run - piece];
    ++(zero ? tokens.zeros : tokens.runs);
    return tokens;
  }

 private:
  struct Table {
    int zeroCost;
    int runCost;
    std::vector<int> cost{0};
    std::vector<RepeatTokens> tokens{RepeatTokens{}};
  };

  Table& TableFor(int zeroCost, int runCost) {
    for (Table& table : tables_) {
      if (table.zeroCost == zeroCost && table.runCost == runCost) return table;
    }
    return tables_.emplace_back(Table{zeroCost, runCost});
  }

  static void Grow(Table& table, uint32_t run) {
    for (uint32_t n = static_cast<uint32_t>(table.cost.size()); n <= run; ++n) {
      int cost = table.cost[n - 1] + table.zeroCost;
      uint32_t piece = 1;
      for (uint32_t k = kWidthRunMin; k <= std::min<uint32_t>(n, kWidthRunMax); ++k) {
        if (table.cost[n - k] + table.runCost < cost) {
          cost = table.cost[n - k] + table.runCost;
          piece = k;
        }
      }
      RepeatTokens tokens = table.tokens[n - piece];
      ++(piece == 1 ? tokens.zeros : tokens.runs);
      table.cost.push_back(cost);
      table.tokens.push_back(tokens);
    }
  }

  std::vector<Table> tables_;
};

RepeatSplits& ThreadRepeatSplits() { return platform::ThisThreads<RepeatSplits>(); }

// The pricing loops ask for the widths of the same token counts again and
// again (most exchanges leave the counts as they were): the last answers are
// kept, one set a thread, by a hash of the counts.
class TokenWidthCache {
 public:
  using Freqs = std::array<uint32_t, kMaxWidthModulus + 1>;
  using Widths = std::array<uint8_t, kMaxWidthModulus + 1>;

  const Widths& WidthsFor(const Freqs& freqs, size_t symbols) {
    uint64_t hash = 1469598103934665603ull ^ symbols;
    for (size_t t = 0; t < symbols; ++t) hash = (hash ^ freqs[t]) * 1099511628211ull;
    Entry& entry = entries_[(hash ^ hash >> 29) % entries_.size()];
    if (entry.symbols != symbols || entry.freqs != freqs) {
      entry.symbols = symbols;
      entry.freqs = freqs;
      entry.widths = {};
      SmallTableWidths(std::span<const uint32_t>(freqs.data(), symbols), kMaxWidthTableWidth,
                       std::span<uint8_t>(entry.widths.data(), symbols));
    }
    return entry.widths;
  }

 private:
  struct Entry {
    size_t symbols = 0;
    Freqs freqs{};
    Widths widths{};
  };
  std::array<Entry, 1024> entries_{};
};

const TokenWidthCache::Widths& TokenWidthsFor(const TokenWidthCache::Freqs& freqs, size_t symbols) {
  return platform::ThisThreads<TokenWidthCache>().WidthsFor(freqs, symbols);
}

}  // namespace

WidthListCode CodeWidthList(std::span<const uint8_t> widths, int base, int modulus, const WidthTokenCosts* tokenCost) {
  WidthListCode code;
  code.base = base;
  code.modulus = modulus;
  const size_t count = widths.size();
  auto valueAt = [&](size_t i) { return widths[i] == 0 ? 0 : widths[i] - base; };
  int previous = 0;
  for (size_t i = 0; i < count;) {
    const int value = valueAt(i);
    const int diff = ((value - previous) % modulus + modulus) % modulus;
    previous = value;
    if (diff != 0) {
      code.tokens.push_back({diff, 0});
      ++i;
      continue;
    }
    size_t run = 1;
    while (i + run < count && valueAt(i + run) == value) ++run;
    i += run;
    AppendRepeats(code.tokens, run, i == count, modulus, tokenCost);
  }
  std::vector<uint32_t> tokenFreqs(static_cast<size_t>(modulus) + 1, 0);
  for (const WidthToken& t : code.tokens) ++tokenFreqs[static_cast<size_t>(t.symbol)];
  code.tokenWidths = BuildLimitedWidths(WithAtLeastTwoSymbols(tokenFreqs), kMaxWidthTableWidth);
  code.bits = 17 + 3 * code.tokenWidths.size();
  for (const WidthToken& t : code.tokens) {
    code.bits += code.tokenWidths[static_cast<size_t>(t.symbol)] + (t.symbol == modulus ? 4 : 0);
  }
  return code;
}

WidthTokenCosts TokenCostsOf(std::span<const uint8_t> tokenWidths) {
  WidthTokenCosts costs{};
  for (size_t t = 0; t < tokenWidths.size() && t < costs.size(); ++t) {
    costs[t] = tokenWidths[t] ? tokenWidths[t] : kMaxWidthTableWidth;
  }
  return costs;
}

WidthListCode CheapestSplit(std::span<const uint8_t> widths, WidthListCode code) {
  constexpr int kPasses = 3;
  for (int pass = 0; pass < kPasses; ++pass) {
    const WidthTokenCosts tokenCost = TokenCostsOf(code.tokenWidths);
    WidthListCode next = CodeWidthList(widths, code.base, code.modulus, &tokenCost);
    if (next.bits >= code.bits) break;
    code = std::move(next);
  }
  return code;
}

void WidthListPricer::Reset(std::span<const uint8_t> widths) {
  groups_.clear();
  for (uint8_t w : widths) {
    if (!groups_.empty() && groups_.back().width == w) {
      ++groups_.back().length;
    } else {
      groups_.push_back({w, 1});
    }
  }
}

// Equal widths are equal values and different widths different differences
// for every base below the narrowest width and modulus above the widest value,
// so a group is one difference token (none for leading unused symbols) and
// the rest repeats.
WidthListPricer::Price WidthListPricer::Bits(int base, int modulus, const WidthTokenCosts* tokenCost) const {
  std::array<uint32_t, kMaxWidthModulus + 1> freqs{};
  uint64_t runTokens = 0;
  int previous = 0;
  for (size_t g = 0; g < groups_.size(); ++g) {
    const Group& group = groups_[g];
    const int value = group.width == 0 ? 0 : group.width - base;
    assert(value >= 0 && value < modulus);
    int diff = (value - previous) % modulus;
    if (diff < 0) diff += modulus;
    previous = value;
    uint32_t repeats = group.length;
    if (diff != 0) {
      ++freqs[static_cast<size_t>(diff)];
      --repeats;
    }
    if (repeats == 0) continue;
    const bool atEnd = g + 1 == groups_.size();
    const RepeatTokens tokens = tokenCost ? ThreadRepeatSplits().Split(repeats, atEnd, (*tokenCost)[0],
                                                                       (*tokenCost)[static_cast<size_t>(modulus)] + 4)
                                          : WholeRunTokens(repeats);
    freqs[0] += tokens.zeros;
    freqs[static_cast<size_t>(modulus)] += tokens.runs;
    runTokens += tokens.runs;
  }
  const size_t symbols = static_cast<size_t>(modulus) + 1;
  Price price;
  price.tokenWidths = TokenWidthsFor(freqs, symbols);
  price.bits = 17 + 3 * symbols + 4 * runTokens;
  for (size_t t = 0; t < symbols; ++t) price.bits += uint64_t{freqs[t]} * price.tokenWidths[t];
  return price;
}

uint64_t WidthListPricer::CheapestSplitBits(int base, int modulus) const {
  constexpr int kPasses = 3;
  Price price = Bits(base, modulus);
  const size_t symbols = static_cast<size_t>(modulus) + 1;
  for (int pass = 0; pass < kPasses; ++pass) {
    const WidthTokenCosts tokenCost = TokenCostsOf(std::span<const uint8_t>(price.tokenWidths.data(), symbols));
    const Price next = Bits(base, modulus, &tokenCost);
    if (next.bits >= price.bits) break;
    price = next;
  }
  return price.bits;
}

WidthSwapPricer::WidthSwapPricer(std::span<uint8_t> widths, int base, int modulus)
    : widths_(widths), base_(base), modulus_(modulus) {
  CountSegment({0, widths_.size()}, +1);
  bits_ = Price();
}

// The positions whose tokens a change of entry `at` can alter: from the start
// of the group before it to the end of the group after it. Both ends stay
// group boundaries whatever `at` becomes.
WidthSwapPricer::Window WidthSwapPricer::WindowAround(size_t at) const {
  size_t begin = at == 0 ? 0 : at - 1;
  while (begin > 0 && widths_[begin - 1] == widths_[at - 1]) --begin;
  if (at + 1 >= widths_.size()) return {begin, widths_.size()};
  size_t end = at + 1;
  while (end < widths_.size() && widths_[end] == widths_[at + 1]) ++end;
  return {begin, end};
}

// Adds (or with `sign` -1 takes away) the tokens of the groups in `window`,
// which starts and ends at group boundaries.
void WidthSwapPricer::CountSegment(Window window, int sign) {
  auto valueOf = [&](uint8_t w) { return w == 0 ? 0 : w - base_; };
  int previous = window.begin == 0 ? 0 : valueOf(widths_[window.begin - 1]);
  for (size_t i = window.begin; i < window.end;) {
    size_t end = i + 1;
    while (end < window.end && widths_[end] == widths_[i]) ++end;
    const int value = valueOf(widths_[i]);
    int diff = (value - previous) % modulus_;
    if (diff < 0) diff += modulus_;
    previous = value;
    auto repeats = static_cast<uint32_t>(end - i);
    if (diff != 0) {
      counts_.freqs[static_cast<size_t>(diff)] += sign;
      --repeats;
    }
    if (repeats > 0) {
      const RepeatTokens tokens = WholeRunTokens(repeats);
      counts_.freqs[0] += sign * int64_t{tokens.zeros};
      counts_.freqs[static_cast<size_t>(modulus_)] += sign * int64_t{tokens.runs};
      counts_.runs += sign * int64_t{tokens.runs};
    }
    i = end;
  }
}

uint64_t WidthSwapPricer::Price() const {
  const size_t symbols = static_cast<size_t>(modulus_) + 1;
  std::array<uint32_t, kMaxWidthModulus + 1> freqs{};
  for (size_t t = 0; t < symbols; ++t) freqs[t] = static_cast<uint32_t>(counts_.freqs[t]);
  const auto& tokenWidths = TokenWidthsFor(freqs, symbols);
  uint64_t bits = 17 + 3 * symbols + 4 * static_cast<uint64_t>(counts_.runs);
  for (size_t t = 0; t < symbols; ++t) bits += uint64_t{freqs[t]} * tokenWidths[t];
  return bits;
}

uint64_t WidthSwapPricer::Swap(size_t a, size_t b) {
  if (a > b) std::swap(a, b);
  savedCounts_ = counts_;
  savedBits_ = bits_;
  swappedA_ = a;
  swappedB_ = b;
  const Window first = WindowAround(a);
  const Window second = WindowAround(b);
  // Windows that meet are counted as one: the second's tokens depend on the
  // first's last value.
  std::array<Window, 2> windows{first, second};
  size_t windowCount = 2;
  if (second.begin < first.end) {
    windows[0] = {first.begin, std::max(first.end, second.end)};
    windowCount = 1;
  }
  for (size_t w = 0; w < windowCount; ++w) CountSegment(windows[w], -1);
  std::swap(widths_[a], widths_[b]);
  for (size_t w = 0; w < windowCount; ++w) CountSegment(windows[w], +1);
  bits_ = Price();
  return bits_;
}

void WidthSwapPricer::Undo() {
  std::swap(widths_[swappedA_], widths_[swappedB_]);
  counts_ = savedCounts_;
  bits_ = savedBits_;
}

// The same steps as BuildLimitedWidths(WithAtLeastTwoSymbols(freqs)) on
// arrays: sort by frequency (ties by symbol), Huffman lengths by two queues,
// lengths over the limit folded back, lengths handed out again.
void SmallTableWidths(std::span<const uint32_t> input, int maxWidth, std::span<uint8_t> widths) {
  constexpr size_t kMax = kMaxWidthModulus + 1;
  assert(input.size() <= kMax && widths.size() == input.size());
  const size_t n = input.size();
  std::array<uint32_t, kMax> freqs{};
  std::copy(input.begin(), input.end(), freqs.begin());
  int usedCount = 0;
  for (size_t s = 0; s < n; ++s) usedCount += freqs[s] != 0;
  for (size_t s = 0; usedCount < 2 && s < n; ++s) {
    if (freqs[s] == 0) {
      freqs[s] = 1;
      ++usedCount;
    }
  }
  std::fill(widths.begin(), widths.end(), uint8_t{0});
  std::array<int, kMax> used{};
  size_t count = 0;
  for (size_t s = 0; s < n; ++s) {
    if (freqs[s] != 0) used[count++] = static_cast<int>(s);
  }
  if (count == 0) return;
  if (count == 1) {
    widths[static_cast<size_t>(used[0])] = 1;
    return;
  }
  // Insertion sort: stable, and the symbols start in order, so ties stay by symbol.
  for (size_t i = 1; i < count; ++i) {
    const int s = used[i];
    size_t j = i;
    for (; j > 0 && freqs[static_cast<size_t>(used[j - 1])] > freqs[static_cast<size_t>(s)]; --j) used[j] = used[j - 1];
    used[j] = s;
  }
  std::array<uint32_t, kMax> sorted{};
  for (size_t i = 0; i < count; ++i) sorted[i] = freqs[static_cast<size_t>(used[i])];
  std::array<uint64_t, 2 * kMax> weight{};
  std::array<size_t, 2 * kMax> parent{};
  std::array<int, 2 * kMax> depth{};
  HuffmanDepthsOfSorted(std::span<const uint32_t>(sorted.data(), count), weight, parent, depth);
  std::array<int, 2 * kMax> countOfLength{};
  for (size_t i = 0; i < count; ++i) ++countOfLength[static_cast<size_t>(depth[i])];
  LimitLengthCounts(countOfLength, maxWidth);
  size_t next = count;
  for (int len = 1; len <= maxWidth; ++len) {
    for (int k = 0; k < countOfLength[static_cast<size_t>(len)]; ++k) {
      widths[static_cast<size_t>(used[--next])] = static_cast<uint8_t>(len);
    }
  }
}

}  // namespace vesk::ace
