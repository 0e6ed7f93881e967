#include "ace/writer/match_finder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/per_thread.h"

namespace vesk::ace {
namespace {

// Sets of buffers a thread keeps for its next match finders: an archive's
// own encoder and the short-lived trial encoders beside it.
constexpr size_t kMaxSpareSets = 2;

}  // namespace

MatchFinder::MatchFinder(int dictBits, int hashBytes, size_t lookahead)
    : dictSize_(1 << dictBits),
      hashBytes_(hashBytes == 3 ? 3 : 4),
      dictMask_(static_cast<size_t>(dictSize_) - 1),
      fullWindowSize_(static_cast<size_t>(dictSize_) * 2 + std::max(lookahead, kDefaultLookahead)),
      windowSize_(std::min<size_t>(fullWindowSize_, kFirstWindowSize)) {
  TakeSpareBuffers();
}

MatchFinder::~MatchFinder() { LeaveBuffers(); }

std::vector<MatchFinder::Buffers>& MatchFinder::SpareBuffers() {
  std::vector<Buffers>& spare = platform::ThisThreads<std::vector<Buffers>>();
  if (spare.capacity() == 0) spare.reserve(kMaxSpareSets + 1);  // leaving buffers never allocates
  return spare;
}

// Takes the smallest spare set that holds the full window, else the largest,
// and allocates whatever it lacks. The contents of a taken window and its
// links are never read before they are written again, as with fresh memory.
void MatchFinder::TakeSpareBuffers() {
  std::vector<Buffers>& spare = SpareBuffers();
  auto chosen = spare.end();
  for (auto it = spare.begin(); it != spare.end(); ++it) {
    if (chosen == spare.end()) {
      chosen = it;
      continue;
    }
    const bool fits = it->windowBytes >= fullWindowSize_, chosenFits = chosen->windowBytes >= fullWindowSize_;
    if (fits != chosenFits ? fits
                           : (fits ? it->windowBytes < chosen->windowBytes : it->windowBytes > chosen->windowBytes)) {
      chosen = it;
    }
  }
  if (chosen != spare.end()) {
    buffers_ = std::move(*chosen);
    spare.erase(chosen);
    std::fill_n(buffers_.heads.get(), kHeadCount, 0);
    windowSize_ = std::clamp(buffers_.windowBytes, windowSize_, fullWindowSize_);
  } else {
    buffers_.heads.reset(static_cast<int32_t*>(std::calloc(kHeadCount, sizeof(int32_t))));
    if (!buffers_.heads) throw std::bad_alloc();
  }
  if (buffers_.windowBytes < windowSize_) {
    buffers_.window.reset(new uint8_t[windowSize_]);
    buffers_.windowBytes = windowSize_;
  }
  if (const size_t links = PrevSize(windowSize_, dictSize_); buffers_.prevEntries < links) {
    buffers_.prev.reset(new int32_t[links]);
    buffers_.prevEntries = links;
  }
}

// Keeps this finder's buffers for the next one on the thread; of more sets
// than it keeps, the smallest goes.
void MatchFinder::LeaveBuffers() {
  if (!buffers_.heads) return;
  std::vector<Buffers>& spare = SpareBuffers();
  spare.push_back(std::move(buffers_));
  if (spare.size() > kMaxSpareSets) {
    spare.erase(std::min_element(spare.begin(), spare.end(),
                                 [](const Buffers& a, const Buffers& b) { return a.windowBytes < b.windowBytes; }));
  }
}

// While the window is no larger than the dictionary, positions stay below its
// size and so index the links directly.
size_t MatchFinder::PrevSize(size_t windowSize, int dictSize) {
  return std::min(windowSize, static_cast<size_t>(dictSize));
}

void MatchFinder::Grow(size_t needed) {
  size_t size = windowSize_;
  while (size < needed && size < fullWindowSize_) {
    size = size < kDoublingLimit ? std::min(size * 2, fullWindowSize_) : fullWindowSize_;
  }
  if (size == windowSize_) return;
  if (buffers_.windowBytes < size) {
    std::unique_ptr<uint8_t[]> window(new uint8_t[size]);
    std::memcpy(window.get(), buffers_.window.get(), static_cast<size_t>(end_));
    buffers_.window = std::move(window);
    buffers_.windowBytes = size;
  }
  const size_t usedLinks = std::min(static_cast<size_t>(end_), PrevSize(windowSize_, dictSize_));
  if (const size_t links = PrevSize(size, dictSize_); buffers_.prevEntries < links) {
    std::unique_ptr<int32_t[]> prev(new int32_t[links]);
    std::memcpy(prev.get(), buffers_.prev.get(), usedLinks * sizeof(int32_t));
    buffers_.prev = std::move(prev);
    buffers_.prevEntries = links;
  }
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
  std::memcpy(buffers_.window.get() + end_, data, taken);
  end_ += static_cast<int>(taken);
  return taken;
}

void MatchFinder::Slide(int shift) {
  uint8_t* window = buffers_.window.get();
  std::memmove(window, window + shift, static_cast<size_t>(end_ - shift));
  end_ -= shift;
  auto rebase = [shift](int32_t& p) { p = p >= shift ? p - shift : -1; };
  // Heads are position + 1, zero for none.
  std::for_each(buffers_.heads.get(), buffers_.heads.get() + kHeadCount,
                [shift](int32_t& h) { h = h > shift ? h - shift : 0; });
  // Sliding needs end >= 2 * dictionary, so every link has been written.
  std::for_each(buffers_.prev.get(), buffers_.prev.get() + dictSize_, rebase);
}

}  // namespace vesk::ace
