#pragma once

#include "command_line.h"

namespace vesk::ace_tool {

// a: adds files and folders to an archive (creating it, or adding to the
// existing one). Returns the exit status.
int RunCreateCommand(const CommandLine& cl);

}  // namespace vesk::ace_tool
