#include "gfx/pixel_convert.h"
void ConvertCopy(const TFastDIB&, TFastDIB&) {}
