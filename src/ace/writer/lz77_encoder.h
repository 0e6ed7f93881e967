#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ace/writer/bit_writer.h"
#include "ace/writer/match_finder.h"

namespace vesk::ace {

// How hard the LZ77 encoder works, from quality level 1 (fastest) to 5 (best).
struct Lz77Settings {
  int dictBits = 19;         // dictionary of 2^dictBits bytes (10..22)
  int chainLimit = 32;       // hash-chain candidates examined per position
  int goodLength = 32;       // after a match this long the chain walk is cut short
  int niceLength = 64;       // a match this long is taken without looking further
  int lazySteps = 1;         // later positions tried before a match is taken (0..2)
  int lazyLength = 32;       // matches this long are taken without trying later positions
  int blockSymbols = 16384;  // main symbols per block (1..32767)
  int hashBytes = 4;         // prefix length the match finder hashes (3 or 4)
  // Price-based parsing over all match candidates (best level) instead of
  // lazy matching, which stays the plain path it is tested against.
  bool optimal = false;
};

Lz77Settings Lz77SettingsForQuality(int quality);

// Compresses a sequence of files into the archive's LZ77 (method 1) streams,
// and is the LZ77 backbone of the blocked method's streams.
// One encoder serves a whole archive: in a solid archive the dictionary runs on
// from one file to the next. Compressed bytes collect in Output() as whole
// 32-bit words while the input streams through; memory stays bounded by the
// dictionary and one block of symbols.
class Lz77Encoder {
 public:
  explicit Lz77Encoder(const Lz77Settings& settings);

  // Starts a file. With `keepHistory` copies may reach into earlier files.
  void BeginFile(bool keepHistory);
  void Write(const uint8_t* data, size_t size);
  // Ends the file's stream: the last block and padding to a whole word.
  void EndFile();

  // Bytes that enter the dictionary without being coded (a stored file of a
  // solid archive). Call between files.
  void AddToHistory(const uint8_t* data, size_t size);

  std::vector<uint8_t>& Output() { return bits_.Bytes(); }
  const Lz77Settings& Settings() const { return settings_; }

  // For the blocked method, which cuts a file into segments of different
  // modes. EndSegment() codes everything written so far, with no copy
  // reaching past its end; EmitSwitch() then appends the mode switch symbol
  // with its mode byte and `paramBits` bits of parameters (up to 25).
  void EndSegment() { Encode(true); }
  void EmitSwitch(uint8_t mode, uint32_t params, int paramBits);
  // Writes the symbols collected so far as a block of their own (a switch
  // into a mode with a coder of its own must end its block).
  void EndBlock();
  // The stream, for coders that write between LZ77 blocks.
  BitWriter& Bits() { return bits_; }
  // The last bytes of the dictionary (at most `limit`) that copies of the
  // current file may reach.
  std::vector<uint8_t> RecentHistory(size_t limit) const;

 private:
  struct Token {
    uint16_t mainSymbol;
    uint16_t lengthCode;  // copies only; the mode byte of a switch
    uint32_t extraBits;   // raw distance bits of a new-distance copy, or a switch's parameters
    uint8_t extraCount;
  };
  struct Choice {
    int length = 0;  // 0: literal
    int distance = 0;
    int repSlot = -1;  // >= 0: coded through the recent-distance cache
    int gain = 0;      // estimated bits saved over literals, in 1/16 bits
  };

  void Feed(const uint8_t* data, size_t size, bool code);
  void Encode(bool final);
  void EncodeLazy(bool final);
  void EncodeOptimal(bool final);
  void Skip(int count);
  Choice BestChoiceAt(int pos, int maxLength);
  // The copy from the recent-distance cache that saves the most here.
  Choice RepeatChoiceAt(int pos, int maxLength) const;
  int CopyCost(int distanceValue, int length, int repSlot) const;
  void EmitLiteral(uint8_t byte);
  void EmitCopy(const Choice& choice);
  void FlushBlock();
  // One stretch of the optimal parse: the cheapest way to code the bytes
  // from pos_ up to `spanEnd` by the current prices, emitted.
  void ParseSpan(int spanEnd, int dataEnd);
  void UpdatePrices(const std::vector<uint8_t>& mainWidths, const std::vector<uint8_t>& lengthWidths);

  Lz77Settings settings_;
  MatchFinder finder_;
  BitWriter bits_;
  int pos_ = 0;       // next position to code
  int inserted_ = 0;  // positions below this are in the hash chains
  int floor_ = 0;     // first position copies may refer to
  std::array<uint32_t, 4> recent_{};
  std::vector<Token> tokens_;
  // Estimated code widths from the previous block, in 1/16 bits.
  std::array<int, 284> mainPrice_{};
  std::array<int, 256> lengthPrice_{};
  int literalPrice_ = 0;  // average literal width
};

}  // namespace vesk::ace
