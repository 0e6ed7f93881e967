/*
 * The forward EXE and DELTA filters. Begin must come before Push for each segment. ExeFilter keeps
 * the unsettled tail of a segment in held_ across Push calls and adds each CALL or JMP operand's
 * file position to that operand. Finish releases whatever remains unchanged. DeltaFilter keeps no
 * state of its own beyond the running byte the caller passes in.
 */
#include "ace/writer/block_filters.h"

#include <cstring>

namespace vesk::ace {
namespace {

constexpr uint8_t kCall = 0xE8;
constexpr uint8_t kJump = 0xE9;
// Positions whose operand would reach into the last four bytes of what has
// been seen are not scanned yet.
constexpr size_t kScanReserve = 4;

uint32_t LoadLe(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

void StoreLe(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void ExeFilter::Begin(uint64_t fileOffset) {
  held_.clear();
  heldOffset_ = fileOffset;
}

void ExeFilter::Push(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  held_.insert(held_.end(), data, data + size);
  uint8_t* s = held_.data();
  const size_t n = held_.size();
  size_t p = 0;
  // The scan stops where an operand could still reach bytes not yet seen. Those bytes stay in
  // held_ until more data arrives or Finish is called.
  while (p + kScanReserve < n) {
    const uint8_t op = s[p];
    if (op == kCall || op == kJump) {
      // CALLs carry 32-bit targets; JMPs only 16 bits, as the reader expects.
      const int bytes = op == kCall ? 4 : 2;
      // Example: an E8 at held_[10] with heldOffset_ 1000 and operand 32 becomes 32 + 1010 = 1042.
      // StoreLe keeps only the low 2 bytes of a JMP's sum.
      const uint32_t where = static_cast<uint32_t>(heldOffset_ + p);
      StoreLe(s + p + 1, LoadLe(s + p + 1, bytes) + where, bytes);
      // Skipping the operand keeps rewritten bytes from being read as opcodes. p can end at most
      // at n.
      p += 1 + static_cast<size_t>(bytes);
    } else {
      ++p;
    }
  }
  out.insert(out.end(), held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(p));
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(p));
  heldOffset_ += p;
}

void ExeFilter::Finish(std::vector<uint8_t>& out) {
  out.insert(out.end(), held_.begin(), held_.end());
  heldOffset_ += held_.size();
  held_.clear();
}

void DeltaFilter(const uint8_t* data, size_t size, int distance, uint8_t& last, std::vector<uint8_t>& out) {
  const size_t stride = static_cast<size_t>(distance);
  const size_t planeSize = size / stride;
  for (size_t plane = 0; plane < stride; ++plane) {
    for (size_t i = 0; i < planeSize; ++i) {
      const uint8_t b = data[i * stride + plane];
      out.push_back(static_cast<uint8_t>(b - last));
      last = b;
    }
  }
}

}  // namespace vesk::ace
