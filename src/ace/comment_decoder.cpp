// Compressed archive and file comments: Huffman-coded literals and copies
// whose source is predicted from the two bytes before (an LZP scheme).

#include "ace/decoder_modes.h"

#include <string>

namespace vesk::ace {

using namespace decoding;

std::string DecodeComment(const std::vector<uint8_t>& packed) {
  MemorySource source(packed);
  BitReader in(&source, packed.size() + 16);
  // With 15 bits, a comment holds at most 32767 bytes.
  const uint32_t size = in.Read(15);
  HuffmanDecodeTable table;
  table.Read(in, kMainWidth, kMainCap);
  std::string text;
  // Copies may run past size, so the reserve leaves slack and resize trims the tail at the end.
  text.reserve(size + 260);
  // Indexed by the sum of the two previous bytes, which lies in 0..510.
  uint32_t lastPos[511] = {};
  uint32_t src = 0;
  while (text.size() < size) {
    if (in.overrun()) ThrowCorrupt("comment data end early");
    if (text.size() >= 2) {
      // src becomes the position that followed this byte-pair sum last time. While fewer than two
      // bytes exist, src stays 0.
      const size_t h = size_t(uint8_t(text[text.size() - 1])) + uint8_t(text[text.size() - 2]);
      src = lastPos[h];
      lastPos[h] = uint32_t(text.size());
    }
    const int symbol = table.Decode(in);
    if (symbol < 256) {
      text.push_back(char(symbol));
      continue;
    }
    // Symbol 256 copies 2 bytes and 284 copies 30.
    const int count = symbol - 256 + 2;
    if (symbol > 256 + 28) ThrowCorrupt("invalid comment symbol");
    for (int i = 0; i < count; ++i) {
      if (src >= text.size()) ThrowCorrupt("comment copy from beyond the text");
      text.push_back(text[src++]);
    }
  }
  text.resize(size);
  return text;
}

}  // namespace vesk::ace
