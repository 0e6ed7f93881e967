/*
 * Generates a fixed fake software release under the output folder. An app tree holds CR LF text
 * documents, a pseudo-random program image, an asset pack, bitmaps and palettes; a crack tree
 * holds an alternate program image; and an NFO is drawn in Unicode and then converted to code page
 * 437. Every generator is splitmix64 with a fixed seed, so nothing depends on time. The text
 * generators share one Random passed by reference, so the order in which WriteDemoFiles calls them
 * decides their contents, while each binary generator seeds its own.
 */
#include "demo_files.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace vesk::demo {
namespace fs = std::filesystem;

namespace {

// splitmix64: small, fast and the same on every machine, which is all a
// deterministic fake release needs.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  // One splitmix64 step: advance the state by a fixed increment, then mix the result with two
  // xor-shift-multiply rounds and a final xor-shift.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number in [0, n).
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next() >> 32) * n >> 32); }
  // Pick draws through Below, which scales the top 32 bits of Next by n. For example, top bits
  // 0x80000000 with n = 100 give 50.
  template <size_t N>
  const char* Pick(const std::array<const char*, N>& words) {
    return words[Below(N)];
  }

 private:
  uint64_t state_;
};

// Parent folders are created with their errors ignored. A missing folder then shows up as a failed
// stream; since an open, write or close failure all leave the stream failed, the one check after
// close covers all three and throws with the path.
void WriteFile(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + platform::Utf8FromPath(path));
}

// Used for folders that receive no file, since WriteFile creates parents itself. A folder that
// already exists is not an error.
void MakeFolder(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) throw std::runtime_error("cannot create " + platform::Utf8FromPath(path) + ": " + ec.message());
}

