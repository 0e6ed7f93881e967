#include "ace/writer/lz77_encoder.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "ace/writer/huffman_encoder.h"

namespace vesk::ace {
namespace {

// Literals, 4 recent-distance and 23 new-distance symbols, and the blocked
// method's mode switch.
constexpr int kMainAlphabet = 284;
constexpr int kSwitchSymbol = 283;
constexpr int kLengthAlphabet = 256;
constexpr int kFirstRepSymbol = 256;
constexpr int kFirstDistanceSymbol = 260;
constexpr int kMaxCopyLength = 259;
// Bytes that must be buffered past the coding position so that a copy, the
// lazy look at the following positions and the hash all see full data.
constexpr int kLookahead = kMaxCopyLength + 8;
constexpr int kPriceScale = 16;
// Positions the optimal parser prices in one go; copies are cut at its end.
// Longer spans cut fewer copies and price more of a block with its own
// path's widths.
constexpr int kOptimalSpan = 65536;
// Path searches per span: the first with the previous block's prices, the
// others with those of the path before.
constexpr int kOptimalPasses = 4;
constexpr int kUnusedWidth = 12;
// Where a small file's parse starts again from neutral prices, what copies
// are made cheaper by, in bits. Each restart is another four passes over the
// span; past the first two they seldom find a cheaper path (a few hundredths
// of a percent on small files, for three times the time).
constexpr int kCopyDiscounts[] = {0, 2};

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
    // The best level's chain and nice length bound its work per position:
    // longer chains and a nice length up to the longest copy found a little
    // more, at many times the time on text with long repeats.
    default: return {22, 128, 48, 128, 2, kMaxCopyLength, 16384, 3, true};
  }
}

Lz77Encoder::Lz77Encoder(const Lz77Settings& settings)
    : settings_(settings),
      finder_(settings.dictBits, settings.hashBytes,
              settings.optimal ? size_t{kOptimalSpan + kLookahead} : MatchFinder::kDefaultLookahead) {
  settings_.blockSymbols = std::clamp(settings_.blockSymbols, 1, 32767);
  settings_.lazySteps = std::clamp(settings_.lazySteps, 0, 2);
  tokens_.reserve(static_cast<size_t>(settings_.blockSymbols));
  mainPrice_.fill(7 * kPriceScale);
  std::fill(mainPrice_.begin(), mainPrice_.begin() + 256, 8 * kPriceScale);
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
  if (settings_.optimal) {
    EncodeOptimal(final);
  } else {
    EncodeLazy(final);
  }
}

void Lz77Encoder::EmitSwitch(uint8_t mode, uint32_t params, int paramBits) {
  tokens_.push_back({static_cast<uint16_t>(kSwitchSymbol), mode, params, static_cast<uint8_t>(paramBits)});
  if (tokens_.size() >= static_cast<size_t>(settings_.blockSymbols)) FlushBlock();
}

void Lz77Encoder::EndBlock() {
  if (!tokens_.empty()) FlushBlock();
}

std::vector<uint8_t> Lz77Encoder::RecentHistory(size_t limit) const {
  const int from = std::max({floor_, finder_.End() - finder_.DictSize(), finder_.End() - static_cast<int>(limit)});
  return std::vector<uint8_t>(finder_.Data() + from, finder_.Data() + finder_.End());
}

