// Feeds arbitrary bytes to the JPEG loader; the surface must stay usable.
#include <cstddef>
#include <cstdint>

#include "gfx/jpeg/jpeg_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Keep each input cheap: small pictures, few scans.
  JpegLimits().MaxPixels = 1 << 20;
  JpegLimits().MaxScans = 100;
  TFastDIB surface;
  LoadJpgMemory(surface, data, size);
  if (surface.Sized()) {
    uint32_t sum = 0;
    for (int32_t y = 0; y < surface.AbsHeight; ++y)
      for (int32_t x = 0; x < surface.BytesPerRow; ++x) sum += surface.Rows[size_t(y)][x];
    if (surface.Width <= 0 || sum == 0xFFFFFFFFu) __builtin_trap();
  }
  return 0;
}