// Text files of the release use CR LF, as the platform it pretends to ship for.
std::string CrLf(std::string_view text) {
  // Input must use bare "\n": each one gains a '\r' in front, so text already in CR LF would get a
  // doubled '\r'. The reserve allows for about one line break per 32 bytes.
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// ---- text documents ----

constexpr std::array<const char*, 24> kNouns = {"brush",    "star",   "layer",   "nebula", "canvas", "palette",
                                                "comet",    "glow",   "horizon", "filter", "planet", "cluster",
                                                "gradient", "preset", "moon",    "sky",    "spark",  "trail",
                                                "halo",     "mask",   "field",   "orbit",  "pixel",  "cloud"};
constexpr std::array<const char*, 16> kVerbs = {"paints",    "blends", "scatters", "softens", "lights", "moves",
                                                "traces",    "fades",  "sharpens", "mirrors", "tints",  "follows",
                                                "brightens", "shapes", "spreads",  "keeps"};
constexpr std::array<const char*, 16> kAdjectives = {"bright", "soft",   "distant", "blue",  "faint", "warm",
                                                     "deep",   "silver", "quiet",   "dense", "thin",  "golden",
                                                     "cold",   "slow",   "sharp",   "dark"};
constexpr std::array<const char*, 8> kLinks = {"while", "so that",  "and then", "because",
                                               "until", "whenever", "as",       "before"};

// Fills a fixed frame with four picked words, then on about half the calls adds a linking clause
// with five more. Each call therefore consumes a varying number of draws from r.
std::string Sentence(Random& r) {
  std::string s = std::string("The ") + r.Pick(kAdjectives) + " " + r.Pick(kNouns) + " " + r.Pick(kVerbs) + " the " +
                  r.Pick(kNouns);
  if (r.Below(2))
    s += std::string(" ") + r.Pick(kLinks) + " the " + r.Pick(kAdjectives) + " " + r.Pick(kNouns) + " " +
         r.Pick(kVerbs) + " every " + r.Pick(kNouns);
  return s + ".";
}

// Wraps words to lines of at most `width` characters.
std::string Wrap(const std::string& text, size_t width) {
  // Words are split on single spaces, and a line is flushed when the next word would pass width. A
  // word longer than width gets a line to itself, and empty text gives empty output. Every line,
  // the last included, ends in "\n".
  std::string out, line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // With width 72, a 70-character line and a 2-letter word need 70 + 1 + 2 = 73 columns, so the
    // word starts a new line.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  if (!line.empty()) out += line + "\n";
  return out;
}

// Writes twelve numbered chapters, each underlined to its title's length. Each chapter has 14 to
// 21 paragraphs of 3 to 8 sentences, wrapped at 72 columns.
std::string Manual(Random& r) {
  static constexpr std::array<const char*, 12> kChapters = {
      "Getting started",  "The canvas",          "Brushes and trails",
      "Star fields",      "Nebulae and clouds",  "Palettes",
      "Layers and masks", "Animation",           "Filters",
      "Presets",          "Printing and export", "Keyboard reference"};
  std::string text = "STARFIELD PAINTER 2.4 - USER MANUAL\n===================================\n\n";
  int section = 0;
  for (const char* chapter : kChapters) {
    ++section;
    const std::string title = std::to_string(section) + ". " + chapter;
    text += title + "\n" + std::string(title.size(), '-') + "\n\n";
    const int paragraphs = 14 + static_cast<int>(r.Below(8));
    for (int p = 0; p < paragraphs; ++p) {
      std::string paragraph;
      const int sentences = 3 + static_cast<int>(r.Below(6));
      for (int s = 0; s < sentences; ++s) paragraph += (s ? " " : "") + Sentence(r);
      text += Wrap(paragraph, 72) + "\n";
    }
  }
  return CrLf(text);
}

// Writes entries for every version from v2.4 down to v0.1, which is 5 + 10 + 9 = 24 headings, each
// with 2 to 5 lines.
std::string Changes(Random& r) {
  // "Added" and "Fixed" appear twice, so each is drawn with chance 2/8 against 1/8 for each of the
  // others.
  static constexpr std::array<const char*, 8> kKinds = {"Added", "Fixed", "Improved", "Changed",
                                                        "Added", "Fixed", "Sped up",  "Removed"};
  std::string text = "Starfield Painter - version history\n\n";
  for (int major = 2; major >= 0; --major) {
    // Major 2 runs minors 4 down to 0, major 1 runs 9 down to 0, and major 0 stops at 1, so there
    // is no v0.0.
    for (int minor = major == 2 ? 4 : 9; minor >= (major == 0 ? 1 : 0); --minor) {
      text += "v" + std::to_string(major) + "." + std::to_string(minor) + "\n";
      const int entries = 2 + static_cast<int>(r.Below(4));
      for (int e = 0; e < entries; ++e) {
        text += std::string("  - ") + r.Pick(kKinds) + ": " + r.Pick(kAdjectives) + " " + r.Pick(kNouns) + " " +
                r.Pick(kVerbs) + " the " + r.Pick(kNouns) + "\n";
      }
      text += "\n";
    }
  }
  return CrLf(text);
}

std::string Readme() {
  return CrLf(
      "Starfield Painter 2.4\n"
      "=====================\n"
      "\n"
      "Starfield Painter paints night skies: star fields, nebulae, comets and\n"
      "moons, layer by layer, with brushes that scatter light instead of paint.\n"
      "\n"
      "What is where\n"
      "  bin/starfield-painter.bin   the program image\n"
      "  data/assets.pak             brushes, glows and noise textures\n"
      "  data/starfields/            six example skies (24-bit BMP)\n"
      "  data/palettes/              colour palettes (256 x RGB)\n"
      "  docs/manual.txt             the user manual\n"
      "  docs/shortcuts.txt          keyboard shortcuts\n"
      "  plugins/                    drop plug-ins here (empty)\n"
      "  portable.flag               keeps settings beside the program\n"
      "\n"
      "This is a demo release made for the Vesk Installer: every byte of it is\n"
      "generated, nothing in it runs.\n");
}

std::string ReadMeFirst() {
  return CrLf(
      "Thank you for installing Starfield Painter.\n"
      "\n"
      "Start with docs/manual.txt, chapter 1. The example skies in\n"
      "data/starfields open in any picture viewer.\n");
}

std::string License() {
  return CrLf(
      "Starfield Painter - demo licence\n"
      "\n"
      "You may copy and give away this demo release as a whole, unchanged.\n"
      "It comes with no warranty of any kind: it paints nothing, and the\n"
      "stars in it are made of pseudo-random numbers.\n");
}

std::string Shortcuts() {
  return CrLf(
      "Keyboard shortcuts\n"
      "\n"
      "  B          brush            Ctrl+Z     undo\n"
      "  S          star spray       Ctrl+Y     redo\n"
      "  N          nebula cloud     Ctrl+L     new layer\n"
      "  C          comet trail      Ctrl+M     layer mask\n"
      "  [ ]        brush size       Ctrl+P     palette editor\n"
      "  Space      pan              Ctrl+E     export\n"
      "  + -        zoom             F1         manual\n");
}

// ---- binary files ----

// The program image: a header with the registration flag, then "code" drawn
// mostly from a few dozen common byte values, so that it compresses about as
// well as a real executable.
std::string ProgramImage(bool registered) {
  // The seed is fixed and the same draws happen whatever registered is. The two images are
  // therefore equal except at bytes 16 to 27 and at the three spots rewritten below.
  constexpr size_t kSize = 512 * 1024;
  Random r(0x5350'4658'0024ull);
  std::string image(kSize, '\0');
  static constexpr char kMagic[] = "SFPX\x02\x04";
  std::memcpy(image.data(), kMagic, 6);
  // Both flags are exactly 12 characters and fill bytes 16 to 27; bytes 6 to 15 and 28 to 63 stay
  // zero.
  const char* flag = registered ? "REGISTERED  " : "UNREGISTERED";
  std::memcpy(image.data() + 16, flag, 12);
  static constexpr uint8_t kCommon[] = {0x00, 0x8B, 0x89, 0x48, 0xE8, 0x83, 0xC3, 0x55, 0x5D, 0x0F, 0x85,
                                        0x84, 0x74, 0x75, 0xFF, 0x01, 0x24, 0x44, 0x45, 0x4C, 0x8D, 0x31,
                                        0xC0, 0xEB, 0x10, 0x20, 0x08, 0x04, 0x90, 0xCC, 0x50, 0x58};
  for (size_t i = 64; i < kSize; ++i) {
    const uint32_t roll = r.Below(100);
    // About 78 bytes in 100 come from the 32 common values, and the rest are uniform. Each byte
    // uses exactly two draws either way.
    image[i] = static_cast<char>(roll < 78 ? kCommon[r.Below(sizeof kCommon)] : r.Below(256));
  }
  // Each offset lies inside the image past byte 64, and the two bytes written there replace
  // whatever the body loop put in place.
  if (registered) {
    // The patch: the licence check's conditional jumps become plain ones.
    for (size_t offset : {0x1234u, 0x2345u, 0x3456u}) {
      image[offset] = static_cast<char>(0xEB);
      image[offset + 1] = 0x10;
    }
  }
  return image;
}

// Brushes and noise: random bytes behind a small table of contents; hardly
// compressible, so it decides the archive's size.
std::string AssetPack(uint32_t kib) {
  // The pack is kib * 1024 bytes, a multiple of 8, so the fill loop writes whole 8-byte values.
  // The table of contents then overwrites the start, and is cut short when the pack is smaller
  // than it; 0 KiB gives an empty pack.
  std::string pack(size_t(kib) * 1024, '\0');
  Random r(0xA55E'75ull);
  std::string toc = "SFPAK1\n";
  for (int i = 0; i < 16; ++i) toc += "brush" + std::to_string(i) + ".raw\n";
  for (size_t i = 0; i < pack.size(); i += 8) {
    const uint64_t v = r.Next();
    std::memcpy(pack.data() + i, &v, std::min<size_t>(8, pack.size() - i));
  }
  std::memcpy(pack.data(), toc.data(), std::min(toc.size(), pack.size()));
  return pack;
}

// Writes little-endian, low byte first, so 54 over 4 bytes appends the bytes 36 00 00 00 in hex.
void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 320 x 200 night sky as a 24-bit bottom-up bitmap: a dark blue gradient
// with a few hundred stars, the brightest with a small cross of light.
std::string StarfieldBitmap(uint64_t seed) {
  // Pixels are kept top row first (y = 0 at the top) as R, G, B, and are reordered only when
  // written out.
  constexpr int kW = 320, kH = 200;
  std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = &rgb[(size_t(y) * kW + x) * 3];
      // Colour rises with y: the top row is (4, 6, 20) and the bottom row (13, 25, 86).
      p[0] = static_cast<uint8_t>(4 + y / 20);  // red
      p[1] = static_cast<uint8_t>(6 + y / 10);  // green
      p[2] = static_cast<uint8_t>(20 + y / 3);  // blue
    }
  }
  Random r(seed);
  // Points off the image are dropped, and a plot only brightens a channel, never darkens it.
  // Channel c gets level + 8c capped at 255, so stars lean blue; level 100 gives (100, 108, 116).
  auto plot = [&](int x, int y, int level) {
    if (x < 0 || y < 0 || x >= kW || y >= kH) return;
    uint8_t* p = &rgb[(size_t(y) * kW + x) * 3];
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::max<int>(p[c], std::min(255, level + c * 8)));
  };
  // Draws 300 to 499 stars at levels 90 to 239. Stars above 225 get arms of level/2 one cell out
  // and level/3 two cells out, so 230 gives 115 and 76.
  const int stars = 300 + static_cast<int>(r.Below(200));
  for (int i = 0; i < stars; ++i) {
    const int x = static_cast<int>(r.Below(kW)), y = static_cast<int>(r.Below(kH));
    const int level = 90 + static_cast<int>(r.Below(150));
    plot(x, y, level);
    if (level > 225) {
      for (int d = 1; d <= 2; ++d) {
        plot(x - d, y, level / (d + 1));
        plot(x + d, y, level / (d + 1));
        plot(x, y - d, level / (d + 1));
        plot(x, y + d, level / (d + 1));
      }
    }
  }
  // At 960 bytes, each row needs no padding, so the file is 54 + 960 x 200 = 192,054 bytes.
  const uint32_t rowBytes = kW * 3;  // already a multiple of 4
  std::string bmp = "BM";
  // The 14-byte file header (size, reserved, pixel offset 54) is followed by a 40-byte info
  // header. It holds the width, a positive height for bottom-up rows, one plane, 24 bits, no
  // compression, the image size, the resolution in pixels per metre and zero palette counts.
  PutLe(bmp, 54 + rowBytes * kH, 4);
  PutLe(bmp, 0, 4);
  PutLe(bmp, 54, 4);
  PutLe(bmp, 40, 4);
  PutLe(bmp, kW, 4);
  PutLe(bmp, kH, 4);
  PutLe(bmp, 1, 2);
  PutLe(bmp, 24, 2);
  PutLe(bmp, 0, 4);
  PutLe(bmp, rowBytes * kH, 4);
  PutLe(bmp, 2835, 4);
  PutLe(bmp, 2835, 4);
  PutLe(bmp, 0, 4);
  PutLe(bmp, 0, 4);
  // Rows go out from the bottom (y = 199) up, with each pixel as B, G, R, the order the format
  // stores.
  for (int y = kH - 1; y >= 0; --y) {
    for (int x = 0; x < kW; ++x) {
      const uint8_t* p = &rgb[(size_t(y) * kW + x) * 3];
      bmp += static_cast<char>(p[2]);
      bmp += static_cast<char>(p[1]);
      bmp += static_cast<char>(p[0]);
    }
  }
  return bmp;
}

