// vesk_render_presets OUTPUT_DIR [DATA_DIR] [FORMAT_INDEX]
//
// Renders all 25 presets over the three scene pictures with the real renderer
// and writes one 24-bit BMP per frame (intro_vesk_N.bmp, install_vesk_N.bmp,
// nfo_vesk_N.bmp). Sample texts are drawn into the pictures the way the screens
// draw theirs, so that their readability shows too. montage.sh beside this file
// turns the frames into contact sheets.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bump/bump_form.h"
#include "gfx/jpeg/jpeg_loader.h"
#include "overlay/bitmap_text.h"
#include "state/front_end_state.h"
#include "state/nfo_state.h"
#include "state/release_state.h"
#include "state/render_state.h"

namespace {

// stage and nfo are copied into InstallStage and NfoOpen before each scene's presets run, and
// lightX/lightY is the point passed to every Render call.
struct Scene {
  const char* name;
  uint8_t stage;
  bool nfo;
  int lightX, lightY;
};

// The name is the file prefix, so "install" with preset 7 is written as install_vesk_7.bmp.
constexpr Scene kScenes[] = {
    {"intro", kStageIntro, false, 211, 150},
    {"install", kStageDestination, false, 211, 170},
    {"nfo", kStageIntro, true, 320, 200},
};

// The nfo scene gets three header lines at y 45, 59 and 73, then twelve sample lines at y = 45 +
// 14k for k = 4, 6, ..., 26, which is 101 to 409.
void DrawSampleText(TBumpRenderer& renderer, const Scene& scene) {
  TSceneText form(renderer);
  if (scene.nfo) {
    const std::string box = "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB";
    form.Print2(5, 45, box);
    form.Print2(5, 59, "\xBA  VESK PRESENTS  \xBA  \xB0\xB1\xB2\xDB Release notes \xDB\xB2\xB1\xB0");
    form.Print2(5, 73, "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC");
    for (int k = 4; k < 28; k += 2)
      form.Print2(5, 45 + 14 * k,
                  "The quick brown fox jumps over the lazy dog. 0123456789 \x01\x02\x03\x04\x05\x06 !?");
    return;
  }
  // A stage of 0 gets only a centred name at y 234; any other stage that is not the NFO gets the
  // destination form below.
  if (scene.stage == 0) {
    form.PrintCentered(234, "Some.Release.Name.v1.0-VESK");
    return;
  }
  form.Print2(45, 150, "Destination:");
  form.PrintBox(45, 170, "/home/user/Some.Release.Name             ", 0);
  // Three blank boxes at y 206, 220 and 234 form each button's background, and the label is then
  // printed over the middle one.
  for (int y : {206, 220, 234}) form.PrintBoxCentered(85, 185, y, "          ", 0x202020);
  form.PrintBoxCentered(85, 185, 220, "OK", 0x202020);
  for (int y : {206, 220, 234}) form.PrintBoxCentered(230, 330, y, "             ", 0xFF0000);
  form.PrintBoxCentered(230, 330, 220, "Browse...", 0xFF0000);
}

// Builds an uncompressed 24-bit BMP in memory, a 14-byte file header plus a 40-byte info header
// (54 bytes) followed by the rows, and returns false if opening or writing the stream failed.
bool WriteFrame(const TFastDIB& frame, const std::string& path) {
  const int w = frame.Width, h = frame.AbsHeight;
  // Rows are padded to a multiple of 4 bytes: a width of 641 gives 1923 bytes, rounded up to 1924.
  const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  std::vector<unsigned char> out(54 + static_cast<size_t>(stride) * h, 0);
  // Stores v little-endian in n bytes starting at `at`.
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put(2, static_cast<uint32_t>(out.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(w), 4);
  // A positive height marks the rows as bottom-up; compression and the remaining header fields
  // stay zero from the vector's initial fill.
  put(22, static_cast<uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int row = 0; row < h; ++row)  // memory row 0 is the bottom line, as in the file
    for (int x = 0; x < w; ++x) {
      uint32_t c = frame.GetPixel(row, x);
      size_t at = 54 + static_cast<size_t>(stride) * row + 3 * static_cast<size_t>(x);
      // BMP stores blue, green, red, so the low byte of the pixel goes first.
      out[at] = c & 0xFF;
      out[at + 1] = (c >> 8) & 0xFF;
      out[at + 2] = (c >> 16) & 0xFF;
    }
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR [DATA_DIR] [FORMAT_INDEX 0..3]\n", argv[0]);
    return 2;
  }
  const std::string outDir = argv[1];
  // The data folder comes from argv[2] or else the built-in VESK_DATA_DIR, always with '/'
  // appended.
  AppDir = std::string(argc > 2 ? argv[2] : VESK_DATA_DIR) + "/";
  LoadJpegLibrary();
  TBumpForm form;
  form.Overlays.Load = LoadFonts;
  form.Overlays.Unload = FreeFonts;
  form.FormCreate(nullptr);
  if (!form.RendererReady()) {
    std::fprintf(stderr, "renderer not ready\n");
    return 1;
  }
  if (argc > 3) {
    // The format index is applied like a user's pick: set the item, then run the change handler.
    form.FormatBox.SetItemIndex(std::stoi(argv[3]));
    form.FormatBoxChange(nullptr);
  }
  // 3 scenes × 25 presets write 75 files; the first failed write stops with status 1 and keeps the
  // frames already written.
  for (const Scene& scene : kScenes) {
    InstallStage = scene.stage;
    NfoOpen = scene.nfo ? kSwitchOn : kSwitchOff;
    for (int preset = 1; preset <= 25; ++preset) {
      PresetIndex = preset;
      form.ApplyPreset();
      DrawSampleText(form.Renderer, scene);
      for (int frame = 0; frame < 12; ++frame) form.Render(scene.lightX, scene.lightY);  // lets animated maps turn
      const std::string path = outDir + "/" + scene.name + "_vesk_" + std::to_string(preset) + ".bmp";
      if (!WriteFrame(form.Renderer.FrameDib, path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
    }
  }
  form.FormDestroy(nullptr);
  UnloadJpegLibrary();
  return 0;
}
