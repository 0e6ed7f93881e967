// Start-up of the GTK side of the UI layer. After Initialize the application object,
// timers and dialogs of ui/ run on GTK: the idle event on a GLib idle source that is
// suspended while ProcessMessages pumps, timers on GLib timeouts, dialogs as GTK
// dialogs. No gtkmm header is needed to call this.
#pragma once

#include <functional>
#include <optional>

#include "ui/screen_area.h"

namespace ui::gtk {

// Opens the display and installs the GTK backends. False (and nothing installed) when
// no display can be opened.
bool Initialize(int& argc, char**& argv);
// Puts the headless backends back (the display stays open).
void Shutdown();
bool Initialized();

// The primary monitor's rectangle (the first monitor's when none is marked primary);
// nothing without a display.
std::optional<ScreenArea> PrimaryScreenArea();

// Requests to end the program from outside (SIGINT, SIGTERM, SIGHUP) arrive as ordinary
// events: Handler runs in the main loop with the signal's number, for each one.
void OnEndRequest(std::function<void(int Signal)> Handler);

// The display can go away under the program (the session ends, the X server dies).
// GDK's own handler would then end the process on the spot, past the normal shutdown:
// Cleanup runs first, then the process ends with status 1. Call after Initialize.
void OnDisplayLost(void (*Cleanup)());

}  // namespace ui::gtk
