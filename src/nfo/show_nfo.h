// The NFO button of the main window: opens the viewer over a scene of its own
// and brings the main window back as it was when the viewer closes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace nfo {

inline constexpr const char* kNfoMissingText = "VESK.NFO not found!";
// NfoOpen's values, the front end's 0 / -1 (app/nfo_link.cpp checks them).
inline constexpr int32_t kViewerClosed = 0, kViewerOpen = -1;
// The preset whose scene (with NfoOpen set) is the NFO picture.
inline constexpr int32_t kNfoPreset = 14;

// What opening the viewer touches. Every field is needed; ShowNfo checks none.
struct TShowNfoHost {
  // Whether "vesk.nfo" is next to the program.
  std::function<bool()> NfoExists;
  // The error box for a missing NFO.
  std::function<void(const std::string& Text)> ShowError;

  std::function<void(int32_t Value)> SetHoverButton;
  std::function<void(int32_t Value)> SetNfoOpen;  // kViewerClosed / kViewerOpen
  std::function<int32_t()> GetPresetIndex;
  std::function<void(int32_t Value)> SetPresetIndex;
  std::function<int32_t()> GetSavedPresetIndex;
  std::function<void(int32_t Value)> SetSavedPresetIndex;
  std::function<void()> ApplyPreset;

  std::function<void()> HideMainWindow;
  std::function<void()> ShowMainWindow;
  // The main window's idle handler back in place of the viewer's.
  std::function<void()> InstallMainIdleHandler;

  // Creates a viewer afresh, shows it modally and returns once it has closed.
  std::function<void()> RunViewer;
};

// The NFO button: the viewer when the NFO exists, else the error box. While
// the viewer is open the main window is hidden, NfoOpen is set and preset 14
// shows the NFO scene; afterwards the saved preset, the main window's idle
// handler and the main window come back, and the scene is loaded again with
// NfoOpen clear. The main window comes back also when the viewer fails.
void ShowNfo(const TShowNfoHost& Host);

}  // namespace nfo
