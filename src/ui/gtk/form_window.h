// A GTK window attached to a ui::TForm. It mirrors the form's state (caption, outer
// position, also off-screen, client size, visibility) and feeds the window's events to
// the form's handlers in client coordinates: create, show, paint, destroy, mouse down,
// move, up, wheel, key down, with the shift state (Shift, Ctrl, Alt, buttons).
//
// The window keeps a client-sized picture that Present() copies frames into and that
// every paint shows, so a frame appears whole and the paint never waits for rendering.
// The child controls of the form get GTK widgets (AttachControls).
//
// Shaped windows: SetShape cuts away every pixel of the exact key colour of a picture
// (rows of runs into one region); with SetDragByBody the window follows the mouse
// while the left button is held on its body.
//
// No gtkmm header is needed to use this class.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/form.h"
#include "ui/picture.h"

class TFastDIB;

namespace ui::gtk {

struct WindowStyle {
  bool Decorated = true;  // title bar and border from the window manager
  bool Resizable = false;
  bool ToolWindow = false;  // a utility window (no taskbar entry)
  bool KeepAbove = false;
  // Small fonts and paddings: a window of many controls laid out at fixed positions.
  bool Compact = false;
};

// Where a control's widget ended up, in the client coordinates of the container it was
// placed into (the form, a tab page, a scroll box's inside), and that container's size.
struct ControlPlacement {
  const TControl* Control = nullptr;
  const TControl* Container = nullptr;  // the form itself for top-level controls
  int X = 0, Y = 0, Width = 0, Height = 0;
  int ContainerWidth = 0, ContainerHeight = 0;
  bool Shown = false;  // visible on screen now (its tab page is the current one)
};

class FormWindow {
 public:
  FormWindow(TForm& form, WindowStyle style = {});
  ~FormWindow();
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  TForm& Form() const;

  // Builds widgets for the form's child controls (recursively) and keeps them in step.
  void AttachControls();
  // The same, put off until the form first stands on the screen: a window kept out of
  // sight costs nothing at start-up.
  void AttachControlsWhenOnScreen();
  bool ControlsAttached() const;
  // The widgets' places as GTK allocated them (for layout checks).
  std::vector<ControlPlacement> Placements() const;

  // Copies a frame into the window's picture at (x, y) of the client area and asks for a
  // paint. Called during the form's OnPaint it only copies.
  void Present(const Picture& picture, int x, int y);
  void Present(const TFastDIB& dib, int x, int y);
  // A presenter for TFastDIB::Draw.
  std::function<void(const TFastDIB&, int32_t, int32_t)> Presenter();
  // The window's picture as last presented.
  const Picture& Shown() const;

  void SetShape(const Picture& picture, uint32_t key);
  void ClearShape();
  // With Allowed given, a press becomes a window drag only while it answers true
  // (asked once the pointer moves): a form may keep a drag of its own, such as a
  // scroll thumb's, from moving the window.
  void SetDragByBody(bool on, std::function<bool()> Allowed = {});

  // Position and size of the window on the screen including any frame.
  void OuterBounds(int& left, int& top, int& width, int& height) const;
  // The X11 window id once the window is realised, else 0 (tests, screenshots).
  unsigned long NativeId() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui::gtk
