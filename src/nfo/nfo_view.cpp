/*
 * Binds the form's events to the viewer's handlers and reaches the renderer and shared state only
 * through Host. FormCreate installs an idle handler that holds a weak reference to alive_. Each
 * idle call renders a frame with the light at NfoLightX/NfoLightY and invalidates the window, and
 * the paint then hands Present to Host.DrawFrame. The wheel, the arrow areas and the thumb drag
 * change NfoTop. A page is then drawn in a fixed order: the clean picture, the visible lines, the
 * track, then the thumb.
 */
#include "nfo/nfo_view.h"

#include <utility>

#include "nfo/nfo_page.h"
#include "ui/application.h"

using namespace nfo;

namespace {

constexpr uint32_t kCutAwayColour = 0xFFFF00;  // yellow, exactly
constexpr int kCloseLeft = 610, kCloseTop = 5, kCloseWidth = 35, kCloseHeight = 34;
constexpr int32_t kCloseTag = 4;

}  // namespace

// alive_ holds a cell pointing at this viewer. The idle handler keeps only a weak reference to it,
// and the destructor sets the cell to null, so a late idle call sees null and does nothing.
TNfoView::TNfoView(TNfoText Text, TNfoViewHost H)
    : ui::TForm("NfoView"), NfoText(std::move(Text)), Host(std::move(H)), alive_(std::make_shared<TNfoView*>(this)) {
  SetCaption("vesk.nfo");
  SetClientSize(kClientWidth, kClientHeight);
  buton4.SetParent(this);
  buton4.SetBounds(kCloseLeft, kCloseTop, kCloseWidth, kCloseHeight);
  buton4.SetTag(kCloseTag);
  buton4.SetKeyColor(kCutAwayColour);
  buton4.OnClick = [this](ui::TObject* s) { buton4Click(s); };

  OnCreate = [this](ui::TObject* s) { FormCreate(s); };
  OnShow = [this](ui::TObject* s) { FormShow(s); };
  OnPaint = [this](ui::TObject* s) { FormPaint(s); };
  OnMouseMove = [this](ui::TObject* s, ui::TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };
  OnMouseDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    FormMouseDown(s, b, sh, x, y);
  };
  OnMouseUp = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    FormMouseUp(s, b, sh, x, y);
  };
  // The size of delta is ignored: any notch scrolls by exactly kScrollStep. A delta of 0 scrolls
  // neither way, and Handled is never set.
  OnMouseWheel = [this](ui::TObject* s, ui::TShiftState sh, int delta, int x, int y, bool& handled) {
    if (delta < 0) FormMouseWheelDown(s, sh, x, y, handled);
    if (delta > 0) FormMouseWheelUp(s, sh, x, y, handled);
  };
  OnKeyDown = [this](ui::TObject* s, uint16_t& key, ui::TShiftState sh) { FormKeyDown(s, key, sh); };
}

TNfoView::~TNfoView() {
  // The idle handler may still be installed (the caller puts its own back after
  // the viewer closed); from now on it does nothing.
  *alive_ = nullptr;
}

// Integer division: with a screen area narrower than kOuterWidth the left edge lands before
// ScreenLeft.
void TNfoView::CentreOn(int ScreenLeft, int ScreenTop, int ScreenWidth, int ScreenHeight) {
  SetLeft(ScreenLeft + (ScreenWidth - kOuterWidth) / 2);
  SetTop(ScreenTop + (ScreenHeight - kOuterHeight) / 2);
}

// ---- shared state -----------------------------------------------------------------

int32_t TNfoView::Hover() const { return Host.GetHoverButton ? Host.GetHoverButton() : own_hover_; }

// Hover() reads the host first, so own_hover_ is only consulted when GetHoverButton is empty.
void TNfoView::SetHover(int32_t Value) {
  own_hover_ = Value;
  if (Host.SetHoverButton) Host.SetHoverButton(Value);
}

// ---- events -----------------------------------------------------------------------

void TNfoView::FormCreate(ui::TObject*) {
  // The light starts at (256, 256) until the first mouse move. The idle handler replaces the
  // application's current one.
  NfoLightX = 256;
  NfoLightY = 256;
  std::weak_ptr<TNfoView*> alive = alive_;
  ui::Application.SetOnIdle([alive](ui::TObject* sender, bool& done) {
    const auto view = alive.lock();
    if (view && *view) (*view)->NfoIdle(sender, done);
    else done = true;
  });
  // Every newly created viewer starts at the first line; FormShow then draws that page.
  NfoTop = 0;
}

void TNfoView::FormShow(ui::TObject*) { DrawNfoPage(); }

void TNfoView::FormPaint(ui::TObject*) {
  if (Host.DrawFrame) Host.DrawFrame(Present);
}

void TNfoView::NfoIdle(ui::TObject*, bool& Done) {
  RedrawView();
  // Unfinished on purpose: the next idle call comes at once, so the scene is
  // re-rendered continuously.
  Done = false;
}

void TNfoView::RedrawView() {
  // Uses the stored light position, so idle frames keep the light where the mouse last was.
  if (Host.Render) Host.Render(NfoLightX, NfoLightY);
  ShowFrame();
}

// The window copies the frame during its paint, so it is converted only when
// the display can show it.
void TNfoView::ShowFrame() { Invalidate(); }

