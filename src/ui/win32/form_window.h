// A Win32 window attached to a ui::TForm. It mirrors the form's state (caption, outer
// position, also off-screen, client size, visibility) and feeds the window's messages to
// the form's handlers in client coordinates: paint, mouse down, move, up, wheel, key
// down, with the shift state (Shift, Ctrl, Alt, buttons).
//
// The window keeps a client-sized 32-bit DIB section: Present() copies frames into the
// window's picture, and every paint puts that picture (with the form's image buttons
// drawn over it) into the DIB section and blits it, so a frame appears whole and the
// paint never waits for rendering. GDI only presents; drawing is the program's own.
// The child controls of the form get native common controls (AttachControls).
//
// Shaped windows: SetShape cuts away every pixel of the exact key colour of a picture
// (a region of the opaque runs); with SetDragByBody the window follows the mouse while
// the left button is held on its body.
//
// No Windows header is needed to use this class; the API is the GTK layer's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/form.h"
#include "ui/picture.h"

class TFastDIB;

namespace ui::win32 {

struct WindowStyle {
  bool Decorated = true;  // title bar and border
  bool Resizable = false;
  bool ToolWindow = false;  // a tool window (no taskbar entry)
  bool KeepAbove = false;
  // Small fonts: a window of many controls laid out at fixed positions.
  bool Compact = false;
};

// Where a control's window ended up, in the client coordinates of the container it was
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

  // Builds native controls for the form's child controls (recursively) and keeps them in
  // step.
  void AttachControls();
  // The same, put off until the form first stands on the screen: a window kept out of
  // sight costs nothing at start-up.
  void AttachControlsWhenOnScreen();
  bool ControlsAttached() const;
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
  // With Allowed given, a press becomes a window drag only while it answers true (asked
  // once the pointer moves): a form may keep a drag of its own, such as a scroll thumb's,
  // from moving the window.
  void SetDragByBody(bool on, std::function<bool()> Allowed = {});

  // Position and size of the window on the screen including any frame.
  void OuterBounds(int& left, int& top, int& width, int& height) const;
  // The window's handle as a number once it exists, else 0 (tests, screenshots).
  uintptr_t NativeId() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui::win32
