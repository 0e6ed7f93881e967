// The light map: the generated spot or a loaded picture, rotated, shaped by the
// highlight curves and roughened by noise.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "bump/bump_render.h"
#include "bump/bump_renderer.h"
#include "gfx/effects.h"
#include "gfx/pixel_convert.h"
#include "gfx/resize.h"
#include "state/render_state.h"

namespace {

// Fills palette indices 0 through 255 with the range from black to white, for the 8-bit grey light
// map.
void FillGreyPalette(TFastDIB& Surface) { Surface.FillColors(0, 255, {{0, 0, 0}, {255, 255, 255}}); }

// Maps a focus bar position to the cosine exponent: 150 gives 1.5 squared = 2.25, and 0 gives 0.
double FocusExponent(int32_t position) {
  const double f = position * 0.01;
  return f * f;
}

}  // namespace

void TBumpRenderer::MakeHighlightLut(TLookupTable& Table, int32_t Specular, int32_t Diffuse, double Focus) {
  // Entry k uses the angle pi/2 - k * (pi/2)/256, so cosine rises from near 0 at k = 0 to about
  // 0.99998 at k = 255. With Diffuse 100, Specular 100 and Focus 1, the last entry is
  // trunc(199.996) = 199. Sums above 255 are clamped. With Focus 0, pow returns 1, so Specular is
  // added flat to every entry.
  double a = std::numbers::pi / 2;
  const double step = (std::numbers::pi / 2) / 256;
  for (int k = 0; k < 256; ++k) {
    const double c = std::max(0.0, std::cos(a));
    const double value = std::trunc(Diffuse * c + Specular * std::pow(c, Focus));
    Table[size_t(k)] = uint8_t(std::clamp(value, 0.0, 255.0));
    a -= step;
  }
}

void TBumpRenderer::StopRotation() {
  bool changed = false;
  if (Settings.Rotate != 0) {
    Settings.Rotate = 0;
    changed = true;
  }
  if (Settings.Animate) {
    Settings.Animate = false;
    LightAngle = 0;
    LightRot.SetSize(1, 1, 8);
    changed = true;
  }
  // One notification, and only when rotation or animation was actually on.
  if (changed) SettingsChanged();
}

void TBumpRenderer::MakeLightMap(int32_t Size) {
  UseLightFile = false;
  // A 1-by-1 source marks that no light picture is loaded.
  LightSrc.SetSize(1, 1, 8);
  if (Settings.GreyLight) {
    LightDib.SetSize(Size, Size, 8);
    FillGreyPalette(LightDib);
  } else {
    SizeInRenderFormat(LightDib, Size, Size);
  }
  StopRotation();
  LightFile.clear();
  SpotLight(LightDib, Size);
  // During a preset load the shaped copy is built once, after loading ends.
  if (!PresetLoading) UpdateLightmap();
}

void TBumpRenderer::UpdateLightmap() {
  if (PresetLoading) return;
  const int32_t rotate = Settings.Rotate;
  // Animation uses the unrotated map, which RenderFrame spins from LightRot each frame. A fixed
  // rotation is applied here: Rotate 300 turns the map by 30.
  if (rotate == 0 || Settings.Animate) {
    LightOut.MakeCopy(LightDib, true);
  } else {
    LightOut.Clear(0);
    RotateSize(LightDib, LightOut, rotate * 0.1);
    Rotate(LightDib, LightOut, false, rotate * 0.1);
  }
  if (Settings.Highlights) {
    if (Settings.GreyLight) ApplyTable(LightOut, HighlightLut[0]);
    else ApplyTables(LightOut, HighlightLut[0], HighlightLut[1], HighlightLut[2]);
  }
  if (Settings.LightNoise != 0) AddNoise(LightOut, Settings.LightNoise, Settings.MonoNoise);
  // Copied after curves and noise, so the spun copy carries them.
  if (Settings.Animate) LightRot.MakeCopy(LightOut, true);
  if (Events.LightChanged) Events.LightChanged();
  RequestFrame();
}

void TBumpRenderer::ChannelCurveChanged(int Channel) {
  const TCurveSetting& c = Settings.Curves[size_t(Channel)];
  MakeHighlightLut(HighlightLut[size_t(Channel)], c.Specular, c.Diffuse, FocusExponent(c.Focus));
  if (Events.CurveChanged) Events.CurveChanged(Channel);
  // While CopyAllBar moves three bars, only their curves are rebuilt here; the light map is
  // rebuilt once afterwards.
  if (!SyncingBars) UpdateLightmap();
}

// All three tables are built before any event fires, so each preview draws from up-to-date curves.
void TBumpRenderer::RebuildCurves() {
  for (int channel = 0; channel < 3; ++channel) {
    const TCurveSetting& c = Settings.Curves[size_t(channel)];
    MakeHighlightLut(HighlightLut[size_t(channel)], c.Specular, c.Diffuse, FocusExponent(c.Focus));
  }
  if (Events.CurveChanged)
    for (int channel = 0; channel < 3; ++channel) Events.CurveChanged(channel);
}

void TBumpRenderer::GreyLightChanged() {
  if (Settings.GreyLight) {
    // A loaded picture is turned grey from its source; a generated spot is made again in the new
    // depth.
    if (UseLightFile) GrayScale(LightSrc, LightDib);
    else MakeLightMap(Settings.LightSize);
  } else if (UseLightFile) {
    SizeInRenderFormat(LightDib, LightSrc.Width, LightSrc.AbsHeight);
    ConvertCopy(LightSrc, LightDib);
  } else {
    MakeLightMap(Settings.LightSize);
  }
  UpdateLightmap();
}

void TBumpRenderer::AnimateChanged() {
  LightAngle = 0;
  UpdateLightmap();
  // Runs after UpdateLightmap, which copies into LightRot only while animating.
  if (!Settings.Animate) LightRot.SetSize(1, 1, 8);
}
