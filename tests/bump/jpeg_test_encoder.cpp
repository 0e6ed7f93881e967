/*
 * Compresses a raw pixel buffer to JPEG bytes in memory with libjpeg. A compressor is set up to
 * write into a buffer that libjpeg allocates with malloc. Rows are fed top to bottom, and the
 * result is copied into a vector before the buffer is freed.
 */
#include "jpeg_test_encoder.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& pixels, int width, int height, int components, int quality,
                                bool progressive) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = components;
  // Any component count other than 1 or 4 is taken as three bytes per pixel in blue, green, red
  // order.
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // Rows are packed with no padding, so a row starts at scanline times width times components.
    // For example, width 10 with 3 components puts row 2 at byte 60.
    JSAMPROW row =
        const_cast<uint8_t*>(pixels.data()) + size_t(cinfo.next_scanline) * size_t(width) * size_t(components);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> out(buffer, buffer + size);
  // jpeg_mem_dest allocated this buffer with malloc, so it is released with free once the bytes
  // are in the vector.
  std::free(buffer);
  return out;
}
