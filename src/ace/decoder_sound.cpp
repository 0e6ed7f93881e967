// SOUND modes of method 2: Huffman-coded residuals of an adaptive linear
// predictor, one to three channels.

#include "ace/decoder_modes.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace vesk::ace {

using namespace decoding;

void Decoder::ReadSoundTables() {
  SoundState& s = *sound_;
  for (int m = 0; m < kSoundModelsPerChannel * s.channels; ++m) s.models[m].Read(*bits_, kSoundWidth, kSoundCap);
  s.symbolsLeft = bits_->Read(kBlockCountBits);
  if (s.symbolsLeft == 0) ThrowCorrupt("SOUND block without symbols");
  CheckOverrun();
}

// A channel is in one of three states: 0 reads a residual or the start of a
// zero run with model 0 or 1 (1 once the channel got busy), 2 hands out the
// run's zeros, and 1 reads the residual after a run with model 2.
int Decoder::SoundResidual(int channel, bool& switched) {
  SoundState& s = *sound_;
  SoundChannel& c = s.channel[channel];
  if (c.state != 2) {
    if (s.symbolsLeft == 0) ReadSoundTables();
    const int model = kSoundModelsPerChannel * channel + (c.state == 1 ? 2 : c.amu);
    const int symbol = DecodeSymbol(s.models[model]);
    --s.symbolsLeft;
    if (symbol == kSoundSwitchSymbol) {
      switched = true;
      return 0;
    }
    if (symbol > kSoundSwitchSymbol) ThrowCorrupt("invalid SOUND symbol");
    if (c.state == 1) {
      c.state = 0;
      return symbol;
    }
    if (symbol >= kSoundRunSymbols) {
      // The busy counter decays by 1/8 per residual.
      const int v = symbol - kSoundRunSymbols;
      c.amc = ((c.amc * 7) >> 3) + v;
      c.amu = c.amc > kSoundBusyThreshold ? 1 : 0;
      return v;
    }
    c.run = symbol;
    c.state = 2;
  }
  if (c.run == 0) c.state = 1;
  else --c.run;
  return 0;
}

// Turns a residual into the channel's next byte and adapts the predictor: four
// coefficients over the last differences (in eighths), nudged every 32 bytes
// toward the candidate with the least accumulated error, and a running choice
// between that prediction and the plain last byte.
uint8_t Decoder::SoundByte(int channel, int residual) {
  SoundChannel& c = sound_->channel[channel];
  // Residuals alternate in sign: 0, -1, +1, -2, ... as 0, 1, 2, 3, ...
  const int e = (residual & 1) ? 255 - (residual >> 1) : residual >> 1;
  const int predicted = c.Predict();
  const int base = c.pdc[0] > c.pdc[1] ? (c.last & 0xFF) : predicted;
  const uint8_t b = uint8_t(e + base);
  const int x = SignedByte(b);

  ++c.count;
  const int pd = 8 * SignedByte(predicted - x);
  for (int i = 0; i < 4; ++i) {
    c.acc[2 * i] += std::abs(pd - c.dc[i]);
    c.acc[2 * i + 1] += std::abs(pd + c.dc[i]);
  }
  c.acc[8] += std::abs(pd);
  c.pdc[0] += BitLength(uint32_t(std::abs(SignedByte(predicted - x))));
  c.pdc[1] += BitLength(uint32_t(std::abs(SignedByte(c.last - x))));
  const int delta = SignedByte(x - c.last);
  c.last = x;
  if (c.count % kSoundCoefficientPeriod == 0) {
    int k = 0;
    for (int i = 1; i < 9; ++i)
      if (c.acc[i] < c.acc[k]) k = i;
    std::fill(std::begin(c.acc), std::end(c.acc), 0);
    if (k != 8) {
      const int j = k >> 1;
      if ((k & 1) == 0 && c.coef[j] >= -kSoundCoefficientLimit) --c.coef[j];
      else if ((k & 1) == 1 && c.coef[j] <= kSoundCoefficientLimit) ++c.coef[j];
    }
    if (c.count % kSoundBasePeriod == 0) {
      for (int t = 0; t < 2; ++t) {
        c.pdc[t] -= c.lpdc[t];
        c.lpdc[t] = c.pdc[t];
      }
    }
  }
  c.dc[3] = c.dc[2];
  c.dc[2] = c.dc[1];
  c.dc[1] = delta - c.dc[0];
  c.dc[0] = delta;
  return b;
}

size_t Decoder::ProduceSound(uint8_t* out, size_t want) {
  ReserveWindow(want);
  // Channel of each byte in a group of four, per SOUND mode: 8-bit mono; 16-bit
  // (low bytes share a channel, high bytes one); two 32-bit layouts.
  static constexpr int kChannelOf[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 0, 2}, {1, 0, 2, 0}};
  SoundState& s = *sound_;
  const int row = int(s.mode) - int(BlockMode::Sound8);
  size_t n = 0;
  while (n < want) {
    if (bits_->overrun()) ThrowCorrupt("compressed data end before the file is complete");
    const int channel = kChannelOf[row][s.runIndex & 3];
    bool switched = false;
    const int residual = SoundResidual(channel, switched);
    if (switched) {
      ReadModeSwitch();
      break;
    }
    const uint8_t b = SoundByte(channel, residual);
    PutByte(b);
    out[n++] = b;
    ++s.runIndex;
  }
  rawLeft_ -= n;
  rawDone_ += n;
  return n;
}

}  // namespace vesk::ace
