// LZ77, the backbone of methods 1 and 2: block tables, literals and copies
// into the shared window.

#include "ace/decoder_modes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vesk::ace {

using namespace decoding;

void Decoder::ReadBlockTables() {
  mainTable_.Read(*bits_, kMainWidth, kMainCap);
  lengthTable_.Read(*bits_, kMainWidth, kLengthCap);
  blockLeft_ = bits_->Read(kBlockCountBits);
  if (blockLeft_ == 0) ThrowCorrupt("LZ77 block without symbols");
  CheckOverrun();
}

void Decoder::CopyFromWindow(uint64_t start, size_t count, uint8_t* out) const {
  const size_t at = size_t(start & mask_);
  const size_t first = std::min(count, window_.size() - at);
  std::memcpy(out, &window_[at], first);
  if (first < count) std::memcpy(out + first, window_.data(), count - first);
}

// Copies `count` bytes of the current match. A match copies byte by byte, so
// a distance shorter than the length repeats a pattern.
void Decoder::CopyMatch(size_t count) {
  uint8_t* w = window_.data();
  const uint64_t src = pos_ - copyDistance_;
  const size_t s = size_t(src & mask_), d = size_t(pos_ & mask_);
  if (reference_ || s + count > window_.size() || d + count > window_.size()) {
    for (size_t i = 0; i < count; ++i) w[(pos_ + i) & mask_] = w[(src + i) & mask_];
  } else if (copyDistance_ >= 8) {
    // Eight bytes at a time: each word is read before it is written and
    // lies at least 8 bytes back, so no pattern byte is read too early.
    size_t i = 0;
    for (; i + 8 <= count; i += 8) std::memcpy(w + d + i, w + s + i, 8);
    for (; i < count; ++i) w[d + i] = w[s + i];
  } else {
    for (size_t i = 0; i < count; ++i) w[d + i] = w[s + i];
  }
  pos_ += count;
  copyLeft_ -= uint32_t(count);
}

// Reads what follows a copy symbol (extra distance bits, a length symbol),
// updates the recent-distance cache and starts the copy.
void Decoder::StartCopy(int symbol, size_t produced) {
  BitReader& in = *bits_;
  uint32_t value;
  uint32_t length;
  if (symbol < kFirstNewDistanceSymbol) {
    // A recent distance, moved to the front of the cache. The first two
    // slots hold the likeliest distances and allow copies of 2 bytes.
    const int k = symbol - kFirstCopySymbol;
    value = distanceCache_[size_t(k)];
    for (int i = k; i > 0; --i) distanceCache_[size_t(i)] = distanceCache_[size_t(i - 1)];
    distanceCache_[0] = value;
    length = uint32_t(DecodeSymbol(lengthTable_)) + (k < 2 ? 2 : 3);
  } else {
    // A new distance value of b bits, its leading 1 implied, pushed into the cache.
    const int b = symbol - kFirstNewDistanceSymbol;
    value = b < 2 ? uint32_t(b) : (1u << (b - 1)) + in.Read(b - 1);
    distanceCache_[3] = distanceCache_[2];
    distanceCache_[2] = distanceCache_[1];
    distanceCache_[1] = distanceCache_[0];
    distanceCache_[0] = value;
    // Far copies must be longer to pay off: 2 bytes up to distance 256,
    // 3 up to 8192 and 4 beyond.
    length = uint32_t(DecodeSymbol(lengthTable_)) + (value <= 255 ? 2 : value <= 8191 ? 3 : 4);
  }
  const uint64_t distance = uint64_t(value) + 1;
  if (distance > pos_ - historyStart_ || distance > dictionarySize_)
    ThrowCorrupt("copy reaches before the start of the data");
  if (length > rawLeft_ - produced) ThrowCorrupt("copy runs past the end of the file");
  copyDistance_ = uint32_t(distance);
  copyLeft_ = length;
}

