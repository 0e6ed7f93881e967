// Times the surface operations the renderer runs every frame on a 422 x 384
// picture, in processor time of this thread: each figure is the median of its
// rounds with their spread (min-max). The speed-up lines time the two blend
// paths in turns within each round (bench/common/bench_timing.h).
#include <cstdio>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "gfx/blend.h"
#include "gfx/effects.h"
#include "gfx/pixel_convert.h"
#include "gfx/resize.h"

namespace {

constexpr int32_t kWidth = 422;
constexpr int32_t kHeight = 384;
// Divisor for the per-pixel figures: 422 x 384 = 162,048, unless a call passes its own pixel
// count.
constexpr double kPixels = double(kWidth) * kHeight;

// Fills each byte with bits 16..23 of a linear congruential sequence, so a seed always gives the
// same bytes.
void Fill(TFastDIB& dib, uint32_t seed) {
  for (int32_t i = 0; i < dib.Size; ++i) {
    seed = seed * 1103515245u + 12345u;
    dib.Bits[i] = uint8_t(seed >> 16);
  }
}

// Each sample lasts about 20 ms of thread time, and each figure is the median of 7 samples.
constexpr int kRounds = 7;
constexpr double kSampleSeconds = 0.02;

// Nanoseconds per pixel of the picture, per round.
template <class Op>
vesk::bench::Spread NsPerPixel(Op&& op, double pixels = kPixels) {
  // Seconds per call times 1e9 / pixels: 0.0001 s per call over 162,048 pixels is about 0.617
  // ns/px.
  return vesk::bench::Time(op, kRounds, kSampleSeconds).Scaled(1e9 / pixels);
}

std::string Ns(const vesk::bench::Spread& s) { return vesk::bench::Show(s, "%.3f"); }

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
  std::printf("thread processor time, %d rounds, median (min-max)\n", kRounds);
  std::printf("%-8s %5s %26s %26s\n", "blend", "bits", "fast ns/px", "ref ns/px");
  for (uint8_t bpp : formats) {
    TFastDIB dst, src1, src2;
    SizeFor(dst, bpp);
    SizeFor(src1, bpp);
    SizeFor(src2, bpp);
    Fill(src1, 1);
    Fill(src2, 2);
    for (const Op& op : ops) {
      // The reference is side a and the fast blend side b, so the ratio is reference time over
      // fast time, and above 1 means the fast path wins. The row below therefore prints b under
      // the fast column.
      const vesk::bench::Comparison c =
          vesk::bench::Compare([&] { BlendReference(op.op, dst, src1, src2); },
                               [&] { BlendFast(op.op, dst, src1, src2); }, kRounds, kSampleSeconds);
      std::printf("%-8s %5d %26s %26s\n", op.name, bpp, Ns(c.b.Scaled(1e9 / kPixels)).c_str(),
                  Ns(c.a.Scaled(1e9 / kPixels)).c_str());
      char line[96];
      // Kept aside and printed after all the other tables.
      std::snprintf(line, sizeof line, "blend-speedup %s %d: %s", op.name, bpp, vesk::bench::Show(c.ratio).c_str());
      speedups.push_back(line);
    }
  }

  TFastDIB rgb, w565, small, rotated;
  rgb.SetSize(kWidth, kHeight, 24);
  Fill(rgb, 3);
  SizeFor(w565, 16);
  // Both conversions share rgb and w565, so the second reads what the first left in w565.
  std::printf("%-28s %s ns/px\n", "ConvertCopy 24 -> 565", Ns(NsPerPixel([&] { ConvertCopy(rgb, w565); })).c_str());
  std::printf("%-28s %s ns/px\n", "ConvertCopy 565 -> 24", Ns(NsPerPixel([&] { ConvertCopy(w565, rgb); })).c_str());
  for (uint8_t bpp : formats) {
    TFastDIB src;
    SizeFor(src, bpp);
    Fill(src, 4);
    // small takes the source's depth and 5-6-5 layout.
    if (bpp == 16) small.SetSizeEx(105, 105, 16, 5, 6, 5);
    else small.SetSize(105, 105, bpp);
    std::printf("SmoothResize to 105x105 %2d  %s ns/px (of the output)\n", bpp,
                Ns(NsPerPixel([&] { SmoothResize(src, small); }, 105.0 * 105.0)).c_str());
    // The figure divides by the rotated output's area, not the source's.
    RotateSize(src, rotated, 30);
    std::printf(
        "Rotate 30 degrees %2d        %s ns/px (of the output)\n", bpp,
        Ns(NsPerPixel([&] { Rotate(src, rotated, false, 30); }, double(rotated.Width) * rotated.AbsHeight)).c_str());
  }
  for (const std::string& line : speedups) std::printf("%s\n", line.c_str());
  return 0;
}
