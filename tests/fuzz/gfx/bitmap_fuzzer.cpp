// Feeds arbitrary bytes to the bitmap loaders, then uses the surface the way the
// program does (conversion, pixel reads, a blend), so that a header which leaves
// the surface inconsistent shows up as a memory error.
#include <cstddef>
#include <cstdint>

#include "gfx/bitmap64.h"
#include "gfx/blend.h"
#include "gfx/pixel_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Huge headers are refused the same way at any limit; a small one keeps the
  // fuzzer from spending its time clearing memory.
  SetSurfaceSizeLimit(int64_t(256) << 10);
  TFastDIB picture;
  if (picture.LoadFromMemory(data, size)) {
    TFastDIB rgb;
    rgb.SetSize(picture.Width, picture.Height, 24);
    ConvertCopy(picture, rgb);
    picture.GetPixel(0, 0);
    picture.GetPixel(picture.AbsHeight - 1, picture.Width - 1);
    if (picture.Bpp >= 8) AvgBlend(picture, picture, picture);
  }
  TBitmap64 font(1, 1, 32);
  font.LoadFromMemory(data, size);
  font.GetPixel(font.Width - 1, font.Height - 1);
  return 0;
}
