#pragma once

// Shared by the decoder's files, one per mode around the window: decoder.cpp
// (members, stored data, mode switches), decoder_lz77.cpp (LZ77 of both
// methods), decoder_exe_delta.cpp (the filters over LZ77 output),
// decoder_sound.cpp, decoder_pic.cpp and comment_decoder.cpp.

#include "ace/decoder.h"
#include "ace/error.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace vesk::ace::decoding {

// Huffman tables of LZ77: codes of the main alphabet (literals 0-255, copies
// with a recent distance 256-259, copies with a new distance 260-282, mode
// switch 283) and of the length alphabet (0-255) are at most 11 bits long.
// A table's transmitted count of symbols is capped at the highest symbol.
inline constexpr int kMainWidth = 11;
inline constexpr int kMainCap = 284;
inline constexpr int kLengthCap = 255;
inline constexpr int kFirstCopySymbol = 256;         // 256 + k: copy with recent distance k (0-3)
inline constexpr int kFirstNewDistanceSymbol = 260;  // 260 + b: copy with a new distance of b bits
inline constexpr int kSwitchSymbol = 283;            // method 2: a mode byte and its parameters follow
// Bits of the count of main symbols in an LZ77 block (1-32767).
inline constexpr int kBlockCountBits = 15;
// Copies may write this many bytes past their end where nothing there is
// still needed (see DecodeLzFast); the window has as many spare bytes behind
// its end.
inline constexpr size_t kCopyOvershoot = 16;
// Literal pairs cost a pass over the table's 2048 slots: worth it only for
// blocks of many symbols.
inline constexpr uint32_t kPairTableMinSymbols = 1024;
// Bits of a mode byte, and of the DELTA and EXE parameters after it.
inline constexpr int kModeBits = 8;
inline constexpr int kDeltaDistanceBits = 8;
inline constexpr int kDeltaLengthBits = 17;
inline constexpr int kExeModeBits = 8;

// SOUND models: 0-31 start a run of zero residuals, 32-287 are residuals
// 0-255, 288 switches mode; codes are at most 10 bits long.
inline constexpr int kSoundWidth = 10;
inline constexpr int kSoundCap = 289;
inline constexpr int kSoundRunSymbols = 32;
inline constexpr int kSoundSwitchSymbol = 288;
inline constexpr int kSoundModelsPerChannel = 3;
// The adaptive counter's threshold for the second residual model, and the
// periods (in bytes of a channel) of predictor and base-choice updates.
inline constexpr int kSoundBusyThreshold = 40;
inline constexpr int kSoundCoefficientPeriod = 32;
inline constexpr int kSoundBasePeriod = 256;
inline constexpr int kSoundCoefficientLimit = 16;

// PIC: the row width is a Golomb-Rice code with 12 low bits, the plane count
// one with 2; 9 x 9 x 9 gradient classes fold into 365 contexts by sign.
inline constexpr int kPicWidthBits = 12;
inline constexpr int kPicPlaneBits = 2;
inline constexpr int kPicContexts = 365;
inline constexpr int kPicPredictorBits = 2;
inline constexpr int kPicErrorHalving = 128;    // prediction errors are halved once one reaches this
inline constexpr int kPicContextRescale = 128;  // a context's use count and average halve at this

// The window is never smaller than 64 KiB: stored members and small
// dictionaries share one window in a solid archive.
inline constexpr unsigned kMinWindowBits = 16;
// DELTA blocks hold at most 64 KiB (the reference decoder's buffer).
inline constexpr uint32_t kMaxDeltaLength = 65536;
// Limits of this engine, far beyond genuine data, that keep hostile input
// from allocating without bound or looping for ever.
inline constexpr uint32_t kMaxPicWidth = 1u << 20;
inline constexpr uint32_t kMaxPicPlanes = 64;
inline constexpr uint32_t kMaxGolombOnes = 1u << 16;

inline int SignedByte(int x) { return int(int8_t(uint8_t(x & 0xFF))); }

inline int BitLength(uint32_t x) { return int(std::bit_width(x)); }

}  // namespace vesk::ace::decoding

namespace vesk::ace {

// Adaptive predictor state of one SOUND channel.
struct Decoder::SoundChannel {
  int state = 0, run = 0, amc = 0, amu = 0, last = 0, count = 0;
  int dc[4] = {}, coef[4] = {}, acc[9] = {}, pdc[2] = {}, lpdc[2] = {};

  int Predict() const {
    int sum = 8 * last;
    for (int i = 0; i < 4; ++i) sum += coef[i] * dc[i];
    return (sum >> 3) & 0xFF;
  }
};

struct Decoder::SoundState {
  BlockMode mode;
  int channels;
  SoundChannel channel[3];
  HuffmanDecodeTable models[9];
  uint32_t symbolsLeft = 0;
  uint32_t runIndex = 0;  // bytes since the last switch symbol
};

// Context-modelled image rows.
struct Decoder::PicState {
  struct Context {
    int used = 0, pnum = 0, avg = 4;
    int err[4] = {};
  };
  uint32_t width = 0, planes = 0;
  std::vector<Context> contexts[2];
  std::vector<uint8_t> prev, cur;  // `planes` guard bytes on each side
  std::vector<uint8_t> row;
  size_t rowPos = 0;
};

}  // namespace vesk::ace
