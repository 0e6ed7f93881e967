// The settings window as GTK lays it out: on every tab (and every page of the channel
// tabs inside the light controls) each control lies wholly inside its container and
// overlaps none of its siblings. Prints "tab N" once a tab is shown and settled, so the
// script can photograph it, "BAD ..." for each fault, and "done" at the end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bump/bump_form.h"
#include "ui/application.h"
#include "ui/gtk/form_window.h"
#include "ui/gtk/gtk_ui.h"

namespace {

// Lets GTK lay out and paint for a while.
void Settle(int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < until) {
    ui::Application.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The script photographs each tab and then leaves a file "shot<N>" in SHOT_DIR.
void WaitForShot(int tab) {
  const char* dir = std::getenv("SHOT_DIR");
  if (!dir) return;
  const std::string ack = std::string(dir) + "/shot" + std::to_string(tab);
  for (int i = 0; i < 200 && !std::filesystem::exists(ack); ++i) Settle(50);
}

struct Box {
  int Left, Top, Right, Bottom;
  bool Overlaps(const Box& o) const { return Left < o.Right && o.Left < Right && Top < o.Bottom && o.Top < Bottom; }
};

int CheckShownControls(const ui::gtk::FormWindow& window, const std::string& where) {
  int faults = 0;
  std::vector<ui::gtk::ControlPlacement> shown;
  for (const auto& p : window.Placements())
    if (p.Shown && p.Control->Visible() && p.Width > 0 && p.Height > 0) shown.push_back(p);
  for (size_t i = 0; i < shown.size(); ++i) {
    const auto& p = shown[i];
    if (p.X < 0 || p.Y < 0 || p.X + p.Width > p.ContainerWidth || p.Y + p.Height > p.ContainerHeight) {
      std::printf("BAD %s: %s at %d,%d %dx%d leaves its container (%dx%d)\n", where.c_str(), p.Control->Name().c_str(),
                  p.X, p.Y, p.Width, p.Height, p.ContainerWidth, p.ContainerHeight);
      ++faults;
    }
    const Box a{p.X, p.Y, p.X + p.Width, p.Y + p.Height};
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const auto& q = shown[j];
      if (q.Container != p.Container) continue;
      if (a.Overlaps(Box{q.X, q.Y, q.X + q.Width, q.Y + q.Height})) {
        std::printf("BAD %s: %s (%d,%d %dx%d) overlaps %s (%d,%d %dx%d)\n", where.c_str(), p.Control->Name().c_str(),
                    p.X, p.Y, p.Width, p.Height, q.Control->Name().c_str(), q.X, q.Y, q.Width, q.Height);
        ++faults;
      }
    }
  }
  std::printf("checked %s: %zu controls\n", where.c_str(), shown.size());
  return faults;
}

}  // namespace

int main(int argc, char** argv) {
  if (!ui::gtk::Initialize(argc, argv)) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  int faults = 0;
  {
    TBumpForm form;
    std::vector<std::string> presets;
    for (int i = 1; i <= 25; ++i) presets.push_back("vesk_" + std::to_string(i));
    form.PresetsBox.SetItems(presets);
    form.PresetsBox.SetItemIndex(0);
    form.FormatBox.SetItemIndex(1);
    form.BlendBox.SetItemIndex(0);
    form.SetLeft(40);
    form.SetTop(40);
    ui::gtk::FormWindow window(form, ui::gtk::WindowStyle{.ToolWindow = true, .Compact = true});
    window.AttachControls();
    form.Show();
    Settle(400);
    int width = 0, height = 0, left = 0, top = 0;
    window.OuterBounds(left, top, width, height);
    std::printf("window %dx%d, client %dx%d\n", width, height, form.ClientWidth(), form.ClientHeight());
    const int pages = form.PageControl1.PageCount();
    for (int t = 0; t < pages; ++t) {
      form.PageControl1.SetActivePageIndex(t);
      Settle(300);
      const std::string tab = form.PageControl1.Pages()[size_t(t)]->Caption();
      faults += CheckShownControls(window, tab);
      std::printf("tab %d\n", t + 1);
      std::fflush(stdout);
      WaitForShot(t + 1);
    }
    // Mnemonics: Alt+A toggles "&Auto Pilot" (the script presses it on the first tab).
    form.PageControl1.SetActivePageIndex(0);
    const bool auto_pilot = form.AutoLightbox.Checked();
    std::printf("keys\n");
    std::fflush(stdout);
    for (int i = 0; i < 60 && form.AutoLightbox.Checked() == auto_pilot; ++i) Settle(50);
    if (form.AutoLightbox.Checked() == auto_pilot) {
      std::printf("BAD Alt+A did not toggle \"&Auto Pilot\"\n");
      ++faults;
    } else {
      std::printf("mnemonic Alt+A toggled \"&Auto Pilot\"\n");
    }
    // The channel pages inside the light controls.
    form.PageControl1.SetActivePageIndex(pages - 1);
    for (int h = 0; h < form.HighlightPage.PageCount(); ++h) {
      form.HighlightPage.SetActivePageIndex(h);
      Settle(200);
      faults += CheckShownControls(window, "channel page " + std::to_string(h + 1));
    }
  }
  std::printf("done %d faults\n", faults);
  std::fflush(stdout);
  ui::gtk::Shutdown();
  return faults == 0 ? 0 : 1;
}
