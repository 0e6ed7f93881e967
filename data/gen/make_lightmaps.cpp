// Writes the light maps: five BMP maps (_tmp1 .. _tmp5) and five JPEG maps.
// A light map is the picture of the light's spot, centred on the light
// position: bright in the middle and fading to black before its edges, so that
// no hard border shows when the light moves.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "canvas.h"

namespace {

using namespace datagen;

constexpr float kPi = 3.14159265358979f;

// Polar coordinates of a pixel relative to the map's centre: r is 1 at the
// shorter half-side, a is the angle in radians (0 to the right, counter-clockwise).
using LightFunction = std::function<Color(float r, float a, float u, float v)>;

Picture MakeMap(int w, int h, const LightFunction& f) {
  Picture p(w, h);
  const float cx = w / 2.0f, cy = h / 2.0f, half = std::min(w, h) / 2.0f;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Color sum;
      for (int s = 0; s < 4; ++s) {  // 2 x 2 supersampling keeps thin rays smooth
        float u = (x + 0.25f + 0.5f * (s & 1) - cx) / half, v = (cy - y - 0.25f - 0.5f * (s >> 1)) / half;
        float r = std::sqrt(u * u + v * v), a = std::atan2(v, u);
        float fade = 1 - Smoothstep(0.82f, 0.98f, r);
        sum = sum + f(r, a, u, v) * fade;
      }
      p.at(x, y) = sum * 0.25f;
    }
  return p;
}

float Spot(float r, float radius) { return std::max(0.0f, 1 - (r * r) / (radius * radius)); }

