#include "ui/form.h"

#include "ui/application.h"

namespace ui {

TForm::TForm(std::string name) : TControl(std::move(name)) { SetVisible(false); }

TForm::~TForm() = default;

void TForm::SetCaption(std::string caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  Changed();
}

void TForm::SetClientSize(int w, int h) { SetBounds(Left(), Top(), w, h); }

// As in the framework, the show handler runs with Visible already true but before the
// window appears, so whatever it draws is there at the first sight of the window, and a
// handler that closes the form keeps it from ever appearing.
void TForm::Show() {
  if (Visible()) return;
  closing_ = false;
  SetVisibleQuietly(true);
  if (OnShow) OnShow(this);
  if (Visible() && !closing_) Changed();
}

void TForm::Hide() {
  if (!Visible()) return;
  SetVisible(false);
  if (OnHide) OnHide(this);
}

void TForm::Close() {
  // A close handler that closes again (or a window manager close during one) must not
  // run the handler twice.
  if (closing_) return;
  closing_ = true;
  if (modal_result_ == 0) modal_result_ = 2;  // closed without a result counts as cancel
  Hide();
  if (OnClose) OnClose(this);
  if (Application.MainForm() == this) Application.Terminate();
}

int TForm::ShowModal() {
  modal_result_ = 0;
  closing_ = false;
  SetVisibleQuietly(true);
  if (OnShow) OnShow(this);
  if (!Visible() || closing_) return modal_result_;
  Changed();
  if (form_view_) {
    form_view_->RunModal(*this);
  } else if (ModalRunner) {
    ModalRunner(*this);
  }
  if (Visible()) Close();
  return modal_result_;
}

void TForm::Invalidate() {
  if (form_view_) form_view_->Invalidate(*this);
  else DoPaint();
}

void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}

void TForm::DoPaint() {
  if (OnPaint) OnPaint(this);
}

void TForm::DoMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TForm::DoMouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TForm::DoMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

bool TForm::DoMouseWheel(TShiftState shift, int delta, int x, int y) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, shift, delta, x, y, handled);
  return handled;
}

void TForm::DoKeyDown(uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TForm::SetFormView(FormView* view) {
  form_view_ = view;
  SetView(view);
}

}  // namespace ui
