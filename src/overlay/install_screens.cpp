#include "overlay/install_screens.h"

#include "overlay/bitmap_text.h"
#include "overlay/scene_pictures.h"

#include <algorithm>
#include <limits>

#include "state/front_end_state.h"
#include "state/release_state.h"

using namespace screens;

namespace {

// Value * 100 div Divisor as the installer has always computed it: 64-bit signed
// arithmetic that wraps on overflow (never undefined), truncated toward zero, the
// result taken as a 32-bit integer.
int32_t PercentOf(int64_t Value, int64_t Divisor) {
  if (Divisor == 0) Divisor = 1;
  const int64_t scaled = static_cast<int64_t>(static_cast<uint64_t>(Value) * 100u);
  int64_t quotient;
  if (Divisor == -1)
    quotient = static_cast<int64_t>(0u - static_cast<uint64_t>(scaled));  // the one division that overflows
  else quotient = scaled / Divisor;
  return static_cast<int32_t>(quotient);
}

int32_t FilePercent() { return std::min(PercentOf(FileDone, FileSize), 100); }

int32_t OverallPercent() { return std::min(PercentOf(VolumesDone, VolumesTotal), 100); }

std::string PercentField(int32_t Percent) {
  const std::string number = std::to_string(Percent);
  if (Percent < 10) return "  " + number;
  if (Percent < 100) return " " + number;
  return number;
}

std::string Bar(int32_t Percent) {
  // A negative percentage has no place on the bar; it shows empty rather than
  // growing a shaded tail as long as the number is large.
  const int64_t full = std::clamp<int64_t>(int64_t{Percent} * int64_t{kBarLength} / 100, 0, kBarLength);
  return std::string(static_cast<size_t>(full), kBarFull) +
         std::string(kBarLength - static_cast<size_t>(full), kBarEmpty);
}

COLORREF AreaColour(uint8_t Hovered, uint8_t Pressed) {
  if (HoverArea == Hovered) return kHoverBlue;
  if (HoverArea == Pressed) return kPressedRed;
  return kDarkGrey;
}

// One on-scene button: three overlapping boxes make its block, the label sits on
// the middle one.
void DrawSceneButton(TBumpRenderer& Scene, int32_t Left, int32_t Right, const std::string& Blank,
                     const std::string& Label, COLORREF Colour) {
  TSceneText text(Scene);
  for (int32_t y : kButtonRowsY) text.PrintBoxCentered(Left, Right, y, Blank, Colour);
  text.PrintBoxCentered(Left, Right, kButtonLabelY, Label, Colour);
}

// The destination folder as shown: padded with spaces to 41 characters, a folder
// of 42 left as it is, a longer one cut to its first 41.
std::string FolderField(const std::string& Folder) {
  if (Folder.size() <= kFolderField + 1)
    return Folder.size() < kFolderField ? Folder + std::string(kFolderField - Folder.size(), ' ') : Folder;
  return Folder.substr(0, kFolderField);
}

}  // namespace

void InstallScreens(TBumpRenderer& Scene, TSetImageButtonDown SetImageButtonDown) {
  TRenderOverlays& o = Scene.Overlays;
  o.Load = [] {
    LoadScenePictures();
    LoadFonts();
  };
  o.Unload = [] {
    FreeScenePictures();
    FreeFonts();
  };
  o.DrawHoverState = [setDown = std::move(SetImageButtonDown)](TBumpRenderer& s) { DrawHoverState(s, setDown); };
  o.DrawIntroText = [](TBumpRenderer& s) { DrawIntroText(s); };
  o.DrawDestination = [](TBumpRenderer& s) { DrawDestination(s); };
  o.DrawGameChoice = [](TBumpRenderer& s) { DrawGameChoice(s); };
}

void DrawHoverState(TBumpRenderer& Scene, const TSetImageButtonDown& SetImageButtonDown) {
  if (SetImageButtonDown)
    for (int32_t tag = kFirstImageButton; tag <= kLastImageButton; ++tag)
      SetImageButtonDown(tag, HoverButton == tag + kButtonPressOffset);
  // The arrows belong to the NFO viewer's picture, the only one wide enough; each
  // look has its picture in the slot of its own number.
  switch (HoverButton) {
    case kHoverArrowUp:
    case kPressedArrowUp: DrawOverlayBitmap(Scene, 617, 41, HoverButton); break;
    case kHoverArrowDown:
    case kPressedArrowDown: DrawOverlayBitmap(Scene, 617, 417, HoverButton); break;
    default: break;
  }
}

