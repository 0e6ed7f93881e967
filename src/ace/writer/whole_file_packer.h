#pragma once

// Packs one file held in memory into its entry data: compressed when that
// is smaller, stored otherwise. A pure function of its input and settings,
// so files may be packed on any thread and in any order with the same bytes.

#include <cstdint>
#include <optional>
#include <vector>

#include "ace/format.h"
#include "ace/writer/blocked_encoder.h"

namespace vesk::ace {

struct WholeFileSettings {
  std::optional<Lz77Settings> lz77;  // nullopt: the archive stores everything
  // A one-byte file is coded even though that does not shrink it: a volume
  // that must end inside a file takes the last byte of the data before it
  // along, and stored data of one byte have none to spare.
  bool codeSingleByte = false;
  bool blocked = false;  // method 2 (LZ77 with the filters) rather than 1
};

struct PackedFile {
  Method method = Method::Stored;
  std::vector<uint8_t> bytes;  // the entry's data before encryption
};

PackedFile PackWholeFile(std::vector<uint8_t> input, const WholeFileSettings& settings);

}  // namespace vesk::ace
