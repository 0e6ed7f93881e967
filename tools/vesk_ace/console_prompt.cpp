#include "console_prompt.h"

#include <termios.h>
#include <unistd.h>
#include <cstdio>
#include <iostream>

#include "signal_cleanup.h"

namespace vesk::ace_tool {

std::string AskLine(const std::string& prompt, bool hide) {
  std::fprintf(stderr, "%s", prompt.c_str());
  std::fflush(stderr);
  termios old{};
  const bool quiet = hide && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
  if (quiet) {
    cli::RememberTerminal(STDIN_FILENO, old);
    termios noEcho = old;
    noEcho.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &noEcho);
  }
  std::string line;
  std::getline(std::cin, line);
  if (quiet) {
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    cli::ForgetTerminal();
    std::fprintf(stderr, "\n");
  }
  return line;
}

}  // namespace vesk::ace_tool
