/*
 * Converts a surface of any supported bit count into top-down rows of 0x00RRGGBB words at a byte
 * stride given by the caller. ExportRgb32Using picks a routine per bit count; each builds its
 * colour tables from the palette or the bit fields once per call, then WalkRows pairs every output
 * line with its memory row and hands both to a scalar or SSE2 row converter. The scalar rows in
 * export_detail share the internal header with the SSE2 rows. ChosenExportPath fixes the path once
 * for the whole process.
 */
#include "gfx/rgb_export.h"

#include <cstring>

#include "gfx/rgb_export_internal.h"

namespace export_detail {

void IndicesRowScalar(const uint32_t* palette, uint32_t* out, const uint8_t* in, int32_t count) {
  for (int32_t x = 0; x < count; ++x) out[x] = palette[in[x]];
}

void WordsRowTables(const TWordTables& T, uint32_t* out, const uint16_t* in, int32_t count) {
  // Low holds the colours of the bottom byte, High those of the top byte.
  for (int32_t x = 0; x < count; ++x) out[x] = T.Low[in[x] & 0xFF] | T.High[in[x] >> 8];
}

void TripletsRowScalar(uint32_t* out, const uint8_t* in, int32_t count) {
  // Memory holds blue, green, red, hence the reversed arguments.
  for (int32_t x = 0; x < count; ++x, in += 3) out[x] = MakePixelColor(in[2], in[1], in[0]);
}

void QuadsRowScalar(uint32_t* out, const uint32_t* in, int32_t count) {
  for (int32_t x = 0; x < count; ++x) out[x] = in[x] & 0xFFFFFF;
}

}  // namespace export_detail

namespace {

using namespace export_detail;

// The guard avoids a 32-bit shift by 32, which the language leaves undefined.
uint32_t LowBits(unsigned count) { return count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1; }

uint32_t PaletteColor(const TFastDIB& s, unsigned index) {
  const TRGBQuad& e = s.Colors[index];
  return MakePixelColor(e.Red, e.Green, e.Blue);
}

// The colour GetPixel gives a raw 16- or 32-bit bit-field pixel.
uint32_t FieldsColor(const TFastDIB& s, uint32_t v) {
  auto widened = [v](unsigned shift, uint8_t width) { return ReplicateBits((v >> shift) & LowBits(width), width); };
  return MakePixelColor(widened(s.RShl, s.RBits), widened(s.GShl, s.GBits), widened(s.BShl, s.BBits));
}

uint32_t* OutputRow(uint32_t* dst, int32_t stride, int32_t y) {
  // The stride is in bytes and may exceed Width * 4.
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + size_t(y) * size_t(stride));
}

// Calls row(out, in) for every line, top line first.
template <typename RowFn>
void WalkRows(const TFastDIB& s, uint32_t* dst, int32_t stride, RowFn row) {
  for (int32_t y = 0; y < s.AbsHeight; ++y) {
    int32_t memoryRow = s.Height > 0 ? s.AbsHeight - 1 - y : y;
    row(OutputRow(dst, stride, y), s.Rows[size_t(memoryRow)]);
  }
}

void ExportPlain(const TFastDIB& s, uint32_t* dst, int32_t stride) {
  for (int32_t y = 0; y < s.AbsHeight; ++y) {
    int32_t memoryRow = s.Height > 0 ? s.AbsHeight - 1 - y : y;
    uint32_t* out = OutputRow(dst, stride, y);
    // Plain 32-bit pixels only need the top byte cleared; every other format asks GetPixel.
    if (s.Bpp == 32 && !s.IsBitFields()) {
      const uint32_t* in = s.Pixels32[memoryRow];
      for (int32_t x = 0; x < s.Width; ++x) out[x] = in[x] & 0xFFFFFF;
    } else {
      for (int32_t x = 0; x < s.Width; ++x) out[x] = s.GetPixel(memoryRow, x);
    }
  }
}

