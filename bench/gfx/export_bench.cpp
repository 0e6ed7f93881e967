// Times the export of the 422 x 384 main window to 0x00RRGGBB rows, for every
// pixel format, against a plain copy of a 32-bit frame of the same size into the
// same output: "export-vs-copy <format>" is the ratio of the two. The sides take
// turns within each round and are measured in processor time of this thread, so
// a busy machine moves the ratio little; each line gives the median of the
// rounds and their spread (min-max).
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "gfx/rgb_export.h"

namespace {

constexpr int32_t kWidth = 422;
constexpr int32_t kHeight = 384;
constexpr int kRounds = 31;
constexpr double kSampleSeconds = 0.002;

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Seconds per call, over `calls` calls.
double PerCall(const std::function<void()>& op, int calls) {
  double start = ThreadSeconds();
  for (int i = 0; i < calls; ++i) op();
  return (ThreadSeconds() - start) / calls;
}

// Calls that make one sample last about kSampleSeconds.
int CallsPerSample(const std::function<void()>& op) {
  op();  // warm the caches
  double once = PerCall(op, 3);
  return std::max(1, int(kSampleSeconds / std::max(once, 1e-9)));
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Comparison {
  double ratio, low, high;  // median and spread of the per-round ratios
  double subjectMs, copyMs;
};

Comparison Compare(const std::function<void()>& subject, const std::function<void()>& copy) {
  int subjectCalls = CallsPerSample(subject), copyCalls = CallsPerSample(copy);
  std::vector<double> ratios, subjectTimes, copyTimes;
  for (int round = 0; round < kRounds; ++round) {
    double s = 0, c = 0;
    if (round % 2 == 0) {
      s = PerCall(subject, subjectCalls);
      c = PerCall(copy, copyCalls);
    } else {
      c = PerCall(copy, copyCalls);
      s = PerCall(subject, subjectCalls);
    }
    ratios.push_back(s / c);
    subjectTimes.push_back(s);
    copyTimes.push_back(c);
  }
  auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
  return {Median(ratios), *low, *high, Median(subjectTimes) * 1e3, Median(copyTimes) * 1e3};
}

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
      Comparison c = Compare([&] { ExportRgb32Using(p.path, s, out.data(), kWidth * 4); }, copy);
      std::printf("%s %s: %.2f (%.2f-%.2f; %.4f ms against %.4f ms)\n", p.label, f.name, c.ratio, c.low, c.high,
                  c.subjectMs, c.copyMs);
    }
  }
  return 0;
}
