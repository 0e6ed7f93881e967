#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk::ace {

// The forward halves of the blocked method's filters. The reader undoes them
// on the LZ77 output; the writer applies them before its LZ77 coder sees the
// bytes, so the dictionary holds the filtered bytes on both sides.

// x86 branch targets made absolute: a CALL (E8) operand becomes a 32-bit
// file position, a JMP (E9) operand a 16-bit one, so that repeated calls of
// one function turn into repeated byte strings. The scan runs over a whole
// segment (the bytes between two mode switches) as the reader's does: an
// opcode whose operand would reach the last four bytes is left alone, and the
// segment's tail is only final once the segment ends.
class ExeFilter {
 public:
  // Starts a segment whose first byte is at `fileOffset` in the file.
  void Begin(uint64_t fileOffset);
  // Takes the segment's next bytes and appends those that are final to `out`.
  void Push(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
  // Ends the segment: the bytes held back are appended as they are.
  void Finish(std::vector<uint8_t>& out);

 private:
  std::vector<uint8_t> held_;
  uint64_t heldOffset_ = 0;  // file offset of held_[0]
};

// Tables and pictures: `size` bytes (a multiple of `distance`) are split into
// `distance` byte planes, plane after plane, and every byte is replaced by
// its difference from the byte before it. `last` is the byte before the
// first one and carries the running value from one block to the next.
void DeltaFilter(const uint8_t* data, size_t size, int distance, uint8_t& last, std::vector<uint8_t>& out);

}  // namespace vesk::ace
