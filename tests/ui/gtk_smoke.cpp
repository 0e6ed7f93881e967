// A short run of the GTK layer under a real X server, driven by gtk_smoke.sh: a shaped
// window cut from a picture, an image button, a timer, the idle loop, a pump from a
// handler and a message box answered from outside. Prints what happened, one line each.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "ui/application.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/gtk/form_window.h"
#include "ui/gtk/gtk_ui.h"
#include "ui/timer.h"

namespace {

constexpr uint32_t kKey = 0xFF00FF;
constexpr uint32_t kBody = 0x3366CC;
constexpr uint32_t kButton = 0xCC3333;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// 200 x 150, key colour outside a slab with a cut-out notch at the top middle.
ui::Picture ShapePicture() {
  ui::Picture p(200, 150, kKey);
  for (int y = 20; y < 130; ++y)
    for (int x = 20; x < 180; ++x)
      if (!(y < 50 && x >= 90 && x < 110)) p.Set(x, y, kBody);
  return p;
}

// 40 x 30 with key-coloured corners.
ui::Picture ButtonPicture(uint32_t colour) {
  ui::Picture p(40, 30, colour);
  for (int i = 0; i < 5; ++i) {
    p.Set(i, 0, kKey);
    p.Set(39 - i, 29, kKey);
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (!ui::gtk::Initialize(argc, argv)) {
    Say("no display");
    return 77;
  }
  ui::Application.SetTitle("vesk smoke");

  ui::TForm form("smoke");
  form.SetCaption("vesk-smoke-shape");
  form.SetBounds(100, 100, 200, 150);
  ui::Application.SetMainForm(&form);

  ui::TImageButton button("buton");
  button.SetParent(&form);
  button.SetTag(7);
  button.SetPictures(ButtonPicture(kButton), ButtonPicture(0x33CC33));
  button.SetBounds(140, 90, 40, 30);

  ui::gtk::FormWindow window(form, ui::gtk::WindowStyle{.Decorated = false});
  const ui::Picture shape = ShapePicture();
  window.SetShape(shape, kKey);
  window.SetDragByBody(true);
  window.AttachControls();
  window.Present(shape, 0, 0);

  // A window of ordinary controls, as the settings window has them.
  ui::TForm settings("settings");
  settings.SetCaption("vesk-smoke-settings");
  settings.SetBounds(400, 100, 240, 160);
  ui::TPageControl pages("pages");
  pages.SetParent(&settings);
  pages.SetBounds(0, 40, 240, 120);
  ui::TTabSheet image_sheet("image"), light_sheet("light");
  image_sheet.SetCaption("Image");
  light_sheet.SetCaption("Lightmap");
  image_sheet.SetParent(&pages);
  light_sheet.SetParent(&pages);
  ui::TCheckBox autopilot("autopilot");
  autopilot.SetCaption("&Auto Pilot");
  autopilot.SetParent(&settings);
  autopilot.SetBounds(10, 8, 120, 24);
  ui::TComboBox blend("blend");
  blend.SetItems({"Multiply", "Average", "Add"});
  blend.SetItemIndex(0);
  blend.SetParent(&image_sheet);
  blend.SetBounds(5, 5, 120, 28);
  ui::TScrollBar bar("bar");
  bar.SetParams(0, -255, 255);
  bar.SetParent(&light_sheet);
  bar.SetBounds(5, 5, 200, 16);
  ui::TButton hidden("hidden");
  hidden.SetCaption("&Load...");
  hidden.SetVisible(false);
  hidden.SetParent(&image_sheet);
  int bar_changes = 0;
  bar.OnChange = [&](ui::TObject*) { ++bar_changes; };
  autopilot.OnClick = [&](ui::TObject*) {
    Say(std::string("autopilot ") + (autopilot.Checked() ? "1" : "0"));
    // State set from code reaches the widgets without echoing back as user actions.
    bar.SetPosition(100);
    blend.SetItemIndex(2);
    pages.SetActivePageIndex(1);
    Say("bar changes " + std::to_string(bar_changes));
    // A handler that fails: the error is shown and the program goes on.
    throw std::runtime_error("vesk smoke handler failure");
  };
  ui::gtk::FormWindow settings_window(settings, ui::gtk::WindowStyle{.Decorated = false, .ToolWindow = true});
  settings_window.AttachControls();

  long idle_calls = 0;
  ui::Application.SetOnIdle([&](ui::TObject*, bool& done) {
    ++idle_calls;
    done = false;
  });

  form.OnKeyDown = [&](ui::TObject*, uint16_t& key, ui::TShiftState) { Say("key " + std::to_string(key)); };
  form.OnMouseDown = [&](ui::TObject*, ui::TMouseButton b, ui::TShiftState s, int x, int y) {
    Say("down " + std::to_string(x) + " " + std::to_string(y) + (b == ui::TMouseButton::mbLeft ? " left" : " other") +
        ((s & ui::ssCtrl) ? " ctrl" : ""));
  };

  button.OnClick = [&](ui::TObject* sender) {
    Say("click " + std::to_string(static_cast<ui::TImageButton*>(sender)->Tag()));
    // Pump from inside a handler for a while: events and timers run, the idle handler not.
    const long before = idle_calls;
    int ticks = 0;
    ui::TTimer pump_timer(true, 20);
    pump_timer.SetOnTimer([&](ui::TObject*) { ++ticks; });
    for (int i = 0; i < 40 && ticks < 5; ++i) {
      ui::Application.ProcessMessages();
      struct timespec ts {
        0, 10 * 1000 * 1000
      };
      nanosleep(&ts, nullptr);
    }
    Say("pump ticks " + std::string(ticks >= 5 ? "ok" : "missing") + " idle " + std::to_string(idle_calls - before));
    const ui::ModalResult r = ui::ErrorPrompt("vesk smoke question");
    Say(std::string("answer ") + (r == ui::ModalResult::OK ? "OK" : r == ui::ModalResult::Cancel ? "Cancel" : "none"));
    // The folder browser with its new-folder prompt, when the script gives a folder.
    if (const char* dir = std::getenv("SMOKE_DIR")) {
      ui::FolderRequest request;
      request.Title = "vesk-smoke-folder";
      request.Label = "Destination folder:";
      request.InitialFolder = dir;
      request.NewFolderName = "Release Name";
      const auto chosen = ui::CurrentDialogs().BrowseFolder(request);
      Say("folder " + chosen.value_or("(cancelled)"));
    }
    form.Close();  // the main form: ends the run
  };

  ui::TTimer timer(true, 100);
  int timer_ticks = 0;
  timer.SetOnTimer([&](ui::TObject*) {
    if (++timer_ticks == 1) Say("timer");
    // Ready once the idle handler has had its first idle moment (or after 5 s without).
    if (idle_calls > 0 || timer_ticks == 50) {
      Say("ready " + std::to_string(window.NativeId()) + " idle " +
          std::string(idle_calls > 0 ? "running" : "stopped"));
      timer.SetEnabled(false);
    }
  });

  form.Show();
  settings.Show();
  ui::Application.Run();
  Say("ended");
  ui::gtk::Shutdown();
  return 0;
}
