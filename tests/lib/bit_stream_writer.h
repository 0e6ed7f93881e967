#pragma once

// Writes method-2 bit streams by hand for tests and fuzz targets: raw bits in the
// format's 32-bit little-endian words, Huffman width tables (base 0, modulus max+1,
// flat auxiliary code) and symbols of a table.

#include "ace/huffman.h"

#include <cstdint>
#include <vector>

namespace vesk::ace::test {

class BitStreamWriter {
 public:
  void Bits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      word_ = (word_ << 1) | ((value >> i) & 1);
      if (++filled_ == 32) {
        for (int k = 0; k < 4; ++k) out_.push_back(uint8_t(word_ >> (8 * k)));
        word_ = 0;
        filled_ = 0;
      }
    }
  }
  void Table(const std::vector<uint8_t>& widths) {
    int maxWidth = 0;
    for (uint8_t w : widths) maxWidth = w > maxWidth ? w : maxWidth;
    const int modulus = maxWidth + 1;
    Bits(uint32_t(widths.size() - 1), 9);
    Bits(0, 4);  // base
    Bits(uint32_t(modulus), 4);
    std::vector<uint8_t> auxWidths(size_t(modulus) + 1, 4);
    for (uint8_t w : auxWidths) Bits(w, 3);
    HuffmanDecodeTable aux;
    aux.BuildFromWidths(auxWidths, 7);
    int previous = 0;
    for (uint8_t w : widths) {
      Symbol(aux, (w - previous + modulus) % modulus);
      previous = w;
    }
  }
  // False when the table has no code for the symbol (nothing is written).
  bool Symbol(const HuffmanDecodeTable& table, int symbol) {
    for (const auto& c : table.codes())
      if (c.symbol == symbol) {
        Bits(c.bits, c.width);
        return true;
      }
    return false;
  }
  std::vector<uint8_t> Finish() {
    while (filled_ != 0) Bits(0, 1);
    return out_;
  }

 private:
  uint32_t word_ = 0;
  int filled_ = 0;
  std::vector<uint8_t> out_;
};

}  // namespace vesk::ace::test
