// Small picture toolkit shared by the data generators: float pictures and
// height fields, deterministic noise, and writers for 24-bit BMP and JPEG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

struct Color {
  float r = 0, g = 0, b = 0;
};

inline Color operator*(Color c, float k) { return {c.r * k, c.g * k, c.b * k}; }
inline Color operator*(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Color operator+(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Color Mix(Color a, Color b, float t);
Color Rgb8(int r, int g, int b);

// A picture stored top row first; values are 0..255 per channel (not clamped
// until written, so intermediate results may overshoot).
struct Picture {
  int width = 0, height = 0;
  std::vector<Color> pixels;

  Picture() = default;
  Picture(int w, int h, Color fill = {});
  Color& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Color& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A scalar field (heights, masks, coverage), top row first.
struct Field {
  int width = 0, height = 0;
  std::vector<float> values;

  Field() = default;
  Field(int w, int h, float fill = 0);
  float& at(int x, int y) { return values[static_cast<size_t>(y) * width + x]; }
  float at(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // Reads with the coordinates clamped to the edge.
  float Clamped(int x, int y) const;
  float Sample(float x, float y) const;  // bilinear, clamped
};

// Deterministic lattice noise in 0..1; the same seed always gives the same field.
float Hash01(uint32_t seed, int x, int y);
float ValueNoise(uint32_t seed, float x, float y);
float Fbm(uint32_t seed, float x, float y, int octaves, float gain = 0.5f);

// Box blur with the given radius, repeated; three passes approximate a Gaussian.
Field Blur(const Field& f, int radius, int passes = 3);
// Distance in pixels from each inside pixel (mask > 0.5) to the nearest outside one.
Field InsideDistance(const Field& mask);
float Smoothstep(float e0, float e1, float x);
float Clamp01(float v);

// Anti-aliased coverage of a rounded rectangle (corner radius r) at pixel centre.
float RoundRectCoverage(float px, float py, float x0, float y0, float x1, float y1, float r);

// Text rendered with FreeType into a coverage field (0..1) at pixel size `size`,
// with the baseline's left end at (x, baseline). Returns the advance in pixels.
float RenderText(Field& target, const std::string& fontFile, const std::string& text, int size, float x, float baseline,
                 float tracking = 0);
float MeasureText(const std::string& fontFile, const std::string& text, int size, float tracking = 0);

// Bakes light into a picture: each pixel's albedo lit from the upper left by the
// slope of `height` (scaled by `relief`), with a soft highlight.
struct ShadeParams {
  float relief = 4.0f;
  float ambient = 0.35f;
  float diffuse = 0.75f;
  float specular = 0.35f;
  float shininess = 24.0f;
};
Picture Shade(const Field& height, const Picture& albedo, const ShadeParams& params);

void WriteBmp24(const std::string& path, const Picture& picture);
// Writes a baseline JPEG; grey stores one channel (the mean of r, g, b).
void WriteJpeg(const std::string& path, const Picture& picture, bool grey, int quality);
void WriteText(const std::string& path, const std::string& text);

}  // namespace datagen
