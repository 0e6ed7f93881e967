// One frame of the scene: the animated light, the bump lookup and blend, the
// frame counter and the overlays of the current stage.
#include <string>

#include "bump/bump_render.h"
#include "bump/bump_renderer.h"
#include "gfx/pixel_convert.h"
#include "gfx/resize.h"
#include "state/front_end_state.h"
#include "state/nfo_state.h"
#include "state/render_state.h"

void TBumpRenderer::Render(int32_t X, int32_t Y) { RenderFrame(X, Y, true); }

void TBumpRenderer::RenderUnseen(int32_t X, int32_t Y) { RenderFrame(X, Y, false); }

void TBumpRenderer::RenderFrame(int32_t X, int32_t Y, bool Seen) {
  if (Seen) FrameDib.MakeCopy(ImageDib, false);

  const int32_t rotate = Settings.Rotate;
  if (rotate != 0 && Settings.Animate) {
    LightAngle += rotate * 0.1;
    // The spun copy must share the light map's layout; until the light map has
    // been rebuilt after switching the animation on, it keeps still.
    if (LightRot.Bpp == LightOut.Bpp && LightRot.Sized() && LightOut.Sized())
      Rotate(LightRot, LightOut, false, LightAngle);
  }

  // The spin above stays even when unseen: a rotated light map keeps what earlier
  // turns left in its corners, so every turn counts.
  if (Seen) {
    const int32_t x = ClampLightCoordinate(X);
    const int32_t row = ClampLightCoordinate(int64_t(FrameDib.Height) - ClampLightCoordinate(Y));
    if (UseFusedRender) ComposeFrame(FrameDib, ImageDib, BumpDib, LightOut, x, row, Settings.Blend);
    else ComposeFrameReference(FrameDib, ImageDib, BumpDib, LightOut, x, row, Settings.Blend);
  }

  ++FrameCount;
  if (Settings.ShowFps) FrameDib.TextOut(40, 60, "FPS: " + std::to_string(Fps));

  if (HoverButton == kNoHover) {
    if (Host.ReleaseImageButtons) Host.ReleaseImageButtons();
  } else if (Overlays.DrawHoverState) {
    Overlays.DrawHoverState(*this);
  }

  if (NfoOpen != kSwitchOff) {
    if (Overlays.DrawNfo) Overlays.DrawNfo(*this);
    return;
  }
  DrawStageOverlay();
}

void TBumpRenderer::DrawStageOverlay() {
  const std::function<void(TBumpRenderer&)>* overlay = nullptr;
  switch (InstallStage) {
    case kStageIntro: overlay = &Overlays.DrawIntroText; break;
    case kStageDestination: overlay = &Overlays.DrawDestination; break;
    case kStageGameChoice: overlay = &Overlays.DrawGameChoice; break;
    case kStageGame: overlay = &Overlays.GameFrame; break;
    default: break;
  }
  if (overlay && *overlay) (*overlay)(*this);
}

void TBumpRenderer::CountFps() {
  Fps = FrameCount;
  FrameCount = 0;
}

void TBumpRenderer::RequestFrame() {
  if (Host.UpdateFrame) Host.UpdateFrame();
}

void TBumpRenderer::SettingsChanged() {
  if (Events.SettingsChanged) Events.SettingsChanged();
}

void TBumpRenderer::LoadOverlays() {
  if (Overlays.Load) Overlays.Load();
}

void TBumpRenderer::UnloadOverlays() {
  if (Overlays.Unload) Overlays.Unload();
}

void TBumpRenderer::SizeInRenderFormat(TFastDIB& Target, int32_t Width, int32_t Height) {
  switch (Settings.Format) {
    case 0: Target.SetSizeEx(Width, Height, 16, 5, 5, 5); break;
    case 2: Target.SetSize(Width, Height, 24); break;
    case 3: Target.SetSize(Width, Height, 32); break;
    default: Target.SetSizeEx(Width, Height, 16, 5, 6, 5); break;
  }
}

void TBumpRenderer::FormatChanged() {
  SizeInRenderFormat(ImageDib, ImageSrc.Width, ImageSrc.AbsHeight);
  if (UseLightFile && !Settings.GreyLight) SizeInRenderFormat(LightDib, LightSrc.Width, LightSrc.AbsHeight);
  ConvertCopy(ImageSrc, ImageDib);
  // The clean copy follows the picture into the new format; restoring a picture
  // from a copy of another layout would scramble its colours.
  CleanImage.MakeCopy(ImageDib, true);
  if (UseLightFile) {
    if (!Settings.GreyLight) ConvertCopy(LightSrc, LightDib);
  } else {
    MakeLightMap(Settings.LightSize);
  }
  UpdateLightmap();
}
