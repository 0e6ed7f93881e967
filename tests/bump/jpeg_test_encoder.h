// Encodes small pictures to JPEG in memory for the loader tests.
#pragma once

#include <cstdint>
#include <vector>

// Pixels top line first: 1 byte per pixel (grey), 3 (blue, green, red) or 4
// (CMYK, stored inverted as the common editors do).
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& pixels, int width, int height, int components,
                                int quality = 95, bool progressive = false);
