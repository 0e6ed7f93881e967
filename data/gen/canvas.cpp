/*
 * Implements the picture toolkit for the data generators: colour arithmetic, float pictures and
 * scalar fields, hashed lattice noise summed over octaves, a separable box blur, a chamfer
 * distance transform, rounded-rectangle coverage, FreeType text drawn into coverage fields, light
 * baked from a height field, and writers for BMP, JPEG and text files. Pictures and fields are
 * row-major with the top row first, and Clamped and Sample repeat the border when reading past an
 * edge. Values stay floats until ToByte rounds and clamps them on writing. Each writer builds its
 * bytes in memory and hands them to WriteBytes, which throws when the file cannot be written.
 */
#include "canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace datagen {

// Linear blend per channel with no clamp: t = 0 gives a, t = 1 gives b, and Mix of 0 and 200 at t
// = 0.25 gives 50.
Color Mix(Color a, Color b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

Color Rgb8(int r, int g, int b) { return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)}; }

// The pixel count is formed in size_t, so w * h is not computed in int.
Picture::Picture(int w, int h, Color fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

Field::Field(int w, int h, float fill) : width(w), height(h), values(static_cast<size_t>(w) * h, fill) {}

// Needs a field of at least 1 x 1, since the clamp range is 0..width-1 and 0..height-1.
float Field::Clamped(int x, int y) const {
  x = std::clamp(x, 0, width - 1);
  y = std::clamp(y, 0, height - 1);
  return at(x, y);
}

float Field::Sample(float x, float y) const {
  int x0 = static_cast<int>(std::floor(x));
  int y0 = static_cast<int>(std::floor(y));
  float fx = x - x0, fy = y - y0;
  float a = Clamped(x0, y0), b = Clamped(x0 + 1, y0);
  float c = Clamped(x0, y0 + 1), d = Clamped(x0 + 1, y0 + 1);
  return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Mixes seed, x and y with multiplies, a rotate and xor-shifts, then divides the top 24 bits by
// 2^24, so the result lies in [0, 1) and fits a float exactly.
float Hash01(uint32_t seed, int x, int y) {
  uint32_t h = seed * 0x9E3779B1u;
  h ^= static_cast<uint32_t>(x) * 0x85EBCA77u;
  h = (h << 13) | (h >> 19);
  h ^= static_cast<uint32_t>(y) * 0xC2B2AE3Du;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return static_cast<float>(h >> 8) / static_cast<float>(1u << 24);
}

// Blends the hashes at the four lattice corners with weights eased by 3t^2 - 2t^3, whose slope is
// zero at the corners, so cells join without creases; at integer coordinates it returns that
// point's Hash01.
float ValueNoise(uint32_t seed, float x, float y) {
  int x0 = static_cast<int>(std::floor(x));
  int y0 = static_cast<int>(std::floor(y));
  float fx = x - x0, fy = y - y0;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = Hash01(seed, x0, y0), b = Hash01(seed, x0 + 1, y0);
  float c = Hash01(seed, x0, y0 + 1), d = Hash01(seed, x0 + 1, y0 + 1);
  return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Each octave uses a seed 977 further on, 2.03 times the frequency and gain times the amplitude;
// dividing by the summed amplitudes keeps the result in 0..1. With three octaves and gain 0.5 the
// divisor is 1.75. Needs at least one octave, since with none sum and norm are both 0.
float Fbm(uint32_t seed, float x, float y, int octaves, float gain) {
  float sum = 0, amplitude = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += ValueNoise(seed + 977u * i, x, y) * amplitude;
    norm += amplitude;
    amplitude *= gain;
    x *= 2.03f;
    y *= 2.03f;
  }
  return sum / norm;
}

namespace {

// Running mean over a window of 2 * radius + 1: each step adds the pixel entering on the right and
// drops the one leaving on the left, so the cost per pixel does not grow with the radius. Clamped
// reads count border pixels more than once: with radius 1, x = 0 averages pixels 0, 0 and 1.
void BlurRows(const Field& src, Field& dst, int radius) {
  for (int y = 0; y < src.height; ++y) {
    float sum = 0;
    for (int x = -radius; x <= radius; ++x) sum += src.Clamped(x, y);
    for (int x = 0; x < src.width; ++x) {
      dst.at(x, y) = sum / (2 * radius + 1);
      sum += src.Clamped(x + radius + 1, y) - src.Clamped(x - radius, y);
    }
  }
}

// The same running mean along columns; Blur feeds it the output of BlurRows.
void BlurColumns(const Field& src, Field& dst, int radius) {
  for (int x = 0; x < src.width; ++x) {
    float sum = 0;
    for (int y = -radius; y <= radius; ++y) sum += src.Clamped(x, y);
    for (int y = 0; y < src.height; ++y) {
      dst.at(x, y) = sum / (2 * radius + 1);
      sum += src.Clamped(x, y + radius + 1) - src.Clamped(x, y - radius);
    }
  }
}

}  // namespace

// A radius of 0 or less returns an unchanged copy. Each pass blurs rows from a into b, then
// columns from b back into a, so a holds the result after any number of passes.
Field Blur(const Field& f, int radius, int passes) {
  if (radius <= 0) return f;
  Field a = f, b(f.width, f.height);
  for (int i = 0; i < passes; ++i) {
    BlurRows(a, b, radius);
    BlurColumns(b, a, radius);
  }
  return a;
}

Field InsideDistance(const Field& mask) {
  // Two-pass chamfer distance (weights 1 and sqrt 2): good enough for bevels.
  const float big = 1e6f, diag = 1.41421356f;
  Field d(mask.width, mask.height);
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) d.at(x, y) = mask.at(x, y) > 0.5f ? big : 0.0f;
  auto get = [&](int x, int y) { return d.Contains(x, y) ? d.at(x, y) : 0.0f; };
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) {
      if (d.at(x, y) == 0) continue;
      float v = d.at(x, y);
      v = std::min(v, get(x - 1, y) + 1);
      v = std::min(v, get(x, y - 1) + 1);
      v = std::min(v, get(x - 1, y - 1) + diag);
      v = std::min(v, get(x + 1, y - 1) + diag);
      d.at(x, y) = v;
    }
  for (int y = d.height - 1; y >= 0; --y)
    for (int x = d.width - 1; x >= 0; --x) {
      if (d.at(x, y) == 0) continue;
      float v = d.at(x, y);
      v = std::min(v, get(x + 1, y) + 1);
      v = std::min(v, get(x, y + 1) + 1);
      v = std::min(v, get(x + 1, y + 1) + diag);
      v = std::min(v, get(x - 1, y + 1) + diag);
      d.at(x, y) = v;
    }
  return d;
}

