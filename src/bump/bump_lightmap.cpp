// The light map: the generated spot or a loaded picture, rotated, shaped by the
// highlight curves and roughened by noise; and the curve previews.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "app/state/program_state.h"
#include "bump/bump_form.h"
#include "bump/bump_render.h"
#include "gfx/effects.h"
#include "gfx/pixel_convert.h"
#include "gfx/resize.h"

namespace {

constexpr TPixelColor kRed = MakePixelColor(255, 0, 0);
constexpr TPixelColor kGreen = MakePixelColor(0, 255, 0);
constexpr TPixelColor kBlue = MakePixelColor(0, 0, 255);

void FillGreyPalette(TFastDIB& Surface) { Surface.FillColors(0, 255, {{0, 0, 0}, {255, 255, 255}}); }

ui::Picture ToPicture(const TFastDIB& Surface) {
  ui::Picture picture(Surface.Width, Surface.AbsHeight, 0);
  if (!picture.Empty()) Surface.ExportRgb32(picture.Pixels.data(), Surface.Width * 4);
  return picture;
}

double FocusExponent(int position) {
  const double f = position * 0.01;
  return f * f;
}

}  // namespace

void TBumpForm::MakeHighlightLut(TLookupTable& Table, int32_t Specular, int32_t Diffuse, double Focus) {
  double a = std::numbers::pi / 2;
  const double step = (std::numbers::pi / 2) / 256;
  for (int k = 0; k < 256; ++k) {
    const double c = std::max(0.0, std::cos(a));
    const double value = std::trunc(Diffuse * c + Specular * std::pow(c, Focus));
    Table[size_t(k)] = uint8_t(std::clamp(value, 0.0, 255.0));
    a -= step;
  }
}

void TBumpForm::LutThumb(const TLookupTable& Table, ui::TImage& Control, TPixelColor Color) {
  TFastDIB t;
  t.SetSize(32, 32, 8);
  t.FillColors(0, 1, {{0, 0, 0}, {PixelBlue(Color), PixelGreen(Color), PixelRed(Color)}});
  t.ClearRaw(0);
  for (int x = 0; x < 32; ++x) t.Pixels8[Table[size_t(8 * x)] / 8][x] = 1;
  Control.SetPicture(ToPicture(t));
}

void TBumpForm::LutThumb8(const TLookupTable& Table) {
  TFastDIB t;
  t.SetSize(98, 32, 8);
  t.FillColors(0, 1, {{0, 0, 0}, {255, 255, 255}});
  t.ClearRaw(0);
  for (int x = 0; x < 98; ++x) t.Pixels8[Table[size_t((x * 172960) >> 16)] / 8][x] = 1;
  RThumb.SetPicture(ToPicture(t));
}

void TBumpForm::MakeLightMap(int32_t Size) {
  UseLightFile = false;
  LightSrc.SetSize(1, 1, 8);
  if (Light8Box.Checked()) {
    LightDib.SetSize(Size, Size, 8);
    FillGreyPalette(LightDib);
  } else {
    SizeInRenderFormat(LightDib, Size, Size);
  }
  if (lightRotatebar.Position() != 0) lightRotatebar.SetPosition(0);
  lightRotatebox.SetChecked(false);
  LightFile.clear();
  SpotLight(LightDib, Size);
  if (!PresetLoading) UpdateLightmap();
}

void TBumpForm::UpdateLightmap() {
  if (PresetLoading) return;
  const int rotate = lightRotatebar.Position();
  if (rotate == 0 || lightRotatebox.Checked()) {
    LightOut.MakeCopy(LightDib, true);
  } else {
    LightOut.Clear(0);
    RotateSize(LightDib, LightOut, rotate * 0.1);
    Rotate(LightDib, LightOut, false, rotate * 0.1);
  }
  if (HighlightsBox.Checked()) {
    if (Light8Box.Checked()) ApplyTable(LightOut, HighlightLut[0]);
    else ApplyTables(LightOut, HighlightLut[0], HighlightLut[1], HighlightLut[2]);
  }
  if (lightNoisebar.Position() != 0) AddNoise(LightOut, lightNoisebar.Position(), lightNoisebox.Checked());
  if (lightRotatebox.Checked()) LightRot.MakeCopy(LightOut, true);
  SetThumbnail(LightThumb, LightOut);
  RequestFrame();
}

void TBumpForm::ChannelCurveChanged(int Channel) {
  ui::TScrollBar* bars[3][3] = {{&RSpecbar, &RFocusbar, &RDiffusebar},
                                {&GSpecbar, &GFocusbar, &GDiffusebar},
                                {&BSpecbar, &BFocusbar, &BDiffusebar}};
  TLookupTable& curve = HighlightLut[size_t(Channel)];
  MakeHighlightLut(curve, bars[Channel][0]->Position(), bars[Channel][2]->Position(),
                   FocusExponent(bars[Channel][1]->Position()));
  if (Channel == 0) {
    if (Light8Box.Checked()) LutThumb8(curve);
    else LutThumb(curve, RThumb, kRed);
  } else {
    LutThumb(curve, Channel == 1 ? GThumb : BThumb, Channel == 1 ? kGreen : kBlue);
  }
  if (!SyncingBars) UpdateLightmap();
}

