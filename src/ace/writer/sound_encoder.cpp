/*
 * Turns the bytes of a SOUND run into Huffman-coded blocks in two passes per Push. First each byte
 * becomes a residual from its channel's predictor, which then adapts to that byte. Then each
 * channel's state turns the residuals into (model, value) symbols: plain values, zero runs, and
 * the value after a run. Emit buffers the symbols, and WriteBlock flushes them with fresh tables.
 * Begin resets everything, while runIndex_ and the channel states carry over between Push calls
 * until Finish.
 */
#include "ace/writer/sound_encoder.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <iterator>

#include "ace/writer/huffman_encoder.h"

namespace vesk::ace {
namespace {

constexpr int kModelsPerChannel = 3;
constexpr int kRunSymbols = 32;  // symbols 0..31 start a run of 1..32 zero residuals
// A single zero residual is cheaper as a value than as a run: a run sends
// the residual after it through the third model.
constexpr int kMinRun = 2;
// Values are residual plus 32 (32..287), so 288 is the first free symbol and 289 the alphabet
// size.
constexpr int kSwitchSymbol = 288;
constexpr int kAlphabet = 289;
// The largest count the 15-bit field written in WriteBlock can hold.
constexpr size_t kMaxBlockSymbols = 32767;
constexpr int kBusyThreshold = 40;
constexpr int kCoefficientPeriod = 32;
constexpr int kBasePeriod = 256;
constexpr int kCoefficientLimit = 16;
// Channel of each byte in a group of four, per mode (3..6).
constexpr int kChannelOf[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 0, 2}, {1, 0, 2, 0}};

// The low byte read as two's complement: 200 gives -56.
int SignedByte(int x) { return static_cast<int>(static_cast<int8_t>(static_cast<uint8_t>(x & 0xFF))); }
int BitLength(int x) { return static_cast<int>(std::bit_width(static_cast<uint32_t>(x))); }

}  // namespace

int SoundEncoder::Channel::Predict() const {
  // With every coefficient zero the prediction is last itself; the coefficients weigh the recent
  // differences in eighths.
  int sum = 8 * last;
  for (int i = 0; i < 4; ++i) sum += coef[i] * dc[i];
  return (sum >> 3) & 0xFF;
}

// Residuals alternate in sign: 0, -1, +1, -2, ... are coded as 0, 1, 2, 3, ...
int SoundEncoder::Channel::Residual(uint8_t b) const {
  // pdc[0] sums the bit lengths of the predictor's misses and pdc[1] those of repeating the last
  // byte, so the cheaper history gives the base. The state is read before Adapt sees the byte. If
  // b is one below the base, e is 255 and gives 1; e of 1 gives 2; e of 128 gives 255.
  const int base = pdc[0] > pdc[1] ? (last & 0xFF) : Predict();
  const int e = (b - base) & 0xFF;
  return e < 128 ? 2 * e : 2 * (255 - e) + 1;
}

// The reader's adaptation after each byte, step for step.
void SoundEncoder::Channel::Adapt(uint8_t b) {
  const int predicted = Predict();
  const int x = SignedByte(b);
  ++count;
  const int pd = 8 * SignedByte(predicted - x);
  // acc[2i] and acc[2i+1] total the error coef[i] one lower or one higher would have given, since
  // each step moves the sum by dc[i]. acc[8] totals the error as things stand.
  for (int i = 0; i < 4; ++i) {
    acc[2 * i] += std::abs(pd - dc[i]);
    acc[2 * i + 1] += std::abs(pd + dc[i]);
  }
  acc[8] += std::abs(pd);
  pdc[0] += BitLength(std::abs(SignedByte(predicted - x)));
  pdc[1] += BitLength(std::abs(SignedByte(last - x)));
  const int delta = SignedByte(x - last);
  last = x;
  // Every 32 bytes the smallest total wins, with ties going to the lower index. The coefficients
  // end up within -17..17.
  if (count % kCoefficientPeriod == 0) {
    int k = 0;
    for (int i = 1; i < 9; ++i) {
      if (acc[i] < acc[k]) k = i;
    }
    std::fill(std::begin(acc), std::end(acc), 0);
    if (k != 8) {
      const int j = k >> 1;
      if ((k & 1) == 0 && coef[j] >= -kCoefficientLimit) {
        --coef[j];
      } else if ((k & 1) == 1 && coef[j] <= kCoefficientLimit) {
        ++coef[j];
      }
    }
    // Every 256 bytes each pdc drops by the total kept at the previous such point, so older
    // history weighs less.
    if (count % kBasePeriod == 0) {
      for (int t = 0; t < 2; ++t) {
        pdc[t] -= lpdc[t];
        lpdc[t] = pdc[t];
      }
    }
  }
  // dc[0] is the newest first difference, dc[1] the newest second difference, and dc[2] and dc[3]
  // the two second differences before it.
  dc[3] = dc[2];
  dc[2] = dc[1];
  dc[1] = delta - dc[0];
  dc[0] = delta;
}

