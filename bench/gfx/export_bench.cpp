// Times the export of the 422 x 384 main window to 0x00RRGGBB rows, for every
// pixel format, against a plain copy of a 32-bit frame of the same size into the
// same output: "export-vs-copy <format>" is the ratio of the two. The sides take
// turns within each round and are measured in processor time of this thread, so
// a busy machine moves the ratio little; each line gives the median of the
// rounds and their spread (min-max) (bench/common/bench_timing.h).
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_timing.h"
#include "gfx/rgb_export.h"

namespace {

constexpr int32_t kWidth = 422;
constexpr int32_t kHeight = 384;
constexpr int kRounds = 31;
constexpr double kSampleSeconds = 0.002;

struct Format {
  const char* name;
  uint8_t bpp, r, g, b;
};

}  // namespace

int main() {
  const Format formats[] = {{"1", 1, 0, 0, 0},    {"4", 4, 0, 0, 0},   {"8", 8, 0, 0, 0},  {"555", 16, 0, 0, 0},
                            {"565", 16, 5, 6, 5}, {"24", 24, 0, 0, 0}, {"32", 32, 0, 0, 0}};
  TFastDIB frame32;
  frame32.SetSize(kWidth, kHeight, 32);
  std::vector<uint32_t> out(size_t(kWidth) * kHeight);
  auto copy = [&] { std::memcpy(out.data(), frame32.Bits, size_t(frame32.Size)); };
  std::printf("surface %dx%d, processor %s, SSE2 %s; thread processor time, %d rounds, median (min-max)\n", kWidth,
              kHeight, CpuInfo().Vendor.c_str(), CpuInfo().SSE2 ? "yes" : "no", kRounds);
  for (const Format& f : formats) {
    TFastDIB s;
    if (f.r) s.SetSizeEx(kWidth, kHeight, f.bpp, f.r, f.g, f.b);
    else s.SetSize(kWidth, kHeight, f.bpp);
    uint32_t seed = f.bpp;
    for (int32_t i = 0; i < s.Size; ++i) {
      seed = seed * 1103515245u + 12345u;
      s.Bits[i] = uint8_t(seed >> 16);
    }
    const struct {
      const char* label;
      TExportPath path;
    } paths[] = {{"export-plain-vs-copy", TExportPath::Plain},
                 {"export-tables-vs-copy", TExportPath::Tables},
                 {"export-vs-copy", ChosenExportPath()}};
    for (const auto& p : paths) {
      const vesk::bench::Comparison c = vesk::bench::Compare(
          [&] { ExportRgb32Using(p.path, s, out.data(), kWidth * 4); }, copy, kRounds, kSampleSeconds);
      std::printf("%s %s: %s; %.4f ms against %.4f ms\n", p.label, f.name, vesk::bench::Show(c.ratio).c_str(),
                  c.a.median * 1e3, c.b.median * 1e3);
    }
  }
  return 0;
}