// Eight pixels per byte: each half byte selects four ready colours.
void ExportBits(const TFastDIB& s, uint32_t* dst, int32_t stride) {
  const uint32_t colors[2] = {PaletteColor(s, 0), PaletteColor(s, 1)};
  uint32_t quads[16][4];
  for (unsigned n = 0; n < 16; ++n)
    for (unsigned i = 0; i < 4; ++i) quads[n][i] = colors[(n >> (3 - i)) & 1];
  const int32_t width = s.Width;
  WalkRows(s, dst, stride, [&](uint32_t* out, const uint8_t* in) {
    int32_t x = 0;
    for (; x + 8 <= width; x += 8, ++in) {
      // 16 bytes copy four colours at once.
      std::memcpy(out + x, quads[*in >> 4], 16);
      std::memcpy(out + x + 4, quads[*in & 15], 16);
    }
    // A tail of fewer than eight pixels reads the byte in already points to, highest bit first.
    for (int32_t bit = 7; x < width; ++x, --bit) out[x] = colors[(*in >> bit) & 1];
  });
}

// Two pixels per byte, both colours from one table entry.
void ExportNibbles(const TFastDIB& s, uint32_t* dst, int32_t stride, bool sse2) {
  uint32_t pairs[256][2];
  for (unsigned b = 0; b < 256; ++b) {
    // The high nibble is the left pixel.
    pairs[b][0] = PaletteColor(s, b >> 4);
    pairs[b][1] = PaletteColor(s, b & 15);
  }
  const int32_t width = s.Width;
  WalkRows(s, dst, stride, [&](uint32_t* out, const uint8_t* in) {
    if (sse2) {
      PairsRowSse2(pairs, out, in, width);
      return;
    }
    int32_t x = 0;
    for (; x + 2 <= width; x += 2, ++in) std::memcpy(out + x, pairs[*in], 8);
    // With an odd width the last byte gives only its high nibble.
    if (x < width) out[x] = pairs[*in][0];
  });
}

void ExportIndices(const TFastDIB& s, uint32_t* dst, int32_t stride, bool sse2) {
  uint32_t palette[256];
  for (unsigned i = 0; i < 256; ++i) palette[i] = PaletteColor(s, i);
  const int32_t width = s.Width;
  WalkRows(s, dst, stride, [&](uint32_t* out, const uint8_t* in) {
    if (sse2) IndicesRowSse2(palette, out, in, width);
    else IndicesRowScalar(palette, out, in, width);
  });
}

// False when a field is narrower than 4 bits: the SSE2 row widens by one multiply only.
bool WordLayoutOf(const TFastDIB& s, TWordLayout& layout) {
  auto field = [](unsigned position, unsigned width, TWordField& f) {
    // Widths below 4 would need more than two copies of the field, so they are refused.
    if (width < 4 || width > 8 || position + width > 16) return false;
    uint32_t twice = (1u << width) + 1;
    // In place the product lands so that the high 16 bits hold the widened field: 5-bit red at 11
    // gives 264 (33 shifted by 3), and 31 widens to 255.
    int inPlaceShift = 24 - int(position) - 2 * int(width);
    if (inPlaceShift >= 0 && (twice << inPlaceShift) <= 0xFFFF) {
      f = TWordField{0, uint16_t(LowBits(width) << position), uint16_t(twice << inPlaceShift)};
    } else {
      // Otherwise the field is first moved to the top of the word; 5-bit blue at 0 gets ShiftUp
      // 11, Mask 0xF800 and multiplier 264, just like red.
      f = TWordField{uint8_t(16 - position - width), uint16_t(0xFFFF0000u >> width), uint16_t(twice << (8 - width))};
    }
    return true;
  };
  if (!field(s.BShl, s.BBits, layout.Blue) || !field(s.GShl, s.GBits, layout.Green) ||
      !field(s.RShl, s.RBits, layout.Red))
    return false;
  // True for 5-6-5: blue sits at 0 and green and red fit in place.
  layout.Lean = s.BShl == 0 && layout.Green.ShiftUp == 0 && layout.Red.ShiftUp == 0;
  return true;
}

