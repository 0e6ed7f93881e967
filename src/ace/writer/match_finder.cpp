#include "ace/writer/match_finder.h"

#include <algorithm>
#include <cstring>

namespace vesk::ace {

MatchFinder::MatchFinder(int dictBits, int hashBytes)
    : dictSize_(1 << dictBits),
      hashBytes_(hashBytes == 3 ? 3 : 4),
      dictMask_(static_cast<size_t>(dictSize_) - 1),
      windowSize_(static_cast<size_t>(dictSize_) * 2 + 4096),
      window_(new uint8_t[windowSize_]),
      head_(size_t{1} << kHashBits, -1),
      prev_(new int32_t[static_cast<size_t>(dictSize_)]) {}

size_t MatchFinder::Append(const uint8_t* data, size_t size, int keepFrom) {
  lastShift_ = 0;
  size_t room = windowSize_ - static_cast<size_t>(end_);
  if (room < size) {
    // Keep the dictionary before the oldest position still needed. Sliding
    // by whole dictionaries keeps every position's chain slot unchanged.
    const int keepable = std::min(end_, keepFrom) - dictSize_;
    const int shift = keepable > 0 ? keepable / dictSize_ * dictSize_ : 0;
    if (shift > 0) {
      Slide(shift);
      lastShift_ = shift;
      room = windowSize_ - static_cast<size_t>(end_);
    }
  }
  const size_t taken = std::min(room, size);
  std::memcpy(window_.get() + end_, data, taken);
  end_ += static_cast<int>(taken);
  return taken;
}

void MatchFinder::Slide(int shift) {
  std::memmove(window_.get(), window_.get() + shift, static_cast<size_t>(end_ - shift));
  end_ -= shift;
  auto rebase = [shift](int32_t& p) { p = p >= shift ? p - shift : -1; };
  std::for_each(head_.begin(), head_.end(), rebase);
  // Sliding needs end >= 2 * dictionary, so every link has been written.
  std::for_each(prev_.get(), prev_.get() + dictSize_, rebase);
}

}  // namespace vesk::ace
