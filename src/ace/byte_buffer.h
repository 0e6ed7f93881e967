#pragma once
// Byte buffers that are always written before they are read: the decoder's
// window, the read-ahead and bit-reader buffers. Their bytes are left
// uninitialised so that a short member does not pay for clearing a 4 MiB
// window it never fills (the window is only ever read behind the position
// that wrote it, and never before the start of the current history).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace vesk::ace {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  // Default-initialised: no clearing. `slack` bytes more lie behind the end,
  // for word-wide writes that may run a little past it.
  explicit ByteBuffer(size_t size, size_t slack = 0) : bytes_(new uint8_t[size + slack]), size_(size) {}

  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  uint8_t& operator[](size_t i) { return bytes_[i]; }
  const uint8_t& operator[](size_t i) const { return bytes_[i]; }
  void swap(ByteBuffer& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
  }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
};

}  // namespace vesk::ace
