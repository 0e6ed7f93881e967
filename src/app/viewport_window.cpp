#include "app/viewport_window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/nfo_link.h"
#include "app/viewport.h"
#include "bump/bump_form.h"
#include "data/embedded_files.h"
#include "gfx/fastdib.h"
#include "nfo/nfo_text.h"
#include "nfo/nfo_view.h"
#include "platform/file_names.h"
#include "ui/native_window.h"
#include "ui/picture_dib.h"

namespace {

constexpr uint32_t kShapeKey = 0xFF00FF;     // fuchsia, cut away exactly
constexpr uint32_t kNfoShapeKey = 0xFFFF00;  // yellow, cut away exactly

}  // namespace

ui::Picture EmbeddedPicture(std::string_view Name) {
  const EmbeddedFile* file = FindEmbeddedFile(Name);
  if (!file) return {};
  TFastDIB dib;
  if (!dib.LoadFromMemory(file->bytes.data(), file->bytes.size())) return {};
  return ui::PictureFromDib(dib);
}

TProgramWindows::TProgramWindows(TViewport& Main, TBumpForm& Settings) : main_form_(Main), settings_form_(Settings) {
  // The main window: borderless, cut out of its picture, dragged by its body.
  main_ = std::make_unique<ui::native::FormWindow>(Main, ui::native::WindowStyle{.Decorated = false});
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
  ui::native::FormWindow* window = main_.get();
  Main.Links.OuterBounds = [window](int& left, int& top, int& width, int& height) {
    window->OuterBounds(left, top, width, height);
  };

  // The settings window: a small tool window with the renderer's controls, compact so
  // that every control fits its place. It waits out of sight until Ctrl+click brings it
  // in, so its widgets are made only then.
  settings_ =
      std::make_unique<ui::native::FormWindow>(Settings, ui::native::WindowStyle{.ToolWindow = true, .Compact = true});
  settings_->AttachControlsWhenOnScreen();
}

TProgramWindows::~TProgramWindows() {
  main_form_.Present = nullptr;
  main_form_.Links.OuterBounds = nullptr;
}

void TProgramWindows::CentreMainWindow(int ClientWidth, int ClientHeight) {
  const auto area = ui::native::PrimaryScreenArea();
  if (!area) return;
  main_form_.SetLeft(area->Left + (area->Width - ClientWidth) / 2);
  main_form_.SetTop(area->Top + (area->Height - ClientHeight) / 2);
}

std::uintptr_t TProgramWindows::MainWindowId() const { return main_->NativeId(); }

void TProgramWindows::RunNfoViewer(const std::string& ProgramFolder) {
  const auto opened = std::chrono::steady_clock::now();
  const std::string nfo = ProgramFolder + "vesk.nfo";
  TNfoView view(nfo::LoadNfoFile(platform::FindPathIgnoringCase(nfo).value_or(nfo)), NfoViewHost(settings_form_));
  ui::native::FormWindow window(view, ui::native::WindowStyle{.Decorated = false});
  const ui::Picture shape = EmbeddedPicture("nfoview.bmp");
  if (!shape.Empty()) window.SetShape(shape, kNfoShapeKey);
  // A press on the scroll thumb drags the thumb, not the window.
  window.SetDragByBody(true, [&view] { return !view.Dragging; });
  view.buton4.SetPictures(EmbeddedPicture("nfo_close_up.bmp"), EmbeddedPicture("nfo_close_down.bmp"));
  view.buton4.SetBounds(610, 5, 35, 34);
  window.AttachControls();
  view.Present = window.Presenter();
  if (const auto area = ui::native::PrimaryScreenArea())
    view.CentreOn(area->Left, area->Top, area->Width, area->Height);
  // VESK_TRACE=1: how long the viewer takes to show its first frame, and how many it
  // shows while open (measurements only).
  const char* trace = std::getenv("VESK_TRACE");
  long paints = 0;
  if (trace && *trace == '1') {
    auto paint = view.OnPaint;
    view.OnPaint = [&, paint](ui::TObject* Sender) {
      paint(Sender);
      if (paints++ == 0)
        std::printf("nfo-first-frame-ms %ld\n", static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                      std::chrono::steady_clock::now() - opened)
                                                                      .count()));
    };
  }
  view.DoCreate();
  view.ShowModal();
  view.Present = nullptr;
  if (trace && *trace == '1') {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
    std::printf("nfo-frames-shown %ld in %.1f s\n", paints, seconds);
    std::fflush(stdout);
  }
}
