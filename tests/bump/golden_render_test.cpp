// Whole frames of the renderer, from preset to blended frame, held to recorded
// checksums: a change in any stage (loading, grey conversion, tables, noise,
// emboss, spot, curves, rotation, lookup, blend) shows here. The pictures are
// made by the test itself, so the program's artwork can change freely; the
// presets are the shipped ones. Set VESK_GOLDEN_OUT to a folder to get the
// frames as BMP files and the checksums printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bump_fixture.h"
#include "gfx/random.h"
#include "jpeg_test_encoder.h"
#include "state/front_end_state.h"
#include "state/nfo_state.h"
#include "state/render_state.h"

namespace {

// A carved-looking test scene: a raised plate with a groove, rings and a ramp.
void WriteScene(const std::string& path, int w, int h) {
  TFastDIB s;
  s.SetSize(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = x - w * 0.5, dy = y - h * 0.4;
      const double ring = 0.5 + 0.5 * std::sin(std::sqrt(dx * dx + dy * dy) * 0.15);
      const bool plate = x > w / 6 && x < w * 5 / 6 && y > h / 5 && y < h * 3 / 5;
      const bool groove = plate && (x % 40 < 3 || y % 37 < 2);
      int base = int(60 + 120 * ring * (plate ? 0.4 : 1.0) + (plate ? 90 : 0) + (x + y) % 17);
      if (groove) base -= 70;
      base = std::max(0, std::min(255, base));
      s.SetPixel(h - 1 - y, x, MakePixelColor(uint8_t(base), uint8_t(base * 7 / 8), uint8_t(base * 3 / 4)));
    }
  WriteSurfaceBmp(s, path);
}

// A light map picture: a soft four-armed star, grey or in colour.
std::vector<uint8_t> StarPixels(int w, int h, int components) {
  std::vector<uint8_t> p(size_t(w) * size_t(h) * size_t(components));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
      const double r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
      const double v = std::max(0.0, 1.0 - r) * (0.6 + 0.4 * std::cos(4 * a));
      for (int c = 0; c < components; ++c)
        p[(size_t(y) * size_t(w) + size_t(x)) * size_t(components) + size_t(c)] =
            uint8_t(std::min(255.0, 255 * v * (1.0 - 0.25 * c)));
    }
  return p;
}

struct Case {
  int preset;
  int format;  // FormatBox index
  int stage;   // InstallStage, or -1 for the NFO viewer's picture
  int x, y;    // light position in window coordinates
  int frames;  // rendered before the checksum (animated light maps turn)
  uint64_t checksum;
};

class GoldenRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {}
  CreatedForm f{false};
  void SetUp() override {
    const std::string dir = f.data.Path();
    WriteScene(dir + "m00.bmp", 422, 384);
    WriteScene(dir + "m02.bmp", 422, 384);
    WriteScene(dir + "m01.bmp", 650, 450);
    const auto grey = EncodeJpeg(StarPixels(370, 367, 1), 370, 367, 1, 90);
    std::ofstream(dir + "fan_light.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(grey.data()), std::streamsize(grey.size()));
    TFastDIB tmp;
    tmp.SetSize(101, 77, 24);
    const auto colour = StarPixels(101, 77, 3);
    for (int y = 0; y < 77; ++y)
      for (int x = 0; x < 101; ++x) {
        const uint8_t* c = &colour[(size_t(y) * 101 + size_t(x)) * 3];
        tmp.SetPixel(76 - y, x, MakePixelColor(c[2], c[1], c[0]));
      }
    WriteSurfaceBmp(tmp, dir + "_tmp5.bmp");
    RandSeed = 20240601;
    f->DoCreate();
  }
};

TEST_F(GoldenRender, FramesMatchTheirRecordedChecksums) {
  const Case cases[] = {
      // Spot with mono light noise; grey 8-bit light in 5-5-5; Add over the install picture.
      {11, 1, 0, 140, 120, 1, 0x73a7ed7a6834cdd5ull},
      {1, 0, 0, 300, 250, 1, 0x4e8fe4a3cbbf8653ull},
      {14, 2, 1, 211, 192, 1, 0x9e2d39fae08be629ull},
      // Inverse with the light near a corner; a grey JPEG light map spun over three frames.
      {13, 3, 0, -40, 500, 1, 0x58196fe93b9758b3ull},
      {4, 1, 0, 200, 200, 3, 0x3a624fd977a14276ull},
      // A bitmap light map without highlights over the NFO picture; Subtract; full grey noise.
      {25, 3, -1, 325, 225, 1, 0xc43307c93e954b69ull},
      {16, 2, 2, 100, 300, 1, 0xe28a809e72a1d404ull},
      {9, 1, 0, 60, 40, 1, 0xaf40fd0e1634978eull},
  };
  const char* out = std::getenv("VESK_GOLDEN_OUT");
  for (const Case& c : cases) {
    NfoOpen = c.stage < 0 ? kSwitchOn : kSwitchOff;
    InstallStage = uint8_t(c.stage < 0 ? 0 : c.stage);
    f->FormatBox.SetItemIndex(c.format);
    RandSeed = 1234567u + uint32_t(c.preset);
    PresetIndex = c.preset;
    f->ApplyPreset();
    for (int i = 0; i < c.frames; ++i) f->Render(c.x, c.y);
    const uint64_t sum = PixelChecksum(f->Renderer.FrameDib);
    const std::string name = "preset" + std::to_string(c.preset) + "_format" + std::to_string(c.format);
    if (out) {
      WriteSurfaceBmp(f->Renderer.FrameDib, std::string(out) + "/" + name + ".bmp");
      std::printf("%s 0x%016llxull\n", name.c_str(), static_cast<unsigned long long>(sum));
    } else {
      EXPECT_EQ(sum, c.checksum) << name;
    }
  }
}

}  // namespace
