// A short run of the Win32 layer under Wine and Xvfb, driven by win32_smoke.sh: a shaped
// window cut from a picture with an image button, a frame presented, a timer, the idle
// loop, a pump from a handler, a drag by the body, a key and a message box answered from
// outside. Prints what happened, one line each.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/application.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/timer.h"
#include "ui/win32/form_window.h"
#include "ui/win32/win32_ui.h"

// Last: its macros (VK_LEFT, ...) would replace names the headers above declare.
#include <windows.h>
#undef MessageBox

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

std::string Button(ui::TMouseButton b) {
  return b == ui::TMouseButton::mbLeft ? "left" : b == ui::TMouseButton::mbRight ? "right" : "middle";
}

}  // namespace

int main(int argc, char** argv) {
  if (!ui::win32::Initialize(argc, argv)) {
    Say("no windows");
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

  ui::win32::FormWindow window(form, ui::win32::WindowStyle{.Decorated = false});
  const ui::Picture shape = ShapePicture();
  window.SetShape(shape, kKey);
  window.SetDragByBody(true);
  window.AttachControls();
  window.Present(shape, 0, 0);

  // A window of ordinary controls, as the settings window has them.
  ui::TForm settings("settings");
  settings.SetCaption("vesk-smoke-settings");
  settings.SetBounds(400, 100, 260, 180);
  ui::TPageControl pages("pages");
  pages.SetParent(&settings);
  pages.SetBounds(5, 5, 250, 170);
  ui::TTabSheet light("light"), image("image");
  light.SetParent(&pages);
  light.SetCaption("&Light");
  image.SetParent(&pages);
  image.SetCaption("&Image");
  ui::TCheckBox autopilot("autopilot");
  autopilot.SetParent(&light);
  autopilot.SetCaption("&Auto Pilot");
  autopilot.SetBounds(10, 8, 120, 20);
  autopilot.OnClick = [&](ui::TObject*) { Say("autopilot " + std::to_string(autopilot.Checked())); };
  ui::TScrollBar bar("bar");
  bar.SetParent(&light);
  bar.SetBounds(10, 40, 200, 24);
  bar.SetParams(30, 0, 100);
  ui::TComboBox combo("combo");
  combo.SetParent(&light);
  combo.SetBounds(10, 75, 120, 22);
  combo.SetItems({"16 bits 5-6-5", "24 bits", "32 bits"});
  combo.SetItemIndex(0);
  ui::TLabel label("label");
  label.SetParent(&image);
  label.SetCaption("K\xC3\xB6ln \xE2\x82\xAC");
  label.SetBounds(10, 10, 120, 16);
  // A scroll box taller inside than out, with a label near its end.
  ui::TScrollBox scroller("scroller");
  scroller.SetParent(&image);
  scroller.SetBounds(10, 35, 200, 80);
  scroller.SetVertRange(300);
  ui::TLabel deep("deep");
  deep.SetParent(&scroller);
  deep.SetCaption("far below");
  deep.SetBounds(10, 270, 100, 16);
  pages.OnChange = [&](ui::TObject*) {
    Say("page " + std::to_string(pages.ActivePageIndex()));
    scroller.SetVertPosition(220);
  };
  ui::win32::FormWindow settings_window(settings, ui::win32::WindowStyle{.ToolWindow = true, .Compact = true});
  settings_window.AttachControls();
  settings.Show();

  int frames = 0, ticks = 0;
  bool said_idle = false;
  ui::Application.SetOnIdle([&](ui::TObject*, bool& done) {
    ++frames;
    if (frames >= 20 && !said_idle) {
      said_idle = true;
      Say("idle running");
    }
    done = false;
  });

  ui::TTimer timer(true, 50);
  timer.SetOnTimer([&](ui::TObject*) {
    ++ticks;
    if (ticks == 1) Say("timer");
    if (ticks == 3) {
      // Pumping from a handler runs what waits but never the idle handler.
      const int before = frames;
      ui::Application.ProcessMessages();
      Say("pump idle " + std::to_string(frames - before));
    }
    if (ticks == 4) {
      char line[64];
      std::snprintf(line, sizeof line, "ready %llu", static_cast<unsigned long long>(window.NativeId()));
      Say(line);
    }
  });

  form.OnMouseDown = [&](ui::TObject*, ui::TMouseButton b, ui::TShiftState, int x, int y) {
    Say("down " + std::to_string(x) + " " + std::to_string(y) + " " + Button(b));
  };
  form.OnMouseUp = [&](ui::TObject*, ui::TMouseButton, ui::TShiftState, int x, int y) {
    Say("up " + std::to_string(x) + " " + std::to_string(y));
    if (x < 0) Say("moved to " + std::to_string(form.Left()) + " " + std::to_string(form.Top()));
  };
  form.OnKeyDown = [&](ui::TObject*, uint16_t& key, ui::TShiftState) { Say("key " + std::to_string(key)); };
  button.OnClick = [&](ui::TObject* sender) {
    Say("click " + std::to_string(static_cast<ui::TImageButton*>(sender)->Tag()));
    const auto answer =
        ui::MessageBox("Smoke run done", "vesk-smoke-box", ui::MsgKind::Information, ui::MsgButtons::OKCancel);
    Say(answer == ui::ModalResult::OK ? "answer OK" : "answer other");
    Say("last drag at " + std::to_string(form.Left()) + " " + std::to_string(form.Top()));
    // The folder browser: its new-folder prompt offers the release's folder name.
    if (const char* dest = std::getenv("SMOKE_DIR")) {
      ui::FolderRequest request;
      request.Title = "vesk-smoke-folder";
      request.Label = "&Destination folder:";
      request.InitialFolder = dest;
      request.NewFolderName = "Release K\xC3\xB6ln";
      const auto chosen = ui::CurrentDialogs().BrowseFolder(request);
      Say("folder " + chosen.value_or("(cancelled)"));
      // The file-open dialog with the settings window's filter.
      ui::OpenFileRequest open;
      open.Title = "vesk-smoke-open";
      open.Filter = "Bitmaps & Jpegs (*.bmp;*.jpg)|*.bmp;*.jpg|all files|*.*";
      open.InitialDir = dest;
      Say("file " + ui::CurrentDialogs().OpenFile(open).value_or("(cancelled)"));
    }
    // A modal form keeps the other windows disabled until it closes.
    ui::TForm modal("modal");
    modal.SetCaption("vesk-smoke-modal");
    modal.SetBounds(150, 400, 160, 80);
    ui::win32::FormWindow modal_window(modal);
    const auto main_enabled = [&] {
      return std::to_string(IsWindowEnabled(reinterpret_cast<HWND>(window.NativeId())) != FALSE);
    };
    ui::TTimer closer(true, 300);
    closer.SetOnTimer([&](ui::TObject*) {
      Say("main enabled during modal " + main_enabled());
      modal.Close();
    });
    const int result = modal.ShowModal();
    Say("modal result " + std::to_string(result) + " main enabled " + main_enabled());
    form.Close();
  };

  form.Show();
  ui::Application.Run();
  Say("ended frames " + std::to_string(frames > 0) + " shown " + std::to_string(window.Shown() == shape));
  ui::win32::Shutdown();
  return 0;
}