// 256 RGB triples running between two colours through a third.
std::string Palette(std::array<uint8_t, 3> from, std::array<uint8_t, 3> mid, std::array<uint8_t, 3> to) {
  // The first half runs from `from` to `mid` and the second from `mid` to `to`, with t going from
  // 0 to 127 in each. Entries 127 and 128 therefore both equal mid, entry 255 equals to, and the
  // result is always 768 bytes.
  std::string pal;
  for (int i = 0; i < 256; ++i) {
    const auto& a = i < 128 ? from : mid;
    const auto& b = i < 128 ? mid : to;
    const int t = i < 128 ? i : i - 128;
    // Integer division truncates: for night's red running from 0 to 20, entry 64 gets 0 + 20 x 64
    // / 127 = 10.
    for (int c = 0; c < 3; ++c) pal += static_cast<char>(a[c] + (int(b[c]) - int(a[c])) * t / 127);
  }
  return pal;
}

// ---- the NFO ----

// Letters of the logo, 5 x 5 pixels each.
constexpr std::array<std::array<const char*, 5>, 4> kLogoLetters = {{
    {"#...#", "#...#", "#...#", ".#.#.", "..#.."},
    {"#####", "#....", "####.", "#....", "#####"},
    {".####", "#....", ".###.", "....#", "####."},
    {"#...#", "#..#.", "###..", "#..#.", "#...#"},
}};

