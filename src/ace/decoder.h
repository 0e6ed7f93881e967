#pragma once

// Decompressor for one archive member at a time: stored data, LZ77 (method 1)
// and the blocked method 2 with its LZ77, EXE, DELTA, SOUND and PIC modes.
// Output is pulled in chunks, so memory stays at the window plus small
// buffers whatever the file size. Every malformed input ends in AceError.

#include "ace/bit_reader.h"
#include "ace/byte_source.h"
#include "ace/format.h"
#include "ace/huffman.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesk::ace {

enum class BlockMode : uint8_t {
  Lz77 = 0,
  Delta = 1,
  Exe = 2,
  Sound8 = 3,
  Sound16 = 4,
  Sound32A = 5,
  Sound32B = 6,
  Pic = 7
};

class Decoder {
 public:
  // maxDictionaryBits: largest window accepted (refused above, before allocating).
  explicit Decoder(unsigned maxDictionaryBits = kMaxDictionaryBits);
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Begins a member. keepHistory: solid archive, earlier output stays
  // reachable by copies. Throws UnsupportedMethod / UnsupportedDictionary.
  void StartFile(ByteSource& packed, uint8_t method, unsigned dictionaryBits, uint64_t originalSize, bool keepHistory);

  // Produces up to `size` bytes of the member; 0 once it is complete.
  size_t Read(uint8_t* out, size_t size);

  // Skips the member's remaining output (solid archives must still decode it).
  void Discard();

  uint64_t remaining() const { return outputLeft_; }

  // Selects the plain byte-at-a-time paths (bit-walk Huffman decoding,
  // unoptimised copies) instead of the table and block-copy fast paths.
  void SetReferencePath(bool on) {
    reference_ = on;
    mainTable_.SetReferenceSort(on);
    lengthTable_.SetReferenceSort(on);
  }

  // Bit i set when BlockMode i occurred in the current file (diagnostics).
  unsigned modesSeen() const { return modesSeen_; }
  size_t windowBytes() const { return window_.size(); }

 private:
  struct SoundChannel;
  struct SoundState;
  struct PicState;

  size_t ProduceStored(uint8_t* out, size_t want);
  size_t ProduceLz(uint8_t* out, size_t want);
  size_t ProduceExe(size_t want);
  size_t ProduceDelta();
  size_t ProduceSound(uint8_t* out, size_t want);
  size_t ProducePic(uint8_t* out, size_t want);

  size_t DecodeLz(size_t limit);  // raw LZ77 bytes into the window; stops at a mode switch
  void DecodeLzSymbols(size_t limit, uint64_t start);
  void DecodeLzFast(size_t limit, uint64_t start);
  bool HandleNonLiteral(int symbol, size_t produced, size_t limit);
  void StartCopy(int symbol, size_t produced);
  void ReadBlockTables();
  void CopyMatch(size_t count);
  void CopyFromWindow(uint64_t start, size_t count, uint8_t* out) const;
  void PutByte(uint8_t b) {
    window_[pos_ & mask_] = b;
    ++pos_;
  }
  int DecodeSymbol(const HuffmanDecodeTable& table) {
    return reference_ ? table.DecodeReference(*bits_) : table.Decode(*bits_);
  }

  void ReadModeSwitch();
  void EnterMode(BlockMode mode, uint32_t param1, uint32_t param2);
  void FlushExeStage();
  void ScanExeStage();
  size_t EmitPending(uint8_t* out, size_t size);

  int SoundResidual(int channel, bool& switched);
  uint8_t SoundByte(int channel, int residual);
  void ReadSoundTables();
  void DecodePicRow();
  uint32_t ReadGolombRice(int k);

  void RaiseWindowLimit(unsigned bits);
  void ReserveWindow(uint64_t reach);
  void CheckOverrun() const;

  unsigned maxDictionaryBits_;
  ByteBuffer window_;  // unzeroed: see byte_buffer.h
  uint64_t mask_ = 0;
  size_t windowLimit_ = 0;     // the size the window grows to at most
  uint64_t pos_ = 0;           // bytes entered into the window since the archive started
  uint64_t historyStart_ = 0;  // first position copies of this file may reach
  uint64_t dictionarySize_ = 0;

  ByteSource* source_ = nullptr;
  std::unique_ptr<BitReader> bits_;
  uint8_t method_ = 0;
  bool reference_ = false;
  uint64_t outputLeft_ = 0;  // bytes of this file still to hand out
  uint64_t rawLeft_ = 0;     // bytes of this file still to enter the window
  uint64_t rawDone_ = 0;

  // LZ77 state.
  HuffmanDecodeTable mainTable_, lengthTable_;
  uint32_t blockLeft_ = 0;
  std::array<uint32_t, 4> distanceCache_{};
  uint32_t copyLeft_ = 0;
  uint32_t copyDistance_ = 0;

  // Method 2 state.
  BlockMode mode_ = BlockMode::Lz77;
  bool switchPending_ = false;
  BlockMode nextMode_ = BlockMode::Lz77;
  uint32_t nextParam1_ = 0, nextParam2_ = 0;
  bool mustSwitch_ = false;  // a DELTA block must be followed by a switch
  unsigned modesSeen_ = 0;

  std::vector<uint8_t> pending_;  // finished bytes waiting for the caller
  size_t pendingPos_ = 0;

  std::vector<uint8_t> stage_;  // EXE: bytes not yet final
  size_t scanPos_ = 0;
  uint64_t stageOffset_ = 0;  // file offset of stage_[0]
  uint32_t exeMode_ = 0;

  std::vector<uint8_t> deltaBlock_;
  uint32_t deltaDistance_ = 0;
  uint32_t deltaLength_ = 0;
  uint32_t deltaFilled_ = 0;
  uint8_t deltaSum_ = 0;

  std::unique_ptr<SoundState> sound_;
  std::unique_ptr<PicState> pic_;
};

// Decodes a compressed main or file comment. Throws AceError on bad data.
std::string DecodeComment(const std::vector<uint8_t>& packed);

}  // namespace vesk::ace
