#include "gfx/resize.h"
void SmoothResize(const TFastDIB&, TFastDIB&) {}
void RotateSize(const TFastDIB&, TFastDIB&, double) {}
void Rotate(const TFastDIB&, TFastDIB&, bool, double) {}
