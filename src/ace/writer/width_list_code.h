#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vesk::ace {

// A table's width list goes out as values (width minus a base, 0 for unused
// symbols) coded by their difference from the previous value modulo a
// modulus; a difference of 0 is a zero token, and repeats of four to nineteen
// fold into one run token (the modulus itself, four more bits of length).
inline constexpr int kWidthRunMin = 4;
inline constexpr int kWidthRunMax = 19;
inline constexpr int kMaxWidthModulus = 15;  // four bits

struct WidthToken {
  int symbol;
  int runExtra;
};

// A width list in the transmitted form for one base and modulus: the tokens,
// the widths of the small table that codes them, and the bits it all takes.
struct WidthListCode {
  int base = 0;
  int modulus = 0;
  std::vector<WidthToken> tokens;
  std::vector<uint8_t> tokenWidths;
  uint64_t bits = 0;
};

// Bits per token symbol, as the split of runs weighs them.
using WidthTokenCosts = std::array<int, kMaxWidthModulus + 1>;

// The list coded token by token. Without `tokenCost` runs are taken whole, up
// to the longest a token holds; with it (bits per token symbol) each run is
// split the cheapest way.
WidthListCode CodeWidthList(std::span<const uint8_t> widths, int base, int modulus,
                            const WidthTokenCosts* tokenCost = nullptr);

// Splits the runs again by the token widths the last split gave, while that
// makes the list shorter: the split and the widths depend on each other.
WidthListCode CheapestSplit(std::span<const uint8_t> widths, WidthListCode code);

// What CodeWidthList and CheapestSplit give in bits, without building the
// tokens: the pricing loops of tuned tables weigh thousands of lists a block.
// The list is taken apart once into groups of equal widths; every base and
// modulus is then priced from the groups.
class WidthListPricer {
 public:
  struct Price {
    uint64_t bits = 0;
    std::array<uint8_t, kMaxWidthModulus + 1> tokenWidths{};
  };

  void Reset(std::span<const uint8_t> widths);
  Price Bits(int base, int modulus, const WidthTokenCosts* tokenCost = nullptr) const;
  // CheapestSplit(CodeWidthList(widths, base, modulus)).bits
  uint64_t CheapestSplitBits(int base, int modulus) const;

 private:
  struct Group {
    uint8_t width;
    uint32_t length;
  };
  std::vector<Group> groups_;
};

// The bits of one list (base and modulus fixed) as pairs of its entries
// exchange widths: only the groups around the two entries are counted again.
// For the loops that try thousands of exchanges on one list.
class WidthSwapPricer {
 public:
  // `widths` stays the caller's; it is changed by Swap and Undo only.
  WidthSwapPricer(std::span<uint8_t> widths, int base, int modulus);
  uint64_t Bits() const { return bits_; }
  // Exchanges the widths of entries a and b and returns the list's bits.
  uint64_t Swap(size_t a, size_t b);
  // Takes the last Swap back.
  void Undo();

 private:
  struct Counts {
    std::array<int64_t, kMaxWidthModulus + 1> freqs{};
    int64_t runs = 0;
  };
  struct Window {
    size_t begin;
    size_t end;
  };
  Window WindowAround(size_t at) const;
  void CountSegment(Window window, int sign);
  uint64_t Price() const;

  std::span<uint8_t> widths_;
  int base_;
  int modulus_;
  Counts counts_;
  uint64_t bits_ = 0;
  Counts savedCounts_;
  uint64_t savedBits_ = 0;
  size_t swappedA_ = 0, swappedB_ = 0;
};

// Token costs as the next split reads them from a list's token widths.
WidthTokenCosts TokenCostsOf(std::span<const uint8_t> tokenWidths);

// BuildLimitedWidths for the width table's own alphabet (at most
// kMaxWidthModulus + 1 symbols, at least two given a code), without the heap.
void SmallTableWidths(std::span<const uint32_t> freqs, int maxWidth, std::span<uint8_t> widths);

}  // namespace vesk::ace
