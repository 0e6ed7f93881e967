#pragma once

#include "ace/byte_buffer.h"
#include "ace/byte_source.h"

#include <cstdint>
#include <vector>

namespace vesk::ace {

// Reads the packed stream as 32-bit little-endian words, most significant bit
// first. A 64-bit buffer keeps at least 32 bits ready after a refill, so any
// field of the format (25 bits at most) needs one check. Past the end of the
// data the reader supplies zero bits, as encoders pad the last word; a decoder
// that keeps reading well past the end is reported by overrun().
class BitReader {
 public:
  static constexpr int kOverrunSlackBits = 64;

  explicit BitReader(ByteSource* source, size_t bufferSize = 64 * 1024) : source_(source), input_(bufferSize + 8) {}

  uint32_t Peek(int n) {
    if (count_ < n) Refill();
    return uint32_t(bits_ >> (64 - n));
  }
  void Skip(int n) {
    bits_ <<= n;
    count_ -= n;
  }
  uint32_t Read(int n) {
    if (n == 0) return 0;
    const uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  uint32_t ReadBit() { return Read(1); }

  // Hot loops keep the bit buffer and the read position in locals: every
  // byte they store could alias them, which would force a reload from memory
  // after each one. Take hands them out, Give takes them back, TopUp refills
  // taken ones; in between, the loop calls nothing else of the reader.
  struct Bits {
    uint64_t buffer;
    int count;
    const uint8_t* pos;
    const uint8_t* end;
  };
  Bits Take() const { return {bits_, count_, pos_, end_}; }
  void Give(Bits b) {
    bits_ = b.buffer;
    count_ = b.count;
    pos_ = b.pos;
  }
  // The common case of a top-up, inline: one more word from the buffer, for
  // a taken buffer holding at most 32 bits. False when the buffer is used up
  // and TopUp must read on from the source.
  static bool TopUpFromBuffer(Bits& b) {
    if (b.end - b.pos < 4) return false;
    b.buffer |= uint64_t(LoadWord(b.pos)) << (32 - b.count);
    b.count += 32;
    b.pos += 4;
    return true;
  }
  // Takes and returns the buffer by value: a buffer whose address never
  // leaves the loop can stay in registers across the loop's byte stores.
  [[nodiscard]] Bits TopUp(Bits b) {
    if (b.count <= 32 && TopUpFromBuffer(b)) return b;
    Give(b);
    Refill();
    return Take();
  }

  // True once the decoder has consumed more padding than the last symbols of
  // a stream can need, which only malformed streams do. It depends on the
  // bits consumed, not on when the buffer was refilled, so the fast and the
  // plain decoding loops stop at the same symbol.
  bool overrun() const { return int64_t(zeroWordsFed_) * 32 - count_ > kOverrunSlackBits; }
  // overrun() holds once the count of buffered bits drops below this.
  int64_t OverrunBelow() const { return int64_t(zeroWordsFed_) * 32 - kOverrunSlackBits; }

 private:
  static uint32_t LoadWord(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }

  void Refill() {
    while (count_ <= 32) {
      uint32_t word;
      if (end_ - pos_ >= 4) {
        word = LoadWord(pos_);
        pos_ += 4;
      } else {
        word = SlowWord();
      }
      bits_ |= uint64_t(word) << (32 - count_);
      count_ += 32;
    }
  }

  uint32_t SlowWord() {
    size_t left = size_t(end_ - pos_);
    uint8_t tail[4] = {};
    for (size_t i = 0; i < left; ++i) tail[i] = pos_[i];
    size_t have = left;
    if (!sourceDone_) {
      // Keep the partial word, then refill the buffer behind it.
      for (size_t i = 0; i < have; ++i) input_[i] = tail[i];
      size_t got = 0;
      while (have + got < input_.size() - 8) {
        const size_t n = source_->Read(input_.data() + have + got, input_.size() - 8 - have - got);
        if (n == 0) {
          sourceDone_ = true;
          break;
        }
        got += n;
      }
      pos_ = input_.data();
      end_ = input_.data() + have + got;
      if (end_ - pos_ >= 4) {
        const uint32_t word = LoadWord(pos_);
        pos_ += 4;
        return word;
      }
      left = size_t(end_ - pos_);
      for (size_t i = 0; i < 4; ++i) tail[i] = i < left ? pos_[i] : 0;
    }
    pos_ = end_;
    if (left == 0) ++zeroWordsFed_;
    return uint32_t(tail[0]) | uint32_t(tail[1]) << 8 | uint32_t(tail[2]) << 16 | uint32_t(tail[3]) << 24;
  }

  ByteSource* source_;
  ByteBuffer input_;
  const uint8_t* pos_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint64_t bits_ = 0;
  int count_ = 0;
  unsigned zeroWordsFed_ = 0;
  bool sourceDone_ = false;
};

}  // namespace vesk::ace
