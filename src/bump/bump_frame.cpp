// One frame of the scene: the animated light, the bump lookup and blend, the
// frame counter and the overlays of the current stage.
#include <string>

#include "app/state/program_state.h"
#include "bump/bump_form.h"
#include "bump/bump_render.h"
#include "gfx/resize.h"

void TBumpForm::Render(int32_t X, int32_t Y) {
  FrameDib.MakeCopy(ImageDib, false);

  const int rotate = lightRotatebar.Position();
  if (rotate != 0 && lightRotatebox.Checked()) {
    LightAngle += rotate * 0.1;
    // The spun copy must share the light map's layout; until the light map has
    // been rebuilt after switching the animation on, it keeps still.
    if (LightRot.Bpp == LightOut.Bpp && LightRot.Sized() && LightOut.Sized()) Rotate(LightRot, LightOut, false, LightAngle);
  }

  const int32_t x = ClampLightCoordinate(X);
  const int32_t row = ClampLightCoordinate(int64_t(FrameDib.Height) - ClampLightCoordinate(Y));
  if (UseFusedRender) ComposeFrame(FrameDib, ImageDib, BumpDib, LightOut, x, row, BlendBox.ItemIndex());
  else ComposeFrameReference(FrameDib, ImageDib, BumpDib, LightOut, x, row, BlendBox.ItemIndex());

  ++FrameCount;
  if (FPSBox.Checked()) FrameDib.TextOut(40, 60, "FPS: " + std::to_string(Fps));

  if (HoverButton == 0) {
    if (Host.ReleaseImageButtons) Host.ReleaseImageButtons();
  } else if (Overlays.DrawHoverState) {
    Overlays.DrawHoverState(*this);
  }

  if (NfoOpen != 0) return;
  const std::function<void(TBumpForm&)>* overlay = nullptr;
  switch (InstallStage) {
    case 0: overlay = &Overlays.DrawIntroText; break;
    case 1: overlay = &Overlays.DrawDestination; break;
    case 2: overlay = &Overlays.DrawGameChoice; break;
    case 3: overlay = &Overlays.GameFrame; break;
    default: break;
  }
  if (overlay && *overlay) (*overlay)(*this);
}

void TBumpForm::FpsTimerTimer(ui::TObject*) {
  Fps = FrameCount;
  FrameCount = 0;
}

void TBumpForm::BlendBoxChange(ui::TObject*) { RequestFrame(); }
