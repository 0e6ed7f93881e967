// Frame cost of the renderer against a copy floor: for each render format and
// blend mode, 422 x 384 frames of the intro picture under a 500-pixel spot (in
// the frame's format, and grey), with the light moving over the picture. The
// floor reads the same inputs (slope, displaced light pixel, picture) and
// writes the same frame, with the least work per pixel.
//   render-vs-floor <format> <mode>: <render time / floor time> (<min>-<max>)
// Render and floor take turns in each round, timed in processor time of this
// thread (bench/common/bench_timing.h); the ratio is the median round's.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench_timing.h"
#include "bump/bump_render.h"
#include "data/embedded_files.h"
#include "gfx/effects.h"
#include "gfx/pixel_convert.h"

namespace {

struct Format {
  const char* name;
  uint8_t bpp, r, g, b;
};
const Format kFormats[] = {{"16-555", 16, 5, 5, 5}, {"16-565", 16, 5, 6, 5}, {"24", 24, 0, 0, 0}, {"32", 32, 0, 0, 0}};
const char* const kModes[] = {"Multiply", "Average", "Add", "Difference", "Subtract", "Inverse", "None"};

void SizeAs(TFastDIB& s, const Format& f, int w, int h) {
  if (f.bpp == 16) s.SetSizeEx(w, h, 16, f.r, f.g, f.b);
  else s.SetSize(w, h, f.bpp);
}

// Slopes of the picture's grey levels, as the settings window embosses them.
void Emboss(const TFastDIB& picture, TFastDIB& bump) {
  TFastDIB grey;
  GrayScale(picture, grey);
  const int w = grey.Width, h = grey.AbsHeight;
  bump.SetSize(w, h, 16);
  for (int r = 1; r <= h - 3; ++r)
    for (int c = 1; c <= w - 3; ++c) {
      const uint8_t dx = uint8_t(grey.Pixels8[r + 1][c] - grey.Pixels8[r + 1][c + 2]);
      const uint8_t dy = uint8_t(grey.Pixels8[r][c + 1] - grey.Pixels8[r + 2][c + 1]);
      bump.Pixels16[r][c] = uint16_t(dx | (dy << 8));
    }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  constexpr double kSampleSeconds = 0.02;
  const EmbeddedFile* file = FindEmbeddedFile("m00.bmp");
  TFastDIB source;
  if (!file || !source.LoadFromMemory(file->bytes.data(), file->bytes.size())) {
    std::fprintf(stderr, "the intro picture is missing\n");
    return 1;
  }
  TFastDIB bump;
  Emboss(source, bump);
  const int w = source.Width, h = source.AbsHeight;
  std::printf("frames of %d x %d; thread processor time, %d rounds, median (min-max)\n", w, h, rounds);

  for (bool greyLight : {false, true}) {
    for (const Format& f : kFormats) {
      TFastDIB image, light, frame;
      SizeAs(image, f, w, h);
      ConvertCopy(source, image);
      if (greyLight) light.SetSize(500, 500, 8);
      else SizeAs(light, f, 500, 500);
      SpotLight(light, 500);
      frame.MakeCopy(image, false);
      // The light circles the picture's centre.
      auto x = [&](int i) { return w / 2 + (i * 7) % 160 - 80; };
      auto y = [&](int i) { return h / 2 + (i * 5) % 120 - 60; };
      int floorFrame = 0, renderFrame = 0;
      for (int mode = 0; mode < 7; ++mode) {
        const vesk::bench::Comparison c = vesk::bench::Compare(
            [&] {
              ComposeFrame(frame, image, bump, light, x(renderFrame), y(renderFrame), mode);
              ++renderFrame;
            },
            [&] {
              CopyFloorFrame(frame, image, bump, light, x(floorFrame), y(floorFrame));
              ++floorFrame;
            },
            rounds, kSampleSeconds);
        std::printf("render-vs-floor %s %s%s: %s  (%.0f fps, floor %.0f fps)\n", f.name, kModes[mode],
                    greyLight ? " grey-light" : "", vesk::bench::Show(c.ratio).c_str(), 1 / c.a.median, 1 / c.b.median);
      }
    }
  }
  return 0;
}
