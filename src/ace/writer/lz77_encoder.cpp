#include "ace/writer/lz77_encoder.h"

#include <algorithm>
#include <bit>

#include "ace/writer/huffman_encoder.h"

namespace vesk::ace {
namespace {

constexpr int kMainAlphabet = 283;  // literals, 4 recent-distance and 23 new-distance symbols
constexpr int kLengthAlphabet = 256;
constexpr int kFirstRepSymbol = 256;
constexpr int kFirstDistanceSymbol = 260;
constexpr int kMaxCopyLength = 259;
// Bytes that must be buffered past the coding position so that a copy, the
// lazy look at the following positions and the hash all see full data.
constexpr int kLookahead = kMaxCopyLength + 8;
constexpr int kPriceScale = 16;
constexpr int kUnusedWidth = 12;

int BitLength(uint32_t value) { return value == 0 ? 0 : std::bit_width(value); }

// Shortest and longest copy for a new distance value (distance - 1): far
// copies need longer minimum lengths because their length codes are offset.
int LengthOffsetFor(uint32_t distanceValue) { return distanceValue <= 255 ? 2 : distanceValue <= 8191 ? 3 : 4; }
int RepLengthOffset(int slot) { return slot <= 1 ? 2 : 3; }

}  // namespace

Lz77Settings Lz77SettingsForQuality(int quality) {
  switch (std::clamp(quality, 1, 5)) {
    //       dict chain good nice lazy lazyLen block hash
    case 1: return {16, 4, 8, 24, 0, 0, 16384, 4};
    case 2: return {18, 8, 12, 32, 1, 16, 16384, 4};
    case 3: return {20, 16, 16, 64, 1, 32, 16384, 4};
    case 4: return {20, 64, 32, 128, 2, 64, 16384, 3};
    default: return {22, 256, 64, kMaxCopyLength, 2, kMaxCopyLength, 16384, 3};
  }
}

Lz77Encoder::Lz77Encoder(const Lz77Settings& settings)
    : settings_(settings), finder_(settings.dictBits, settings.hashBytes) {
  settings_.blockSymbols = std::clamp(settings_.blockSymbols, 1, 32767);
  settings_.lazySteps = std::clamp(settings_.lazySteps, 0, 2);
  tokens_.reserve(static_cast<size_t>(settings_.blockSymbols));
  mainPrice_.fill(7 * kPriceScale);
  lengthPrice_.fill(5 * kPriceScale);
  literalPrice_ = 8 * kPriceScale;
}

void Lz77Encoder::BeginFile(bool keepHistory) {
  if (!keepHistory) floor_ = finder_.End();
  recent_ = {0, 0, 0, 0};
}

void Lz77Encoder::Write(const uint8_t* data, size_t size) { Feed(data, size, true); }

void Lz77Encoder::AddToHistory(const uint8_t* data, size_t size) { Feed(data, size, false); }

void Lz77Encoder::Feed(const uint8_t* data, size_t size, bool code) {
  while (size > 0) {
    const size_t taken = finder_.Append(data, size, std::min(pos_, inserted_));
    if (const int shift = finder_.LastShift(); shift > 0) {
      pos_ -= shift;
      inserted_ -= shift;
      floor_ = std::max(0, floor_ - shift);
    }
    data += taken;
    size -= taken;
    if (code) {
      Encode(false);
    } else {
      Skip(finder_.End() - pos_);
    }
  }
}

void Lz77Encoder::EndFile() {
  Encode(true);
  if (!tokens_.empty()) FlushBlock();
  bits_.PadToWord();
  recent_ = {0, 0, 0, 0};
}

// Moves the coding position forward without coding, keeping the hash chains
// complete for the positions passed over.
void Lz77Encoder::Skip(int count) {
  pos_ += count;
  const int last = std::min(pos_, finder_.End() - (finder_.HashBytes() - 1));
  for (; inserted_ < last; ++inserted_) finder_.Insert(inserted_);
}

void Lz77Encoder::Encode(bool final) {
  const int end = finder_.End();
  Choice next[3];
  int nextPos[3] = {-1, -1, -1};
  auto choiceAt = [&](int pos, int slot) {
    if (nextPos[slot] != pos) {
      nextPos[slot] = pos;
      next[slot] = BestChoiceAt(pos, std::min(kMaxCopyLength, end - pos));
    }
    return next[slot];
  };

  while (pos_ < end) {
    if (!final && end - pos_ < kLookahead) break;
    const int slot = pos_ % 3;
    const Choice current = choiceAt(pos_, slot);
    if (current.length == 0) {
      EmitLiteral(finder_.Data()[pos_]);
      Skip(1);
      continue;
    }
    bool deferred = false;
    if (current.length < settings_.lazyLength) {
      for (int step = 1; step <= settings_.lazySteps && pos_ + step < end; ++step) {
        const Choice later = choiceAt(pos_ + step, (pos_ + step) % 3);
        if (later.gain > current.gain) {
          deferred = true;
          break;
        }
      }
    }
    if (deferred) {
      EmitLiteral(finder_.Data()[pos_]);
      Skip(1);
      continue;
    }
    EmitCopy(current);
    Skip(current.length);
    // A copy moves the recent distances: a choice looked ahead before it may
    // name a recent-distance slot that now holds another distance.
    nextPos[0] = nextPos[1] = nextPos[2] = -1;
  }
}

int Lz77Encoder::CopyCost(int distanceValue, int length, int repSlot) const {
  if (repSlot >= 0) return mainPrice_[kFirstRepSymbol + repSlot] + lengthPrice_[length - RepLengthOffset(repSlot)];
  const uint32_t value = static_cast<uint32_t>(distanceValue);
  const int bits = BitLength(value);
  const int extra = bits >= 2 ? bits - 1 : 0;
  return mainPrice_[kFirstDistanceSymbol + bits] + extra * kPriceScale + lengthPrice_[length - LengthOffsetFor(value)];
}

Lz77Encoder::Choice Lz77Encoder::BestChoiceAt(int pos, int maxLength) {
  // The position itself must be in the chains before its own search.
  const int insertLimit = std::min(pos + 1, finder_.End() - (finder_.HashBytes() - 1));
  for (; inserted_ < insertLimit; ++inserted_) finder_.Insert(inserted_);

  Choice best;
  auto consider = [&](int length, int distance, int repSlot) {
    const int gain = length * literalPrice_ - CopyCost(distance - 1, length, repSlot);
    if (gain > best.gain) best = {length, distance, repSlot, gain};
  };

  const int lowest = std::max(floor_, pos - finder_.DictSize());
  for (int slot = 0; slot < 4; ++slot) {
    const int distance = static_cast<int>(recent_[slot]) + 1;
    if (pos - distance < lowest) continue;
    const int limit = std::min(maxLength, RepLengthOffset(slot) + 255);
    const int length = finder_.MatchLength(pos - distance, pos, limit);
    if (length >= RepLengthOffset(slot)) consider(length, distance, slot);
  }

  if (maxLength >= finder_.HashBytes() && pos < finder_.End() - (finder_.HashBytes() - 1)) {
    finder_.Search(
        pos, floor_, maxLength, settings_.chainLimit, settings_.goodLength, settings_.niceLength,
        [&](int length, int distance) {
          const uint32_t value = static_cast<uint32_t>(distance - 1);
          const int offset = LengthOffsetFor(value);
          length = std::min(length, offset + 255);
          if (length < offset) return;
          int repSlot = -1;
          for (int slot = 0; slot < 4; ++slot) {
            if (recent_[slot] == value && length >= RepLengthOffset(slot) && length <= RepLengthOffset(slot) + 255) {
              repSlot = slot;
              break;
            }
          }
          consider(length, distance, repSlot);
        });
  }
  return best;
}

void Lz77Encoder::EmitLiteral(uint8_t byte) {
  tokens_.push_back({byte, 0, 0, 0});
  if (tokens_.size() >= static_cast<size_t>(settings_.blockSymbols)) FlushBlock();
}

void Lz77Encoder::EmitCopy(const Choice& choice) {
  Token token{};
  if (choice.repSlot >= 0) {
    const int slot = choice.repSlot;
    const uint32_t value = recent_[slot];
    for (int i = slot; i > 0; --i) recent_[i] = recent_[i - 1];
    recent_[0] = value;
    token.mainSymbol = static_cast<uint16_t>(kFirstRepSymbol + slot);
    token.lengthCode = static_cast<uint16_t>(choice.length - RepLengthOffset(slot));
  } else {
    const uint32_t value = static_cast<uint32_t>(choice.distance - 1);
    const int bits = BitLength(value);
    token.mainSymbol = static_cast<uint16_t>(kFirstDistanceSymbol + bits);
    if (bits >= 2) {
      token.extraCount = static_cast<uint8_t>(bits - 1);
      token.extraBits = value & ((uint32_t{1} << (bits - 1)) - 1);
    }
    token.lengthCode = static_cast<uint16_t>(choice.length - LengthOffsetFor(value));
    recent_ = {value, recent_[0], recent_[1], recent_[2]};
  }
  tokens_.push_back(token);
  if (tokens_.size() >= static_cast<size_t>(settings_.blockSymbols)) FlushBlock();
}

void Lz77Encoder::FlushBlock() {
  std::vector<uint32_t> mainFreqs(kMainAlphabet, 0), lengthFreqs(kLengthAlphabet, 0);
  for (const Token& t : tokens_) {
    ++mainFreqs[t.mainSymbol];
    if (t.mainSymbol >= kFirstRepSymbol) ++lengthFreqs[t.lengthCode];
  }
  const HuffmanTable mainTable = WriteHuffmanTable(bits_, mainFreqs);
  const HuffmanTable lengthTable = WriteHuffmanTable(bits_, lengthFreqs);
  bits_.PutBits(static_cast<uint32_t>(tokens_.size()), 15);
  for (const Token& t : tokens_) {
    mainTable.Put(bits_, t.mainSymbol);
    if (t.mainSymbol < kFirstRepSymbol) continue;
    bits_.PutBits(t.extraBits, t.extraCount);
    lengthTable.Put(bits_, t.lengthCode);
  }

  // The next block's choices are priced with this block's code widths.
  uint64_t literalBits = 0, literals = 0;
  for (int s = 0; s < 256; ++s) {
    literalBits += uint64_t{mainFreqs[s]} * mainTable.widths[s];
    literals += mainFreqs[s];
  }
  literalPrice_ = literals ? static_cast<int>(literalBits * kPriceScale / literals) : 8 * kPriceScale;
  for (int s = 0; s < kMainAlphabet; ++s) {
    mainPrice_[s] = (mainTable.widths[s] ? mainTable.widths[s] : kUnusedWidth) * kPriceScale;
  }
  for (int s = 0; s < kLengthAlphabet; ++s) {
    lengthPrice_[s] = (lengthTable.widths[s] ? lengthTable.widths[s] : kUnusedWidth) * kPriceScale;
  }
  tokens_.clear();
}

}  // namespace vesk::ace
