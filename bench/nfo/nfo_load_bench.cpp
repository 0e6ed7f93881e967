// Time from a file to the viewer's lines, for an ordinary NFO and for the
// files that must not slow the viewer down: 50 MB of one line, 4 MiB of line
// ends, binary garbage, a large UTF-8 file. Prints the median of 7 loads in
// processor time of this thread (reading the file included), with their
// spread, as `nfo-load <case>: <ms> (<min>-<max>) ms, <lines> lines, +<MiB> MiB
// resident`.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "nfo/nfo_text.h"

namespace fs = std::filesystem;

namespace {

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

struct Case {
  const char* name;
  std::string bytes;  // empty with sparseBytes: a sparse file of zeros
  uintmax_t sparseBytes = 0;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  std::string ordinary;
  for (int i = 0; i < 120; ++i)
    ordinary += "   \xB0\xB1\xB2\xDB line of an ordinary release NFO, number " + std::to_string(i) + "\r\n";
  cases.push_back({"ordinary-120-lines", ordinary});
  cases.push_back({"one-line-50MB", {}, 50'000'000});
  cases.push_back({"line-ends-4MiB", std::string(nfo::kMaxNfoBytes, '\n')});
  std::mt19937 random(7);
  std::string garbage(8u << 20, '\0');
  for (char& b : garbage) b = static_cast<char>(random() & 0xFF);
  cases.push_back({"garbage-8MiB", garbage});
  std::string utf8;
  while (utf8.size() < nfo::kMaxNfoBytes) utf8 += "  ╔═══╗ café ░▒▓█ ☺\t·\n";
  cases.push_back({"utf8-4MiB", utf8});
  return cases;
}

}  // namespace

int main() {
  const fs::path path = fs::temp_directory_path() / ("vesk_nfo_bench_" + std::to_string(::getpid()) + ".nfo");
  for (const Case& c : Cases()) {
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << c.bytes;
    }
    if (c.sparseBytes) fs::resize_file(path, c.sparseBytes);
    std::vector<double> ms;
    int32_t lines = 0;
    long grown = 0;
    for (int round = 0; round < 7; ++round) {
      const long before = ResidentKiB();
      const double start = vesk::bench::ThreadSeconds();
      const nfo::TNfoText text = nfo::LoadNfoFile(path.string());
      const double end = vesk::bench::ThreadSeconds();
      grown = std::max(grown, ResidentKiB() - before);
      lines = text.Count();
      ms.push_back((end - start) * 1e3);
    }
    std::printf("nfo-load %s: %s ms, %d lines, +%.1f MiB resident\n", c.name,
                vesk::bench::Show(vesk::bench::SpreadOf(ms)).c_str(), lines, grown / 1024.0);
  }
  std::error_code ec;
  fs::remove(path, ec);
  return 0;
}
