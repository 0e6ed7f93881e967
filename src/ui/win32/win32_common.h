// Internal to the Win32 layer: text at the edge, errors kept out of the system's C code,
// and the loop that modal forms run nested.
#pragma once

// The program's headers before windows.h: its macros (VK_LEFT, ...) would otherwise
// replace names those headers declare.
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace ui::win32 {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// An error nobody caught in a handler is shown in the standard error box and the program
// goes on, as the framework did; it must never unwind through a window procedure.
void ShowCurrentException();
template <class F>
void ShowingErrors(F&& f) {
  try {
    f();
  } catch (...) {
    ShowCurrentException();
  }
}

// Runs the main loop nested until `stop` answers true or the program ends (a modal form).
void RunNestedLoop(const std::function<bool()>& stop);
// A message or tick arrived outside the loop's own dispatch (a timer, a window procedure
// called from a modal loop): idle work that was done may resume.
void NoteEvent();
// The window dialogs are modal to: the active window of this thread, if any.
HWND DialogOwner();
// Set on a top-level window that holds controls: its keys go through the dialog manager.
inline constexpr wchar_t kDialogKeysProperty[] = L"vesk.dialog-keys";
// The module's instance handle.
HINSTANCE Instance();

}  // namespace ui::win32
