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

// Copies `count` bytes from `distance` back when neither range wraps around
// the window. From a distance of 8 on, eight bytes at a time: each word is read
// before it is written and lies at least 8 bytes back, so no byte of a
// repeating pattern is read before it was produced.
inline void CopyWithin(uint8_t* w, size_t d, size_t s, size_t count, uint64_t distance) {
  size_t i = 0;
  if (distance >= 8) {
    for (; i + 8 <= count; i += 8) std::memcpy(w + d + i, w + s + i, 8);
  }
  for (; i < count; ++i) w[d + i] = w[s + i];
}

}  // namespace

// The fast loop: the bit buffer, the position, the block count and the
// distance cache are held in locals (a byte stored into the window could alias
// any member), literals come two per lookup where the table allows, and copies
// are decoded and made in place. Mode switches, block tables and errors go
// through the plain steps with the state written back.
void Decoder::DecodeLzFast(size_t limit, uint64_t start) {
  BitReader& in = *bits_;
  uint8_t* const w = window_.data();
  const uint64_t mask = mask_;
  const size_t windowSize = window_.size();
  const uint64_t end = start + limit;
  constexpr int kIndexShift = 64 - kMainWidth;
  while (pos_ < end && copyLeft_ == 0) {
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
    const bool pairs = mainTable_.hasLiteralPairs();
    BitReader::Bits bits = in.Take();
    uint64_t pos = pos_;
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
      pos_ = pos;
      blockLeft_ = blockLeft;
      distanceCache_ = cache;
    };
    while (pos < end && blockLeft > 0) {
      if (bits.count < 32) {
        in.TopUp(bits);
        overrunBelow = in.OverrunBelow();
      }
      if (bits.count < overrunBelow) break;  // the outer loop reports it, as the plain loop would here
      const uint32_t index = uint32_t(bits.buffer >> kIndexShift);
      if (pairs) {
        const uint32_t pair = mainTable_.Pair(index);
        // The plain loop checks for overrun between the two literals too.
        if ((pair & HuffmanDecodeTable::kPairFlag) && blockLeft >= 2 && end - pos >= 2 &&
            bits.count - int((pair >> 9) & 15) >= overrunBelow) {
          w[pos & mask] = uint8_t(pair);
          w[(pos + 1) & mask] = uint8_t(pair >> 13);
          pos += 2;
          blockLeft -= 2;
          consume(int((pair >> 21) & 31));
          continue;
        }
      }
      const uint16_t slot = mainTable_.Slot(index);
      if (slot == HuffmanDecodeTable::kInvalidSlot) {
        writeBack();
        ThrowCorrupt("unassigned Huffman code");
      }
      consume(slot >> 9);
      --blockLeft;
      const int main = slot & 511;
      if (main < kFirstCopySymbol) {
        w[pos & mask] = uint8_t(main);
        ++pos;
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
        value = cache[size_t(k)];
        for (int i = k; i > 0; --i) cache[size_t(i)] = cache[size_t(i - 1)];
        cache[0] = value;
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
      if (bits.count < 32) {
        in.TopUp(bits);
        overrunBelow = in.OverrunBelow();
      }
      const uint16_t lengthSlot = lengthTable_.Slot(uint32_t(bits.buffer >> kIndexShift));
      if (lengthSlot == HuffmanDecodeTable::kInvalidSlot) {
        writeBack();
        ThrowCorrupt("unassigned Huffman code");
      }
      consume(lengthSlot >> 9);
      const uint32_t length = uint32_t(lengthSlot & 511) + uint32_t(lengthBase);
      const uint64_t distance = uint64_t(value) + 1;
      if (distance > pos - historyStart_ || distance > dictionarySize_) {
        writeBack();
        ThrowCorrupt("copy reaches before the start of the data");
      }
      if (length > rawLeft_ - (pos - start)) {
        writeBack();
        ThrowCorrupt("copy runs past the end of the file");
      }
      const size_t now = size_t(std::min<uint64_t>(length, end - pos));
      const size_t s = size_t((pos - distance) & mask), d = size_t(pos & mask);
      if (s + now <= windowSize && d + now <= windowSize) {
        CopyWithin(w, d, s, now, distance);
      } else {
        for (size_t i = 0; i < now; ++i) w[(pos + i) & mask] = w[(pos - distance + i) & mask];
      }
      pos += now;
      if (now < length) {
        // The rest of the copy comes with the next call.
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
