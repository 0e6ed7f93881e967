// The settings window's handlers: each control mapped onto its renderer
// setting, the renderer's operation for each change, the previews of the
// picture, bumpmap, light map and curves, and the preset list.
#include <optional>
#include <string>

#include "bump/bump_form.h"
#include "gfx/resize.h"
#include "state/render_state.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/inifile.h"

namespace {

// Colours of the per-channel curve plots that ShowCurve draws on the red, green and blue
// thumbnails.
constexpr TPixelColor kRed = MakePixelColor(255, 0, 0);
constexpr TPixelColor kGreen = MakePixelColor(0, 255, 0);
constexpr TPixelColor kBlue = MakePixelColor(0, 0, 255);

// What a "&Load..." button gets from the shared file dialog.
std::optional<std::string> AskForPicture(const std::string& initialDir) {
  // An empty result means no file was picked, and each Load button then leaves the renderer
  // untouched.
  return ui::CurrentDialogs().OpenFile({TBumpForm::OpenDialogTitle, TBumpForm::OpenDialogFilter, initialDir});
}

// Copies the surface into a 32-bit picture of the same size, with rows Width * 4 bytes apart. A
// zero-sized surface yields an empty picture and nothing is exported.
ui::Picture ToPicture(const TFastDIB& Surface) {
  ui::Picture picture(Surface.Width, Surface.AbsHeight, 0);
  if (!picture.Empty()) Surface.ExportRgb32(picture.Pixels.data(), Surface.Width * 4);
  return picture;
}

}  // namespace

// ---- controls and settings ----

void TBumpForm::ReadSettings() {
  // Only the R, G and B curve bars feed Settings.Curves. The "All" bars reach the settings only
  // through CopyAllBar, which moves the three channel bars to match.
  TRenderSettings& s = Renderer.Settings;
  s.Format = FormatBox.ItemIndex();
  s.Blend = BlendBox.ItemIndex();
  s.ShowFps = FPSBox.Checked();
  s.AutoPilot = AutoLightbox.Checked();
  s.BumpLightness = bumpLightbar.Position();
  s.BumpContrast = bumpContrastbar.Position();
  s.BumpNoise = bumpNoisebar.Position();
  s.LightSize = Lightbar.Position();
  s.GreyLight = Light8Box.Checked();
  s.Highlights = HighlightsBox.Checked();
  s.Curves[0] = {RSpecbar.Position(), RFocusbar.Position(), RDiffusebar.Position()};
  s.Curves[1] = {GSpecbar.Position(), GFocusbar.Position(), GDiffusebar.Position()};
  s.Curves[2] = {BSpecbar.Position(), BFocusbar.Position(), BDiffusebar.Position()};
  s.LightNoise = lightNoisebar.Position();
  s.MonoNoise = lightNoisebox.Checked();
  s.Rotate = lightRotatebar.Position();
  s.Animate = lightRotatebox.Checked();
}

void TBumpForm::ShowSettings() {
  const TRenderSettings& s = Renderer.Settings;
  // Set while the controls move, so that a handler fired by SetPosition or SetChecked can tell the
  // change came from the settings and not from the user.
  showing_settings_ = true;
  FormatBox.SetItemIndex(s.Format);
  BlendBox.SetItemIndex(s.Blend);
  FPSBox.SetChecked(s.ShowFps);
  AutoLightbox.SetChecked(s.AutoPilot);
  bumpLightbar.SetPosition(s.BumpLightness);
  bumpContrastbar.SetPosition(s.BumpContrast);
  bumpNoisebar.SetPosition(s.BumpNoise);
  Lightbar.SetPosition(s.LightSize);
  Light8Box.SetChecked(s.GreyLight);
  HighlightsBox.SetChecked(s.Highlights);
  ui::TScrollBar* bars[3][3] = {{&RSpecbar, &RFocusbar, &RDiffusebar},
                                {&GSpecbar, &GFocusbar, &GDiffusebar},
                                {&BSpecbar, &BFocusbar, &BDiffusebar}};
  for (size_t c = 0; c < 3; ++c) {
    bars[c][0]->SetPosition(s.Curves[c].Specular);
    bars[c][1]->SetPosition(s.Curves[c].Focus);
    bars[c][2]->SetPosition(s.Curves[c].Diffuse);
  }
  lightNoisebar.SetPosition(s.LightNoise);
  lightNoisebox.SetChecked(s.MonoNoise);
  lightRotatebar.SetPosition(s.Rotate);
  lightRotatebox.SetChecked(s.Animate);
  showing_settings_ = false;
  // Runs after the flag is cleared. It reads the two checkboxes that were just set, so the tabs
  // and thumbnails follow the new grey-light and highlight values.
  ShowChannelControls();
}

