#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ace/writer/bit_writer.h"

namespace vesk::ace {

// The blocked method's SOUND modes: every byte is predicted from the earlier
// bytes of its channel by an adaptive linear predictor, and the residual is
// Huffman coded with one of three models per channel (zero residuals come in
// runs). The predictor adapts to the bytes only, exactly as the reader's
// does, so the residuals are known before any coding choice.
class SoundEncoder {
 public:
  // Mode bytes 3 (8-bit, one channel), 4 (16-bit: low and high bytes), 5 and
  // 6 (two 32-bit layouts with three channels).
  static constexpr int kFirstMode = 3;
  static constexpr int kLastMode = 6;

  // Starts a SOUND run with a fresh predictor and fresh tables. Tuned
  // tables are a little smaller and take longer to make.
  void Begin(int mode, bool tuneTables = true);
  // Codes the run's next bytes. Blocks are written as they fill.
  void Push(const uint8_t* data, size_t size, BitWriter& out);
  // Ends the run. With `switchFollows` its last symbol is the switch symbol;
  // the caller writes the mode byte and its parameters right after.
  void Finish(bool switchFollows, BitWriter& out);

 private:
  struct Channel {
    int state = 0, run = 0, amc = 0, amu = 0, last = 0, count = 0;
    int dc[4] = {}, coef[4] = {}, acc[9] = {}, pdc[2] = {}, lpdc[2] = {};
    int Predict() const;
    int Residual(uint8_t b) const;
    void Adapt(uint8_t b);
  };
  struct Symbol {
    uint16_t model;
    uint16_t value;
  };

  int ChannelAt(uint64_t index) const;
  void Emit(int model, int value, BitWriter& out);
  void WriteBlock(BitWriter& out);

  int mode_ = kFirstMode;
  bool tuneTables_ = true;
  int channelCount_ = 1;
  Channel channels_[3];
  uint64_t runIndex_ = 0;  // bytes since the start of the run
  std::vector<Symbol> block_;
  std::vector<int> residuals_;
};

}  // namespace vesk::ace
