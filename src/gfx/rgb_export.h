// The export of a surface to top-down 0x00RRGGBB rows, the form presenters take.
//
// The plain export asks GetPixel for every pixel, the yardstick of the others.
// The table export turns raw pixels into colours through small tables built once
// per call, and the SSE2 export converts 16-, 24- and 32-bit rows several pixels
// at a time (the other formats, row tails and layouts it does not handle go
// through the tables). All three give the same bytes.
#pragma once

#include <cstdint>

#include "gfx/fastdib.h"

enum class TExportPath { Plain, Tables, Sse2 };

void ExportRgb32Using(TExportPath Path, const TFastDIB& Src, uint32_t* Dst, int32_t Stride);
// The path TFastDIB::ExportRgb32 takes: SSE2 where the processor has it and
// VESK_NO_SIMD=1 is not set, the tables otherwise.
TExportPath ChosenExportPath();