Color Grey(float v) { return {v, v, v}; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];

  // _tmp1: a white spot ringed by rippling cyan and violet halos.
  WriteBmp24(out + "/_tmp1.bmp", MakeMap(421, 421, [](float r, float, float, float) {
               float ring = 0.5f + 0.5f * std::cos(r * 26);
               float core = Spot(r, 0.55f);
               return Color{255 * (core * 0.9f + 0.35f * ring * Spot(r, 0.95f)),
                            255 * (core + 0.25f * ring * Spot(r, 0.9f)),
                            255 * (core * 0.8f + 0.55f * ring * Spot(r, 0.95f))};
             }));
  // _tmp2: light falling through a tall arched window of four panes: warm
  // amber at the top, cooler towards the sill, the glazing bars in shadow.
  WriteBmp24(out + "/_tmp2.bmp", MakeMap(379, 418, [](float, float, float u, float v) {
               const float halfWidth = 0.45f, top = 0.3f, bottom = -0.7f;
               float side = v > top ? std::hypot(u, v - top) : std::fabs(u);  // straight sides, round arch
               float inside = Smoothstep(halfWidth + 0.05f, halfWidth - 0.05f, side);
               inside *= Smoothstep(bottom - 0.05f, bottom + 0.05f, v);
               float bars = Smoothstep(0.02f, 0.05f, std::fabs(u)) * Smoothstep(0.02f, 0.05f, std::fabs(v + 0.15f));
               float glow = Spot(std::hypot(u * 1.2f, (v + 0.1f) * 0.8f), 1.0f) * 0.35f;
               float pane = inside * (0.35f + 0.65f * bars) + glow;
               float t = Clamp01(0.5f + 0.6f * v);
               return Color{255 * std::min(1.0f, pane * (0.75f + 0.35f * t)), 255 * std::min(1.0f, pane * 0.85f),
                            255 * std::min(1.0f, pane * (1.0f - 0.45f * t))};
             }));
  // _tmp3: a four-ray flare around a hot core.
  WriteBmp24(out + "/_tmp3.bmp", MakeMap(349, 304, [](float r, float a, float, float) {
               float rays = std::pow(std::fabs(std::cos(2 * a)), 18.0f) * Spot(r, 1.0f);
               float core = Spot(r, 0.45f);
               float v = std::min(1.0f, core + 0.8f * rays);
               return Color{255 * v, 255 * (0.9f * v), 255 * std::min(1.0f, 0.6f * v + 0.3f * rays)};
             }));
  // _tmp4: three coloured lamps side by side around a white middle.
  WriteBmp24(out + "/_tmp4.bmp", MakeMap(379, 383, [](float r, float, float u, float v) {
               auto lamp = [&](float cx, float cy) { return Spot(std::hypot(u - cx, v - cy), 0.5f); };
               float a = lamp(-0.3f, 0.15f), b = lamp(0.3f, 0.15f), c = lamp(0.0f, -0.3f);
               float w = Spot(r, 0.35f) * 0.5f;
               return Color{255 * std::min(1.0f, a + w + 0.3f * c), 255 * std::min(1.0f, b + w + 0.3f * a),
                            255 * std::min(1.0f, c + w + 0.3f * b)};
             }));
  // _tmp5: a wide, flat lens light with a bright horizon line.
  WriteBmp24(out + "/_tmp5.bmp", MakeMap(401, 291, [](float, float, float u, float v) {
               float e = std::sqrt(u * u * 0.55f + v * v * 1.6f);
               float body = Spot(e, 0.95f);
               float line = std::exp(-v * v * 60) * Spot(std::fabs(u), 1.3f);
               return Color{255 * std::min(1.0f, 0.85f * body + 0.5f * line),
                            255 * std::min(1.0f, 0.8f * body + 0.5f * line),
                            255 * std::min(1.0f, 0.7f * body + 0.6f * line)};
             }));

  // b00m: an explosion: a white-hot centre, orange flames in jagged tongues.
  WriteJpeg(out + "/b00m_light.jpg",
            MakeMap(370, 367,
                    [](float r, float a, float u, float v) {
                      float jag = 0.75f + 0.25f * Fbm(31, std::cos(a) * 3 + 10, std::sin(a) * 3 + 10, 4) +
                                  0.12f * std::cos(a * 9);
                      float fire = Spot(r / jag, 0.95f);
                      float turbulence = 0.7f + 0.3f * Fbm(37, u * 6 + 5, v * 6 + 5, 4);
                      float heat = fire * turbulence;
                      return Color{255 * std::min(1.0f, heat * 1.6f), 255 * std::min(1.0f, heat * heat * 1.4f),
                                   255 * std::min(1.0f, heat * heat * heat * 1.2f)};
                    }),
            false, 90);
  // fan: grey light thrown through a five-bladed fan; spins when animated.
  WriteJpeg(out + "/fan_light.jpg",
            MakeMap(370, 367,
                    [](float r, float a, float, float) {
                      float blade = 0.5f + 0.5f * std::cos(5 * (a + 0.6f * r));
                      float shadow = 0.25f + 0.75f * Smoothstep(0.35f, 0.65f, blade);
                      float hub = Smoothstep(0.16f, 0.1f, r);
                      return Grey(255 * Spot(r, 1.0f) * std::max(shadow, hub));
                    }),
            true, 90);
  // flower: eight soft petals, pink to violet, with a golden heart.
  WriteJpeg(out + "/flower_light.jpg",
            MakeMap(370, 367,
                    [](float r, float a, float, float) {
                      float petal = 0.55f + 0.45f * std::cos(8 * a);
                      float shape = Spot(r / (0.45f + 0.5f * petal), 1.0f);
                      float heart = Spot(r, 0.25f);
                      return Color{255 * std::min(1.0f, shape * 1.1f + heart),
                                   255 * std::min(1.0f, shape * 0.45f + heart * 0.9f),
                                   255 * std::min(1.0f, shape * 0.9f * (1 - heart))};
                    }),
            false, 90);
  // rgb: red, green and blue lamps overlapping into white in the middle.
  WriteJpeg(out + "/rgb_light.jpg",
            MakeMap(321, 298,
                    [](float, float, float u, float v) {
                      auto lamp = [&](float angle) {
                        return Spot(std::hypot(u - 0.28f * std::cos(angle), v - 0.28f * std::sin(angle)), 0.62f);
                      };
                      return Color{255 * std::min(1.0f, 1.3f * lamp(kPi / 2)),
                                   255 * std::min(1.0f, 1.3f * lamp(kPi * 7 / 6)),
                                   255 * std::min(1.0f, 1.3f * lamp(-kPi / 6))};
                    }),
            false, 90);
  // star: a five-pointed golden star glowing white at its core.
  WriteJpeg(
      out + "/star_light.jpg",
      MakeMap(
          370, 367,
          [](float r, float a, float, float) {
            float k = std::fmod(a + kPi / 2 + 10 * kPi, 2 * kPi / 5) - kPi / 5;  // 0 on a point's axis
            float reach = 0.38f + 0.55f * std::pow(std::cos(k * 2.5f), 6.0f);
            float star = Spot(r / reach, 1.0f);
            float glow = Spot(r, 0.9f) * 0.25f;
            float v = std::min(1.0f, star + glow);
            return Color{255 * v, 255 * std::min(1.0f, v * 0.85f + star * 0.1f), 255 * std::min(1.0f, v * v * 0.7f)};
          }),
      false, 90);
  return 0;
}