void ExportWords(const TFastDIB& s, uint32_t* dst, int32_t stride, bool sse2) {
  TWordTables tables;
  for (unsigned b = 0; b < 256; ++b) {
    tables.Low[b] = FieldsColor(s, b);
    tables.High[b] = FieldsColor(s, b << 8);
  }
  TWordLayout layout;
  // The tables are built either way, as the SSE2 row uses them too.
  sse2 = sse2 && WordLayoutOf(s, layout);
  const int32_t width = s.Width;
  WalkRows(s, dst, stride, [&](uint32_t* out, const uint8_t* in) {
    const auto* words = reinterpret_cast<const uint16_t*>(in);
    if (sse2) WordsRowSse2(layout, tables, out, words, width);
    else WordsRowTables(tables, out, words, width);
  });
}

void ExportTriplets(const TFastDIB& s, uint32_t* dst, int32_t stride, bool sse2) {
  const int32_t width = s.Width;
  WalkRows(s, dst, stride, [&](uint32_t* out, const uint8_t* in) {
    if (sse2) TripletsRowSse2(out, in, width);
    else TripletsRowScalar(out, in, width);
  });
}

// Any 32-bit layout: the colour of a pixel is the OR of its four bytes' colours.
void ExportFields32(const TFastDIB& s, uint32_t* dst, int32_t stride) {
  uint32_t bytes[4][256];
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned b = 0; b < 256; ++b) bytes[i][b] = FieldsColor(s, b << (8 * i));
  const int32_t width = s.Width;
  WalkRows(s, dst, stride, [&](uint32_t* out, const uint8_t* in) {
    const auto* quads = reinterpret_cast<const uint32_t*>(in);
    for (int32_t x = 0; x < width; ++x) {
      uint32_t v = quads[x];
      // Byte tables handle any 32-bit layout, even fields that cross byte borders, since a pixel's
      // colour is the OR of its bits' colours.
      out[x] = bytes[0][v & 0xFF] | bytes[1][(v >> 8) & 0xFF] | bytes[2][(v >> 16) & 0xFF] | bytes[3][v >> 24];
    }
  });
}

void ExportQuads(const TFastDIB& s, uint32_t* dst, int32_t stride, bool sse2) {
  const int32_t width = s.Width;
  WalkRows(s, dst, stride, [&](uint32_t* out, const uint8_t* in) {
    const auto* quads = reinterpret_cast<const uint32_t*>(in);
    if (sse2) QuadsRowSse2(out, quads, width);
    else QuadsRowScalar(out, quads, width);
  });
}

}  // namespace

void ExportRgb32Using(TExportPath Path, const TFastDIB& Src, uint32_t* Dst, int32_t Stride) {
  // A width of zero or less goes to ExportPlain, whose loops then write nothing.
  if (Path == TExportPath::Plain || Src.Width <= 0) {
    ExportPlain(Src, Dst, Stride);
    return;
  }
  // SSE2 needs both the request and the processor; otherwise the table rows run.
  bool sse2 = Path == TExportPath::Sse2 && CpuInfo().SSE2;
  switch (Src.Bpp) {
    // 1-bit rows have no SSE2 variant.
    case 1: ExportBits(Src, Dst, Stride); break;
    case 4: ExportNibbles(Src, Dst, Stride, sse2); break;
    case 8: ExportIndices(Src, Dst, Stride, sse2); break;
    case 16: ExportWords(Src, Dst, Stride, sse2); break;
    case 24: ExportTriplets(Src, Dst, Stride, sse2); break;
    case 32:
      if (Src.IsBitFields()) ExportFields32(Src, Dst, Stride);
      else ExportQuads(Src, Dst, Stride, sse2);
      break;
    default: ExportPlain(Src, Dst, Stride); break;
  }
}

TExportPath ChosenExportPath() {
  // Decided once on the first call and kept for the process.
  static const TExportPath path = SimdPathsAllowed() ? TExportPath::Sse2 : TExportPath::Tables;
  return path;
}
