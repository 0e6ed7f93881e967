// The installer's screens, drawn into the bump-mapped scene on every frame: the
// intro line, the destination screen with its on-scene "OK" and "Browse..."
// buttons, the game choice with the install progress panel, and the pressed state
// of the image buttons and the NFO viewer's arrows.
//
// Static texts go into the picture (ImageDib), where the renderer lights them;
// changing values go into the finished frame (FrameDib), flat and readable. The
// screens keep no state: they read the program state and redraw everything.
//
// They draw onto the renderer's surfaces; InstallScreens hangs them on its
// overlay hooks, with the fonts and pictures they need.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bump/bump_renderer.h"

// Shows one of the main window's image buttons (Tag 1..4) pressed or released.
using TSetImageButtonDown = std::function<void(int32_t Tag, bool Down)>;

// Hangs the screens on the renderer's overlay hooks, and the loading of the
// fonts and scene pictures on its start and end. SetImageButtonDown reaches the
// main window's image buttons; an empty function leaves them alone.
void InstallScreens(TBumpRenderer& Scene, TSetImageButtonDown SetImageButtonDown);

// Layout of the screens, in display coordinates of the 422 x 384 scene.
namespace screens {
constexpr int32_t kIntroLine1Y = 234, kIntroLine2Y = 260;
constexpr size_t kIntroLineMax = 43;  // characters of the release name on one line
constexpr size_t kFolderField = 41;   // characters shown of the destination folder
constexpr int32_t kOkLeft = 85, kOkRight = 185;
constexpr int32_t kBrowseLeft = 230, kBrowseRight = 330;
constexpr int32_t kButtonRowsY[3] = {206, 220, 234};
constexpr int32_t kButtonLabelY = 220;
constexpr int32_t kPanelX = 231, kPercentX = 343;
constexpr size_t kBarLength = 18;
constexpr char kBarFull = '\xDB';   // code-page-437 full block
constexpr char kBarEmpty = '\xB0';  // code-page-437 light shade
// Box colours (0x00BBGGRR).
constexpr COLORREF kBlack = MakeColorRef(0, 0, 0);
constexpr COLORREF kDarkGrey = MakeColorRef(32, 32, 32);
constexpr COLORREF kHoverBlue = MakeColorRef(0, 0, 255);
constexpr COLORREF kPressedRed = MakeColorRef(255, 0, 0);
}  // namespace screens

// Image buttons pressed or released after HoverButton, and the NFO viewer's
// arrow under the mouse (blue) or pressed (red) into the frame.
void DrawHoverState(TBumpRenderer& Scene, const TSetImageButtonDown& SetImageButtonDown);
// Copies the non-black pixels of picture Slot (1..12) into the frame, its top row
// one line above Y. Pixels outside the frame are not written.
void DrawOverlayBitmap(TBumpRenderer& Scene, int32_t X, int32_t Y, int32_t Slot);
// The release name, centred, on one line or broken at a space onto two.
void DrawIntroText(TBumpRenderer& Scene);
// "Destination:", the folder on a black box, and the "OK" and "Browse..." buttons.
void DrawDestination(TBumpRenderer& Scene);
// The board frame with its two invitations, then the progress panel.
void DrawGameChoice(TBumpRenderer& Scene);
// Progress of the running install, or its outcome, into the frame.
void DrawProgressPanel(TBumpRenderer& Scene);
// Kind 1: the current file's percentage as 3 characters; 2: the overall one;
// 3: the current file's bar of 18 characters; 4: the overall bar. Empty for any
// other Kind.
std::string FormatProgress(int32_t Kind);
