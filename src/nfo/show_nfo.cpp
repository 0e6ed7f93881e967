#include "nfo/show_nfo.h"

namespace nfo {

namespace {

void OpenViewer(const TShowNfoHost& Host) {
  Host.SetHoverButton(0);
  Host.SetNfoOpen(-1);
  Host.HideMainWindow();
  Host.SetSavedPresetIndex(Host.GetPresetIndex());
  Host.SetPresetIndex(kNfoPreset);
  Host.ApplyPreset();
}

void RestoreMainWindow(const TShowNfoHost& Host) {
  Host.SetPresetIndex(Host.GetSavedPresetIndex());
  Host.InstallMainIdleHandler();
  Host.ShowMainWindow();
  Host.SetNfoOpen(0);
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
