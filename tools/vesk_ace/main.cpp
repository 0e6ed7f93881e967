// vesk-ace: create, list, test and extract ACE archives, and stream their files.

#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "create_command.h"
#include "exit_status.h"
#include "extract_command.h"
#include "signal_cleanup.h"
#include "terminal_text.h"
#include "platform/console.h"
#include "platform/process.h"

#ifndef VESK_VERSION
#define VESK_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  using namespace vesk::ace_tool;
  vesk::cli::CleanUpOnTerminationSignals();
  platform::UseUtf8Console();

  std::string error;
  const std::vector<std::string> arguments = platform::Utf8Arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& a : arguments) pointers.push_back(a.c_str());
  const std::optional<CommandLine> cl = ParseCommandLine(int(pointers.size()), pointers.data(), error);
  if (!cl) {
    std::fprintf(stderr, "vesk-ace: %s\n(vesk-ace --help shows the usage)\n", vesk::cli::Printable(error).c_str());
    return kExitFatal;
  }
  if (cl->command == 'p') {
    // File data, not lines: whole blocks, bytes as they are.
    platform::BinaryStandardOutput();
    std::setvbuf(stdout, nullptr, _IOFBF, 64 * 1024);
  } else {
    // Lines reach a pipe as they are printed, not in blocks at exit.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
  }
  if (cl->help) {
    std::fputs(UsageText(), stdout);
    return kExitOk;
  }
  if (cl->version) {
    std::printf("vesk-ace %s\n", VESK_VERSION);
    return kExitOk;
  }
  switch (cl->command) {
    case 'a': return RunCreateCommand(*cl);
    case 'l':
    case 'v': return RunListCommand(*cl);
    default: return RunExtractCommand(*cl);
  }
}
