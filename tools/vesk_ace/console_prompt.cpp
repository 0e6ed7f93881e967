/*
 * Shows a prompt on standard error and reads one line from standard input, hiding the typed text
 * while an EchoOff guard is alive.
 */
#include "console_prompt.h"

#include <cstdio>
#include <iostream>

#include "platform/console.h"

namespace vesk::ace_tool {

std::string AskLine(const std::string& prompt, bool hide) {
  std::fprintf(stderr, "%s", prompt.c_str());
  std::fflush(stderr);
  std::string line;
  if (!hide) {
    std::getline(std::cin, line);
    return line;
  }
  const platform::EchoOff quiet;
  std::getline(std::cin, line);
  // The Enter key was not echoed either.
  if (quiet.active()) std::fprintf(stderr, "\n");
  return line;
}

}  // namespace vesk::ace_tool
