// vesk-modgen: writes the demo release's background music as a tracker module.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "demo_song.h"
#include "platform/paths.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::Utf8Arguments(argc, argv);
  // Exactly one argument, the output path, is accepted; any other count prints usage and exits
  // with 2, which is kept apart from the 1 that build or write failures return.
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.mod\n", argv[0]);
    return 2;
  }
  try {
    // The module is built fully in memory before the file is opened, so a build that throws never
    // truncates an existing output file.
    const std::vector<uint8_t> module = modgen::BuildDemoModule();
    std::ofstream out(platform::PathFromUtf8(args[1]), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
    // Closing flushes the buffered bytes first, so the state checked next also catches failures
    // that only show up at flush.
    out.close();
    if (!out) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], args[1].c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
