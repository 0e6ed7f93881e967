// Internal to the Win32 layer: native controls that mirror the state controls of
// ui/controls.h. State flows from the control to the window on every change; what the
// user does comes back through the control's User... methods.
#pragma once

#include "ui/win32/win32_common.h"

#include <memory>
#include <vector>

#include "ui/controls.h"

namespace ui::win32 {

class NativeView : public ControlView {
 public:
  explicit NativeView(TControl& control);
  ~NativeView() override;
  NativeView(const NativeView&) = delete;
  NativeView& operator=(const NativeView&) = delete;

  void StateChanged(TControl& control) override;
  void ControlDestroyed(TControl& control) override;

  // Notifications of the window: WM_COMMAND's code, a scroll request (WM_HSCROLL or
  // WM_VSCROLL), WM_NOTIFY.
  virtual void Command(int code) {}
  virtual void Scroll(int request) {}
  virtual void Notify(const NMHDR& header) {}
  // Where this control's children go (a tab page, a scroll box's inside); null for leaves.
  virtual HWND ChildHost() { return nullptr; }
  // Makes the control's window inside `parent`; called once by the builder.
  virtual void Make(HWND parent) = 0;

  HWND Window() const { return hwnd_; }
  TControl* control() const { return control_; }
  // The window the control was placed into, and the control that window stands for.
  HWND host = nullptr;
  TControl* host_control = nullptr;

 protected:
  void Create(const wchar_t* window_class, DWORD style, HWND parent, DWORD ex_style = 0);
  virtual void Sync(TControl& control) = 0;
  bool syncing() const { return syncing_; }

 private:
  TControl* control_;
  HWND hwnd_ = nullptr;
  bool syncing_ = false;
};

// Native controls for every child control of `root` (recursively), placed into `into` at
// the controls' positions. Image buttons are left out: the form window draws those itself.
std::vector<std::unique_ptr<NativeView>> BuildViews(TControl& root, HWND into);

// Hands a control's notification (WM_COMMAND, WM_HSCROLL, WM_VSCROLL, WM_NOTIFY) to its
// view; true when it was one of ours. For the window procedures of forms and panels.
bool RouteControlMessage(UINT message, WPARAM wparam, LPARAM lparam);

// The font the controls show their text in.
HFONT ControlFont();

}  // namespace ui::win32