// Greedy matching with a look at the next one or two positions: a copy is
// put off by a literal when a later one promises to save more.
void Lz77Encoder::EncodeLazy(bool final) {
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
    int laterGain = 0;
    if (current.length < settings_.lazyLength) {
      for (int step = 1; step <= settings_.lazySteps && pos_ + step < end; ++step) {
        const Choice later = choiceAt(pos_ + step, (pos_ + step) % 3);
        if (later.gain > current.gain) {
          deferred = true;
          laterGain = later.gain;
          break;
        }
      }
    }
    // A short copy from a recent distance followed by the best copy where it
    // ends may save more than a far copy here or a literal and a copy after
    // it: on text of similar lines the far copy, or the literal's wait for a
    // longer copy, pushes out distances that later lines would have reused.
    if (settings_.lazySteps > 0 && (deferred || current.repSlot < 0)) {
      const Choice repeat = RepeatChoiceAt(pos_, std::min(kMaxCopyLength, end - pos_));
      if (repeat.length > 0 && pos_ + repeat.length < end && (deferred || repeat.length < current.length)) {
        const int afterPos = pos_ + repeat.length;
        const Choice after = BestChoiceAt(afterPos, std::min(kMaxCopyLength, end - afterPos));
        if (repeat.gain + after.gain > (deferred ? laterGain : current.gain)) {
          EmitCopy(repeat);
          Skip(repeat.length);
          nextPos[0] = nextPos[1] = nextPos[2] = -1;
          continue;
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
    // A copy changes the recent distances: a choice found for a later
    // position may name a cache slot that now holds another distance.
    nextPos[0] = nextPos[1] = nextPos[2] = -1;
  }
}

void Lz77Encoder::EncodeOptimal(bool final) {
  const int end = finder_.End();
  while (pos_ < end) {
    if (!final && end - pos_ < kOptimalSpan + kLookahead) break;
    ParseSpan(std::min(end, pos_ + kOptimalSpan), end);
  }
}

namespace {

struct MatchCandidate {
  int length;
  int distance;
};

// Code widths in 1/16 bits as the parser assumes them.
struct ParsePrices {
  std::array<int, kMainAlphabet> main;
  std::array<int, kLengthAlphabet> length;

  int Copy(uint32_t value, int length, int repSlot) const {
    if (repSlot >= 0) return main[kFirstRepSymbol + repSlot] + this->length[length - RepLengthOffset(repSlot)];
    const int bits = BitLength(value);
    const int extra = bits >= 2 ? bits - 1 : 0;
    return main[kFirstDistanceSymbol + bits] + extra * kPriceScale + this->length[length - LengthOffsetFor(value)];
  }
};

struct ParseNode {
  int cost = std::numeric_limits<int>::max();
  int from = -1;
  int length = 0;
  int distance = 0;  // 0: a literal
  int repSlot = -1;
  std::array<uint32_t, 4> recent{};
};

// What the parser needs of the encoder's state for one span.
struct SpanInput {
  const MatchFinder& finder;
  int start;
  int span;
  int dataEnd;
  int floor;
  std::array<uint32_t, 4> recent;
  const std::vector<int>& candidateStart;  // per position, into `candidates`
  const std::vector<MatchCandidate>& candidates;
};

// Cheapest path from the span's start to every position: each position is
// left by a literal, by every length of a copy with one of its path's recent
// distances, or by the lengths of each match candidate that a nearer one does
// not already reach. Every position keeps the recent-distance cache of its
// cheapest path, so cache copies are priced as the decoder will see them.
void ShortestPaths(const SpanInput& in, const ParsePrices& prices, std::vector<ParseNode>& nodes) {
  nodes.assign(static_cast<size_t>(in.span) + 1, ParseNode{});
  nodes[0].cost = 0;
  nodes[0].recent = in.recent;
  const uint8_t* data = in.finder.Data();
  auto relax = [&](int from, int length, int distance, int repSlot, int price) {
    ParseNode& to = nodes[static_cast<size_t>(from + length)];
    const int cost = nodes[static_cast<size_t>(from)].cost + price;
    if (cost >= to.cost) return;
    to.cost = cost;
    to.from = from;
    to.length = length;
    to.distance = distance;
    to.repSlot = repSlot;
  };
  for (int i = 0; i < in.span; ++i) {
    const int pos = in.start + i;
    ParseNode& here = nodes[static_cast<size_t>(i)];
    if (i > 0) {
      // The cheapest path to here is final now: so is its cache.
      here.recent = nodes[static_cast<size_t>(here.from)].recent;
      if (here.distance > 0 && here.repSlot >= 0) {
        const auto slot = static_cast<size_t>(here.repSlot);
        const uint32_t value = here.recent[slot];
        for (size_t k = slot; k > 0; --k) here.recent[k] = here.recent[k - 1];
        here.recent[0] = value;
      } else if (here.distance > 0) {
        here.recent = {static_cast<uint32_t>(here.distance - 1), here.recent[0], here.recent[1], here.recent[2]};
      }
    }
    relax(i, 1, 0, -1, prices.main[data[pos]]);

    const int room = in.span - i;
    const int maxLength = std::min(kMaxCopyLength, in.dataEnd - pos);
    const int lowest = std::max(in.floor, pos - in.finder.DictSize());
    for (int slot = 0; slot < 4; ++slot) {
      const uint32_t value = here.recent[static_cast<size_t>(slot)];
      const int distance = static_cast<int>(value) + 1;
      if (pos - distance < lowest) continue;
      const int offset = RepLengthOffset(slot);
      const int length = in.finder.MatchLength(pos - distance, pos, std::min({maxLength, offset + 255, room}));
      for (int l = offset; l <= length; ++l) relax(i, l, distance, slot, prices.Copy(value, l, slot));
    }
    int covered = 1;  // lengths up to this are priced with a nearer candidate
    const int first = in.candidateStart[static_cast<size_t>(i)];
    const int last = in.candidateStart[static_cast<size_t>(i) + 1];
    for (int c = first; c < last; ++c) {
      const MatchCandidate& m = in.candidates[static_cast<size_t>(c)];
      const uint32_t value = static_cast<uint32_t>(m.distance - 1);
      const int offset = LengthOffsetFor(value);
      const int top = std::min({m.length, offset + 255, room});
      for (int l = std::max(covered + 1, offset); l <= top; ++l) relax(i, l, m.distance, -1, prices.Copy(value, l, -1));
      covered = std::max(covered, top);
    }
  }
}

// Counts the main and length symbols the path through `nodes` uses; returns
// the extra distance bits it needs beside them.
uint64_t CountPathSymbols(const std::vector<ParseNode>& nodes, int span, const uint8_t* data, int start,
                          std::vector<uint32_t>& mainFreqs, std::vector<uint32_t>& lengthFreqs) {
  mainFreqs.assign(kMainAlphabet, 0);
  lengthFreqs.assign(kLengthAlphabet, 0);
  uint64_t extraBits = 0;
  for (int at = span; at > 0; at = nodes[static_cast<size_t>(at)].from) {
    const ParseNode& step = nodes[static_cast<size_t>(at)];
    if (step.distance == 0) {
      ++mainFreqs[data[start + step.from]];
    } else if (step.repSlot >= 0) {
      ++mainFreqs[static_cast<size_t>(kFirstRepSymbol + step.repSlot)];
      ++lengthFreqs[static_cast<size_t>(step.length - RepLengthOffset(step.repSlot))];
    } else {
      const uint32_t value = static_cast<uint32_t>(step.distance - 1);
      const int bits = BitLength(value);
      ++mainFreqs[static_cast<size_t>(kFirstDistanceSymbol + bits)];
      ++lengthFreqs[static_cast<size_t>(step.length - LengthOffsetFor(value))];
      extraBits += bits >= 2 ? static_cast<uint64_t>(bits - 1) : 0;
    }
  }
  return extraBits;
}

// Code widths of the symbols the path through `nodes` uses, as the block's
// tables would give them.
ParsePrices PricesOfPath(const std::vector<ParseNode>& nodes, int span, const uint8_t* data, int start) {
  std::vector<uint32_t> mainFreqs, lengthFreqs;
  CountPathSymbols(nodes, span, data, start, mainFreqs, lengthFreqs);
  ParsePrices prices;
  const std::vector<uint8_t> mainWidths = BuildLimitedWidths(mainFreqs, kMaxSymbolWidth);
  const std::vector<uint8_t> lengthWidths = BuildLimitedWidths(lengthFreqs, kMaxSymbolWidth);
  for (size_t s = 0; s < prices.main.size(); ++s)
    prices.main[s] = (mainWidths[s] ? mainWidths[s] : kUnusedWidth) * kPriceScale;
  for (size_t s = 0; s < prices.length.size(); ++s) {
    prices.length[s] = (lengthWidths[s] ? lengthWidths[s] : kUnusedWidth) * kPriceScale;
  }
  return prices;
}

// What the path costs coded as one block, its tables included.
uint64_t PathBits(const std::vector<ParseNode>& nodes, int span, const uint8_t* data, int start) {
  std::vector<uint32_t> mainFreqs, lengthFreqs;
  const uint64_t extraBits = CountPathSymbols(nodes, span, data, start, mainFreqs, lengthFreqs);
  return CodedBits(mainFreqs, kMaxSymbolWidth, true) + CodedBits(lengthFreqs, kMaxSymbolWidth, true) + extraBits;
}

size_t StepCount(const std::vector<ParseNode>& nodes, int span) {
  size_t steps = 0;
  for (int at = span; at > 0; at = nodes[static_cast<size_t>(at)].from) ++steps;
  return steps;
}

// Prices that favour nothing: literals a byte, other symbols as if the
// alphabet were used evenly; copies made cheaper by `copyDiscount`.
ParsePrices NeutralPrices(int copyDiscount) {
  ParsePrices prices;
  prices.main.fill(7 * kPriceScale - copyDiscount);
  std::fill(prices.main.begin(), prices.main.begin() + 256, 8 * kPriceScale);
  prices.length.fill(5 * kPriceScale);
  return prices;
}

}  // namespace

// One stretch of the optimal parse. The match candidates of every position
// are found once; the cheapest path is then searched with the previous
// block's code widths, and again with the widths that path itself would
// give, which is what the block's tables will be made from. A match of the
// nice length that does not fit ends the span early and is taken as it is.
void Lz77Encoder::ParseSpan(int spanEnd, int dataEnd) {
  const int start = pos_;
  int span = spanEnd - start;
  std::vector<int> candidateStart;
  std::vector<MatchCandidate> candidates;
  candidateStart.reserve(static_cast<size_t>(span) + 1);
  Choice longMatch;
  const uint8_t* data = finder_.Data();
  for (int i = 0; i < span; ++i) {
    const int pos = start + i;
    candidateStart.push_back(static_cast<int>(candidates.size()));
    const int insertLimit = std::min(pos + 1, finder_.End() - (finder_.HashBytes() - 1));
    for (; inserted_ < insertLimit; ++inserted_) finder_.Insert(inserted_);
    const int maxLength = std::min(kMaxCopyLength, dataEnd - pos);
    if (maxLength < finder_.HashBytes() || pos >= finder_.End() - (finder_.HashBytes() - 1)) continue;
    const MatchFinder::Candidate longest =
        finder_.Search(pos, floor_, maxLength, settings_.chainLimit, settings_.goodLength, settings_.niceLength,
                       [&](int length, int distance) {
                         candidates.push_back({length, distance});
                       });
    // A match of the nice length is taken as it is, ending the span: it is
    // rarely beaten, and pricing every position it covers would cost most on
    // the data that compresses best.
    if (longest.length >= settings_.niceLength) {
      span = i;
      candidates.resize(static_cast<size_t>(candidateStart.back()));
      candidateStart.pop_back();
      longMatch = {std::min(longest.length, LengthOffsetFor(static_cast<uint32_t>(longest.distance - 1)) + 255),
                   longest.distance, -1, 0};
      break;
    }
  }
  candidateStart.push_back(static_cast<int>(candidates.size()));

  const SpanInput input{finder_, start, span, dataEnd, floor_, recent_, candidateStart, candidates};
  ParsePrices prices;
  std::copy(mainPrice_.begin(), mainPrice_.end(), prices.main.begin());
  std::copy(lengthPrice_.begin(), lengthPrice_.end(), prices.length.begin());
  std::vector<ParseNode> nodes;
  ShortestPaths(input, prices, nodes);
  for (int pass = 1; pass < kOptimalPasses && span > 0; ++pass) {
    ShortestPaths(input, PricesOfPath(nodes, span, data, start), nodes);
  }
  if (span > 0 && tokens_.empty() && StepCount(nodes, span) <= static_cast<size_t>(settings_.blockSymbols)) {
    // The passes settle where their first prices lead them: searches from
    // other prices may settle on a cheaper path. Done where the path starts
    // a block and fits in it (in a small file it is the whole block), so that
    // its cost as one block, tables included, tells what it will cost; the
    // cheapest is kept.
    uint64_t bestBits = PathBits(nodes, span, data, start);
    std::vector<ParseNode> best = std::move(nodes);
    for (int discount : kCopyDiscounts) {
      ShortestPaths(input, NeutralPrices(discount * kPriceScale), nodes);
      for (int pass = 1; pass < kOptimalPasses; ++pass) {
        ShortestPaths(input, PricesOfPath(nodes, span, data, start), nodes);
      }
      const uint64_t bits = PathBits(nodes, span, data, start);
      if (bits < bestBits) {
        bestBits = bits;
        best = std::move(nodes);
      }
    }
    nodes = std::move(best);
  }

  std::vector<int> path;
  for (int at = span; at > 0; at = nodes[static_cast<size_t>(at)].from) path.push_back(at);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const ParseNode& step = nodes[static_cast<size_t>(*it)];
    if (step.distance == 0) {
      EmitLiteral(data[pos_]);
      Skip(1);
    } else {
      EmitCopy({step.length, step.distance, step.repSlot, 0});
      Skip(step.length);
    }
  }
  if (longMatch.length > 0) {
    for (int slot = 0; slot < 4; ++slot) {
      if (recent_[static_cast<size_t>(slot)] == static_cast<uint32_t>(longMatch.distance - 1) &&
          longMatch.length <= RepLengthOffset(slot) + 255) {
        longMatch.repSlot = slot;
        break;
      }
    }
    EmitCopy(longMatch);
    Skip(longMatch.length);
  }
}

int Lz77Encoder::CopyCost(int distanceValue, int length, int repSlot) const {
  if (repSlot >= 0) return mainPrice_[kFirstRepSymbol + repSlot] + lengthPrice_[length - RepLengthOffset(repSlot)];
  const uint32_t value = static_cast<uint32_t>(distanceValue);
  const int bits = BitLength(value);
  const int extra = bits >= 2 ? bits - 1 : 0;
  return mainPrice_[kFirstDistanceSymbol + bits] + extra * kPriceScale + lengthPrice_[length - LengthOffsetFor(value)];
}

Lz77Encoder::Choice Lz77Encoder::RepeatChoiceAt(int pos, int maxLength) const {
  Choice best;
  const int lowest = std::max(floor_, pos - finder_.DictSize());
  for (int slot = 0; slot < 4; ++slot) {
    const int distance = static_cast<int>(recent_[slot]) + 1;
    if (pos - distance < lowest) continue;
    const int limit = std::min(maxLength, RepLengthOffset(slot) + 255);
    const int length = finder_.MatchLength(pos - distance, pos, limit);
    if (length < RepLengthOffset(slot)) continue;
    const int gain = length * literalPrice_ - CopyCost(distance - 1, length, slot);
    if (gain > best.gain) best = {length, distance, slot, gain};
  }
  return best;
}

Lz77Encoder::Choice Lz77Encoder::BestChoiceAt(int pos, int maxLength) {
  // The position itself must be in the chains before its own search.
  const int insertLimit = std::min(pos + 1, finder_.End() - (finder_.HashBytes() - 1));
  for (; inserted_ < insertLimit; ++inserted_) finder_.Insert(inserted_);

  Choice best = RepeatChoiceAt(pos, maxLength);
  auto consider = [&](int length, int distance, int repSlot) {
    const int gain = length * literalPrice_ - CopyCost(distance - 1, length, repSlot);
    if (gain > best.gain) best = {length, distance, repSlot, gain};
  };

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
    if (t.mainSymbol >= kFirstRepSymbol && t.mainSymbol != kSwitchSymbol) ++lengthFreqs[t.lengthCode];
  }
  const HuffmanTable mainTable = WriteHuffmanTable(bits_, mainFreqs, kMaxSymbolWidth, settings_.optimal);
  const HuffmanTable lengthTable = WriteHuffmanTable(bits_, lengthFreqs, kMaxSymbolWidth, settings_.optimal);
  bits_.PutBits(static_cast<uint32_t>(tokens_.size()), 15);
  for (const Token& t : tokens_) {
    mainTable.Put(bits_, t.mainSymbol);
    if (t.mainSymbol < kFirstRepSymbol) continue;
    if (t.mainSymbol == kSwitchSymbol) {
      bits_.PutBits(t.lengthCode, 8);
      bits_.PutBits(t.extraBits, t.extraCount);
      continue;
    }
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
