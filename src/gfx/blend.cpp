#include "gfx/blend.h"
void AvgBlend(TFastDIB&, const TFastDIB&, const TFastDIB&) {}
void DifBlend(TFastDIB&, const TFastDIB&, const TFastDIB&) {}
void SubBlend(TFastDIB&, const TFastDIB&, const TFastDIB&) {}
void AddBlend(TFastDIB&, const TFastDIB&, const TFastDIB&) {}
void MulBlend(TFastDIB&, const TFastDIB&, const TFastDIB&) {}
void BlendReference(TBlendOp, TFastDIB&, const TFastDIB&, const TFastDIB&) {}
void BlendFast(TBlendOp, TFastDIB&, const TFastDIB&, const TFastDIB&) {}
bool BlendFastPathsEnabled() { return false; }
void SetBlendFastPaths(bool) {}
