#include "ace/width_sort.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace vesk::ace {
namespace {

uint32_t WidthOf(uint32_t entry) { return entry >> 16; }

void SortRangeReference(uint32_t* e, int lo, int hi) {
  const uint32_t pivot = WidthOf(e[hi]);
  int i = lo, j = hi;
  do {
    while (i < hi && WidthOf(e[i]) > pivot) ++i;
    while (j > lo && WidthOf(e[j]) < pivot) --j;
    if (i <= j) {
      std::swap(e[i], e[j]);
      ++i;
      --j;
    }
  } while (i < j);
  if (lo < j) {
    if (j - lo >= 2) SortRangeReference(e, lo, j);
    else if (WidthOf(e[lo]) < WidthOf(e[j])) std::swap(e[lo], e[j]);
  }
  if (i < hi) {
    if (hi - i >= 2) SortRangeReference(e, i, hi);
    else if (WidthOf(e[i]) < WidthOf(e[hi])) std::swap(e[i], e[hi]);
  }
}

// What the quicksort does to a range of equal widths: every scan stops at
// once, so the pass reverses the range; then both halves (which share the
// middle entry when the length is odd) are sorted the same way, down to
// halves of two, which the quicksort leaves as they are.
void PermuteEqualWidths(uint32_t* e, int lo, int hi) {
  for (;;) {
    std::reverse(e + lo, e + hi + 1);
    const int length = hi - lo + 1;
    const int leftEnd = lo + (length - 1) / 2, rightStart = lo + length / 2;  // where the scans met
    if (leftEnd - lo >= 2) PermuteEqualWidths(e, lo, leftEnd);
    if (hi - rightStart < 2) return;
    lo = rightStart;
  }
}

}  // namespace

void SortByWidthReference(std::span<uint32_t> entries) {
  if (entries.size() > 1) SortRangeReference(entries.data(), 0, int(entries.size()) - 1);
}

void WidthSorter::Sort(std::span<uint32_t> entries) {
  if (entries.size() > 1) SortRange(entries.data(), 0, int(entries.size()) - 1);
}

// The quicksort's steps for ranges of mixed widths; a width comparison against
// the pivot is a comparison of whole entries with the pivot width's lowest or
// highest entry, which spares the shifts in the scanning loops.
void WidthSorter::SortRange(uint32_t* e, int lo, int hi) {
  for (;;) {
    const uint32_t pivot = WidthOf(e[hi]);
    int same = lo;
    while (same <= hi && WidthOf(e[same]) == pivot) ++same;
    if (same > hi) {
      // Unused symbols (width 0) end up behind every used one, where no code
      // is handed out: their order matters only when no symbol is used at
      // all, and then the whole list is this one range.
      if (pivot != 0 || lo == 0) ApplyEqualWidthOrder(e, lo, hi);
      return;
    }
    const uint32_t wider = pivot << 16 | 0xFFFF;  // entries above this are wider than the pivot
    const uint32_t narrower = pivot << 16;        // entries below this are narrower
    int i = lo, j = hi;
    do {
      while (i < hi && e[i] > wider) ++i;
      while (j > lo && e[j] < narrower) --j;
      if (i <= j) {
        std::swap(e[i], e[j]);
        ++i;
        --j;
      }
    } while (i < j);
    if (lo < j) {
      if (j - lo >= 2) SortRange(e, lo, j);
      else if (WidthOf(e[lo]) < WidthOf(e[j])) std::swap(e[lo], e[j]);
    }
    if (i >= hi) return;
    if (hi - i < 2) {
      if (WidthOf(e[i]) < WidthOf(e[hi])) std::swap(e[i], e[hi]);
      return;
    }
    lo = i;  // the second half without another call
  }
}

void WidthSorter::ApplyEqualWidthOrder(uint32_t* e, int lo, int hi) {
  const size_t length = size_t(hi - lo + 1);
  if (equalWidthOrders_.size() <= length) equalWidthOrders_.resize(length + 1);
  std::vector<uint16_t>& order = equalWidthOrders_[length];
  if (order.empty()) {
    std::vector<uint32_t> from(length);
    std::iota(from.begin(), from.end(), 0u);
    PermuteEqualWidths(from.data(), 0, int(length) - 1);
    order.assign(from.begin(), from.end());
  }
  moved_.resize(length);
  for (size_t k = 0; k < length; ++k) moved_[k] = e[size_t(lo) + order[k]];
  std::copy(moved_.begin(), moved_.end(), e + lo);
}

}  // namespace vesk::ace
