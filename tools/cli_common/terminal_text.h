#pragma once

// Text from archives and file systems on the way to a terminal: control
// characters must not reach it raw (an entry name holding ESC sequences could
// retitle the window, clear the screen or worse).

#include <string>
#include <string_view>

namespace vesk::cli {

// Control characters (C0, DEL, C1) and bytes that are not UTF-8 become \xHH
// escapes (\t, \n, \r, \e by name); a backslash becomes "\\" only when
// `doubleBackslash` is set. With `keepLineBreaks`, tabs and line feeds pass
// (comments are multi-line).
std::string Printable(std::string_view text, bool keepLineBreaks = false);

// A stored entry name shown the platform's way: '/' separators, escaped.
std::string DisplayName(std::string_view stored);

}  // namespace vesk::cli
