// Times the surface operations the renderer runs every frame on a 422 x 384
// picture. Each figure is the best of several rounds, so a busy machine inflates
// it less; the speed-up lines compare the two blend paths measured in this run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gfx/blend.h"
#include "gfx/effects.h"
#include "gfx/pixel_convert.h"
#include "gfx/resize.h"

namespace {

constexpr int32_t kWidth = 422;
constexpr int32_t kHeight = 384;
constexpr double kPixels = double(kWidth) * kHeight;

void Fill(TFastDIB& dib, uint32_t seed) {
  for (int32_t i = 0; i < dib.Size; ++i) {
    seed = seed * 1103515245u + 12345u;
    dib.Bits[i] = uint8_t(seed >> 16);
  }
}

// Best time of one call, in nanoseconds per pixel of the picture.
double NsPerPixel(const std::function<void()>& op, double pixels = kPixels) {
  using Clock = std::chrono::steady_clock;
  op();  // warm the caches and the lookup tables' pages
  double best = 1e30;
  for (int round = 0; round < 7; ++round) {
    int calls = 0;
    auto start = Clock::now();
    double elapsed = 0;
    do {
      op();
      ++calls;
      elapsed = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    } while (elapsed < 20e6);
    best = std::min(best, elapsed / calls);
  }
  return best / pixels;
}

void SizeFor(TFastDIB& dib, uint8_t bpp) {
  if (bpp == 16) dib.SetSizeEx(kWidth, kHeight, 16, 5, 6, 5);
  else dib.SetSize(kWidth, kHeight, bpp);
}

}  // namespace

int main() {
  struct Op {
    const char* name;
    TBlendOp op;
  };
  const Op ops[] = {{"avg", TBlendOp::Avg},
                    {"dif", TBlendOp::Dif},
                    {"sub", TBlendOp::Sub},
                    {"add", TBlendOp::Add},
                    {"mul", TBlendOp::Mul}};
  const uint8_t formats[] = {8, 16, 24, 32};
  std::vector<std::string> speedups;

  std::printf("surface %dx%d, processor %s, SSE2 %s\n", kWidth, kHeight, CpuInfo().Vendor.c_str(),
              CpuInfo().SSE2 ? "yes" : "no");
  std::printf("%-8s %5s %14s %14s\n", "blend", "bits", "fast ns/px", "ref ns/px");
  for (uint8_t bpp : formats) {
    TFastDIB dst, src1, src2;
    SizeFor(dst, bpp);
    SizeFor(src1, bpp);
    SizeFor(src2, bpp);
    Fill(src1, 1);
    Fill(src2, 2);
    for (const Op& op : ops) {
      double fast = NsPerPixel([&] { BlendFast(op.op, dst, src1, src2); });
      double reference = NsPerPixel([&] { BlendReference(op.op, dst, src1, src2); });
      std::printf("%-8s %5d %14.3f %14.3f\n", op.name, bpp, fast, reference);
      char line[96];
      std::snprintf(line, sizeof line, "blend-speedup %s %d: %.2f", op.name, bpp, reference / fast);
      speedups.push_back(line);
    }
  }

  TFastDIB rgb, w565, small, rotated;
  rgb.SetSize(kWidth, kHeight, 24);
  Fill(rgb, 3);
  SizeFor(w565, 16);
  std::printf("%-28s %10.3f ns/px\n", "ConvertCopy 24 -> 565", NsPerPixel([&] { ConvertCopy(rgb, w565); }));
  std::printf("%-28s %10.3f ns/px\n", "ConvertCopy 565 -> 24", NsPerPixel([&] { ConvertCopy(w565, rgb); }));
  for (uint8_t bpp : formats) {
    TFastDIB src;
    SizeFor(src, bpp);
    Fill(src, 4);
    if (bpp == 16) small.SetSizeEx(105, 105, 16, 5, 6, 5);
    else small.SetSize(105, 105, bpp);
    std::printf("SmoothResize to 105x105 %2d  %10.3f ns/px (of the output)\n", bpp,
                NsPerPixel([&] { SmoothResize(src, small); }, 105.0 * 105.0));
    RotateSize(src, rotated, 30);
    std::printf("Rotate 30 degrees %2d        %10.3f ns/px (of the output)\n", bpp,
                NsPerPixel([&] { Rotate(src, rotated, false, 30); }, double(rotated.Width) * rotated.AbsHeight));
  }
  for (const std::string& line : speedups) std::printf("%s\n", line.c_str());
  return 0;
}
