#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::ace {

// Compresses an archive or file comment: its length, one literal table and
// every byte as a literal. Comments must be printable ASCII (some readers
// misbehave on bytes of 0x80 and above) and at most 32,767 bytes.
bool EncodeComment(std::string_view text, std::vector<uint8_t>& out, std::string* why = nullptr);

}  // namespace vesk::ace