// The logo: each pixel two characters wide, with a light shadow below it.
std::vector<std::string> LogoLines() {
  // Four 5-pixel letters with 2-pixel gaps make 26 pixels. The loops run one row and one column
  // further so the shadow under the last row fits, giving 6 lines of 27 x 2 = 54 columns.
  constexpr int kRows = 5, kLetterW = 5, kGap = 2;
  const int width = 4 * kLetterW + 3 * kGap;
  auto on = [&](int x, int y) {
    if (y < 0 || y >= kRows || x < 0 || x >= width) return false;
    const int letter = x / (kLetterW + kGap), lx = x % (kLetterW + kGap);
    return lx < kLetterW && kLogoLetters[size_t(letter)][size_t(y)][lx] == '#';
  };
  std::vector<std::string> lines;
  for (int y = 0; y <= kRows; ++y) {
    std::string line;
    for (int x = 0; x <= width; ++x) {
      // A cell is solid when its pixel is on, and shaded when only the pixel above it is on, which
      // draws the shadow one row down.
      if (on(x, y)) line += "██";
      else if (on(x, y - 1)) line += "░░";
      else line += "  ";
    }
    lines.push_back(line);
  }
  return lines;
}

// Counts code points by skipping continuation bytes. This equals columns for the one-column
// characters this file draws.
size_t DisplayWidth(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// Pads on the left only; text as wide as width or wider comes back unchanged.
std::string Centred(const std::string& text, size_t width) {
  const size_t w = DisplayWidth(text);
  return w >= width ? text : std::string((width - w) / 2, ' ') + text;
}

std::string Boxed(const std::string& text, size_t inner) {
  const std::string c = Centred(text, inner);
  // The text must fit in inner columns, or the size of the right padding wraps around. The
  // 54-column logo gets 9 spaces on each side of 72.
  return "  ║" + c + std::string(inner - DisplayWidth(c), ' ') + "║";
}

std::string Repeat(const char* s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The title must be at most 60 columns wide; every heading then totals 8 + w + 6 + (60 - w) = 74
// columns.
std::string Heading(const std::string& title) {
  return "   ░▒▓█ " + title + " █▓▒░ " + Repeat("─", 60 - DisplayWidth(title));
}

// A night sky, the application's subject: a moon shaded from the upper left,
// a comet whose tail thins out behind it, and stars where a fixed hash of the
// cell says so. Every cell is one character, so the art keeps its width.
std::vector<std::string> SkyLines() {
  // Each row has 72 cells after a two-space indent, and there are 11 rows. The moon is centred at
  // column 56, row 5, and the comet head sits at column 24, row 3.
  constexpr int kWidth = 72, kRows = 11;
  constexpr double kMoonX = 56, kMoonY = 5, kMoonRadius = 4.4;
  constexpr int kCometX = 24, kCometY = 3, kTail = 20;
  auto star = [](int x, int y) {
    const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ 0x5EED5u;
    const uint32_t mixed = (h ^ (h >> 13)) * 0x5BD1E995u;
    // The hash, taken mod 97, picks a star glyph for 5 of its 97 values (three '·', one '°', one
    // '*'). About one cell in twenty gets a star, in the same place on every run.
    const uint32_t pick = (mixed ^ (mixed >> 15)) % 97;
    return pick < 3 ? "·" : pick == 3 ? "°" : pick == 4 ? "*" : nullptr;
  };
  std::vector<std::string> lines;
  for (int y = 0; y < kRows; ++y) {
    std::string line = "  ";
    for (int x = 0; x < kWidth; ++x) {
      // Cells are about twice as tall as wide: halve the distance across.
      const double dx = (x - kMoonX) / 2.0, dy = y - kMoonY;
      const int behind = kCometX - x;  // the tail runs left and up
      // The tail climbs one row every 8 cells: behind 1 to 7 stays on row 3, 8 to 15 is on row 2,
      // and 16 to 20 is on row 1.
      const bool onTail = behind > 0 && behind <= kTail && y == kCometY - behind / 8;
      if (dx * dx + dy * dy <= kMoonRadius * kMoonRadius) {
        // lit is negative towards the upper left, which gets the solid block, and the lightest
        // shade goes to the lower right.
        const double lit = (dx + dy) / kMoonRadius;
        line += lit < -0.6 ? "█" : lit < 0.0 ? "▓" : lit < 0.6 ? "▒" : "░";
      } else if (x == kCometX && y == kCometY) {
        line += "■";
      } else if (onTail) {
        line += behind <= 4 ? "▓" : behind <= 9 ? "▒" : behind <= 15 ? "░" : "·";
      } else if (const char* s = star(x, y)) {
        line += s;
      } else {
        line += " ";
      }
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

// ASCII passes through, and every other code point must be in kTable, or the call throws
// invalid_argument. It also throws for a bad lead byte or a sequence cut off at the end.
std::string ToCodePage437(const std::string& utf8) {
  struct Mapping {
    char32_t code;
    unsigned char cp437;
  };
  static constexpr Mapping kTable[] = {{U'█', 0xDB}, {U'▓', 0xB2}, {U'▒', 0xB1}, {U'░', 0xB0}, {U'▄', 0xDC},
                                       {U'▀', 0xDF}, {U'═', 0xCD}, {U'║', 0xBA}, {U'╔', 0xC9}, {U'╗', 0xBB},
                                       {U'╚', 0xC8}, {U'╝', 0xBC}, {U'─', 0xC4}, {U'│', 0xB3}, {U'┌', 0xDA},
                                       {U'┐', 0xBF}, {U'└', 0xC0}, {U'┘', 0xD9}, {U'·', 0xFA}, {U'■', 0xFE},
                                       {U'»', 0xAF}, {U'«', 0xAE}, {U'°', 0xF8}, {U'┬', 0xC2}, {U'┴', 0xC1}};
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + size_t(length) > utf8.size()) throw std::invalid_argument("bad UTF-8 in the NFO art");
    // 0x7F >> length keeps the lead byte's payload bits. For '█' as E2 96 88 this gives 2, then (2
    // << 6) | 0x16 = 0x96, then (0x96 << 6) | 0x08 = 0x2588, which is looked up in kTable.
    char32_t code = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + size_t(k)]) & 0x3F);
    i += size_t(length);
    bool found = false;
    for (const Mapping& m : kTable) {
      if (m.code == code) {
        out += static_cast<char>(m.cp437);
        found = true;
        break;
      }
    }
    if (!found) throw std::invalid_argument("the NFO art uses a character outside its code page 437 table");
  }
  return out;
}

