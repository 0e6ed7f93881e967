#pragma once

namespace vesk::ace_tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitWarning = 1;  // warnings, or files with errors
inline constexpr int kExitFatal = 2;    // nothing done, or the run stopped

}  // namespace vesk::ace_tool
