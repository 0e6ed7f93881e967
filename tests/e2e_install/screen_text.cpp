// e2e_screen_text: reads which of a few texts the installer shows at a place of
// its window, from a screenshot.
//
//   e2e_screen_text FONT.bmp SHOT.ppm X Y EXPECTED [OTHER...]
//
// SHOT.ppm is the window's client area (binary PPM). The texts are drawn flat
// in the console font (con_font.bmp, 8 x 16 cells, code c at column (c - 1) * 8)
// with the glyph rows starting one line below Y. For each candidate the score is
// the share of its glyph pixels that show the glyph's colour; the scene behind
// the text is lit and moving, so a wrong text leaves many of its glyph pixels on
// the scene. Prints every score; exits 0 when EXPECTED scores high and clearly
// above every OTHER text, 1 otherwise, 2 on bad input.
#include <cctype>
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
constexpr int kTolerance = 24;       // per channel: the frame may pass through 5-6-5 pixels
constexpr double kMatchScore = 0.95;  // the expected text's glyph pixels that must match
constexpr double kMargin = 0.25;      // how far every other text must stay below it

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

bool ReadPpm(const char* path, Image& image)
{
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

double Score(const TBitmap64& font, const Image& shot, int x, int y, const std::string& text)
{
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s FONT.bmp SHOT.ppm X Y EXPECTED [OTHER...]\n", argv[0]);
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
    const double expected = Score(font, shot, x, y, argv[5]);
    std::printf("%.3f \"%s\" (expected)\n", expected, argv[5]);
    bool ok = expected >= kMatchScore;
    for (int i = 6; i < argc; ++i) {
        const double other = Score(font, shot, x, y, argv[i]);
        std::printf("%.3f \"%s\"\n", other, argv[i]);
        if (other > expected - kMargin) ok = false;
    }
    return ok ? 0 : 1;
}
