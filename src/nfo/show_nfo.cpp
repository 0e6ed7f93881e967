#include "nfo/show_nfo.h"

#include "nfo/nfo_page.h"

namespace nfo {

namespace {

void OpenViewer(const TShowNfoHost& Host) {
  Host.SetHoverButton(kHoverNone);
  Host.SetNfoOpen(kViewerOpen);
  Host.HideMainWindow();
  Host.SetSavedPresetIndex(Host.GetPresetIndex());
  Host.SetPresetIndex(kNfoPreset);
  Host.ApplyPreset();
}

void RestoreMainWindow(const TShowNfoHost& Host) {
  Host.SetPresetIndex(Host.GetSavedPresetIndex());
  Host.InstallMainIdleHandler();
  Host.ShowMainWindow();
  Host.SetNfoOpen(kViewerClosed);
  Host.ApplyPreset();
}

}  // namespace

void ShowNfo(const TShowNfoHost& Host) {
  if (!Host.NfoExists()) {
    Host.ShowError(kNfoMissingText);
    return;
  }
  OpenViewer(Host);
  try {
    Host.RunViewer();
  } catch (...) {
    // A hidden main window would leave the program running with nothing on
    // the screen; it comes back before the failure goes on.
    RestoreMainWindow(Host);
    throw;
  }
  RestoreMainWindow(Host);
}

}  // namespace nfo
