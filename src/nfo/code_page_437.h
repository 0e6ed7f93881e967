// Code page 437, the character set of the console font: what each of its 256
// codes shows as a Unicode character, and the way back for text written by a
// modern editor.
#pragma once

#include <cstdint>

namespace nfo {

// The Unicode character that code page 437 code `Code` shows. Codes 1..31 and
// 127 are the font's symbols (smileys, card suits, arrows, the house), not
// control characters; code 0 is U+0000.
char32_t UnicodeFromCp437(uint8_t Code);

// The code that shows `Character`, or '?' when the font has no glyph for it.
// U+0000..U+007F keep their value (control characters included), so ASCII
// text reads the same either way; a few look-alikes (Greek small beta, micro
// sign, ohm sign, n-ary sum, element of) share a glyph with the letter they
// resemble.
uint8_t Cp437FromUnicode(char32_t Character);

inline constexpr uint8_t kNoGlyph = '?';

}  // namespace nfo
