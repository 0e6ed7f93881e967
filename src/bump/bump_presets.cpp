// Presets: applying one of the shipped presets by number, and saving the
// current settings under a name.
#include <string>

#include "bump/bump_render.h"
#include "bump/bump_renderer.h"
#include "bump/data_files.h"
#include "state/front_end_state.h"
#include "state/nfo_state.h"
#include "state/render_state.h"
#include "ui/inifile.h"

namespace {

const char* ScenePicture() {
  // An open NFO viewer takes precedence over the install stage.
  if (NfoOpen != kSwitchOff) return "m01.bmp";
  if (InstallStage != kStageIntro) return "m02.bmp";
  return "m00.bmp";
}

}  // namespace

void TBumpRenderer::ApplyPreset() {
  ui::TIniFile ini(ResolveDataFile("presets.ini"));
  std::string section = "vesk_" + std::to_string(PresetIndex);
  if (!ini.SectionExists(section)) {
    PresetIndex = 1;
    section = "vesk_1";
  }
  TRenderSettings& s = Settings;
  // A missing key keeps the current value; every number read is clamped to its range.
  auto readInt = [&](int32_t& value, const char* key, TSettingRange range) {
    value = range.Clamp(ini.ReadInteger(section, key, value));
  };
  auto readBool = [&](bool& value, const char* key) { value = ini.ReadBool(section, key, value); };

  // While set, EmbossBumpmap, UpdateLightmap and the light-size handler return early. The bumpmap
  // load below therefore does not emboss, and both steps run once at the end.
  PresetLoading = true;
  ImageFile = ScenePicture();
  LoadImage(ImageFile, ImageSrc, ImageDib);
  if (Events.PictureChanged) Events.PictureChanged();
  if (Host.SetClientSize) Host.SetClientSize(ImageDib.Width, ImageDib.AbsHeight);
  BumpFile = ImageFile;
  LoadBumpmap(BumpFile);

  // A mode the list does not have selects nothing, and nothing is blended.
  const int32_t blend = ini.ReadInteger(section, "blendmode", 0);
  // A mode outside bmMultiply..bmNone, for example 99, gives -1.
  s.Blend = blend >= bmMultiply && blend <= bmNone ? blend : -1;
  readBool(s.AutoPilot, "autopilot");
  readInt(s.BumpLightness, "bumplightness", kBumpLightnessRange);
  readInt(s.BumpContrast, "bumpcontrast", kBumpContrastRange);
  readInt(s.BumpNoise, "bumpnoise", kBumpNoiseRange);
  readBool(s.Highlights, "highlights");
  static const char* const kCurveKeys[3][3] = {
      {"rspecular", "rfocus", "rdiffuse"}, {"gspecular", "gfocus", "gdiffuse"}, {"bspecular", "bfocus", "bdiffuse"}};
  for (size_t channel = 0; channel < 3; ++channel) {
    TCurveSetting& curve = s.Curves[channel];
    readInt(curve.Specular, kCurveKeys[channel][0], kSpecularRange);
    readInt(curve.Focus, kCurveKeys[channel][1], kFocusRange);
    readInt(curve.Diffuse, kCurveKeys[channel][2], kDiffuseRange);
  }
  readInt(s.LightNoise, "lightnoise", kLightNoiseRange);
  readBool(s.MonoNoise, "mononoise");
  readInt(s.Rotate, "rotate", kRotateRange);
  const bool animated = s.Animate;
  readBool(s.Animate, "animaterotate");
  // The rotation state is reset only when the preset changes the animation switch.
  if (s.Animate != animated) AnimateChanged();
  LightFile = ini.ReadString(section, "lightfile", LightFile);
  // A preset without this key uses the generated light map.
  UseLightFile = ini.ReadBool(section, "uselightfile", false);
  const bool grey = s.GreyLight;
  readBool(s.GreyLight, "light8bit");
  SettingsChanged();
  // The grey light map is switched before the size is read, as the settings
  // window always did; the light map made here is made again below.
  if (s.GreyLight != grey) GreyLightChanged();
  readInt(s.LightSize, "lightsize", kLightSizeRange);

  if (UseLightFile) {
    LoadImage(LightFile, LightSrc, LightDib);
    // A preset with a light file never uses the 8-bit light map.
    if (s.GreyLight) {
      s.GreyLight = false;
      GreyLightChanged();
    }
  } else {
    MakeLightMap(s.LightSize);
  }
  // Shows the values changed since the first notification, including the light size and a
  // forced-off grey light.
  SettingsChanged();
  RebuildCurves();
  // Cleared first, so the two calls below actually run.
  PresetLoading = false;

  EmbossBumpmap();
  UpdateLightmap();
  // The clean picture the screens restore from, in the picture's exact layout.
  CleanImage.MakeCopy(ImageDib, true);
}

void TBumpRenderer::SavePreset(const std::string& FileName, const std::string& Name, int32_t LightX,
                               int32_t LightY) const {
  const TRenderSettings& s = Settings;
  ui::TIniFile ini(FileName);
  // Keys match those ApplyPreset reads, plus the light position passed in by the caller.
  ini.WriteBool(Name, "uselightfile", UseLightFile);
  ini.WriteString(Name, "lightfile", LightFile);
  ini.WriteInteger(Name, "blendmode", s.Blend);
  ini.WriteBool(Name, "autopilot", s.AutoPilot);
  ini.WriteInteger(Name, "bumplightness", s.BumpLightness);
  ini.WriteInteger(Name, "bumpcontrast", s.BumpContrast);
  ini.WriteInteger(Name, "bumpnoise", s.BumpNoise);
  ini.WriteInteger(Name, "lightsize", s.LightSize);
  ini.WriteBool(Name, "light8bit", s.GreyLight);
  ini.WriteBool(Name, "highlights", s.Highlights);
  static const char* const kCurveKeys[3][3] = {
      {"rspecular", "rfocus", "rdiffuse"}, {"gspecular", "gfocus", "gdiffuse"}, {"bspecular", "bfocus", "bdiffuse"}};
  for (size_t channel = 0; channel < 3; ++channel) {
    ini.WriteInteger(Name, kCurveKeys[channel][0], s.Curves[channel].Specular);
    ini.WriteInteger(Name, kCurveKeys[channel][1], s.Curves[channel].Focus);
    ini.WriteInteger(Name, kCurveKeys[channel][2], s.Curves[channel].Diffuse);
  }
  ini.WriteInteger(Name, "lightnoise", s.LightNoise);
  ini.WriteBool(Name, "mononoise", s.MonoNoise);
  ini.WriteInteger(Name, "rotate", s.Rotate);
  ini.WriteBool(Name, "animaterotate", s.Animate);
  ini.WriteInteger(Name, "x", LightX);
  ini.WriteInteger(Name, "y", LightY);
}
