// The scene picture and its bumpmap: loading, and the height field's preparation
// and embossing into per-pixel slopes.
#include <algorithm>
#include <cctype>

#include "bump/bump_renderer.h"
#include "bump/data_files.h"
#include "gfx/effects.h"
#include "gfx/jpeg/jpeg_loader.h"
#include "gfx/pixel_convert.h"
#include "gfx/resize.h"
#include "platform/file_names.h"
#include "platform/paths.h"
#include "state/render_state.h"

namespace {

std::string LowerExtension(const std::string& path) {
  std::string ext = platform::Utf8FromPath(platform::PathFromUtf8(path).extension());
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

}  // namespace

void TBumpRenderer::LoadPictureFile(const std::string& FileName, TFastDIB& T) {
  const std::string path = ResolveDataFile(FileName);
  if (platform::IsFile(path)) {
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

void TBumpRenderer::LoadImage(const std::string& FileName, TFastDIB& Target24, TFastDIB& TargetRender) {
  TFastDIB t;
  LoadPictureFile(FileName, t);
  Target24.SetSize(t.Width, t.AbsHeight, 24);
  ConvertCopy(t, Target24);
  SizeInRenderFormat(TargetRender, t.Width, t.AbsHeight);
  ConvertCopy(t, TargetRender);
}

void TBumpRenderer::LoadBumpmap(const std::string& FileName) {
  TFastDIB t;
  LoadPictureFile(FileName, t);
  GrayScale(t, BumpSrc);
  if (Events.BumpChanged) Events.BumpChanged(BumpSrc);
  EmbossBumpmap();
}

void TBumpRenderer::EmbossBumpmap() {
  if (PresetLoading) return;
  TFastDIB height;
  height.MakeCopy(BumpSrc, true);
  TLookupTable tables[2];
  LightnessTable(Settings.BumpLightness, tables[0]);
  ContrastTable(Settings.BumpContrast, tables[1]);
  TLookupTable merged;
  MergeTables(tables, 1, merged);
  ApplyTable(height, merged);
  AddNoise(height, Settings.BumpNoise, true);
  if (Events.BumpChanged) Events.BumpChanged(height);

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

void TBumpRenderer::UsePicture(const std::string& FileName) {
  ImageFile = FileName;
  LoadImage(ImageFile, ImageSrc, ImageDib);
  if (Events.PictureChanged) Events.PictureChanged();
  if (Host.SetClientSize) Host.SetClientSize(ImageDib.Width, ImageDib.AbsHeight);
  EmbossBumpmap();
}

void TBumpRenderer::UseBumpPicture(const std::string& FileName) {
  BumpFile = FileName;
  LoadBumpmap(BumpFile);
}

void TBumpRenderer::UseLightPicture(const std::string& FileName) {
  LightFile = FileName;
  LoadImage(LightFile, LightSrc, LightDib);
  UseLightFile = true;
  // A loaded light map is always used in the render format.
  if (Settings.GreyLight) {
    Settings.GreyLight = false;
    SettingsChanged();
    GreyLightChanged();
  }
  UpdateLightmap();
}
