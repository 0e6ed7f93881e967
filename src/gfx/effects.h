// Lookup-table effects, noise, grey conversion and tiling. Every operation works
// in place on surfaces, row by row in memory order, skipping each row's padding.
#pragma once

#include <array>
#include <cstdint>

#include "gfx/fastdib.h"

// 256-entry table: entry i is the new value of an 8-bit channel or index i.
using TLookupTable = std::array<uint8_t, 256>;

// Table[Start .. End] = a linear ramp From .. To in 16.16 fixed point (values
// above 255 held at 255); nothing when End <= Start.
void Ramp(TLookupTable& Table, int32_t Start, int32_t From, int32_t End, int32_t To);
void LightnessTable(int32_t Amount, TLookupTable& Table);  // Amount -255 .. 255
void ContrastTable(int32_t Amount, TLookupTable& Table);   // Amount -255 .. 255
// Result = Tables[Count] o ... o Tables[0] (Tables[0] applied first).
void MergeTables(const TLookupTable* Tables, int32_t Count, TLookupTable& Result);
// Every byte of every row's pixel area goes through Table.
void ApplyTable(TFastDIB& Surface, const TLookupTable& Table);
// Each colour channel through its own table (palette for 1/4/8 bits).
void ApplyTables(TFastDIB& Surface, const TLookupTable& RTable, const TLookupTable& GTable, const TLookupTable& BTable);
// Uniform noise of Amount (0 .. 255) from the program-wide generator.
void AddNoise(TFastDIB& Surface, int32_t Amount, bool Mono);
// Dst becomes an 8-bit grey copy of Src (grey palette).
void GrayScale(const TFastDIB& Src, TFastDIB& Dst);
// Fills Dst with copies of Src from its top-left corner (same format).
void Tile(const TFastDIB& Src, TFastDIB& Dst);
