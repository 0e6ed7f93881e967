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
  // `hashBytes`: 3 or 4. `lookahead`: the bytes a caller needs past its
  // coding position before it codes on; the window holds them beside two
  // dictionaries, so that it can always slide once the caller stops.
  MatchFinder(int dictBits, int hashBytes, size_t lookahead = kDefaultLookahead);
  static constexpr size_t kDefaultLookahead = 4096;
  // Leaves its buffers to the next match finder made on this thread.
  ~MatchFinder();
  MatchFinder(const MatchFinder&) = delete;
  MatchFinder& operator=(const MatchFinder&) = delete;

  // Copies as much of `data` as fits without sliding away bytes at or after
  // `keepFrom` (and the dictionary before it); returns the number of bytes
  // taken. Positions move down by LastShift().
  size_t Append(const uint8_t* data, size_t size, int keepFrom);
  // How far positions moved down during the last Append.
  int LastShift() const { return lastShift_; }

  const uint8_t* Data() const { return buffers_.window.get(); }
  int End() const { return end_; }
  int DictSize() const { return dictSize_; }

  int HashBytes() const { return hashBytes_; }

  // Adds the position to its hash chain; needs HashBytes() bytes at `pos`.
  void Insert(int pos) {
    const uint32_t h = Hash(pos);
    buffers_.prev[static_cast<size_t>(pos) & dictMask_] = buffers_.heads[h] - 1;
    buffers_.heads[h] = pos + 1;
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
    const uint8_t* p = buffers_.window.get() + a;
    const uint8_t* q = buffers_.window.get() + b;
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
    const uint8_t* window = buffers_.window.get();
    while (n < limit && window[a + n] == window[b + n]) ++n;
    return n;
  }

 private:
  static constexpr int kHashBits = 16;
  static constexpr size_t kHeadCount = size_t{1} << kHashBits;
  static constexpr size_t kFirstWindowSize = 64 * 1024;
  // Past this size the window takes its full size at once: a large block is
  // mapped on demand, so its untouched pages cost nothing, while every further
  // doubling would copy the data and touch fresh pages again.
  static constexpr size_t kDoublingLimit = 256 * 1024;
  static size_t PrevSize(size_t windowSize, int dictSize);

  uint32_t Hash(int pos) const {
    const uint8_t* p = buffers_.window.get() + pos;
    uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    if (hashBytes_ == 4) v |= uint32_t{p[3]} << 24;
    return (v * 2654435761u) >> (32 - kHashBits);
  }
  void Slide(int shift);
  // The window and the chain links are left uninitialised: a link is only
  // read after its position was inserted. Both start small and grow with the
  // data up to their full sizes, so a small input never maps (or, under the
  // address sanitizer, poisons) the tens of megabytes of a large dictionary.
  void Grow(size_t needed);

  struct FreeHeads {
    void operator()(int32_t* p) const { std::free(p); }
  };
  // What a match finder allocates. A finder hands them on to the next one on
  // its thread (one encoder per file, trial encoders per chunk): fresh blocks
  // would cost page faults and zeroing for every file, often more than the
  // compression of a small file itself.
  struct Buffers {
    std::unique_ptr<uint8_t[]> window;
    size_t windowBytes = 0;
    std::unique_ptr<int32_t[]> prev;
    size_t prevEntries = 0;
    // Chain heads hold position + 1, so that zeroed memory means "no
    // position yet"; fresh heads come zeroed from calloc.
    std::unique_ptr<int32_t[], FreeHeads> heads;
  };
  // Buffers left by finders that ended on this thread, a few at most.
  static std::vector<Buffers>& SpareBuffers();
  void TakeSpareBuffers();
  void LeaveBuffers();

  int dictSize_;
  int hashBytes_;
  size_t dictMask_;
  size_t fullWindowSize_;
  size_t windowSize_;  // the part of buffers_.window in use
  Buffers buffers_;
  int end_ = 0;
  int lastShift_ = 0;
};

template <typename OnMatch>
MatchFinder::Candidate MatchFinder::Search(int pos, int floor, int maxLength, int chainLimit, int goodLength,
                                           int niceLength, OnMatch&& onMatch) const {
  Candidate best;
  const int lowest = std::max(floor, pos - dictSize_);
  const uint8_t* window = buffers_.window.get();
  const int32_t* prev = buffers_.prev.get();
  const uint8_t* here = window + pos;
  int candidate = prev[static_cast<size_t>(pos) & dictMask_];
  for (int steps = 0; steps < chainLimit && candidate >= lowest; ++steps) {
    const uint8_t* there = window + candidate;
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
    const int next = prev[static_cast<size_t>(candidate) & dictMask_];
    if (next >= candidate) break;  // a stale link from before a slide
    candidate = next;
  }
  return best;
}

}  // namespace vesk::ace
