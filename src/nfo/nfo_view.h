// TNfoView: the window that shows the release's NFO. It has no text control:
// the lines are printed in the console font into the scene picture, which the
// bump-mapping renderer lights on every idle moment, so the text looks carved
// into the stone and lit by a light that follows the mouse. A scroll track with
// a thumb, two arrow areas, the wheel and a close button move through it.
//
// The class is display-free: everything it needs from the renderer and the
// program's state comes through TNfoViewHost; the GTK program attaches a
// window to it and sets Present, tests drive its handlers directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gfx/fastdib.h"
#include "nfo/nfo_text.h"
#include "ui/controls.h"
#include "ui/form.h"

// What the viewer asks of the rest of the program. An empty function does
// nothing (a getter answers 0), so a test sets only what it watches.
struct TNfoViewHost {
  // ---- the renderer (the settings window) ----
  // Renders one frame with the light at (X, Y) in the viewer's client area.
  std::function<void(int32_t X, int32_t Y)> Render;
  // Copies the finished frame to the window at (0, 0) through Present (empty
  // while no window is attached).
  std::function<void(const TPresenter& Present)> DrawFrame;

  // ---- drawing into the scene picture that the renderer lights ----
  // Puts the clean picture back, wiping the text drawn before.
  std::function<void()> RestoreImage;
  // Prints code page 437 bytes in the console font, the cell's top at Y.
  std::function<void(int32_t X, int32_t Y, const std::string& Text)> Print2;
  // A vertical line from (X, Top) to (X, Bottom) with the picture's current pen.
  std::function<void(int32_t X, int32_t Top, int32_t Bottom)> TrackLine;
  // The whole thumb picture with its top-left corner at (X, Y).
  std::function<void(int32_t X, int32_t Y)> DrawThumb;
  // The thumb picture's size.
  std::function<void(int32_t& Width, int32_t& Height)> ThumbSize;

  // ---- shared program state ----
  std::function<int32_t()> GetHoverButton;
  std::function<void(int32_t Value)> SetHoverButton;
  // Unchecks the settings window's "&Auto Pilot": the light then follows the
  // mouse only.
  std::function<void()> UncheckAutoPilot;
};

class TNfoView : public ui::TForm {
 public:
  TNfoView(nfo::TNfoText Text, TNfoViewHost Host);
  ~TNfoView() override;

  // The close button: up and down pictures, yellow cut away.
  ui::TImageButton buton4{"buton4"};

  int32_t NfoLightX = 256, NfoLightY = 256;
  // Mouse y at the last thumb-drag step.
  int32_t DragY = 0;
  bool Dragging = false;

  // Scroll state: the first line shown, the thumb's top edge, a button held.
  nfo::TNfoText NfoText;
  int32_t NfoTop = 0;
  int32_t NfoThumbY = 0;
  bool NfoMouseHeld = false;

  TNfoViewHost Host;
  // Copies a frame onto the window during its paint (set by the window; empty
  // headless).
  TPresenter Present;

  // Places the window in the middle of a screen area (outer size 663 x 483).
  void CentreOn(int ScreenLeft, int ScreenTop, int ScreenWidth, int ScreenHeight);

  // ---- window events ----
  void FormCreate(ui::TObject* Sender);
  void FormShow(ui::TObject* Sender);
  void FormPaint(ui::TObject* Sender);
  void FormMouseMove(ui::TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void FormMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void FormMouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void FormMouseWheelDown(ui::TObject* Sender, ui::TShiftState Shift, int X, int Y, bool& Handled);
  void FormMouseWheelUp(ui::TObject* Sender, ui::TShiftState Shift, int X, int Y, bool& Handled);
  void FormKeyDown(ui::TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void buton4Click(ui::TObject* Sender);

  // ---- drawing ----
  // The application's idle handler while the viewer is open: renders on and on.
  void NfoIdle(ui::TObject* Sender, bool& Done);
  void RedrawView();
  // The page at NfoTop, and the scroll bar placed from it.
  void DrawNfoPage();
  // The page for a dragged thumb; the thumb stays where the drag put it.
  void ScrollToThumb();
  // Track and thumb for the current NfoTop.
  void DrawNfoScrollBar();

 private:
  int32_t Hover() const;
  void SetHover(int32_t Value);
  void ShowFrame();
  void ScrollBy(int32_t Lines);
  // Steps 1-4 of a page: clean picture, clamped top, the lines.
  void DrawPageText();
  void DrawTrack();
  void ShowCloseButtonState();

  // Hover value kept here when the host keeps none (headless use).
  int32_t own_hover_ = 0;
  // Lets the idle handler outlive the viewer harmlessly.
  std::shared_ptr<TNfoView*> alive_;
};
