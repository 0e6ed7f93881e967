// Writes presets.ini: the 25 shipped renderer presets, every section with all
// of its keys in the order the program writes them when it saves a preset.
#include <cstdio>
#include <string>

#include "canvas.h"

namespace {

// One preset's values. kPresets fills these fields by position, so adding or moving a field shifts
// every column of the table, and Section needs a matching call.
struct Preset {
  int uselightfile;
  // Empty in exactly the rows where uselightfile is 0. Otherwise it names one of the light-map
  // files: fan_light.jpg, _tmp1.bmp and so on.
  const char* lightfile;
  int blendmode, autopilot, bumplightness, bumpcontrast, bumpnoise, lightsize, light8bit, highlights;
  // Specular, focus and diffuse for each of red, green and blue. In the table the focus values run
  // from 100 to 2550, and the other two from 1 to 255.
  int rspecular, rfocus, rdiffuse, gspecular, gfocus, gdiffuse, bspecular, bfocus, bdiffuse;
  int lightnoise, mononoise, rotate, animaterotate, x, y;
};

// clang-format off
constexpr Preset kPresets[25] = {
  // use file               blend auto light contr noise size 8bit high   rS   rF   rD   gS   gF   gD   bS   bF   bD  noise mono  rot anim   x    y
  {0, "",                  0, 0,   68, -21, 10, 500, 1, 1,  167,  307, 175, 187,  607,  75,  94,  506, 138,   0, 0,   0, 0,  33,   5},
  {1, "fan_light.jpg",     0, 0,   68, -21, 10, 500, 0, 1,  167,  204, 175, 187,  324,  75, 130, 2032,  69,   0, 0, 150, 1, 165, 106},
  {1, "fan_light.jpg",     0, 0,   68, -21, 10, 500, 0, 1,  255,  169, 255, 255,  600, 255, 255, 1308, 255,   0, 0, 150, 1, 131, 160},
  {1, "fan_light.jpg",     0, 0,   68, -21, 10, 500, 0, 1,  205, 1808, 126, 255, 2274, 255,   1,  100,   1,   0, 0, 838, 1,  65,  41},
  {1, "rgb_light.jpg",     0, 0,   68, -21, 10, 500, 0, 0,  205, 1808, 126, 255, 2274, 255,   1,  100,   1,   0, 0, 188, 1,  88,  86},
  {1, "rgb_light.jpg",     0, 0,   68, -21, 10, 500, 0, 1,  255, 2550,  46, 244,  514,  42, 255, 1843,  46,   0, 0, 188, 1,  22,  97},
  {1, "rgb_light.jpg",     0, 0,   68, -21, 10, 500, 1, 1,  255,  100, 255, 255,  100,  98, 255,  100, 101,   3, 0,  24, 1,  15, 100},
  {0, "",                  0, 0,   68, -21, 10, 195, 1, 1,  255,  100,   1, 244,  514,  42, 255, 1843,  46,   0, 0,   0, 0,  85,  65},
  {0, "",                  0, 0,   68, -21, 10, 222, 1, 1,  255,  566, 255, 244,  514,  42, 255, 1843,  46, 255, 1,   0, 0,  47,  63},
  {0, "",                  0, 0,   68, -21, 10, 222, 0, 1,    1, 2343,   1, 246,  273,  42,  90, 2550,   1,  75, 1,   0, 0,  32, 355},
  {0, "",                  0, 0,   68, -21, 10, 222, 0, 1,    1, 2343,   1, 255,  169, 255,  90, 2550,   1,  75, 1,   0, 0,  66, 101},
  {0, "",                  0, 0,   68, -21, 10, 500, 0, 1,   76,  531, 255,  99,  307,  19,  76,  307,  28,   0, 0,   0, 0,  83,  41},
  {0, "",                  5, 0,   68, -21, 10, 500, 0, 1,   76,  531,  21,  99,  307,  19,  76,  307, 234,   0, 0,   0, 0,  38,  43},
  {0, "",                  2, 0,   68, -21, 10, 500, 0, 1,   29, 1857,  13,  80, 2550,   1,  76,  472,  12,   0, 0,   0, 0,  12,  37},
  {0, "",                  0, 0,   68, -21, 10, 222, 0, 1,  210,  876,  81, 216,  100,   1, 255,  100, 255, 113, 1, 450, 1,  95,  86},
  {0, "",                  4, 0,   68, -21, 10, 165, 0, 1,  210,  876,  81, 216,  100,   1, 255,  100, 255,   0, 0,   0, 0,  21,  40},
  {1, "star_light.jpg",    0, 0,   68, -21, 10, 500, 1, 1,  232, 2550,  62, 187,  607,  75,  94,  506, 138,   0, 0, 150, 1,  95,  91},
  {1, "flower_light.jpg",  0, 0,  113, -36,  0, 500, 0, 1,  175,  100, 255, 175,  393,  98, 149,  894,   1,   0, 0,  71, 1,  97,  88},
  {1, "flower_light.jpg",  0, 0,  255,  -3,  0, 500, 0, 1,   78, 2136, 123, 203,  100, 212, 155,  894, 101,   0, 0, 221, 1,  92, 251},
  {1, "b00m_light.jpg",    0, 0,   65,  11, 11, 500, 0, 1,   76,  428,  64,  80, 1756, 135, 108, 2533, 255,   0, 0, 474, 1,  54,  64},
  {1, "_tmp1.bmp",         0, 0, -132,  42, 18, 500, 0, 1,    1, 1066, 255, 255,  100, 255,  67, 1860, 255,   0, 0, 165, 1,  12, 100},
  {1, "_tmp2.bmp",         0, 0,   29, -55, 20, 500, 0, 1,  255,  238,   1, 255,  100,  15, 137,  514, 255,   0, 0,   0, 0,  51,  33},
  {1, "_tmp4.bmp",         0, 0,  -32,   2, 28, 500, 0, 1,  255, 1204, 255, 255, 2395, 230, 255, 1429, 255,   0, 0,  47, 1, 106,  93},
  {1, "_tmp3.bmp",         0, 0, -152,  45, 16, 500, 0, 1,  255,  531, 255, 255,  100, 237, 130, 2550,  69,   0, 0, 150, 1,  35,  43},
  {1, "_tmp5.bmp",         0, 0,   -6, 127,  4, 500, 0, 0,  255,  100,  89, 255,  100,  44,   1,  100,   1,   0, 0,   0, 0, 100,  51},
};
// clang-format on

std::string Section(int number, const Preset& p) {
  // Emits one section headed [vesk_N] with CRLF line ends; kPresets[0] becomes [vesk_1].
  std::string out = "[vesk_" + std::to_string(number) + "]\r\n";
  // Appends a bare name=value line with no quoting or escaping; `num` formats an int in decimal,
  // so bumpcontrast -21 is written as "-21".
  auto key = [&](const char* name, const std::string& value) { out += std::string(name) + "=" + value + "\r\n"; };
  auto num = [&](const char* name, int value) { key(name, std::to_string(value)); };
  // The order of these calls is the key order in the file, and it follows the struct's field
  // order.
  num("uselightfile", p.uselightfile);
  // Written as is; an empty name gives a line ending right after "=".
  key("lightfile", p.lightfile);
  num("blendmode", p.blendmode);
  num("autopilot", p.autopilot);
  num("bumplightness", p.bumplightness);
  num("bumpcontrast", p.bumpcontrast);
  num("bumpnoise", p.bumpnoise);
  num("lightsize", p.lightsize);
  num("light8bit", p.light8bit);
  num("highlights", p.highlights);
  num("rspecular", p.rspecular);
  num("rfocus", p.rfocus);
  num("rdiffuse", p.rdiffuse);
  num("gspecular", p.gspecular);
  num("gfocus", p.gfocus);
  num("gdiffuse", p.gdiffuse);
  num("bspecular", p.bspecular);
  num("bfocus", p.bfocus);
  num("bdiffuse", p.bdiffuse);
  num("lightnoise", p.lightnoise);
  num("mononoise", p.mononoise);
  num("rotate", p.rotate);
  num("animaterotate", p.animaterotate);
  num("x", p.x);
  num("y", p.y);
  return out;
}

}  // namespace

// Writes presets.ini into the given directory, exiting with 2 on a wrong argument count.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  std::string text;
  // The bound 25 matches the size of kPresets, and the sections are numbered from 1.
  for (int i = 0; i < 25; ++i) {
    // Each section already ends in CRLF, so this adds one blank line between sections and none
    // after the last.
    if (i > 0) text += "\r\n";
    text += Section(i + 1, kPresets[i]);
  }
  datagen::WriteText(std::string(argv[1]) + "/presets.ini", text);
  return 0;
}
