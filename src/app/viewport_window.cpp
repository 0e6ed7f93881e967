#include "app/viewport_window.h"

#include <gdk/gdk.h>

#include "app/viewport.h"
#include "bump/bump_form.h"
#include "data/embedded_files.h"
#include "gfx/fastdib.h"
#include "ui/gtk/form_window.h"
#include "ui/picture_dib.h"

namespace {

constexpr uint32_t kShapeKey = 0xFF00FF;  // fuchsia, cut away exactly

}  // namespace

ui::Picture EmbeddedPicture(std::string_view Name) {
  const EmbeddedFile* file = FindEmbeddedFile(Name);
  if (!file) return {};
  TFastDIB dib;
  if (!dib.LoadFromMemory(file->bytes.data(), file->bytes.size())) return {};
  return ui::PictureFromDib(dib);
}

TProgramWindows::TProgramWindows(TViewport& Main, TBumpForm& Settings) : main_form_(Main) {
  // The main window: borderless, cut out of its picture, dragged by its body.
  main_ = std::make_unique<ui::gtk::FormWindow>(Main, ui::gtk::WindowStyle{false, false, false, false});
  const ui::Picture shape = EmbeddedPicture("viewport.bmp");
  if (!shape.Empty()) main_->SetShape(shape, kShapeKey);
  main_->SetDragByBody(true);
  for (int32_t tag = 1; tag <= 4; ++tag) {
    const std::string base = "button" + std::to_string(tag);
    ui::TImageButton* button = Main.ImageButton(tag);
    const int left = button->Left(), top = button->Top();
    button->SetPictures(EmbeddedPicture(base + "_up.bmp"), EmbeddedPicture(base + "_down.bmp"));
    button->SetBounds(left, top, button->Width(), button->Height());
  }
  main_->AttachControls();
  Main.Present = main_->Presenter();
  ui::gtk::FormWindow* window = main_.get();
  Main.Links.OuterBounds = [window](int& left, int& top, int& width, int& height) {
    window->OuterBounds(left, top, width, height);
  };

  // The settings window: a small tool window with the renderer's controls, compact so
  // that every control fits its place. It waits out of sight until Ctrl+click brings it
  // in, so its widgets are made only then.
  settings_ = std::make_unique<ui::gtk::FormWindow>(Settings, ui::gtk::WindowStyle{true, false, true, false, true});
  settings_->AttachControlsWhenOnScreen();
}

TProgramWindows::~TProgramWindows() {
  main_form_.Present = nullptr;
  main_form_.Links.OuterBounds = nullptr;
}

void TProgramWindows::CentreMainWindow(int ClientWidth, int ClientHeight) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  main_form_.SetLeft(area.x + (area.width - ClientWidth) / 2);
  main_form_.SetTop(area.y + (area.height - ClientHeight) / 2);
}

unsigned long TProgramWindows::MainWindowId() const { return main_->NativeId(); }
