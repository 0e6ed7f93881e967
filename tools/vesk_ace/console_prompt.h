#pragma once

#include <string>

namespace vesk::ace_tool {

// Asks on standard error and reads one line from standard input. With `hide`
// on a terminal the typed text is not echoed; a signal meanwhile gives the
// terminal its echo back (platform/console.h).
std::string AskLine(const std::string& prompt, bool hide = false);

}  // namespace vesk::ace_tool
