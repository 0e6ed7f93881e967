// Puts every piece of program state back to its start-up value: the release
// and install run, the front end, the renderer's inputs and the NFO viewer (the
// games keep their own state in TGames). For tests and for a fresh start; each
// owner's header declares its own.
#pragma once

void ResetProgramState();