void TBumpForm::RebuildCurves() {
  MakeHighlightLut(HighlightLut[0], RSpecbar.Position(), RDiffusebar.Position(), FocusExponent(RFocusbar.Position()));
  MakeHighlightLut(HighlightLut[1], GSpecbar.Position(), GDiffusebar.Position(), FocusExponent(GFocusbar.Position()));
  MakeHighlightLut(HighlightLut[2], BSpecbar.Position(), BDiffusebar.Position(), FocusExponent(BFocusbar.Position()));
  if (Light8Box.Checked()) LutThumb8(HighlightLut[0]);
  else LutThumb(HighlightLut[0], RThumb, kRed);
  LutThumb(HighlightLut[1], GThumb, kGreen);
  LutThumb(HighlightLut[2], BThumb, kBlue);
}

void TBumpForm::RSpecbarChange(ui::TObject*) { ChannelCurveChanged(0); }
void TBumpForm::GSpecbarChange(ui::TObject*) { ChannelCurveChanged(1); }
void TBumpForm::BSpecbarChange(ui::TObject*) { ChannelCurveChanged(2); }

void TBumpForm::CopyAllBar(ui::TScrollBar& All, ui::TScrollBar& R, ui::TScrollBar& G, ui::TScrollBar& B) {
  SyncingBars = true;
  R.SetPosition(All.Position());
  G.SetPosition(All.Position());
  B.SetPosition(All.Position());
  SyncingBars = false;
  UpdateLightmap();
}

void TBumpForm::ASpecbarChange(ui::TObject*) { CopyAllBar(ASpecbar, RSpecbar, GSpecbar, BSpecbar); }
void TBumpForm::AFocusbarChange(ui::TObject*) { CopyAllBar(AFocusbar, RFocusbar, GFocusbar, BFocusbar); }
void TBumpForm::ADiffusebarChange(ui::TObject*) { CopyAllBar(ADiffusebar, RDiffusebar, GDiffusebar, BDiffusebar); }

void TBumpForm::LightbarChange(ui::TObject*) {
  if (PresetLoading) return;
  MakeLightMap(Lightbar.Position());
  Label9.SetCaption("generate a lightmap: [" + std::to_string(Lightbar.Position()) + "]");
}

void TBumpForm::HighlightsBoxClick(ui::TObject*) {
  const bool on = HighlightsBox.Checked();
  for (ui::TScrollBar* bar : {&RSpecbar, &RFocusbar, &RDiffusebar, &GSpecbar, &GFocusbar, &GDiffusebar, &BSpecbar,
                              &BFocusbar, &BDiffusebar, &ASpecbar, &AFocusbar, &ADiffusebar})
    bar->SetEnabled(on);
  RThumb.SetVisible(on);
  GThumb.SetVisible(on && !Light8Box.Checked());
  BThumb.SetVisible(on && !Light8Box.Checked());
  UpdateLightmap();
}

void TBumpForm::Light8BoxClick(ui::TObject*) {
  const bool grey = Light8Box.Checked();
  GThumb.SetVisible(HighlightsBox.Checked() && !grey);
  BThumb.SetVisible(HighlightsBox.Checked() && !grey);
  for (ui::TTabSheet* sheet : {&GreenSheet, &BlueSheet, &AllSheet}) sheet->SetVisible(!grey);
  // A hidden tab cannot stay the one shown.
  if (grey) HighlightPage.SetActivePage(&RedSheet);
  if (grey) {
    RThumb.SetWidth(98);
    RedSheet.SetCaption("");
    LutThumb8(HighlightLut[0]);
    if (UseLightFile) GrayScale(LightSrc, LightDib);
    else MakeLightMap(Lightbar.Position());
  } else {
    RThumb.SetWidth(32);
    RedSheet.SetCaption("R");
    LutThumb(HighlightLut[0], RThumb, kRed);
    if (UseLightFile) {
      SizeInRenderFormat(LightDib, LightSrc.Width, LightSrc.AbsHeight);
      ConvertCopy(LightSrc, LightDib);
    } else {
      MakeLightMap(Lightbar.Position());
    }
  }
  UpdateLightmap();
}

void TBumpForm::lightNoisebarChange(ui::TObject*) { UpdateLightmap(); }
void TBumpForm::lightNoiseboxClick(ui::TObject*) { UpdateLightmap(); }
void TBumpForm::lightRotatebarChange(ui::TObject*) { UpdateLightmap(); }

void TBumpForm::lightRotateboxClick(ui::TObject*) {
  LightAngle = 0;
  UpdateLightmap();
  if (!lightRotatebox.Checked()) LightRot.SetSize(1, 1, 8);
}