void TBumpForm::ShowChannelControls() {
  // The curve bars are enabled only with highlights on. Grey light leaves a single curve, so
  // green, blue and "All" are hidden and only the red thumbnail stays.
  const bool on = HighlightsBox.Checked(), grey = Light8Box.Checked();
  for (ui::TScrollBar* bar : {&RSpecbar, &RFocusbar, &RDiffusebar, &GSpecbar, &GFocusbar, &GDiffusebar, &BSpecbar,
                              &BFocusbar, &BDiffusebar, &ASpecbar, &AFocusbar, &ADiffusebar})
    bar->SetEnabled(on);
  RThumb.SetVisible(on);
  GThumb.SetVisible(on && !grey);
  BThumb.SetVisible(on && !grey);
  for (ui::TTabSheet* sheet : {&GreenSheet, &BlueSheet, &AllSheet}) sheet->SetVisible(!grey);
  // A hidden tab cannot stay the one shown.
  if (grey) HighlightPage.SetActivePage(&RedSheet);
  // The widths match the two plots: LutThumb8 draws 98 columns for the grey curve, and LutThumb
  // draws 32 for a colour channel.
  RThumb.SetWidth(grey ? 98 : 32);
  RedSheet.SetCaption(grey ? "" : "R");
  ShowCurve(0);
}

void TBumpForm::WireRenderer() {
  TRendererEvents& e = Renderer.Events;
  // Renderer events refresh the previews. SettingsChanged redraws every control, so changes made
  // inside the renderer, such as a preset or StopRotation, show up in the window.
  e.PictureChanged = [this] { SetThumbnail(ImageThumb, Renderer.ImageSrc); };
  e.BumpChanged = [this](const TFastDIB& height) { SetThumbnail(BumpThumb, height); };
  e.LightChanged = [this] { SetThumbnail(LightThumb, Renderer.LightOut); };
  e.CurveChanged = [this](int channel) { ShowCurve(channel); };
  e.SettingsChanged = [this] { ShowSettings(); };
}

// ---- forwarding ----

void TBumpForm::Render(int32_t X, int32_t Y) {
  // Copies the controls into the settings first, so the renderer works from what the window
  // currently shows.
  ReadSettings();
  Renderer.Render(X, Y);
}

void TBumpForm::RenderUnseen(int32_t X, int32_t Y) {
  ReadSettings();
  Renderer.RenderUnseen(X, Y);
}

void TBumpForm::ApplyPreset() {
  ReadSettings();
  Renderer.ApplyPreset();
}

void TBumpForm::EmbossBumpmap() {
  ReadSettings();
  Renderer.EmbossBumpmap();
}

void TBumpForm::LoadImage(const std::string& FileName, TFastDIB& Target24, TFastDIB& TargetRender) {
  ReadSettings();
  Renderer.LoadImage(FileName, Target24, TargetRender);
}

// ---- handlers ----

