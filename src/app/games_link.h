// The games hung on the rest of the program: the main window starts them from the
// game area and passes them its keys, the settings window's 200 ms timer moves
// them, and the renderer draws them on every frame of the game stage.
#pragma once

#include "games/games.h"

class TBumpForm;
class TViewport;

// Wires Games to the main window, the settings window and its renderer; call it
// after TViewport::AttachBumpForm. Games must outlive both windows' use of it.
void AttachGames(games::TGames& Games, TViewport& Main, TBumpForm& Settings);
