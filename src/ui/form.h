// A form as a state object: caption, outer position (off-screen allowed), client size,
// visibility, and the window events the program handles. The GTK layer attaches a
// window to it (gtk/form_window.h) that mirrors the state and feeds events in; without
// one, everything works headless and the event methods can be called by tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/controls.h"

namespace ui {

// The shift state as a set of flags, like the framework's.
enum TShiftFlag : unsigned {
  ssShift = 1u << 0,
  ssAlt = 1u << 1,
  ssCtrl = 1u << 2,
  ssLeft = 1u << 3,
  ssRight = 1u << 4,
  ssMiddle = 1u << 5,
};
using TShiftState = unsigned;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Key codes of the keys the program handles (the framework's virtual-key numbers).
enum : uint16_t {
  VK_BACK = 8,
  VK_TAB = 9,
  VK_RETURN = 13,
  VK_ESCAPE = 27,
  VK_SPACE = 32,
  VK_PRIOR = 33,
  VK_NEXT = 34,
  VK_END = 35,
  VK_HOME = 36,
  VK_LEFT = 37,
  VK_UP = 38,
  VK_RIGHT = 39,
  VK_DOWN = 40,
  VK_DELETE = 46,
};

class FormView;

class TForm : public TControl {
 public:
  using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
  using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
  // WheelDelta > 0 is up (away from the user); Handled starts false.
  using TMouseWheelEvent =
      std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, int X, int Y, bool& Handled)>;
  using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
  using TCloseEvent = std::function<void(TObject* Sender)>;

  explicit TForm(std::string name = {});
  ~TForm() override;
  ControlKind Kind() const override { return ControlKind::Form; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  // Left/Top (from TControl) are the outer position on the screen; Width/Height the client
  // size (this program's windows are borderless or tool windows).
  int ClientWidth() const { return Width(); }
  int ClientHeight() const { return Height(); }
  void SetClientWidth(int v) { SetWidth(v); }
  void SetClientHeight(int v) { SetHeight(v); }
  void SetClientSize(int w, int h);

  // Showing fires OnShow each time the form goes from hidden to shown.
  void Show();
  void Hide();
  // Hides the form and fires OnClose once per close; a modal form's ShowModal returns.
  void Close();
  // Shows the form modally and returns when it closes (ModalResult of the close). Needs an
  // attached view that can run a nested loop; headless, ModalRunner is used if set, else
  // the form is shown and closed at once.
  int ShowModal();
  int ModalResultValue() const { return modal_result_; }
  void SetModalResult(int v) { modal_result_ = v; }
  bool Showing() const { return Visible(); }

  // Asks the view to repaint the client area (fires OnPaint from the window's draw);
  // headless it fires OnPaint at once.
  void Invalidate();

  // Window events; the view calls these with client coordinates.
  void DoCreate();
  void DoDestroy();
  void DoPaint();
  void DoMouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void DoMouseMove(TShiftState shift, int x, int y);
  void DoMouseUp(TMouseButton button, TShiftState shift, int x, int y);
  bool DoMouseWheel(TShiftState shift, int delta, int x, int y);
  void DoKeyDown(uint16_t& key, TShiftState shift);

  TNotifyEvent OnCreate, OnShow, OnHide, OnPaint, OnDestroy;
  TCloseEvent OnClose;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TKeyEvent OnKeyDown;

  // Headless stand-in for a nested modal loop (tests): runs while ShowModal waits.
  std::function<void(TForm&)> ModalRunner;

  // The attached window, if any (set by the GTK layer).
  void SetFormView(FormView* view);
  FormView* GetFormView() const { return form_view_; }

 private:
  std::string caption_;
  int modal_result_ = 0;
  bool closing_ = false;
  FormView* form_view_ = nullptr;
};

// What a window must do for a form beyond mirroring state.
class FormView : public ControlView {
 public:
  // Runs a nested loop until the form is hidden; returns when it is.
  virtual void RunModal(TForm& form) = 0;
  virtual void Invalidate(TForm& form) = 0;
};

}  // namespace ui