void TBumpForm::FormatBoxChange(ui::TObject*) {
  ReadSettings();  // also called directly, after FormatBox was set from code
  Renderer.FormatChanged();
}
// Only asks for a new frame; the blend mode is picked up from the box by the next Render through
// ReadSettings.
void TBumpForm::BlendBoxChange(ui::TObject*) { Renderer.RequestFrame(); }
void TBumpForm::FpsTimerTimer(ui::TObject*) { Renderer.CountFps(); }
// Re-embosses the bumpmap with the bump settings now held in Renderer.Settings.
void TBumpForm::bumpLightbarChange(ui::TObject*) { Renderer.EmbossBumpmap(); }
void TBumpForm::LightMapBarChange(ui::TObject*) { Renderer.UpdateLightmap(); }
void TBumpForm::lightRotateboxClick(ui::TObject*) { Renderer.AnimateChanged(); }
void TBumpForm::RSpecbarChange(ui::TObject*) { Renderer.ChannelCurveChanged(0); }
void TBumpForm::GSpecbarChange(ui::TObject*) { Renderer.ChannelCurveChanged(1); }
void TBumpForm::BSpecbarChange(ui::TObject*) { Renderer.ChannelCurveChanged(2); }

void TBumpForm::CopyAllBar(ui::TScrollBar& All, ui::TScrollBar& R, ui::TScrollBar& G, ui::TScrollBar& B) {
  // While SyncingBars is set, each channel-bar change rebuilds its curve but skips the light-map
  // update in ChannelCurveChanged. The single UpdateLightmap below then covers all three bars.
  SyncingBars = true;
  R.SetPosition(All.Position());
  G.SetPosition(All.Position());
  B.SetPosition(All.Position());
  SyncingBars = false;
  ReadSettings();
  Renderer.UpdateLightmap();
}

void TBumpForm::ASpecbarChange(ui::TObject*) { CopyAllBar(ASpecbar, RSpecbar, GSpecbar, BSpecbar); }
void TBumpForm::AFocusbarChange(ui::TObject*) { CopyAllBar(AFocusbar, RFocusbar, GFocusbar, BFocusbar); }
void TBumpForm::ADiffusebarChange(ui::TObject*) { CopyAllBar(ADiffusebar, RDiffusebar, GDiffusebar, BDiffusebar); }

void TBumpForm::LightbarChange(ui::TObject*) {
  // While a preset loads, the light map is rebuilt once at the end of ApplyPreset, so size changes
  // in between are ignored.
  if (PresetLoading) return;
  // Generating a spot also discards any loaded light picture and stops rotation (see
  // MakeLightMap).
  Renderer.MakeLightMap(Lightbar.Position());
  Label9.SetCaption("generate a lightmap: [" + std::to_string(Lightbar.Position()) + "]");
}

void TBumpForm::HighlightsBoxClick(ui::TObject*) {
  // Controls are updated first, so ShowCurve picks the plot for the current grey-light state.
  ShowChannelControls();
  Renderer.UpdateLightmap();
}

void TBumpForm::Light8BoxClick(ui::TObject*) {
  ShowChannelControls();
  Renderer.GreyLightChanged();
}

void TBumpForm::Button1Click(ui::TObject*) {
  if (std::optional<std::string> file = AskForPicture(OpenDialogInitialDir)) Renderer.UsePicture(*file);
}

void TBumpForm::Button2Click(ui::TObject*) {
  if (std::optional<std::string> file = AskForPicture(OpenDialogInitialDir)) Renderer.UseBumpPicture(*file);
}

void TBumpForm::Button3Click(ui::TObject*) {
  if (std::optional<std::string> file = AskForPicture(OpenDialogInitialDir)) Renderer.UseLightPicture(*file);
}

// ---- presets ----

void TBumpForm::FillPresetsBox(const std::string& FileName) {
  ui::TIniFile ini(FileName);
  // Replaces the list; a file without sections leaves it empty.
  PresetsBox.SetItems(ini.ReadSections());
}

