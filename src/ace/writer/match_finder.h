#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vesk::ace {

// A sliding window over the bytes seen so far with hash chains on 3- or
// 4-byte prefixes. Chains on 4 bytes are shorter and skip matches that are
// mostly too short to pay for their distance (fast levels); 3 bytes find a
// few more worthwhile short matches (best levels). Positions are indexes into Data(); they shift down when the
// window slides, so callers keep them only between calls to Append.
class MatchFinder {
 public:
  // `dictBits`: the farthest a match may reach back is 2^dictBits bytes.
  // `hashBytes`: 3 or 4.
  MatchFinder(int dictBits, int hashBytes);

  // Copies as much of `data` as fits without sliding away bytes at or after
  // `keepFrom` (and the dictionary before it); returns the number of bytes
  // taken. Positions move down by LastShift().
  size_t Append(const uint8_t* data, size_t size, int keepFrom);
  // How far positions moved down during the last Append.
  int LastShift() const { return lastShift_; }

  const uint8_t* Data() const { return window_.get(); }
  int End() const { return end_; }
  int DictSize() const { return dictSize_; }

  int HashBytes() const { return hashBytes_; }

  // Adds the position to its hash chain; needs HashBytes() bytes at `pos`.
  void Insert(int pos) {
    const uint32_t h = Hash(pos);
    prev_[static_cast<size_t>(pos) & dictMask_] = head_[h] - 1;
    head_[h] = pos + 1;
  }

  struct Candidate {
    int length = 0;
    int distance = 0;
  };
  // Walks the chain of `pos` (which must already be inserted) and reports
  // every match that is longer than all nearer ones, nearest first, through
  // `onMatch(length, distance)`. Matches reach no further back than `floor`
  // and the dictionary, and no further forward than `maxLength`. Returns the
  // longest found.
  template <typename OnMatch>
  // Once a match of `goodLength` is found only a quarter of the remaining
  // chain is walked: a better one is unlikely and rarely worth the time.
  Candidate Search(int pos, int floor, int maxLength, int chainLimit, int goodLength, int niceLength,
                   OnMatch&& onMatch) const;

  // Length of the common prefix of the bytes at `a` and `b`, at most `limit`.
  int MatchLength(int a, int b, int limit) const {
    const uint8_t* p = window_.get() + a;
    const uint8_t* q = window_.get() + b;
    int n = 0;
    // Eight bytes at a time; both ranges end within `limit` bytes, which
    // callers keep inside the filled window.
    while (n + 8 <= limit) {
      uint64_t x, y;
      std::memcpy(&x, p + n, 8);
      std::memcpy(&y, q + n, 8);
      if (const uint64_t diff = x ^ y) return n + std::countr_zero(diff) / 8;
      n += 8;
    }
    while (n < limit && p[n] == q[n]) ++n;
    return n;
  }

  // Byte-at-a-time version of MatchLength, the reference it is tested against.
  int MatchLengthReference(int a, int b, int limit) const {
    int n = 0;
    while (n < limit && window_[static_cast<size_t>(a + n)] == window_[static_cast<size_t>(b + n)]) ++n;
    return n;
  }

 private:
  static constexpr int kHashBits = 16;
  static constexpr size_t kFirstWindowSize = 64 * 1024;
  static size_t PrevSize(size_t windowSize, int dictSize);

  uint32_t Hash(int pos) const {
    const uint8_t* p = window_.get() + pos;
    uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    if (hashBytes_ == 4) v |= uint32_t{p[3]} << 24;
    return (v * 2654435761u) >> (32 - kHashBits);
  }
  void Slide(int shift);

  int dictSize_;
  int hashBytes_;
  size_t dictMask_;
  // The window and the chain links are left uninitialised: a link is only
  // read after its position was inserted. Both start small and grow with the
  // data up to their full sizes, so a small input never maps (or, under the
  // address sanitizer, poisons) the tens of megabytes of a large dictionary.
  void Grow(size_t needed);
  size_t fullWindowSize_;
  size_t windowSize_;
  std::unique_ptr<uint8_t[]> window_;
  // Chain heads hold position + 1, so that the zeroed pages calloc hands out
  // mean "no position yet" without a pass that fills 256 KiB per encoder.
  struct FreeHeads {
    void operator()(int32_t* p) const { std::free(p); }
  };
  std::unique_ptr<int32_t[], FreeHeads> head_;
  std::unique_ptr<int32_t[]> prev_;
  int end_ = 0;
  int lastShift_ = 0;
};

template <typename OnMatch>
MatchFinder::Candidate MatchFinder::Search(int pos, int floor, int maxLength, int chainLimit, int goodLength,
                                           int niceLength, OnMatch&& onMatch) const {
  Candidate best;
  const int lowest = std::max(floor, pos - dictSize_);
  const uint8_t* here = window_.get() + pos;
  int candidate = prev_[static_cast<size_t>(pos) & dictMask_];
  for (int steps = 0; steps < chainLimit && candidate >= lowest; ++steps) {
    const uint8_t* there = window_.get() + candidate;
    // Only a candidate that beats the best so far needs the full compare.
    if (there[best.length] == here[best.length] && there[0] == here[0] && there[1] == here[1]) {
      const int length = MatchLength(candidate, pos, maxLength);
      if (length > best.length) {
        best = {length, pos - candidate};
        onMatch(length, best.distance);
        if (length >= niceLength || length >= maxLength) break;
        if (length >= goodLength && chainLimit > 4) {
          chainLimit = steps + (chainLimit - steps) / 4;
          goodLength = maxLength + 1;  // only once
        }
      }
    }
    const int next = prev_[static_cast<size_t>(candidate) & dictMask_];
    if (next >= candidate) break;  // a stale link from before a slide
    candidate = next;
  }
  return best;
}

}  // namespace vesk::ace
