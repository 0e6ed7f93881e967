#include "gfx/effects.h"
void Ramp(TLookupTable&, int32_t, int32_t, int32_t, int32_t) {}
void LightnessTable(int32_t, TLookupTable&) {}
void ContrastTable(int32_t, TLookupTable&) {}
void MergeTables(const TLookupTable*, int32_t, TLookupTable&) {}
void ApplyTable(TFastDIB&, const TLookupTable&) {}
void ApplyTables(TFastDIB&, const TLookupTable&, const TLookupTable&, const TLookupTable&) {}
void AddNoise(TFastDIB&, int32_t, bool) {}
void GrayScale(const TFastDIB&, TFastDIB&) {}
void Tile(const TFastDIB&, TFastDIB&) {}
