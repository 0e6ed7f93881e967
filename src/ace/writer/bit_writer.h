#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk::ace {

// Collects bits most significant first into 32-bit words and stores each word
// little-endian, which is how the archive's compressed streams are laid out.
// Whole words are appended to Bytes(); the caller drains them as it likes.
class BitWriter {
 public:
  // Appends the low `count` bits of `value` (count 0..25).
  void PutBits(uint32_t value, int count) {
    if (count == 0) return;
    acc_ = (acc_ << count) | (value & ((uint64_t{1} << count) - 1));
    used_ += count;
    if (used_ >= 32) {
      used_ -= 32;
      EmitWord(static_cast<uint32_t>(acc_ >> used_));
      acc_ &= (uint64_t{1} << used_) - 1;
    }
  }

  // Fills the last partial word with zero bits.
  void PadToWord() {
    if (used_ > 0) PutBits(0, 32 - used_);
  }

  // Bits written so far, including those not yet in a whole word.
  uint64_t BitCount() const { return bytesEmitted_ * 8 + static_cast<uint64_t>(used_); }

  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  void EmitWord(uint32_t word) {
    bytes_.push_back(static_cast<uint8_t>(word));
    bytes_.push_back(static_cast<uint8_t>(word >> 8));
    bytes_.push_back(static_cast<uint8_t>(word >> 16));
    bytes_.push_back(static_cast<uint8_t>(word >> 24));
    bytesEmitted_ += 4;
  }

  uint64_t acc_ = 0;
  int used_ = 0;
  uint64_t bytesEmitted_ = 0;
  std::vector<uint8_t> bytes_;
};

}  // namespace vesk::ace
