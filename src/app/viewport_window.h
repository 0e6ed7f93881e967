// The program's two windows on the system's window layer (ui::native): the main
// window shaped by its picture, with its four image buttons, and the settings window
// with its controls. The forms stay the state; these windows mirror them and feed
// their events back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/native_window.h"
#include "ui/picture.h"

class TViewport;
class TBumpForm;

// A picture the program carries (a bitmap file of EmbeddedFiles()); empty when
// there is none of that name or it cannot be read.
ui::Picture EmbeddedPicture(std::string_view Name);

class TProgramWindows {
 public:
  TProgramWindows(TViewport& Main, TBumpForm& Settings);
  ~TProgramWindows();
  TProgramWindows(const TProgramWindows&) = delete;
  TProgramWindows& operator=(const TProgramWindows&) = delete;

  // Places the main window in the middle of the screen it will open on.
  void CentreMainWindow(int ClientWidth, int ClientHeight);
  // The system's id of the main window once shown (X11 window, HWND), for tests and
  // screenshots.
  std::uintptr_t MainWindowId() const;

  // The NFO viewer: a window of its own, cut out of its picture and dragged by its
  // body, over the settings window's renderer; made afresh, shown modally, and gone
  // when this returns. The NFO is read from ProgramFolder.
  void RunNfoViewer(const std::string& ProgramFolder);

 private:
  TViewport& main_form_;
  TBumpForm& settings_form_;
  std::unique_ptr<ui::native::FormWindow> main_;
  std::unique_ptr<ui::native::FormWindow> settings_;
};
