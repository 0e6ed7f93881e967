// The system's own words for a failed call, as UTF-8.
#pragma once

#include <string>

namespace platform {

#ifdef _WIN32
// The text of a Windows error code (GetLastError), without the closing period.
std::string SystemMessage(unsigned long code);
#endif

}  // namespace platform