// With e0 = 0 and e1 = 10, x = 5 gives 0.5 and x = 2.5 gives t = 0.25, so 0.0625 * 2.5 = 0.15625.
float Smoothstep(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Signed distance to a box whose half-sizes are shrunk by r, minus r, then mapped so a pixel
// centre exactly on the edge gets 0.5 and one half a pixel inside gets 1. For the box 0..10 with r
// = 2 and the point (5, 5): hx = 3, qx = qy = -3, and dist = -5, so the coverage is 1.
float RoundRectCoverage(float px, float py, float x0, float y0, float x1, float y1, float r) {
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  float hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
  float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
  float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  float inside = std::min(std::max(qx, qy), 0.0f);
  float dist = outside + inside - r;  // signed distance, negative inside
  return Clamp01(0.5f - dist);
}

namespace {

// Holds the FreeType library and one face at a pixel size; the constructor throws if either cannot
// be made, and copying is deleted so that each handle is released once, the face before the
// library.
struct FontFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FontFace(const std::string& file, int size) {
    if (FT_Init_FreeType(&library)) throw std::runtime_error("FreeType init failed");
    if (FT_New_Face(library, file.c_str(), 0, &face)) throw std::runtime_error("cannot open font " + file);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
  }
  ~FontFace() {
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;
};

}  // namespace

// Opens the font again on each call and treats each byte as a character code, with no UTF-8
// decoding. Characters that fail to load are skipped without moving the pen. Glyph pixels are
// placed by bitmap_left and bitmap_top from the rounded pen and baseline, and those outside the
// target are dropped. Taking the maximum keeps overlapping glyphs from going above 1. Advances are
// in 1/64 pixel, and the returned width includes the tracking after the last glyph.
float RenderText(Field& target, const std::string& fontFile, const std::string& text, int size, float x, float baseline,
                 float tracking) {
  FontFace font(fontFile, size);
  float pen = x;
  for (unsigned char ch : text) {
    if (FT_Load_Char(font.face, ch, FT_LOAD_RENDER)) continue;
    FT_GlyphSlot slot = font.face->glyph;
    int left = static_cast<int>(std::lround(pen)) + slot->bitmap_left;
    int top = static_cast<int>(std::lround(baseline)) - slot->bitmap_top;
    for (unsigned row = 0; row < slot->bitmap.rows; ++row)
      for (unsigned col = 0; col < slot->bitmap.width; ++col) {
        int tx = left + static_cast<int>(col), ty = top + static_cast<int>(row);
        if (!target.Contains(tx, ty)) continue;
        float v = slot->bitmap.buffer[row * slot->bitmap.pitch + col] / 255.0f;
        target.at(tx, ty) = std::max(target.at(tx, ty), v);
      }
    pen += slot->advance.x / 64.0f + tracking;
  }
  return pen - x;
}

// Sums advances and tracking just as RenderText does, without drawing anything.
float MeasureText(const std::string& fontFile, const std::string& text, int size, float tracking) {
  FontFace font(fontFile, size);
  float pen = 0;
  for (unsigned char ch : text) {
    if (FT_Load_Char(font.face, ch, FT_LOAD_DEFAULT)) continue;
    pen += font.face->glyph->advance.x / 64.0f + tracking;
  }
  return pen;
}

// The slope comes from central differences scaled by relief, and the normal (-gx, -gy, 1) is
// normalised. Diffuse light is its dot product with the light direction, and the highlight uses
// the half vector between the light and a viewer straight above. The highlight is added equally to
// all three channels. A flat pixel of albedo 200 gets diffuse 0.58 and k = 0.785, plus a highlight
// of about 5.3, so about 162. The albedo must be at least as large as the height field, and
// results above 255 are clamped only on writing.
Picture Shade(const Field& height, const Picture& albedo, const ShadeParams& params) {
  Picture out(height.width, height.height);
  const float lx = -0.55f, ly = -0.6f, lz = 0.58f;  // from the upper left, normalised below
  const float ln = std::sqrt(lx * lx + ly * ly + lz * lz);
  const float hx = lx / ln, hy = ly / ln, hz = lz / ln + 1;  // half vector towards a viewer above
  const float hn = std::sqrt(hx * hx + hy * hy + hz * hz);
  for (int y = 0; y < height.height; ++y)
    for (int x = 0; x < height.width; ++x) {
      float gx = (height.Clamped(x + 1, y) - height.Clamped(x - 1, y)) * 0.5f * params.relief;
      float gy = (height.Clamped(x, y + 1) - height.Clamped(x, y - 1)) * 0.5f * params.relief;
      float nx = -gx, ny = -gy, nz = 1;
      float nn = std::sqrt(nx * nx + ny * ny + nz * nz);
      nx /= nn, ny /= nn, nz /= nn;
      float diffuse = std::max(0.0f, (nx * lx + ny * ly + nz * lz) / ln);
      float highlight = std::pow(std::max(0.0f, (nx * hx + ny * hy + nz * hz) / hn), params.shininess);
      float k = params.ambient + params.diffuse * diffuse;
      Color a = albedo.at(x, y);
      float s = 255 * params.specular * highlight;
      out.at(x, y) = {a.r * k + s, a.g * k + s, a.b * k + s};
    }
  return out;
}

namespace {

// Rounds to nearest and clamps, so 255.6 becomes 255 and -3 becomes 0.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Low byte first, as BMP headers require.
void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void WriteBytes(const std::string& path, const void* data, size_t size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace

// Each row is padded to a multiple of 4 bytes: a width of 422 gives 1266 bytes of data and a
// stride of 1268. The 54-byte header is the 14-byte file header plus the 40-byte info header.
void WriteBmp24(const std::string& path, const Picture& picture) {
  const uint32_t stride = (static_cast<uint32_t>(picture.width) * 3 + 3) & ~3u;
  const uint32_t imageSize = stride * static_cast<uint32_t>(picture.height);
  std::vector<uint8_t> out;
  out.reserve(54 + imageSize);
  out.push_back('B');
  out.push_back('M');
  PutLe(out, 54 + imageSize, 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);  // BITMAPINFOHEADER
  PutLe(out, static_cast<uint32_t>(picture.width), 4);
  PutLe(out, static_cast<uint32_t>(picture.height), 4);  // positive: bottom-up rows
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  PutLe(out, 0, 4);  // BI_RGB
  PutLe(out, imageSize, 4);
  PutLe(out, 2835, 4);  // 72 dpi
  PutLe(out, 2835, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  // A positive height means bottom-up rows, so the last picture row is written first, each pixel
  // in blue, green, red order.
  for (int y = picture.height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width; ++x) {
      const Color& c = picture.at(x, y);
      out.push_back(ToByte(c.b));
      out.push_back(ToByte(c.g));
      out.push_back(ToByte(c.r));
    }
    for (uint32_t pad = static_cast<uint32_t>(picture.width) * 3; pad < stride; ++pad) out.push_back(0);
  }
  WriteBytes(path, out.data(), out.size());
}

// libjpeg allocates the output buffer through jpeg_mem_dest; it is written out whole and then
// released with free.
void WriteJpeg(const std::string& path, const Picture& picture, bool grey, int quality) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(picture.width);
  cinfo.image_height = static_cast<JDIMENSION>(picture.height);
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // The row buffer is sized for three channels; grey output uses only its first width bytes.
  std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 3);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Color& c = picture.at(x, y);
      if (grey) {
        row[x] = ToByte((c.r + c.g + c.b) / 3);
      } else {
        row[3 * x] = ToByte(c.r);
        row[3 * x + 1] = ToByte(c.g);
        row[3 * x + 2] = ToByte(c.b);
      }
    }
    // Picture rows are already top row first, which matches JPEG's scanline order, so they are
    // passed one at a time.
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // The buffer and its size are final only after jpeg_finish_compress.
  WriteBytes(path, buffer, size);
  std::free(buffer);
}

// Writes the bytes in binary mode, so line ends are not translated.
void WriteText(const std::string& path, const std::string& text) { WriteBytes(path, text.data(), text.size()); }

}  // namespace datagen
