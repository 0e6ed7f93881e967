// Background music of the installer: the module from the release's package plays in
// a loop from start-up, and the main window's music button switches it off and on.
// Without a module or without a sound device the installer is silent and says
// nothing about it.
#pragma once

#include <string>

class TModulePlayer;

// Set once the player is bound and its start-up attempt is over (also when starting
// the output failed: play and stop then go to a silent player).
extern bool MusicAvailable;

// Binds the module player; true at once when it is bound already. The player is
// linked into the program, so this cannot fail; Folder and FileName only say where
// a separately shipped player would have been.
bool BindBassMod(const std::string& Folder, const std::string& FileName);
// Frees the loaded music and shuts the player down.
void UnbindBassMod();
// Starts the player and plays ModFile in a loop. The file is read whole, so the
// caller may delete it as soon as this returns.
void StartMusic();
// The music button: flips MusicOn, then plays (resuming) or stops the music.
void ToggleMusic();

// The one player of the program, for diagnostics and tests.
TModulePlayer& MusicPlayer();
