// The NFO viewer hung on the rest of the program: its scene is the settings
// window's renderer (preset 14 on the NFO picture), its text goes into that scene
// in the console font, and its presses uncheck the settings window's Auto Pilot.
#pragma once

#include "nfo/nfo_view.h"

class TBumpForm;

// What a viewer needs of the renderer and the program state.
TNfoViewHost NfoViewHost(TBumpForm& Settings);