// Decodes one main symbol that is not a literal; false after a mode switch.
bool Decoder::HandleNonLiteral(int symbol, size_t produced, size_t limit) {
  if (symbol == kSwitchSymbol) {
    if (method_ != uint8_t(Method::Blocked)) ThrowCorrupt("mode switch in an LZ77 (method 1) stream");
    mustSwitch_ = false;
    ReadModeSwitch();
    return false;
  }
  if (symbol > kSwitchSymbol) ThrowCorrupt("invalid LZ77 symbol");
  if (mustSwitch_) ThrowCorrupt("DELTA block not followed by a mode switch");
  StartCopy(symbol, produced);
  CopyMatch(std::min<size_t>(copyLeft_, limit - produced));
  return true;
}

size_t Decoder::DecodeLz(size_t limit) {
  ReserveWindow(limit);
  const uint64_t start = pos_;
  if (copyLeft_ > 0) CopyMatch(std::min<size_t>(copyLeft_, limit));
  if (reference_) DecodeLzSymbols(limit, start);
  else DecodeLzFast(limit, start);
  const size_t n = size_t(pos_ - start);
  rawLeft_ -= n;
  rawDone_ += n;
  return n;
}

// The plain loop: one symbol per step, as the format describes it.
void Decoder::DecodeLzSymbols(size_t limit, uint64_t start) {
  BitReader& in = *bits_;
  while (pos_ - start < limit) {
    if (in.overrun()) ThrowCorrupt("compressed data end before the file is complete");
    if (blockLeft_ == 0) ReadBlockTables();
    const int symbol = DecodeSymbol(mainTable_);
    --blockLeft_;
    if (symbol < kFirstCopySymbol) {
      if (mustSwitch_) ThrowCorrupt("DELTA block not followed by a mode switch");
      PutByte(uint8_t(symbol));
      continue;
    }
    if (!HandleNonLiteral(symbol, size_t(pos_ - start), limit)) break;
  }
}

namespace {

// Makes a copy of `count` bytes from `distance` back whose source and
// destination both lie inside the window's buffer. Word-wide where that gives
// the same bytes as copying one at a time: from a distance of 8 on, each word
// is read only after every byte of it was produced, and the last word
// overlaps the one before it instead of running past the copy (the bytes just
// past it may be history that later copies still need).
inline void CopyForward(uint8_t* d, size_t distance, size_t count) {
  const uint8_t* s = d - distance;
  if (distance >= 8) {
    if (count < 8) {
      // Source and destination do not overlap: two overlapping halves.
      if (count >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, s, 4);
        std::memcpy(&tail, s + count - 4, 4);
        std::memcpy(d, &head, 4);
        std::memcpy(d + count - 4, &tail, 4);
      } else if (count >= 2) {
        uint16_t head, tail;
        std::memcpy(&head, s, 2);
        std::memcpy(&tail, s + count - 2, 2);
        std::memcpy(d, &head, 2);
        std::memcpy(d + count - 2, &tail, 2);
      } else if (count == 1) {
        d[0] = s[0];  // a copy cut at the end of the request
      }
      return;
    }
    size_t i = 0;
    if (distance >= 16) {
      // Sixteen at a time where a word never reads bytes the one before it
      // is still writing.
      for (; i + 16 <= count; i += 16) std::memcpy(d + i, s + i, 16);
      if (i == count) return;
      if (count >= 16) {
        std::memcpy(d + count - 16, s + count - 16, 16);
        return;
      }
    }
    for (; i + 8 <= count; i += 8) std::memcpy(d + i, s + i, 8);
    if (i < count) std::memcpy(d + count - 8, s + count - 8, 8);
    return;
  }
  if (distance == 1) {
    std::memset(d, s[0], count);
    return;
  }
  for (size_t i = 0; i < count; ++i) d[i] = s[i];
}

// Moves the recent distance in slot k to the front (k = 0-3).
inline uint32_t TakeRecentDistance(std::array<uint32_t, 4>& cache, int k) {
  const uint32_t value = cache[size_t(k)];
  switch (k) {
    case 3: cache[3] = cache[2]; [[fallthrough]];
    case 2: cache[2] = cache[1]; [[fallthrough]];
    case 1:
      cache[1] = cache[0];
      cache[0] = value;
      break;
    default: break;
  }
  return value;
}

