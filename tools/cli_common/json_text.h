#pragma once

// Text from archives on the way into JSON: entry names are outside input and
// need not be UTF-8, while a JSON document must be.

#include <string>
#include <string_view>

namespace vesk::cli {

// `text` as a quoted JSON string. Quotes, backslashes and control characters
// (C0, DEL, C1, and U+2028/U+2029, which some parsers take for line ends) are
// \uXXXX or short escapes; a byte that is not part of valid UTF-8 becomes
// U+FFFD, and `replaced` (when given) says whether that happened.
std::string JsonString(std::string_view text, bool* replaced = nullptr);

// The bytes as lowercase hexadecimal digits, two per byte.
std::string HexBytes(std::string_view bytes);

}  // namespace vesk::cli
