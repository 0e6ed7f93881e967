#pragma once

// Builds the start of a method-2 stream that switches straight into one
// block mode, so the fuzzer's bytes land in that mode's decoder.

#include "../../lib/bit_stream_writer.h"
#include "ace/huffman.h"

#include <cstdint>
#include <vector>

namespace vesk::ace::fuzz {

using BitWriter = test::BitStreamWriter;

// One LZ77 block of a single symbol, the switch into `mode`; the fuzzer's
// bytes follow bit for bit (mode parameters included).
inline std::vector<uint8_t> ModeStream(int mode, const uint8_t* data, size_t size) {
  BitWriter w;
  std::vector<uint8_t> main(284, 0);
  main[0] = 1;
  main[283] = 1;
  HuffmanDecodeTable table;
  table.BuildFromWidths(main, 11);
  w.Table(main);
  w.Table({1, 1});
  w.Bits(1, 15);
  w.Symbol(table, 283);
  w.Bits(uint32_t(mode), 8);
  for (size_t i = 0; i < size; ++i) w.Bits(data[i], 8);
  return w.Finish();
}

}  // namespace vesk::ace::fuzz
