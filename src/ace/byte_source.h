#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace vesk::ace {

// Pull interface for a member's packed data (already joined across volumes
// and decrypted). Read returns 0 only at the end; failures throw AceError.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual size_t Read(uint8_t* buffer, size_t size) = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> data) : data_(data) {}
  size_t Read(uint8_t* buffer, size_t size) override {
    const size_t n = size < data_.size() - pos_ ? size : data_.size() - pos_;
    if (n) std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

}  // namespace vesk::ace
