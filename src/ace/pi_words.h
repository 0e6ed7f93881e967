// The fractional hexadecimal digits of pi, 32 bits a word: the cipher's initial tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk::ace {

// 18 words for the subkeys, then four boxes of 256.
inline constexpr size_t kPiWordCount = 18 + 4 * 256;

// The digits as a table: computing them costs tens of milliseconds of a program's
// start, so they are written out once (pi_words.cpp).
extern const std::array<uint32_t, kPiWordCount> kPiWords;

// The first `count` words computed from Machin's formula; the reference the table is
// checked against.
std::vector<uint32_t> ComputePiWords(size_t count);

}  // namespace vesk::ace
