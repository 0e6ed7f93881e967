// Encodes small pictures to JPEG in memory for the loader tests.
#pragma once

#include <cstdint>
#include <vector>

// Pixels top line first: 1 byte per pixel (grey) or 3 (blue, green, red).
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& pixels, int width, int height,
                                int components, int quality = 95, bool progressive = false);