void TNfoView::FormMouseMove(ui::TObject*, ui::TShiftState, int X, int Y) {
  NfoLightX = X;
  NfoLightY = Y;
  if (Host.Render) Host.Render(X, Y);
  ShowFrame();
  SetHover(HoverAt(X, Y, NfoMouseHeld));
  // The thumb moves by the mouse delta. For example, with the thumb at 100 and a drag from y 150
  // to 160, it becomes DraggedThumb(100, 10). The page follows the thumb, and DragY is reset so
  // the next step is relative again.
  if (Dragging && Y != DragY) {
    NfoThumbY = DraggedThumb(NfoThumbY, Y - DragY);
    ScrollToThumb();
    DragY = Y;
  }
}

void TNfoView::FormMouseDown(ui::TObject*, ui::TMouseButton, ui::TShiftState, int X, int Y) {
  NfoMouseHeld = true;
  SetHover(HoverPressed(Hover()));
  if (Host.UncheckAutoPilot) Host.UncheckAutoPilot();
  // Cleared first, so a press off the thumb never continues an earlier drag. The bounds below are
  // inclusive on all sides.
  Dragging = false;
  if (X >= kThumbLeft && X <= kThumbGrabRight && Y >= NfoThumbY && Y <= NfoThumbY + kThumbGrabHeight) {
    Dragging = true;
    DragY = Y;
  }
  // Renders at once so the pressed look appears without waiting for an idle call.
  RedrawView();
  ShowCloseButtonState();
}

void TNfoView::FormMouseUp(ui::TObject*, ui::TMouseButton, ui::TShiftState, int X, int Y) {
  NfoMouseHeld = false;
  Dragging = false;
  SetHover(HoverReleased(Hover()));
  // Each area is tested on its own: y 41 over the arrow column is both the
  // close area and the up arrow, and a release there does both.
  if (kCloseArea.Contains(X, Y)) Close();
  if (kUpArrow.Contains(X, Y)) ScrollBy(-kScrollStep);
  if (kDownArrow.Contains(X, Y)) ScrollBy(kScrollStep);
  ShowCloseButtonState();
}

void TNfoView::FormMouseWheelDown(ui::TObject*, ui::TShiftState, int, int, bool&) { ScrollBy(kScrollStep); }

void TNfoView::FormMouseWheelUp(ui::TObject*, ui::TShiftState, int, int, bool&) { ScrollBy(-kScrollStep); }

void TNfoView::FormKeyDown(ui::TObject*, uint16_t& Key, ui::TShiftState) {
  if (Key == ui::VK_ESCAPE) Close();
}

void TNfoView::buton4Click(ui::TObject*) { Close(); }

// The close button is shown down only while hover equals kPressedClose.
void TNfoView::ShowCloseButtonState() { buton4.SetDown(Hover() == kPressedClose); }

// ---- the page ---------------------------------------------------------------------

void TNfoView::ScrollBy(int32_t Lines) {
  // NfoTop is clamped by every page drawn, so the sum stays far from overflow.
  NfoTop += Lines;
  // Clamping happens in DrawPageText, which writes PageAt's First back into NfoTop.
  DrawNfoPage();
}

void TNfoView::DrawPageText() {
  if (Host.RestoreImage) Host.RestoreImage();
  // Storing the clamped top keeps the next ScrollBy step from starting at an out-of-range value.
  const TNfoPage page = PageAt(NfoTop, NfoText.Count());
  NfoTop = page.First;
  for (int32_t i = page.First; i <= page.Last; ++i) {
    const std::string_view line = NfoText.Line(i);
    // Empty and one-character lines stay blank.
    if (line.substr(0, kBlankTestColumns).size() <= static_cast<size_t>(kBlankLineMax)) continue;
    if (Host.Print2)
      Host.Print2(kTextLeft, kTextTop + kLineHeight * (i - page.First), std::string(line.substr(0, kShownColumns)));
  }
}

void TNfoView::DrawTrack() {
  int32_t width = 0, height = 0;
  // If ThumbSize is empty, width and height stay 0, and the track starts at kTrackLeft and ends at
  // kThumbBottom.
  if (Host.ThumbSize) Host.ThumbSize(width, height);
  for (int32_t k = 0; k < kTrackLines; ++k)
    if (Host.TrackLine) Host.TrackLine(width / 2 + kTrackLeft + k, kThumbTop, height + kThumbBottom);
}

void TNfoView::DrawNfoPage() {
  DrawPageText();
  // Text first: RestoreImage in DrawPageText wipes the picture, and it would erase a scroll bar
  // drawn before it.
  DrawNfoScrollBar();
}

void TNfoView::DrawNfoScrollBar() {
  DrawTrack();
  // Recomputed from the clamped NfoTop, so the thumb snaps to the line actually shown.
  NfoThumbY = ThumbForTop(NfoTop, NfoText.Count());
  if (Host.DrawThumb) Host.DrawThumb(kThumbLeft, NfoThumbY);
}

void TNfoView::ScrollToThumb() {
  // The reverse mapping. NfoThumbY is left as the drag set it, so the thumb follows the mouse
  // instead of jumping to line positions.
  NfoTop = TopForThumb(NfoThumbY, NfoText.Count());
  DrawPageText();
  DrawTrack();
  if (Host.DrawThumb) Host.DrawThumb(kThumbLeft, NfoThumbY);
}