// Builds the NFO as lines of Unicode art, joins them with CR LF and converts the whole text at the
// end. Any character added here that kTable lacks makes MakeNfo throw.
std::string MakeNfo() {
  constexpr size_t kInner = 72;
  std::vector<std::string> lines;
  lines.push_back("  ╔" + Repeat("═", kInner) + "╗");                                // 1
  lines.push_back(Boxed("", kInner));                                                // 2
  for (const std::string& logo : LogoLines()) lines.push_back(Boxed(logo, kInner));  // 3-8
  lines.push_back(Boxed("", kInner));                                                // 9
  lines.push_back(Boxed("·  v e s k   d e m o   r e l e a s e s  ·", kInner));       // 10
  lines.push_back(Boxed("", kInner));                                                // 11
  lines.push_back("  ╚" + Repeat("═", kInner) + "╝");                                // 12
  lines.push_back("");                                                               // 13
  lines.push_back("");                                                               // 14
  lines.push_back("       " + Repeat("▄", 64));                                      // 15
  lines.push_back("");                                                               // 16
  // Line 17 names the release; the installer trims the blanks around it.
  lines.push_back(Centred(kReleaseName, 78) + "   ");  // 17
  lines.push_back("");                                 // 18
  lines.push_back("       " + Repeat("▀", 64));        // 19
  lines.push_back("");
  for (const std::string& sky : SkyLines()) lines.push_back(sky);
  lines.push_back("");
  lines.push_back(Heading("RELEASE INFO"));
  lines.push_back("");
  lines.push_back("      Product ........ : Starfield Painter 2.4");
  lines.push_back("      Type ........... : Graphics » Paint program (demo)");
  lines.push_back(std::string("      Archives ....... : ") + kArchiveName + ".ace, " + kArchiveName + ".c00, " +
                  kArchiveName + ".c01 + crack.ace");
  lines.push_back(std::string("      Install to ..... : ") + kAppFolder + "/ in the folder you choose");
  lines.push_back("      Packed with .... : vesk-pack");
  lines.push_back("      Protection ..... : serial check, patched out (see crack.ace)");
  lines.push_back("      Size ........... : about 3 MB on disk");
  lines.push_back("");
  lines.push_back(Heading("DESCRIPTION"));
  lines.push_back("");
  lines.push_back("      Paint night skies layer by layer: star fields, nebulae, comets,");
  lines.push_back("      moons. Brushes scatter light instead of paint, palettes fade from");
  lines.push_back("      dusk to deep space, and every sky exports as a plain bitmap.");
  lines.push_back("");
  lines.push_back("      The demo build paints, but saves with a watermark across the");
  lines.push_back("      sky and forgets your layers after ten minutes. The registered");
  lines.push_back("      program image from crack.ace lifts both limits.");
  lines.push_back("");
  lines.push_back(Heading("FEATURES"));
  lines.push_back("");
  lines.push_back("      ■ star fields by density, brightness and colour temperature");
  lines.push_back("      ■ nebula brush with soft edges and layered glow");
  lines.push_back("      ■ comets with tails that follow the light source");
  lines.push_back("      ■ moon phases from full to new, craters optional");
  lines.push_back("      ■ four palettes: night, dawn, nebula, mono");
  lines.push_back("      ■ unlimited layers, each with its own blend mode");
  lines.push_back("      ■ export as 24-bit bitmap at any size up to 8192 x 8192");
  lines.push_back("");
  lines.push_back(Heading("REQUIREMENTS"));
  lines.push_back("");
  lines.push_back("      ┌───────────────┬────────────────────────────────────────┐");
  lines.push_back("      │ processor     │ any with MMX; SSE2 paints faster       │");
  lines.push_back("      │ memory        │ 64 MB, 256 MB for skies above 4096     │");
  lines.push_back("      │ display       │ 800 x 600, 16-bit colour or better     │");
  lines.push_back("      │ disk          │ 3 MB, plus room for your skies         │");
  lines.push_back("      └───────────────┴────────────────────────────────────────┘");
  lines.push_back("");
  lines.push_back(Heading("INSTALL"));
  lines.push_back("");
  lines.push_back("      1 » Start Install from this folder.");
  lines.push_back("      2 » Press INSTALL, check the destination, press OK.");
  lines.push_back("      3 » crack.ace follows the main archive by itself: the");
  lines.push_back("          registered program image replaces the demo one.");
  lines.push_back("      4 » Play a round of Nibbles or Tetris while it works.");
  lines.push_back("      5 » Start StarfieldPainter/bin/starfield-painter.bin.");
  lines.push_back("");
  lines.push_back(Heading("RELEASE NOTES"));
  lines.push_back("");
  lines.push_back("      2.4 · comet tails bend towards the light");
  lines.push_back("          · the dawn palette no longer clips at the horizon");
  lines.push_back("      2.3 · layers remember their blend mode");
  lines.push_back("          · export writes a temporary file first");
  lines.push_back("      2.2 · moon phases, craters optional");
  lines.push_back("      2.1 · nebula brush, four palettes");
  lines.push_back("      2.0 · first public release");
  lines.push_back("");
  lines.push_back(Heading("GREETINGS"));
  lines.push_back("");
  lines.push_back("      everybody who still reads an NFO · the bump-mapping light");
  lines.push_back("      · and you, for reading this far");
  lines.push_back("");
  lines.push_back("  ┌" + Repeat("─", kInner) + "┐");
  // 25 + 18 (the tagline's columns) + (72 - 43) = 72, which fills the box exactly.
  lines.push_back("  │" + std::string(25, ' ') + "■ made with Vesk ■" + std::string(kInner - 43, ' ') + "│");
  lines.push_back("  └" + Repeat("─", kInner) + "┘");
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return ToCodePage437(text);
}