void DrawOverlayBitmap(TBumpRenderer& Scene, int32_t X, int32_t Y, int32_t Slot) {
  if (Slot < 1 || Slot > static_cast<int32_t>(ArrowBitmaps.size())) return;
  const TFastDIB* picture = ArrowBitmaps[static_cast<size_t>(Slot - 1)];
  if (picture == nullptr || !picture->Sized()) return;
  TFastDIB& frame = Scene.FrameDib;
  for (int32_t cx = 0; cx < picture->Width; ++cx) {
    for (int32_t cy = 0; cy < picture->AbsHeight; ++cy) {
      // Display line cy of the picture is its memory row AbsHeight - 1 - cy.
      const TPixelColor colour = picture->GetPixel(picture->AbsHeight - 1 - cy, cx);
      if (colour == 0) continue;
      const int64_t row = int64_t{frame.Height} - Y - cy;
      const int64_t column = int64_t{X} + cx;
      if (row < 0 || row >= frame.AbsHeight || column < 0 || column >= frame.Width) continue;
      frame.SetPixel(static_cast<int32_t>(row), static_cast<int32_t>(column), colour);
    }
  }
}

void DrawIntroText(TBumpRenderer& Scene) {
  TSceneText text(Scene);
  const std::string& name = AppName;
  if (name.size() <= kIntroLineMax) {
    text.PrintCentered(kIntroLine1Y, name);
    return;
  }
  // Break at the last space that keeps the first line within its place; without
  // one, the whole name goes on the second line.
  const size_t space = name.substr(0, kIntroLineMax).rfind(' ');
  const std::string first = space == std::string::npos ? std::string() : name.substr(0, space);
  const std::string second = space == std::string::npos ? name : name.substr(space + 1);
  text.PrintCentered(kIntroLine1Y, first);
  text.PrintCentered(kIntroLine2Y, second);
}

void DrawDestination(TBumpRenderer& Scene) {
  TSceneText text(Scene);
  text.Print2(45, 150, "Destination:");
  // Redrawn on its black box every frame, so a newly chosen folder replaces the
  // old one at once.
  text.PrintBox(45, 170, FolderField(DestFolder), kBlack);
  DrawSceneButton(Scene, kOkLeft, kOkRight, std::string(10, ' '), "OK", AreaColour(kAreaOkHovered, kAreaOkPressed));
  DrawSceneButton(Scene, kBrowseLeft, kBrowseRight, std::string(13, ' '), "Browse...",
                  AreaColour(kAreaBrowseHovered, kAreaBrowsePressed));
}

void DrawGameChoice(TBumpRenderer& Scene) {
  // A 2-pixel frame round the game board and the line between the two games'
  // halves. The pen is chosen here rather than inherited from whatever was drawn
  // last, so the frame never takes the colour of a pressed button.
  TFastDIB& picture = Scene.ImageDib;
  picture.SetPen(gdi::PS_SOLID, 1, kDarkGrey);
  picture.OutlineRect(40, 72, 222, 314);
  picture.OutlineRect(39, 71, 223, 315);
  picture.MoveTo(39, 194);
  picture.LineTo(223, 194);
  TSceneText text(Scene);
  text.PrintCenteredIn(41, 221, 110, "To play Nibbles,");
  text.PrintCenteredIn(41, 221, 140, "click this area");
  text.PrintCenteredIn(41, 221, 230, "To play Tetris,");
  text.PrintCenteredIn(41, 221, 260, "click this area");
  DrawProgressPanel(Scene);
}

void DrawProgressPanel(TBumpRenderer& Scene) {
  if (InstallState == kInstallNotStarted) return;
  TSceneText text(Scene);
  text.PrintFrame(kPanelX, 73, "[Install progress]");
  switch (InstallState) {
    case kInstallRunning:
      text.PrintFrame(kPanelX, 100, "Current file:");
      text.PrintFrame(kPercentX, 100, FormatProgress(1) + "%");
      text.PrintFrame(kPanelX, 150, "Overall:");
      text.PrintFrame(kPercentX, 150, FormatProgress(2) + "%");
      text.PrintFrame(kPanelX, 120, FormatProgress(3));
      text.PrintFrame(kPanelX, 170, FormatProgress(4));
      break;
    case kInstallComplete: text.PrintFrame(kPanelX, 120, " All DONE. Enjoy! "); break;
    case kInstallFailed:
      text.PrintFrame(kPanelX, 120, CancelInstall ? "Install Cancelled!" : "  Install ERROR!  ");
      break;
    default: break;
  }
}

std::string FormatProgress(int32_t Kind) {
  switch (Kind) {
    case 1: return PercentField(FilePercent());
    case 2: return PercentField(OverallPercent());
    case 3: return Bar(FilePercent());
    case 4: return Bar(OverallPercent());
    default: return {};
  }
}
