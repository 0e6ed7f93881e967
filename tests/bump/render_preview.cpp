// Writes renders of presets as BMP files so a person can look at them:
//   bump_render_preview OUTDIR [format 0..3] [stage 0..2 or nfo]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bump_fixture.h"
#include "state/front_end_state.h"
#include "state/nfo_state.h"
#include "state/render_state.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTDIR [format] [stage|nfo]\n", argv[0]);
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/";
  // Format defaults to 1 and stage to "0". atoi turns any non-numeric argument into 0.
  const int format = argc > 2 ? std::atoi(argv[2]) : 1;
  const std::string stage = argc > 3 ? argv[3] : "0";
  CreatedForm f;
  // "nfo" opens the NFO view and leaves the install stage alone. Any other text is parsed as the
  // stage number.
  if (stage == "nfo") NfoOpen = kSwitchOn;
  else InstallStage = uint8_t(std::atoi(stage.c_str()));
  // Only formats other than 1 go through the format box and its change handler.
  if (format != 1) {
    f->FormatBox.SetItemIndex(format);
    f->FormatBoxChange(nullptr);
  }
  for (int preset = 1; preset <= 25; ++preset) {
    PresetIndex = preset;
    f->ApplyPreset();
    const int w = f->Renderer.ImageDib.Width, h = f->Renderer.ImageDib.AbsHeight;
    // Each preset is rendered twice at a third of the image's width and height before FrameDib is
    // saved. For example, a 900 by 630 image renders at 300 by 210.
    f->Render(w / 3, h / 3);
    f->Render(w / 3, h / 3);
    WriteSurfaceBmp(f->Renderer.FrameDib, out + "preset" + std::to_string(preset) + ".bmp");
  }
  // The light output is written once, after the loop, so it shows the state left by preset 25.
  WriteSurfaceBmp(f->Renderer.LightOut, out + "lightout.bmp");
  return 0;
}
