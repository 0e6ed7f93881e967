// Start-up of the Win32 side of the UI layer. After Initialize the application object,
// timers and dialogs of ui/ run on Win32: the main loop renders while no message waits
// (PeekMessage, then the idle handler, then WaitMessage once it is done), ProcessMessages
// dispatches what waits now without idle work, timers are the thread's SetTimer timers
// (they keep ticking inside modal dialogs), dialogs are the system's own. No Windows
// header is needed to call this.
#pragma once

namespace ui::win32 {

// Registers the window classes, starts COM for the shell dialogs and installs the
// backends. False (and nothing installed) when that fails. The arguments are not used;
// they keep the call the same as the GTK layer's.
bool Initialize(int& argc, char**& argv);
// Puts the headless backends back.
void Shutdown();
bool Initialized();

}  // namespace ui::win32
