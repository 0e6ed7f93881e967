// Puts every piece of program state back to its start-up value: the release
// and install run, the front end, the renderer's inputs, the NFO viewer and the
// games. For tests and for a fresh start; each owner's header declares its own.
#pragma once

void ResetProgramState();
