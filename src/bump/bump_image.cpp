// The scene picture and its bumpmap: loading, the height field's preparation
// and embossing into per-pixel slopes, and the thumbnails of the settings window.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "app/state/program_state.h"
#include "bump/bump_form.h"
#include "gfx/effects.h"
#include "gfx/jpeg/jpeg_loader.h"
#include "gfx/pixel_convert.h"
#include "gfx/resize.h"
#include "ui/dialogs.h"

namespace {

std::string LowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

// What a "&Load..." button gets from the shared file dialog.
std::optional<std::string> AskForPicture(const std::string& initialDir) {
  return ui::CurrentDialogs().OpenFile(
      {TBumpForm::OpenDialogTitle, TBumpForm::OpenDialogFilter, initialDir});
}

}  // namespace

void TBumpForm::LoadPictureFile(const std::string& FileName, TFastDIB& T) {
  const std::string path = ResolveDataFile(FileName);
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    const std::string ext = LowerExtension(path);
    if (ext == ".bmp") T.LoadFromFile(path);
    else if (ext == ".jpg") LoadJpgFile(T, path, 1);
    return;
  }
  T.SetSize(300, 300, 24);
  T.Clear(MakePixelColor(255, 255, 255));
  T.SetFont("Tahoma", 50);
  T.TextOut(20, 20, "file not found");
}

void TBumpForm::LoadImage(const std::string& FileName, TFastDIB& Target24, TFastDIB& TargetRender) {
  TFastDIB t;
  LoadPictureFile(FileName, t);
  Target24.SetSize(t.Width, t.AbsHeight, 24);
  ConvertCopy(t, Target24);
  SizeInRenderFormat(TargetRender, t.Width, t.AbsHeight);
  ConvertCopy(t, TargetRender);
}

void TBumpForm::LoadBumpmap(const std::string& FileName) {
  TFastDIB t;
  LoadPictureFile(FileName, t);
  GrayScale(t, BumpSrc);
  SetThumbnail(BumpThumb, BumpSrc);
  EmbossBumpmap();
}

void TBumpForm::EmbossBumpmap() {
  if (PresetLoading) return;
  TFastDIB height;
  height.MakeCopy(BumpSrc, true);
  TLookupTable tables[2];
  LightnessTable(bumpLightbar.Position(), tables[0]);
  ContrastTable(bumpContrastbar.Position(), tables[1]);
  TLookupTable merged;
  MergeTables(tables, 1, merged);
  ApplyTable(height, merged);
  AddNoise(height, bumpNoisebar.Position(), true);
  SetThumbnail(BumpThumb, height);

  TFastDIB tiled;
  tiled.SetSize(ImageDib.Width, ImageDib.AbsHeight, 8);
  // An empty height field (a file of another type) tiles as flat ground; tiling
  // nothing would never fill the picture.
  if (height.Width > 0 && height.AbsHeight > 0) Tile(height, tiled);

  const int32_t w = tiled.Width, h = tiled.AbsHeight;
  BumpDib.SetSize(w, h, 16);
  // Slopes centred on (r + 1, c + 1) of the height field, stored at (r, c); the
  // byte differences wrap and are read back as signed offsets.
  for (int32_t r = 1; r <= h - 3; ++r) {
    const uint8_t* below = tiled.Pixels8[r];
    const uint8_t* centre = tiled.Pixels8[r + 1];
    const uint8_t* above = tiled.Pixels8[r + 2];
    uint16_t* out = BumpDib.Pixels16[r];
    for (int32_t c = 1; c <= w - 3; ++c) {
      const uint8_t dx = uint8_t(centre[c] - centre[c + 2]);
      const uint8_t dy = uint8_t(below[c + 1] - above[c + 1]);
      out[c] = uint16_t(dx | (dy << 8));
    }
  }
  RequestFrame();
}

void TBumpForm::SetThumbnail(ui::TImage& Control, const TFastDIB& Source) {
  constexpr int32_t kSize = 105;
  ui::Picture picture(kSize, kSize, 0);
  const uint8_t bpp = Source.Bpp;
  if (bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) {
    TFastDIB t;
    t.SetSize(kSize, kSize, bpp);
    if (bpp == 8) {
      std::copy(Source.Colors, Source.Colors + 256, t.Colors);
      t.UpdateColors();
    }
    // Resampling needs two source pixels each way; a smaller picture leaves a black thumbnail.
    if (Source.Width >= 2 && Source.AbsHeight >= 2) SmoothResize(Source, t);
    t.ExportRgb32(picture.Pixels.data(), kSize * 4);
  }
  Control.SetPicture(std::move(picture));
}

void TBumpForm::bumpLightbarChange(ui::TObject*) { EmbossBumpmap(); }

void TBumpForm::Button1Click(ui::TObject*) {
  std::optional<std::string> file = AskForPicture(OpenDialogInitialDir);
  if (!file) return;
  ImageFile = *file;
  LoadImage(ImageFile, ImageSrc, ImageDib);
  SetThumbnail(ImageThumb, ImageSrc);
  if (Host.SetClientSize) Host.SetClientSize(ImageDib.Width, ImageDib.AbsHeight);
  EmbossBumpmap();
}

void TBumpForm::Button2Click(ui::TObject*) {
  std::optional<std::string> file = AskForPicture(OpenDialogInitialDir);
  if (!file) return;
  BumpFile = *file;
  LoadBumpmap(BumpFile);
}

void TBumpForm::Button3Click(ui::TObject*) {
  std::optional<std::string> file = AskForPicture(OpenDialogInitialDir);
  if (!file) return;
  LightFile = *file;
  LoadImage(LightFile, LightSrc, LightDib);
  UseLightFile = true;
  // A loaded light map is always used in the render format.
  Light8Box.SetChecked(false);
  UpdateLightmap();
}
