// Start-up of the GTK side of the UI layer. After Initialize the application object,
// timers and dialogs of ui/ run on GTK: the idle event on a GLib idle source that is
// suspended while ProcessMessages pumps, timers on GLib timeouts, dialogs as GTK
// dialogs. No gtkmm header is needed to call this.
#pragma once

namespace ui::gtk {

// Opens the display and installs the GTK backends. False (and nothing installed) when
// no display can be opened.
bool Initialize(int& argc, char**& argv);
// Puts the headless backends back (the display stays open).
void Shutdown();
bool Initialized();

}  // namespace ui::gtk
