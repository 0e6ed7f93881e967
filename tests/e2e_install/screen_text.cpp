// e2e_screen_text: reads which of a few texts the installer shows at a place of
// its window, from a screenshot.
//
//   e2e_screen_text [--lit] FONT.bmp SHOT.ppm X Y EXPECTED [OTHER...]
//
// SHOT.ppm is the window's client area (binary PPM). The texts are drawn flat
// in the console font (con_font.bmp, 8 x 16 cells, code c at column (c - 1) * 8)
// with the glyph rows starting one line below Y. For each candidate the score is
// the share of its glyph pixels that show the glyph's colour; the scene behind
// the text is lit and moving, so a wrong text leaves many of its glyph pixels on
// the scene. Prints every score; exits 0 when EXPECTED scores high and clearly
// above every OTHER text, 1 otherwise, 2 on bad input.
//
// --lit reads text drawn into the lit picture instead (the NFO viewer's page): its
// pixels take the light's colour, so the score is how well the glyph shapes match
// the brightness over the text's cells (the correlation of the glyph mask with the
// pixels' levels), which is high only for the text that is there.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/bitmap64.h"

namespace {

constexpr int kGlyphW = 8, kGlyphH = 16;
constexpr int kTolerance = 24;        // per channel: the frame may pass through 5-6-5 pixels
constexpr double kMatchScore = 0.95;  // the expected text's glyph pixels that must match
constexpr double kMargin = 0.25;      // how far every other text must stay below it

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

bool ReadPpm(const char* path, Image& image) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t pos = 0;
  auto token = [&]() -> std::string {
    while (pos < data.size()) {
      if (data[pos] == '#') {
        while (pos < data.size() && data[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(data[pos]))) {
        ++pos;
      } else {
        break;
      }
    }
    const size_t start = pos;
    while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    return data.substr(start, pos - start);
  };
  if (token() != "P6") return false;
  image.width = std::atoi(token().c_str());
  image.height = std::atoi(token().c_str());
  if (token() != "255" || image.width <= 0 || image.height <= 0) return false;
  ++pos;  // the single whitespace before the pixels
  const size_t bytes = size_t(image.width) * size_t(image.height) * 3;
  if (data.size() < pos + bytes) return false;
  image.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(pos),
                   data.begin() + static_cast<std::ptrdiff_t>(pos + bytes));
  return true;
}

double Score(const TBitmap64& font, const Image& shot, int x, int y, const std::string& text) {
  int glyphPixels = 0, matching = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<unsigned char>(text[i]);
    if (code == 0 || code == ' ') continue;
    for (int cy = 0; cy < kGlyphH; ++cy) {
      for (int cx = 0; cx < kGlyphW; ++cx) {
        const uint32_t p = font.GetPixel((code - 1) * kGlyphW + cx, cy);
        if (p == 0) continue;
        ++glyphPixels;
        const int sx = x + int(i) * kGlyphW + cx, sy = y + 1 + cy;
        if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height) continue;
        // Font pixels are grey levels, so the channel order does not matter.
        const uint8_t* s = shot.At(sx, sy);
        const int level = int(p & 0xFF);
        if (std::abs(s[0] - level) <= kTolerance && std::abs(s[1] - level) <= kTolerance &&
            std::abs(s[2] - level) <= kTolerance) {
          ++matching;
        }
      }
    }
  }
  return glyphPixels ? double(matching) / glyphPixels : 0.0;
}

// Correlation of the glyph mask (1 on glyph pixels) with the pixels' levels over
// the text's cells.
double LitScore(const TBitmap64& font, const Image& shot, int x, int y, const std::string& text) {
  double n = 0, sumMask = 0, sumLevel = 0, sumMaskLevel = 0, sumLevel2 = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<unsigned char>(text[i]);
    for (int cy = 0; cy < kGlyphH; ++cy) {
      for (int cx = 0; cx < kGlyphW; ++cx) {
        const int sx = x + int(i) * kGlyphW + cx, sy = y + 1 + cy;
        if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height) continue;
        const double mask = code == 0 ? 0.0 : (font.GetPixel((code - 1) * kGlyphW + cx, cy) != 0 ? 1.0 : 0.0);
        const uint8_t* s = shot.At(sx, sy);
        const double level = double(s[0]) + s[1] + s[2];
        n += 1;
        sumMask += mask;
        sumLevel += level;
        sumMaskLevel += mask * level;
        sumLevel2 += level * level;
      }
    }
  }
  if (n == 0) return 0.0;
  const double covariance = sumMaskLevel / n - (sumMask / n) * (sumLevel / n);
  const double maskVariance = sumMask / n - (sumMask / n) * (sumMask / n);
  const double levelVariance = sumLevel2 / n - (sumLevel / n) * (sumLevel / n);
  if (maskVariance <= 0 || levelVariance <= 0) return 0.0;
  return covariance / std::sqrt(maskVariance * levelVariance);
}

constexpr double kLitMatchScore = 0.5;

}  // namespace

int main(int argc, char** argv) {
  bool lit = false;
  if (argc > 1 && std::string(argv[1]) == "--lit") {
    lit = true;
    --argc;
    ++argv;
  }
  if (argc < 6) {
    std::fprintf(stderr, "usage: e2e_screen_text [--lit] FONT.bmp SHOT.ppm X Y EXPECTED [OTHER...]\n");
    return 2;
  }
  TBitmap64 font(2040, 16, 32);
  if (!font.LoadFromFile(argv[1])) {
    std::fprintf(stderr, "cannot read the font %s\n", argv[1]);
    return 2;
  }
  Image shot;
  if (!ReadPpm(argv[2], shot)) {
    std::fprintf(stderr, "cannot read the screenshot %s\n", argv[2]);
    return 2;
  }
  const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
  const auto score = [&](const char* text) {
    return lit ? LitScore(font, shot, x, y, text) : Score(font, shot, x, y, text);
  };
  const double expected = score(argv[5]);
  std::printf("%.3f \"%s\" (expected)\n", expected, argv[5]);
  bool ok = expected >= (lit ? kLitMatchScore : kMatchScore);
  for (int i = 6; i < argc; ++i) {
    const double other = score(argv[i]);
    std::printf("%.3f \"%s\"\n", other, argv[i]);
    if (other > expected - kMargin) ok = false;
  }
  return ok ? 0 : 1;
}
