// Pictures drawn into the scene by the screens, the NFO viewer and the games,
// loaded from the data folder with the renderer's start (TRenderOverlays::Load)
// and released with its end. Null before that and after.
#pragma once

#include <array>

#include "gfx/fastdib.h"

extern TFastDIB* ScrollPic;
extern TFastDIB* BrickPic;
extern TFastDIB* Brick1Pic;
// Picture slots 1..12 at index 0..11; slots 9..12 hold the NFO arrows, the rest
// stay empty surfaces.
extern std::array<TFastDIB*, 12> ArrowBitmaps;

void LoadScenePictures();
void FreeScenePictures();
