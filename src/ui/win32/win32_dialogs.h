// Internal to the Win32 layer: the dialog backend (message boxes, the input box, the
// folder browser with its new-folder prompt, the file-open dialog).
#pragma once

#include <memory>

#include "ui/dialogs.h"

namespace ui::win32 {

std::unique_ptr<DialogBackend> MakeWin32Dialogs();
// Answers Cancel to every dialog of this thread that is open now (the program is ending).
void CloseRunningDialogs();

}  // namespace ui::win32
