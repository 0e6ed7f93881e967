// Internal to the GTK layer: the dialog backend and gtkmm's own start-up.
#pragma once

#include <memory>
#include <string>

#include "ui/dialogs.h"

namespace ui::gtk {

void InitGtkmm();
std::unique_ptr<DialogBackend> MakeGtkDialogs();
// Answers Cancel to every dialog that is running now (the program is ending).
void CloseRunningDialogs();
// Text fit for GTK: valid UTF-8 (other bytes replaced), CR LF and CR turned into LF.
std::string DisplayText(const std::string& text);

}  // namespace ui::gtk
