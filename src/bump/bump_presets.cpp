// Presets: applying one of the shipped presets by number, the preset list, and
// saving the current settings under a name beside the executable.
#include <string>

#include "app/state/program_state.h"
#include "bump/bump_form.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/inifile.h"

namespace {

const char* ScenePicture() {
  if (NfoOpen != 0) return "m01.bmp";
  if (InstallStage != 0) return "m02.bmp";
  return "m00.bmp";
}

}  // namespace

void TBumpForm::FillPresetsBox(const std::string& FileName) {
  ui::TIniFile ini(FileName);
  PresetsBox.SetItems(ini.ReadSections());
}

void TBumpForm::ApplyPreset() {
  ui::TIniFile ini(ResolveDataFile("presets.ini"));
  std::string section = "vesk_" + std::to_string(PresetIndex);
  if (!ini.SectionExists(section)) {
    PresetIndex = 1;
    section = "vesk_1";
  }
  auto readBar = [&](ui::TScrollBar& bar, const char* key) {
    bar.SetPosition(ini.ReadInteger(section, key, bar.Position()));
  };
  auto readBox = [&](ui::TCheckBox& box, const char* key) { box.SetChecked(ini.ReadBool(section, key, box.Checked())); };

  PresetLoading = true;
  ImageFile = ScenePicture();
  LoadImage(ImageFile, ImageSrc, ImageDib);
  SetThumbnail(ImageThumb, ImageSrc);
  if (Host.SetClientSize) Host.SetClientSize(ImageDib.Width, ImageDib.AbsHeight);
  BumpFile = ImageFile;
  LoadBumpmap(BumpFile);

  BlendBox.SetItemIndex(ini.ReadInteger(section, "blendmode", 0));
  readBox(AutoLightbox, "autopilot");
  readBar(bumpLightbar, "bumplightness");
  readBar(bumpContrastbar, "bumpcontrast");
  readBar(bumpNoisebar, "bumpnoise");
  readBox(HighlightsBox, "highlights");
  readBar(RSpecbar, "rspecular");
  readBar(RFocusbar, "rfocus");
  readBar(RDiffusebar, "rdiffuse");
  readBar(GSpecbar, "gspecular");
  readBar(GFocusbar, "gfocus");
  readBar(GDiffusebar, "gdiffuse");
  readBar(BSpecbar, "bspecular");
  readBar(BFocusbar, "bfocus");
  readBar(BDiffusebar, "bdiffuse");
  readBar(lightNoisebar, "lightnoise");
  readBox(lightNoisebox, "mononoise");
  readBar(lightRotatebar, "rotate");
  readBox(lightRotatebox, "animaterotate");
  LightFile = ini.ReadString(section, "lightfile", LightFile);
  UseLightFile = ini.ReadBool(section, "uselightfile", false);
  readBox(Light8Box, "light8bit");
  readBar(Lightbar, "lightsize");

  if (UseLightFile) {
    LoadImage(LightFile, LightSrc, LightDib);
    // A preset with a light file never uses the 8-bit light map.
    Light8Box.SetChecked(false);
  } else {
    MakeLightMap(Lightbar.Position());
  }
  RebuildCurves();
  PresetLoading = false;

  EmbossBumpmap();
  UpdateLightmap();
  // The clean picture the screens restore from, in the picture's exact layout.
  CleanImage.MakeCopy(ImageDib, true);
}

void TBumpForm::PresetsBoxChange(ui::TObject*) {
  const std::string text = PresetsBox.Text();
  int number = 1;
  if (text.size() <= 5 || !ui::ParseIniInteger(text.substr(5), number)) number = 1;
  PresetIndex = number;
  ApplyPreset();
}

void TBumpForm::Button4Click(ui::TObject*) {
  std::string name = PresetsBox.Text();
  if (!ui::InputQuery("Preset Name", "Name for Settings:", name) || name.empty()) return;

  int32_t lightX = 0, lightY = 0;
  if (Host.LightPosition) Host.LightPosition(lightX, lightY);
  const std::string file = ExeDir + "presets.ini";
  try {
    ui::TIniFile ini(file);
    ini.WriteBool(name, "uselightfile", UseLightFile);
    ini.WriteString(name, "lightfile", LightFile);
    ini.WriteInteger(name, "blendmode", BlendBox.ItemIndex());
    ini.WriteBool(name, "autopilot", AutoLightbox.Checked());
    ini.WriteInteger(name, "bumplightness", bumpLightbar.Position());
    ini.WriteInteger(name, "bumpcontrast", bumpContrastbar.Position());
    ini.WriteInteger(name, "bumpnoise", bumpNoisebar.Position());
    ini.WriteInteger(name, "lightsize", Lightbar.Position());
    ini.WriteBool(name, "light8bit", Light8Box.Checked());
    ini.WriteBool(name, "highlights", HighlightsBox.Checked());
    ini.WriteInteger(name, "rspecular", RSpecbar.Position());
    ini.WriteInteger(name, "rfocus", RFocusbar.Position());
    ini.WriteInteger(name, "rdiffuse", RDiffusebar.Position());
    ini.WriteInteger(name, "gspecular", GSpecbar.Position());
    ini.WriteInteger(name, "gfocus", GFocusbar.Position());
    ini.WriteInteger(name, "gdiffuse", GDiffusebar.Position());
    ini.WriteInteger(name, "bspecular", BSpecbar.Position());
    ini.WriteInteger(name, "bfocus", BFocusbar.Position());
    ini.WriteInteger(name, "bdiffuse", BDiffusebar.Position());
    ini.WriteInteger(name, "lightnoise", lightNoisebar.Position());
    ini.WriteBool(name, "mononoise", lightNoisebox.Checked());
    ini.WriteInteger(name, "rotate", lightRotatebar.Position());
    ini.WriteBool(name, "animaterotate", lightRotatebox.Checked());
    ini.WriteInteger(name, "x", lightX);
    ini.WriteInteger(name, "y", lightY);
  } catch (const ui::IniFileError& e) {
    ui::Application.ShowException(e);
  }
  FillPresetsBox(file);
}
