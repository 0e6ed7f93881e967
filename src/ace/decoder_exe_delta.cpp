// The filters of method 2 over LZ77 output: EXE (branch targets made
// relative again) and DELTA (running sums, then byte planes interleaved).

#include "ace/decoder_modes.h"

#include <algorithm>
#include <cstring>

namespace vesk::ace {

using namespace decoding;

// Rewrites each branch operand in stage_ by subtracting the file position of its opcode,
// stageOffset_ + p. With a nonzero exeMode_, only 0xE8 takes a 32-bit operand; otherwise 0xE8 and
// 0xE9 take 16-bit ones, wrapping modulo 65536. Example: stageOffset_ 100, p 10 and operand 0x200
// give 0x200 - 110 = 0x192.
void Decoder::ScanExeStage() {
  uint8_t* s = stage_.data();
  const size_t n = stage_.size();
  size_t p = scanPos_;
  // Scanning stops once fewer than five bytes remain from p, so an operand never runs past the
  // decoded bytes; those bytes stay in stage_ until more output arrives.
  while (p + 4 < n) {
    const uint8_t op = s[p];
    if (op == 0xE8 && exeMode_ != 0) {
      const uint32_t where = uint32_t(stageOffset_ + p);
      uint32_t v = LoadLe32(s + p + 1) - where;
      s[p + 1] = uint8_t(v);
      s[p + 2] = uint8_t(v >> 8);
      s[p + 3] = uint8_t(v >> 16);
      s[p + 4] = uint8_t(v >> 24);
      p += 5;
    } else if (op == 0xE8 || op == 0xE9) {
      const uint16_t where = uint16_t(stageOffset_ + p);
      const uint16_t v = uint16_t(LoadLe16(s + p + 1) - where);
      s[p + 1] = uint8_t(v);
      s[p + 2] = uint8_t(v >> 8);
      p += 3;
    } else {
      ++p;
    }
  }
  // Bytes before p are final; keep the rest for the next scan.
  pending_.insert(pending_.end(), stage_.begin(), stage_.begin() + std::ptrdiff_t(p));
  stage_.erase(stage_.begin(), stage_.begin() + std::ptrdiff_t(p));
  // stageOffset_ grows by the bytes handed on, so later scans still use file positions.
  stageOffset_ += p;
  scanPos_ = 0;
}

size_t Decoder::ProduceExe(size_t want) {
  // Output goes to pending_, not to the caller, hence the return of 0.
  const size_t limit = std::min<size_t>({want, windowLimit_ / 2, size_t(rawLeft_)});
  const uint64_t start = pos_;
  const size_t n = limit ? DecodeLz(limit) : 0;
  const size_t old = stage_.size();
  stage_.resize(old + n);
  CopyFromWindow(start, n, stage_.data() + old);
  ScanExeStage();
  if (rawLeft_ == 0 && !switchPending_) FlushExeStage();  // file ends in EXE mode: the tail stays as decoded
  return 0;
}

size_t Decoder::ProduceDelta() {
  const uint64_t start = pos_;
  const size_t n = DecodeLz(std::min<uint64_t>(deltaLength_ - deltaFilled_, rawLeft_));
  if (switchPending_) ThrowCorrupt("mode switch inside a DELTA block");
  CopyFromWindow(start, n, deltaBlock_.data() + deltaFilled_);
  deltaFilled_ += uint32_t(n);
  if (deltaFilled_ < deltaLength_) {
    if (rawLeft_ == 0) ThrowCorrupt("DELTA block runs past the end of the file");
    return 0;
  }
  if (copyLeft_ > 0) ThrowCorrupt("copy runs past a DELTA block");
  // A running sum modulo 256 carries deltaSum_ over from earlier blocks: sum 5 and bytes 1, 2 give
  // 6, 8.
  for (uint32_t i = 0; i < deltaLength_; ++i) {
    deltaSum_ = uint8_t(deltaSum_ + deltaBlock_[i]);
    deltaBlock_[i] = deltaSum_;
  }
  // The block holds its planes one after another, and the output takes byte i of each plane in
  // turn. With distance 2 and length 6, A0 A1 A2 B0 B1 B2 becomes A0 B0 A1 B1 A2 B2.
  const uint32_t planeSize = deltaLength_ / deltaDistance_;
  const size_t base = pending_.size();
  pending_.resize(base + deltaLength_);
  uint8_t* out = pending_.data() + base;
  for (uint32_t i = 0; i < planeSize; ++i)
    for (uint32_t j = 0; j < deltaDistance_; ++j) *out++ = deltaBlock_[j * planeSize + i];
  mode_ = BlockMode::Lz77;
  // Back in LZ77, the next main symbol must be a mode switch; both the literal path and
  // HandleNonLiteral enforce this.
  mustSwitch_ = true;
  return 0;
}

}  // namespace vesk::ace
