// Colours shared between pictures that must meet without a seam.
#pragma once

#include "canvas.h"

namespace datagen {

// Floor of the NFO viewer's scroll groove; the corners of the scroll thumb,
// which is copied onto the groove, have exactly this colour.
inline const Color kScrollGroove = {52, 56, 66};

}  // namespace datagen