// A copy that may write up to kCopyOvershoot - 1 bytes past its end: whole
// words of 16 (or 8) bytes, each read only after every byte of it was produced.
inline void CopyOvershooting(uint8_t* d, size_t distance, size_t count) {
  const uint8_t* s = d - distance;
  size_t i = 0;
  if (distance >= 16) {
    do {
      std::memcpy(d + i, s + i, 16);
      i += 16;
    } while (i < count);
  } else {
    do {
      std::memcpy(d + i, s + i, 8);
      i += 8;
    } while (i < count);
  }
}

}  // namespace

// The fast loop: the bit buffer, the output position, the block count and the
// distance cache are held in locals (a byte stored into the window could alias
// any member), output goes through a plain pointer over a stretch of the
// window that does not wrap, literals come two per lookup where the table
// allows, and copies are decoded and made in place. Mode switches, block
// tables and errors go through the plain steps with the state written back.
void Decoder::DecodeLzFast(size_t limit, uint64_t start) {
  BitReader& in = *bits_;
  uint8_t* const w = window_.data();
  const size_t windowSize = window_.size();
  const uint64_t end = start + limit;
  constexpr int kIndexShift = 64 - kMainWidth;
  while (pos_ < end) {
    if (copyLeft_ > 0) {
      // A copy cut at the end of the buffer goes on at its start.
      CopyMatch(std::min<size_t>(copyLeft_, end - pos_));
      continue;
    }
    if (in.overrun()) ThrowCorrupt("compressed data end before the file is complete");
    if (blockLeft_ == 0) {
      ReadBlockTables();
      if (blockLeft_ >= kPairTableMinSymbols) mainTable_.BuildLiteralPairs();
    }
    if (mustSwitch_) {
      // Only a switch may follow a DELTA block: the plain step checks it.
      const int symbol = mainTable_.Decode(in);
      --blockLeft_;
      if (symbol < kFirstCopySymbol) ThrowCorrupt("DELTA block not followed by a mode switch");
      if (!HandleNonLiteral(symbol, size_t(pos_ - start), limit)) return;
      continue;
    }
    // This pass fills the window from `out` up to the end of the request or
    // of the buffer, whichever comes first; positions are offsets from `base`.
    const size_t at = size_t(pos_ & mask_);
    const uint64_t base = pos_ - at;
    uint8_t* out = w + at;
    uint8_t* const outEnd = w + size_t(std::min<uint64_t>(windowSize, at + (end - pos_)));
    const uint64_t historyOffset = historyStart_ - base;     // may wrap below zero: compared as distances
    const uint64_t fileEndOffset = start + rawLeft_ - base;  // where this file's bytes end
    const bool pairs = mainTable_.hasLiteralPairs();
    // The bytes just past a copy hold either positions still to come in this
    // call or the oldest history. While the window holds this call's bytes,
    // the history and kCopyOvershoot more (short files, or the start of a
    // long one), that history is out of reach, so copies may run past their
    // end; once it is full, they stop exactly.
    const bool mayOvershoot = windowSize >= (end - historyStart_) + kCopyOvershoot;
    // Every array and limit the loop reads, in locals: a byte stored into the
    // window could alias any member, which would reload them after each one.
    const uint16_t* const mainSlots = mainTable_.SlotData();
    const uint32_t* const pairSlots = mainTable_.PairData();
    const uint16_t* const lengthSlots = lengthTable_.SlotData();
    const uint64_t dictionarySize = dictionarySize_;
    const uint64_t mask = mask_;
    BitReader::Bits bits = in.Take();
    uint32_t blockLeft = blockLeft_;
    std::array<uint32_t, 4> cache = distanceCache_;
    int64_t overrunBelow = in.OverrunBelow();
    int symbol = -1;
    auto consume = [&bits](int n) {
      bits.buffer <<= n;
      bits.count -= n;
    };
    auto writeBack = [&] {
      in.Give(bits);
      pos_ = base + uint64_t(out - w);
      blockLeft_ = blockLeft;
      distanceCache_ = cache;
    };
    while (out < outEnd && blockLeft > 0) {
      if (bits.count < 32 && !BitReader::TopUpFromBuffer(bits)) {
        bits = in.TopUp(bits);
        overrunBelow = in.OverrunBelow();
      }
      if (bits.count < overrunBelow) break;  // the outer loop reports it, as the plain loop would here
      const uint32_t index = uint32_t(bits.buffer >> kIndexShift);
      if (pairs) {
        const uint32_t pair = pairSlots[index];
        // The plain loop checks for overrun between the two literals too.
        if ((pair & HuffmanDecodeTable::kPairFlag) && blockLeft >= 2 && outEnd - out >= 2 &&
            bits.count - int((pair >> 9) & 15) >= overrunBelow) {
          out[0] = uint8_t(pair);
          out[1] = uint8_t(pair >> 13);
          out += 2;
          blockLeft -= 2;
          consume(int((pair >> 21) & 31));
          continue;
        }
      }
      const uint16_t slot = mainSlots[index];
      if (slot == HuffmanDecodeTable::kInvalidSlot) {
        writeBack();
        ThrowCorrupt("unassigned Huffman code");
      }
      consume(slot >> 9);
      --blockLeft;
      const int main = slot & 511;
      if (main < kFirstCopySymbol) {
        *out++ = uint8_t(main);
        continue;
      }
      if (main >= kSwitchSymbol) {
        symbol = main;
        break;
      }
      // A copy; the rules are those of StartCopy.
      uint32_t value;
      int lengthBase;
      if (main < kFirstNewDistanceSymbol) {
        const int k = main - kFirstCopySymbol;
        value = TakeRecentDistance(cache, k);
        lengthBase = k < 2 ? 2 : 3;
      } else {
        const int b = main - kFirstNewDistanceSymbol;
        if (b < 2) {
          value = uint32_t(b);
        } else {
          value = (1u << (b - 1)) + uint32_t(bits.buffer >> (64 - (b - 1)));
          consume(b - 1);
        }
        cache = {value, cache[0], cache[1], cache[2]};
        lengthBase = value <= 255 ? 2 : value <= 8191 ? 3 : 4;
      }
      if (bits.count < 32 && !BitReader::TopUpFromBuffer(bits)) {
        bits = in.TopUp(bits);
        overrunBelow = in.OverrunBelow();
      }
      const uint16_t lengthSlot = lengthSlots[bits.buffer >> kIndexShift];
      if (lengthSlot == HuffmanDecodeTable::kInvalidSlot) {
        writeBack();
        ThrowCorrupt("unassigned Huffman code");
      }
      consume(lengthSlot >> 9);
      const uint32_t length = uint32_t(lengthSlot & 511) + uint32_t(lengthBase);
      const uint64_t distance = uint64_t(value) + 1;
      const uint64_t offset = uint64_t(out - w);
      if (distance > offset - historyOffset || distance > dictionarySize) {
        writeBack();
        ThrowCorrupt("copy reaches before the start of the data");
      }
      if (length > fileEndOffset - offset) {
        writeBack();
        ThrowCorrupt("copy runs past the end of the file");
      }
      const size_t now = std::min<size_t>(length, size_t(outEnd - out));
      if (distance <= offset) {
        if (mayOvershoot && distance >= 8) CopyOvershooting(out, size_t(distance), now);
        else CopyForward(out, size_t(distance), now);
      } else {
        // The source lies across the buffer's end, in the oldest history.
        const uint64_t pos = base + offset;
        for (size_t i = 0; i < now; ++i) out[i] = w[(pos - distance + i) & mask];
      }
      out += now;
      if (now < length) {
        // The rest of the copy comes after the wrap, or with the next call.
        copyDistance_ = uint32_t(distance);
        copyLeft_ = uint32_t(length - now);
        break;
      }
    }
    writeBack();
    if (symbol >= 0 && !HandleNonLiteral(symbol, size_t(pos_ - start), limit)) return;
  }
}

size_t Decoder::ProduceLz(uint8_t* out, size_t want) {
  const size_t limit = std::min<size_t>(want, windowLimit_ / 2);
  const uint64_t start = pos_;
  const size_t n = DecodeLz(std::min<uint64_t>(limit, rawLeft_));
  CopyFromWindow(start, n, out);
  return n;
}

}  // namespace vesk::ace