void TBumpForm::PresetsBoxChange(ui::TObject*) {
  const std::string text = PresetsBox.Text();
  int number = 1;
  // The number follows the first five characters: "vesk_3" gives 3. A shorter name or a non-number
  // gives preset 1, and ApplyPreset also falls back to 1 when the section is missing.
  if (text.size() <= 5 || !ui::ParseIniInteger(text.substr(5), number)) number = 1;
  PresetIndex = number;
  ApplyPreset();
}

void TBumpForm::Button4Click(ui::TObject*) {
  std::string name = PresetsBox.Text();
  // A cancelled dialog or an empty name saves nothing.
  if (!ui::InputQuery("Preset Name", "Name for Settings:", name) || name.empty()) return;

  int32_t lightX = 0, lightY = 0;
  // Without a host callback the light position is saved as 0, 0.
  if (Host.LightPosition) Host.LightPosition(lightX, lightY);
  const std::string file = ExeDir + "presets.ini";
  try {
    Renderer.SavePreset(file, name, lightX, lightY);
  } catch (const ui::IniFileError& e) {
    ui::Application.ShowException(e);
  }
  // Runs even after a failed save, so the list always shows the sections the file holds now.
  FillPresetsBox(file);
}

// ---- previews ----

void TBumpForm::SetThumbnail(ui::TImage& Control, const TFastDIB& Source) {
  // Thumbnails are always 105 by 105. A surface of any other depth leaves the picture filled with
  // zero.
  constexpr int32_t kSize = 105;
  ui::Picture picture(kSize, kSize, 0);
  const uint8_t bpp = Source.Bpp;
  if (bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) {
    TFastDIB t;
    t.SetSize(kSize, kSize, bpp);
    if (bpp == 8) {
      // An 8-bit thumbnail needs the source palette; without it the index values would map to
      // other colours.
      std::copy(Source.Colors, Source.Colors + 256, t.Colors);
      t.UpdateColors();
    }
    // Resampling needs two source pixels each way; a smaller picture leaves a black thumbnail.
    if (Source.Width >= 2 && Source.AbsHeight >= 2) SmoothResize(Source, t);
    t.ExportRgb32(picture.Pixels.data(), kSize * 4);
  }
  Control.SetPicture(std::move(picture));
}

void TBumpForm::LutThumb(const TLookupTable& Table, ui::TImage& Control, TPixelColor Color) {
  TFastDIB t;
  t.SetSize(32, 32, 8);
  t.FillColors(0, 1, {{0, 0, 0}, {PixelBlue(Color), PixelGreen(Color), PixelRed(Color)}});
  t.ClearRaw(0);
  // One dot per column: x samples every eighth table entry (0, 8, …, 248), and a value of 0–255
  // divided by 8 picks a row 0–31.
  for (int x = 0; x < 32; ++x) t.Pixels8[Table[size_t(8 * x)] / 8][x] = 1;
  Control.SetPicture(ToPicture(t));
}

void TBumpForm::LutThumb8(const TLookupTable& Table) {
  TFastDIB t;
  t.SetSize(98, 32, 8);
  t.FillColors(0, 1, {{0, 0, 0}, {255, 255, 255}});
  t.ClearRaw(0);
  // Spreads 98 columns over the 256 entries: x = 0 reads entry 0, and x = 97 gives 97 * 172960 >>
  // 16 = 255.
  for (int x = 0; x < 98; ++x) t.Pixels8[Table[size_t((x * 172960) >> 16)] / 8][x] = 1;
  RThumb.SetPicture(ToPicture(t));
}

void TBumpForm::ShowCurve(int Channel) {
  const TLookupTable& curve = Renderer.HighlightLut[size_t(Channel)];
  // With grey light, channel 0 is the only curve and gets the wide white plot on RThumb.
  if (Channel == 0 && Light8Box.Checked()) LutThumb8(curve);
  else if (Channel == 0) LutThumb(curve, RThumb, kRed);
  else LutThumb(curve, Channel == 1 ? GThumb : BThumb, Channel == 1 ? kGreen : kBlue);
}