void SoundEncoder::Begin(int mode, bool tuneTables) {
  tuneTables_ = tuneTables;
  mode_ = std::clamp(mode, kFirstMode, kLastMode);
  // Modes 3, 4 and 5 or 6 give one, two and three channels, so each block has 3, 6 or 9 tables.
  channelCount_ = mode_ == kFirstMode ? 1 : mode_ == kFirstMode + 1 ? 2 : 3;
  for (Channel& c : channels_) c = Channel{};
  runIndex_ = 0;
  block_.clear();
}

// Mode 6, byte 5 of the run: 5 & 3 = 1, which gives channel 0.
int SoundEncoder::ChannelAt(uint64_t index) const { return kChannelOf[mode_ - kFirstMode][index & 3]; }

void SoundEncoder::Emit(int model, int value, BitWriter& out) {
  block_.push_back({static_cast<uint16_t>(model), static_cast<uint16_t>(value)});
  if (block_.size() >= kMaxBlockSymbols) WriteBlock(out);
}

// A channel codes a residual with model 0 (quiet) or 1 (busy), or starts a
// run of zeros; the residual after a run is coded with model 2. Runs stay
// inside the bytes at hand, so no run is open where the coding stops.
void SoundEncoder::Push(const uint8_t* data, size_t size, BitWriter& out) {
  residuals_.resize(size);
  for (size_t i = 0; i < size; ++i) {
    Channel& c = channels_[ChannelAt(runIndex_ + i)];
    residuals_[i] = c.Residual(data[i]);
    c.Adapt(data[i]);
  }
  auto RunLengthAt = [&](size_t i) {
    const int channel = ChannelAt(runIndex_ + i);
    int zeros = 0;
    for (size_t k = i; k < size && zeros < kRunSymbols; ++k) {
      if (ChannelAt(runIndex_ + k) != channel) continue;
      if (residuals_[k] != 0) break;
      ++zeros;
    }
    return zeros;
  };
  for (size_t i = 0; i < size; ++i) {
    const int channel = ChannelAt(runIndex_ + i);
    Channel& c = channels_[channel];
    const int v = residuals_[i];
    const int firstModel = kModelsPerChannel * channel;
    // State 2 means an open run covers this byte. At run 0 the state moves to 1, so the channel's
    // next byte goes through model 2. For three zeros: symbol 2, then run 2, 1, 0, then state 1.
    if (c.state == 2) {
      if (c.run == 0) {
        c.state = 1;
      } else {
        --c.run;
      }
      continue;
    }
    if (c.state == 1) {
      Emit(firstModel + 2, v, out);
      c.state = 0;
      continue;
    }
    // A lone zero falls through and is coded as value 32.
    if (v == 0 && RunLengthAt(i) >= kMinRun) {
      const int zeros = RunLengthAt(i);
      Emit(firstModel + c.amu, zeros - 1, out);
      c.run = zeros - 1;
      c.state = 2;
      if (c.run == 0) {
        c.state = 1;
      } else {
        --c.run;
      }
      continue;
    }
    Emit(firstModel + c.amu, v + kRunSymbols, out);
    // A decaying sum of plain values only: a steady 10 settles at 80, above 40, so model 1 is
    // used.
    c.amc = ((c.amc * 7) >> 3) + v;
    c.amu = c.amc > kBusyThreshold ? 1 : 0;
  }
  // Keeps the channel pattern aligned when the next Push continues the run.
  runIndex_ += size;
}

void SoundEncoder::Finish(bool switchFollows, BitWriter& out) {
  if (switchFollows) {
    const int channel = ChannelAt(runIndex_);
    const Channel& c = channels_[channel];
    // The switch symbol takes the model the channel's next byte would have used, which is model 2
    // right after a run.
    Emit(kModelsPerChannel * channel + (c.state == 1 ? 2 : c.amu), kSwitchSymbol, out);
  }
  if (!block_.empty()) WriteBlock(out);
}

void SoundEncoder::WriteBlock(BitWriter& out) {
  const int models = kModelsPerChannel * channelCount_;
  std::vector<std::vector<uint32_t>> freqs(static_cast<size_t>(models), std::vector<uint32_t>(kAlphabet, 0));
  for (const Symbol& s : block_) ++freqs[s.model][s.value];
  std::vector<HuffmanTable> tables;
  for (const auto& f : freqs) tables.push_back(WriteHuffmanTable(out, f, kMaxSoundSymbolWidth, tuneTables_));
  // The tables for all models go first, even those with no symbols, then the count, then the
  // symbols.
  out.PutBits(static_cast<uint32_t>(block_.size()), 15);
  for (const Symbol& s : block_) tables[s.model].Put(out, s.value);
  block_.clear();
}

}  // namespace vesk::ace
