/*
 * Builds the host through which the NFO viewer reaches the settings window's renderer and the
 * shared hover state. Each TNfoViewHost member is a lambda that draws into the scene, reports a
 * picture's size, or reads or writes HoverButton. Settings and its Renderer are kept by reference,
 * so the returned host must not outlive Settings.
 */
#include "app/nfo_link.h"

#include "bump/bump_form.h"
#include "nfo/nfo_page.h"
#include "nfo/show_nfo.h"
#include "overlay/bitmap_text.h"
#include "overlay/scene_pictures.h"
#include "state/front_end_state.h"

// The viewer has its own hover and button numbers while HoverButton is written by both sides; if
// any pair differs, the build stops here.
static_assert(nfo::kHoverNone == kNoHover && nfo::kFirstButton == kFirstImageButton &&
                  nfo::kLastButton == kLastImageButton && nfo::kPressOffset == kButtonPressOffset &&
                  nfo::kHoverClose == kLastImageButton && nfo::kHoverUp == kHoverArrowUp &&
                  nfo::kHoverDown == kHoverArrowDown && nfo::kPressedUp == kPressedArrowUp &&
                  nfo::kPressedDown == kPressedArrowDown,
              "the NFO viewer's hover numbers are the front end's");
static_assert(nfo::kViewerOpen == kSwitchOn && nfo::kViewerClosed == kSwitchOff, "NfoOpen's values");

TNfoViewHost NfoViewHost(TBumpForm& Settings) {
  TBumpRenderer& scene = Settings.Renderer;
  TNfoViewHost host;
  // Render requests that arrive before the renderer is ready are dropped.
  host.Render = [&Settings](int32_t X, int32_t Y) {
    if (Settings.RendererReady()) Settings.Render(X, Y);
  };
  host.DrawFrame = [&scene](const TPresenter& Present) {
    if (Present) scene.FrameDib.Draw(Present, 0, 0);
  };
  // A TSceneText is made for each call, so nothing is held between calls.
  host.RestoreImage = [&scene] { TSceneText(scene).RestoreImage(); };
  host.Print2 = [&scene](int32_t X, int32_t Y, const std::string& Text) { TSceneText(scene).Print2(X, Y, Text); };
  // The scroll track is a vertical line at X from Top to Bottom, drawn on the image bitmap.
  host.TrackLine = [&scene](int32_t X, int32_t Top, int32_t Bottom) {
    scene.ImageDib.MoveTo(X, Top);
    scene.ImageDib.LineTo(X, Bottom);
  };
  host.DrawThumb = [&scene](int32_t X, int32_t Y) {
    // The thumb is drawn only when the scroll picture exists and has a size; a null picture makes
    // ThumbSize report 0 by 0.
    if (ScrollPic && ScrollPic->Sized())
      scene.ImageDib.CopyRect(*ScrollPic, X, Y, ScrollPic->Width, ScrollPic->AbsHeight, 0, 0);
  };
  host.ThumbSize = [](int32_t& Width, int32_t& Height) {
    Width = ScrollPic ? ScrollPic->Width : 0;
    Height = ScrollPic ? ScrollPic->AbsHeight : 0;
  };
  host.GetHoverButton = [] { return HoverButton; };
  host.SetHoverButton = [](int32_t Value) { HoverButton = Value; };
  // Any press handled by the viewer turns Auto Pilot off.
  host.UncheckAutoPilot = [&Settings] { Settings.AutoLightbox.SetChecked(false); };
  return host;
}
