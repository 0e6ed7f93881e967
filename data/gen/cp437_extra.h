// Code-page-437 characters that the console font does not carry (or carries in
// a shape that does not suit the 8 x 16 cell), drawn by hand: 16 rows of 8 bits,
// bit 7 is the leftmost pixel.
#pragma once

#include <cstdint>

namespace cp437extra {

// The hand-drawn rows of a code, or nullptr when the console font's glyph is used.
const uint8_t* Glyph(int code);

}  // namespace cp437extra
