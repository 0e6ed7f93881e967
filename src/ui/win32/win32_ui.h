// Start-up of the Win32 side of the UI layer. After Initialize the application object,
// timers and dialogs of ui/ run on Win32: the main loop renders while no message waits
// (PeekMessage, then the idle handler, then WaitMessage once it is done), ProcessMessages
// dispatches what waits now without idle work, timers are the thread's SetTimer timers
// (they keep ticking inside modal dialogs), dialogs are the system's own. No Windows
// header is needed to call this.
#pragma once

#include <functional>
#include <optional>

#include "ui/screen_area.h"

namespace ui::win32 {

// Registers the window classes, starts COM for the shell dialogs and installs the
// backends. False (and nothing installed) when that fails. The arguments are not used;
// they keep the call the same as the GTK layer's.
bool Initialize(int& argc, char**& argv);
// Puts the headless backends back.
void Shutdown();
bool Initialized();

// The primary monitor's work area (what the taskbar leaves free).
std::optional<ScreenArea> PrimaryScreenArea();

// Requests to end the program from outside: the console's Ctrl+C (SIGINT), Ctrl+Break
// (21) and close (SIGTERM), and the end of the user's session (SIGTERM). Handler runs
// on the UI thread from whatever message loop runs, with the signal's number. The
// session's end leaves no time to unwind: after Handler the process exits through
// std::exit (atexit work runs) with status 128 + SIGTERM. Call after Initialize.
void OnEndRequest(std::function<void(int Signal)> Handler);

// Windows has no display to lose; this keeps the program's start the same on both
// systems and does nothing.
void OnDisplayLost(void (*Cleanup)());

}  // namespace ui::win32
