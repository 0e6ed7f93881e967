/*
 * Adjusts colour channels of surfaces through 256-entry lookup tables: Ramp builds them for
 * lightness and contrast, MergeTables composes them, and the apply functions use them per byte or
 * per channel. It also adds random noise, converts to an 8-bit grey surface and tiles by repeated
 * doubling. Paletted surfaces go through the tables by rewriting the palette. 16-bit surfaces go
 * through them by widening each field to 8 bits and narrowing it back.
 */
#include "gfx/effects.h"

#include <algorithm>
#include <vector>

#include "gfx/random.h"

namespace {

inline uint8_t Clamp255(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

inline uint32_t FieldMask(uint8_t width) { return (1u << width) - 1; }

}  // namespace

// Fills Table[Start..End] with a straight line from From to To in 16.16 fixed point and leaves
// other entries alone. All four arguments are taken modulo 256, and End <= Start does nothing.
void Ramp(TLookupTable& Table, int32_t Start, int32_t From, int32_t End, int32_t To) {
  Start &= 0xFF;
  From &= 0xFF;
  End &= 0xFF;
  To &= 0xFF;
  int32_t n = End - Start;
  if (n <= 0) return;
  // The +1 lets a rising ramp reach To. For Ramp(t, 0, 0, 255, 85), step is 86 * 65536 / 255 =
  // 22102 and entry 255 gets 5636010 >> 16 = 85. A step built from 85 alone would end on 84.
  int32_t step = ((To - From + 1) * 65536) / n;
  for (int32_t k = 0; k <= n; ++k) {
    int32_t v = ((From << 16) + k * step) >> 16;
    Table[size_t(Start + k)] = Clamp255(v);
  }
}

void LightnessTable(int32_t Amount, TLookupTable& Table) {
  if (Amount < 0) {
    Amount = std::max(Amount, -255);
    // Darkening maps 0..255 onto 0..255+Amount: Amount -55 ends the range at 200.
    Ramp(Table, 0, 0, 255, 255 + Amount);
  } else {
    Amount = std::min(Amount, 255);
    Ramp(Table, 0, Amount, 255, 255);
  }
}

void ContrastTable(int32_t Amount, TLookupTable& Table) {
  if (Amount < 0) {
    Amount = std::max(Amount, -255);
    // Negative contrast squeezes the range toward the middle: -64 maps 0..255 onto 64..191.
    Ramp(Table, 0, -Amount, 255, 255 + Amount);
    return;
  }
  Amount = std::min(Amount, 255);
  for (int32_t i = 0; i < Amount; ++i) Table[size_t(i)] = 0;
  // Stretches Amount..255-Amount onto 0..255. For Amount 128 or more the ramp is empty: 200 gives
  // 0 below 56 and 255 from 56 on.
  Ramp(Table, Amount, 0, 255 - Amount, 255);
  // From 128 on these overwrite the zeros: the table becomes a threshold.
  for (int32_t i = 256 - Amount; i <= 255; ++i) Table[size_t(i)] = 255;
}

void MergeTables(const TLookupTable* Tables, int32_t Count, TLookupTable& Result) {
  // Reads Count + 1 tables, Tables[0] to Tables[Count], applied in that order. Working on a copy
  // lets Result be one of them.
  TLookupTable merged = Tables[0];
  for (int32_t i = 1; i <= Count; ++i)
    for (uint8_t& v : merged) v = Tables[i][v];
  Result = merged;
}

void ApplyTable(TFastDIB& Surface, const TLookupTable& Table) {
  int32_t pixelBytes = Surface.BytesPerRow - Surface.Gap;
  for (int32_t y = 0; y < Surface.AbsHeight; ++y) {
    uint8_t* row = Surface.Rows[size_t(y)];
    for (int32_t i = 0; i < pixelBytes; ++i) row[i] = Table[row[i]];
  }
}

void ApplyTables(TFastDIB& Surface, const TLookupTable& RTable, const TLookupTable& GTable,
                 const TLookupTable& BTable) {
  switch (Surface.Bpp) {
    case 1:
    case 4:
    case 8: {
      // Paletted surfaces change only their colour table of 2, 16 or 256 entries; pixel indices
      // stay as they were.
      int32_t count = 1 << Surface.Bpp;
      for (int32_t i = 0; i < count; ++i) {
        TRGBQuad& e = Surface.Colors[i];
        e.Blue = BTable[e.Blue];
        e.Green = GTable[e.Green];
        e.Red = RTable[e.Red];
      }
      Surface.UpdateColors();
      break;
    }
    case 16: {
      const TFastDIB& s = Surface;
      // Precomputing all 65536 pixel values replaces three lookups per pixel with one. Bits
      // outside the three fields map to 0.
      std::vector<uint16_t> table(65536);
      for (uint32_t v = 0; v < 65536; ++v) {
        uint8_t b = BTable[ReplicateBits(v & FieldMask(s.BBits), s.BBits)];
        uint8_t g = GTable[ReplicateBits((v >> s.GShl) & FieldMask(s.GBits), s.GBits)];
        uint8_t r = RTable[ReplicateBits((v >> s.RShl) & FieldMask(s.RBits), s.RBits)];
        table[v] = uint16_t(((r >> s.RShr) << s.RShl) | ((g >> s.GShr) << s.GShl) | (b >> s.BShr));
      }
      for (int32_t y = 0; y < s.AbsHeight; ++y) {
        uint16_t* row = Surface.Pixels16[y];
        for (int32_t x = 0; x < s.Width; ++x) row[x] = table[row[x]];
      }
      break;
    }
    case 24:
    case 32: {
      int32_t step = Surface.Bpp / 8;
      for (int32_t y = 0; y < Surface.AbsHeight; ++y) {
        uint8_t* p = Surface.Rows[size_t(y)];
        for (int32_t x = 0; x < Surface.Width; ++x, p += step) {
          p[0] = BTable[p[0]];
          p[1] = GTable[p[1]];
          p[2] = RTable[p[2]];
        }
      }
      break;
    }
    default: break;
  }
}

namespace {

void Noise8(TFastDIB& s, int32_t amount) {
  int32_t half = amount / 2;
  for (int32_t y = 0; y < s.AbsHeight; ++y) {
    uint8_t* row = s.Rows[size_t(y)];
    for (int32_t x = 0; x < s.Width; ++x) row[x] = Clamp255(row[x] + int32_t(Random(uint32_t(amount))) - half);
  }
}

void NoiseBytes(TFastDIB& s, int32_t amount, bool mono) {
  int32_t half = amount / 2;
  int32_t step = s.Bpp / 8;
  for (int32_t y = 0; y < s.AbsHeight; ++y) {
    uint8_t* p = s.Rows[size_t(y)];
    for (int32_t x = 0; x < s.Width; ++x, p += step) {
      if (mono) {
        int32_t d = int32_t(Random(uint32_t(amount))) - half;
        for (int c = 0; c < 3; ++c) p[c] = Clamp255(p[c] + d);
      } else {
        for (int c = 0; c < 3; ++c) p[c] = Clamp255(p[c] + int32_t(Random(uint32_t(amount))) - half);
      }
    }
  }
}

void Noise16(TFastDIB& s, int32_t amount, bool mono) {
  // The extra 1 offsets the +1 in the widening below. With amount 0, a 5-bit field f = 10 widens
  // to 88, drops to 87 and narrows back to 10, so zero noise leaves the pixel unchanged.
  int32_t half = amount / 2 + 1;
  const uint8_t shl[3] = {s.BShl, s.GShl, s.RShl};
  const uint8_t width[3] = {s.BBits, s.GBits, s.RBits};
  uint32_t fieldBits = 0;
  for (int c = 0; c < 3; ++c) fieldBits |= FieldMask(width[c]) << shl[c];
  for (int32_t y = 0; y < s.AbsHeight; ++y) {
    uint16_t* row = s.Pixels16[y];
    for (int32_t x = 0; x < s.Width; ++x) {
      uint32_t v = row[x];
      uint32_t out = v & ~fieldBits;  // bits outside the fields stay as they are
      int32_t d = mono ? int32_t(Random(uint32_t(amount))) : 0;
      for (int c = 0; c < 3; ++c) {
        if (!mono) d = int32_t(Random(uint32_t(amount)));
        int32_t shift = width[c] >= 8 ? 0 : 8 - width[c];
        int32_t f = int32_t((v >> shl[c]) & FieldMask(width[c]));
        int32_t t = Clamp255(((f + 1) << shift) + d - half);
        out |= (uint32_t(t >> shift) & FieldMask(width[c])) << shl[c];
      }
      row[x] = uint16_t(out);
    }
  }
}

}  // namespace

void AddNoise(TFastDIB& Surface, int32_t Amount, bool Mono) {
  Amount = std::clamp(Amount, 0, 255);
  switch (Surface.Bpp) {
    case 8: Noise8(Surface, Amount); break;
    case 16: Noise16(Surface, Amount, Mono); break;
    case 24:
    case 32: NoiseBytes(Surface, Amount, Mono); break;
    default: break;
  }
}

void GrayScale(const TFastDIB& Src, TFastDIB& Dst) {
  // An in-place call copies the source first, because Dst is resized to 8 bits before it is read.
  if (&Src == &Dst) {
    TFastDIB copy;
    copy.MakeCopy(Src, true);
    GrayScale(copy, Dst);
    return;
  }
  Dst.SetSize(Src.Width, Src.Height, 8);
  Dst.FillColors(0, 255, {{0, 0, 0}, {255, 255, 255}});
  TLookupTable third{};
  Ramp(third, 0, 0, 255, 85);
  // Each channel is scaled to 0..85 and the three are summed, so the sum never exceeds a byte.
  // White gives 255, and 128 on every channel gives 43 * 3 = 129.
  auto grey = [&third](uint32_t b, uint32_t g, uint32_t r) { return uint8_t(third[b] + third[g] + third[r]); };
  // If the resize did not take, Dst keeps its new palette but gets no pixels. Dst was sized with
  // Src.Height, sign included, so both surfaces are walked with the same memory row index.
  if (Dst.Width != Src.Width || Dst.AbsHeight != Src.AbsHeight) return;
  for (int32_t y = 0; y < Src.AbsHeight; ++y) {
    uint8_t* out = Dst.Rows[size_t(y)];
    const uint8_t* in = Src.Rows[size_t(y)];
    for (int32_t x = 0; x < Src.Width; ++x) {
      switch (Src.Bpp) {
        case 8: {
          const TRGBQuad& e = Src.Colors[in[x]];
          out[x] = grey(e.Blue, e.Green, e.Red);
          break;
        }
        case 16: {
          TPixelColor c = Src.GetPixel(y, x);  // fields widened by bit replication
          out[x] = grey(PixelBlue(c), PixelGreen(c), PixelRed(c));
          break;
        }
        case 24: out[x] = grey(in[3 * x], in[3 * x + 1], in[3 * x + 2]); break;
        case 32: out[x] = grey(in[4 * x], in[4 * x + 1], in[4 * x + 2]); break;
        default: return;
      }
    }
  }
}

void Tile(const TFastDIB& Src, TFastDIB& Dst) {
  // An empty source is refused because the doubling loops below could never grow from 0.
  if (Src.Width <= 0 || Src.AbsHeight <= 0) return;
  Dst.CopyRect(Src, 0, 0, Src.Width, Src.AbsHeight, 0, 0);
  // Each pass copies the strip filled so far beside itself, so the filled width runs W, 2W, 4W:
  // for W 10 and Dst.Width 35, passes start at 10 and 20. Widths are done first so that the
  // vertical passes copy full-width rows.
  for (int64_t w = Src.Width; w < Dst.Width; w *= 2)
    Dst.CopyRect(Dst, int32_t(w), 0, int32_t(std::min<int64_t>(2 * w, INT32_MAX)), Src.AbsHeight, 0, 0);
  for (int64_t h = Src.AbsHeight; h < Dst.AbsHeight; h *= 2)
    Dst.CopyRect(Dst, 0, int32_t(h), Dst.Width, int32_t(std::min<int64_t>(2 * h, INT32_MAX)), 0, 0);
}
