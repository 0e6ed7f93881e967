// vesk-demo-files: writes the files of the demo release (see demo_files.h).
//   vesk-demo-files OUTDIR [--asset-kib N]   write app/, crack/ and vesk.nfo into OUTDIR
//   vesk-demo-files --info                   print name=, folder=, archive=, intro= lines
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "demo_files.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vesk-demo-files OUTDIR [--asset-kib N]\n"
               "       vesk-demo-files --info\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vesk::demo;
  if (argc == 2 && std::string(argv[1]) == "--info") {
    std::printf("name=%s\nfolder=%s\narchive=%s\nintro=%s\n", kReleaseName, kAppFolder, kArchiveName, kIntroText);
    return 0;
  }
  if (argc != 2 && argc != 4) return Usage();
  DemoOptions options;
  if (argc == 4) {
    if (std::string(argv[2]) != "--asset-kib") return Usage();
    char* end = nullptr;
    const unsigned long kib = std::strtoul(argv[3], &end, 10);
    if (end == argv[3] || *end != '\0' || kib == 0 || kib > 4u * 1024 * 1024) {
      std::fprintf(stderr, "vesk-demo-files: bad asset size '%s'\n", argv[3]);
      return 2;
    }
    options.assetKiB = static_cast<uint32_t>(kib);
  }
  try {
    WriteDemoFiles(platform::PathFromUtf8(platform::Utf8Arguments(argc, argv)[1]), options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vesk-demo-files: %s\n", e.what());
    return 1;
  }
  return 0;
}
