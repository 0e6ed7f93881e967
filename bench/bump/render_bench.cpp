// Frame cost of the renderer against a copy floor: for each render format and
// blend mode, 422 x 384 frames of the intro picture under a 500-pixel spot (in
// the frame's format, and grey), with the light moving over the picture. The
// floor reads the same inputs (slope, displaced light pixel, picture) and
// writes the same frame, with the least work per pixel.
//   render-vs-floor <format> <mode>: <render time / floor time>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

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

template <class Fn>
double BestNanosPerFrame(Fn&& frame, int frames) {
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) frame(i);
    const auto stop = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::nano>(stop - start).count() / frames);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const EmbeddedFile* file = FindEmbeddedFile("m00.bmp");
  TFastDIB source;
  if (!file || !source.LoadFromMemory(file->bytes.data(), file->bytes.size())) {
    std::fprintf(stderr, "the intro picture is missing\n");
    return 1;
  }
  TFastDIB bump;
  Emboss(source, bump);
  const int w = source.Width, h = source.AbsHeight;
  std::printf("frames of %d x %d, best of 5 rounds of %d frames\n", w, h, frames);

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
      const double floor =
          BestNanosPerFrame([&](int i) { CopyFloorFrame(frame, image, bump, light, x(i), y(i)); }, frames);
      for (int mode = 0; mode < 7; ++mode) {
        const double render =
            BestNanosPerFrame([&](int i) { ComposeFrame(frame, image, bump, light, x(i), y(i), mode); }, frames);
        std::printf("render-vs-floor %s %s%s: %.2f  (%.0f fps, floor %.0f fps)\n", f.name, kModes[mode],
                    greyLight ? " grey-light" : "", render / floor, 1e9 / render, 1e9 / floor);
      }
    }
  }
  return 0;
}
