#pragma once

#include "command_line.h"

namespace vesk::ace_tool {

// l: lists the entries the masks select. Returns the exit status.
int RunListCommand(const CommandLine& cl);

// t, x and e: tests or extracts the entries the masks select.
int RunExtractCommand(const CommandLine& cl);

}  // namespace vesk::ace_tool
