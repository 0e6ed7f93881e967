// The system's windows for the program's window classes: the GTK layer on Linux, the
// Win32 layer on Windows. Both offer the same FormWindow, WindowStyle and
// Initialize/Shutdown/Initialized, so a window class written against ui::native builds
// on either.
#pragma once

#ifdef _WIN32
#include "ui/win32/form_window.h"
#include "ui/win32/win32_ui.h"

namespace ui {
namespace native = win32;
}
#else
#include "ui/gtk/form_window.h"
#include "ui/gtk/gtk_ui.h"

namespace ui {
namespace native = gtk;
}
#endif
