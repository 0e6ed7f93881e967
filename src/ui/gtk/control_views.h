// Internal to the GTK layer: GTK widgets that mirror the state controls of ui/controls.h.
#pragma once

#include <memory>
#include <vector>

#include "ui/controls.h"
#include "ui/gtk/gtk_pch.h"

namespace ui::gtk {

// A widget attached to one control: state flows from the control to the widget on every
// change, user actions flow back through the control's User... methods.
class WidgetView : public ControlView {
 public:
  explicit WidgetView(TControl& control);
  ~WidgetView() override;
  WidgetView(const WidgetView&) = delete;
  WidgetView& operator=(const WidgetView&) = delete;

  void StateChanged(TControl& control) override;
  void ControlDestroyed(TControl& control) override;
  virtual Gtk::Widget& Widget() = 0;
  // The container the widget was put into, if it is placed by position, and the
  // control that container stands for (null: the form).
  Gtk::Fixed* host = nullptr;
  TControl* host_control = nullptr;
  TControl* control() const { return control_; }

 protected:
  virtual void Sync(TControl& control) = 0;
  bool syncing() const { return syncing_; }

 private:
  TControl* control_;
  bool syncing_ = false;
};

// Widgets for every child control of `root` (recursively), placed into `into` at the
// controls' positions. Image buttons are left out: the form window draws those itself.
std::vector<std::unique_ptr<WidgetView>> BuildViews(TControl& root, Gtk::Fixed& into);

// The picture as a pixbuf (RGB, no alpha).
Glib::RefPtr<Gdk::Pixbuf> PixbufFromPicture(const Picture& picture);

}  // namespace ui::gtk
