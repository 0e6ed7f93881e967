#pragma once
// The order in which the archive's Huffman codes are handed out: entries
// (width << 16 | symbol) sorted by descending width with one particular
// quicksort, whose order among equal widths is part of the format.

#include <cstdint>
#include <span>
#include <vector>

namespace vesk::ace {

// The quicksort step by step, as the format describes it: the plain path the
// faster one is held equal to.
void SortByWidthReference(std::span<uint32_t> entries);

// The same order for the used entries (width above 0), faster; the unused
// ones behind them, which get no code, may stand in another order unless no
// entry is used. Most of the quicksort's work is spent on ranges
// whose widths are all equal (above all the unused symbols, width 0); there
// the comparisons decide nothing and the result is a permutation that depends
// only on the range's length, so it is worked out once per length and then
// applied in one pass.
class WidthSorter {
 public:
  void Sort(std::span<uint32_t> entries);

 private:
  void SortRange(uint32_t* e, int lo, int hi);
  void ApplyEqualWidthOrder(uint32_t* e, int lo, int hi);

  std::vector<std::vector<uint16_t>> equalWidthOrders_;  // by range length: where each entry comes from
  std::vector<uint32_t> moved_;
};

}  // namespace vesk::ace