// Writes the app tree under out/app, the alternate image and registration text under out/crack,
// and the NFO at out/vesk.nfo. An exception partway leaves the files already written in place.
void WriteDemoFiles(const fs::path& out, const DemoOptions& options) {
  const fs::path app = out / "app" / kAppFolder;
  // Changes is called before Manual on this shared generator; swapping the two calls changes the
  // text of both documents.
  Random r(0x5645'534Bull);
  WriteFile(app / "README.txt", Readme());
  WriteFile(app / "Read Me First.txt", ReadMeFirst());
  WriteFile(app / "LICENSE.txt", License());
  WriteFile(app / "CHANGES.txt", Changes(r));
  WriteFile(app / "docs" / "manual.txt", Manual(r));
  WriteFile(app / "docs" / "shortcuts.txt", Shortcuts());
  WriteFile(app / "bin" / "starfield-painter.bin", ProgramImage(false));
  WriteFile(app / "data" / "assets.pak", AssetPack(options.assetKiB));
  for (int i = 1; i <= 6; ++i) {
    const std::string name = "field0" + std::to_string(i) + ".bmp";
    // Each bitmap's seed is i times a constant, so the six skies differ.
    WriteFile(app / "data" / "starfields" / name, StarfieldBitmap(0x5354'4152ull * uint64_t(i)));
  }
  WriteFile(app / "data" / "palettes" / "night.pal", Palette({0, 0, 8}, {20, 30, 90}, {230, 235, 255}));
  WriteFile(app / "data" / "palettes" / "dawn.pal", Palette({10, 10, 40}, {200, 90, 60}, {255, 230, 170}));
  WriteFile(app / "data" / "palettes" / "nebula.pal", Palette({0, 0, 0}, {120, 20, 140}, {255, 160, 220}));
  WriteFile(app / "data" / "palettes" / "mono.pal", Palette({0, 0, 0}, {128, 128, 128}, {255, 255, 255}));
  // plugins stays empty, so it needs MakeFolder; portable.flag is written as an empty file.
  MakeFolder(app / "plugins");
  WriteFile(app / "portable.flag", "");

  const fs::path crack = out / "crack" / kAppFolder;
  WriteFile(crack / "bin" / "starfield-painter.bin", ProgramImage(true));
  WriteFile(crack / "REGISTERED.txt", CrLf("This copy of Starfield Painter is registered to: the Vesk demo.\n"));

  WriteFile(out / "vesk.nfo", MakeNfo());
}

}  // namespace vesk::demo
