#include "ace/writer/match_finder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vesk::ace {

MatchFinder::MatchFinder(int dictBits, int hashBytes)
    : dictSize_(1 << dictBits),
      hashBytes_(hashBytes == 3 ? 3 : 4),
      dictMask_(static_cast<size_t>(dictSize_) - 1),
      fullWindowSize_(static_cast<size_t>(dictSize_) * 2 + 4096),
      windowSize_(std::min<size_t>(fullWindowSize_, kFirstWindowSize)),
      window_(new uint8_t[windowSize_]),
      head_(static_cast<int32_t*>(std::calloc(size_t{1} << kHashBits, sizeof(int32_t)))),
      prev_(new int32_t[PrevSize(windowSize_, dictSize_)]) {
  if (!head_) throw std::bad_alloc();
}

// While the window is no larger than the dictionary, positions stay below its
// size and so index the links directly.
size_t MatchFinder::PrevSize(size_t windowSize, int dictSize) {
  return std::min(windowSize, static_cast<size_t>(dictSize));
}

void MatchFinder::Grow(size_t needed) {
  size_t size = windowSize_;
  while (size < needed && size < fullWindowSize_) size = std::min(size * 2, fullWindowSize_);
  if (size == windowSize_) return;
  std::unique_ptr<uint8_t[]> window(new uint8_t[size]);
  std::memcpy(window.get(), window_.get(), static_cast<size_t>(end_));
  const size_t oldLinks = PrevSize(windowSize_, dictSize_), links = PrevSize(size, dictSize_);
  if (links > oldLinks) {
    std::unique_ptr<int32_t[]> prev(new int32_t[links]);
    std::memcpy(prev.get(), prev_.get(), std::min(static_cast<size_t>(end_), oldLinks) * sizeof(int32_t));
    prev_ = std::move(prev);
  }
  window_ = std::move(window);
  windowSize_ = size;
}

size_t MatchFinder::Append(const uint8_t* data, size_t size, int keepFrom) {
  lastShift_ = 0;
  if (windowSize_ - static_cast<size_t>(end_) < size) Grow(static_cast<size_t>(end_) + size);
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
  // Heads are position + 1, zero for none.
  std::for_each(head_.get(), head_.get() + (size_t{1} << kHashBits),
                [shift](int32_t& h) { h = h > shift ? h - shift : 0; });
  // Sliding needs end >= 2 * dictionary, so every link has been written.
  std::for_each(prev_.get(), prev_.get() + dictSize_, rebase);
}

}  // namespace vesk::ace
