// Writes the small pictures: the NFO viewer's scroll arrows (blue for hover,
// red for pressed, on black), the two game tiles and the scroll-bar thumb.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "canvas.h"
#include "palette.h"

namespace {

using namespace datagen;

// Coverage of the up arrow (head and stem) in a 24 x 24 cell, anti-aliased by
// 4 x 4 supersampling.
Field UpArrowMask() {
  Field mask(24, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          float px = x + (sx + 0.5f) / 4, py = y + (sy + 0.5f) / 4;
          bool head = py >= 3 && py <= 13.5f && std::fabs(px - 12) <= (py - 3) * 0.85f + 0.5f;
          bool stem = py > 13 && py <= 21 && px >= 8.5f && px <= 15.5f;
          hits += head || stem;
        }
      mask.at(x, y) = hits / 16.0f;
    }
  return mask;
}

Field FlipVertical(const Field& f) {
  Field out(f.width, f.height);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) out.at(x, y) = f.at(x, f.height - 1 - y);
  return out;
}

Picture Arrow(const Field& mask, Color tint) {
  Field height = InsideDistance(mask);
  for (float& v : height.values) v = std::min(v, 3.0f) / 3.0f;
  height = Blur(height, 1, 1);
  Picture albedo(24, 24, tint);
  ShadeParams shade;
  shade.relief = 3.5f;
  shade.ambient = 0.55f;
  shade.diffuse = 0.6f;
  shade.specular = 0.45f;
  Picture lit = Shade(height, albedo, shade);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) lit.at(x, y) = lit.at(x, y) * mask.at(x, y);  // black stays black
  return lit;
}

// A stone tile: a raised block with bevelled edges and a grainy face.
Picture Tile(Color tint, uint32_t seed) {
  Field height(12, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      float edge = static_cast<float>(std::min(std::min(x, 11 - x), std::min(y, 11 - y)));
      height.at(x, y) = std::min(edge, 2.0f) / 2.0f + 0.12f * Fbm(seed, x * 0.45f, y * 0.45f, 3);
    }
  Picture albedo(12, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) albedo.at(x, y) = tint * (0.85f + 0.3f * Hash01(seed + 7, x, y));
  ShadeParams shade;
  shade.relief = 2.2f;
  shade.ambient = 0.45f;
  shade.diffuse = 0.7f;
  shade.specular = 0.25f;
  return Shade(height, albedo, shade);
}

// The scroll thumb: a brushed steel knob with three grip grooves, sitting in
// the dark scroll groove (its corners show the groove).
Picture ScrollThumb() {
  const int n = 23;
  Field mask(n, n), height(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float c = RoundRectCoverage(x + 0.5f, y + 0.5f, 1, 1, 22, 22, 5);
      mask.at(x, y) = c;
    }
  Field dist = InsideDistance(mask);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float h = std::min(dist.at(x, y), 4.0f) / 4.0f;
      for (int groove : {8, 11, 14})
        if (x >= 6 && x <= 16) h -= 0.35f * std::max(0.0f, 1 - std::fabs(y + 0.5f - groove - 0.5f));
      height.at(x, y) = h;
    }
  Picture albedo(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) albedo.at(x, y) = Rgb8(170, 178, 192) * (0.9f + 0.2f * Fbm(5, x * 0.15f, y * 1.3f, 3));
  ShadeParams shade;
  shade.relief = 3.0f;
  Picture lit = Shade(height, albedo, shade);
  const Color groove = kScrollGroove;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) lit.at(x, y) = Mix(groove, lit.at(x, y), mask.at(x, y));
  return lit;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  const Color blue = Rgb8(60, 120, 255), red = Rgb8(255, 60, 50);
  const Field up = UpArrowMask(), down = FlipVertical(up);
  WriteBmp24(out + "/arrow1a.bmp", Arrow(up, blue));
  WriteBmp24(out + "/arrow1b.bmp", Arrow(up, red));
  WriteBmp24(out + "/arrow2a.bmp", Arrow(down, blue));
  WriteBmp24(out + "/arrow2b.bmp", Arrow(down, red));
  WriteBmp24(out + "/brick.bmp", Tile(Rgb8(70, 170, 70), 11));
  WriteBmp24(out + "/brick1.bmp", Tile(Rgb8(70, 110, 210), 23));
  WriteBmp24(out + "/scroll.bmp", ScrollThumb());
  return 0;
}
