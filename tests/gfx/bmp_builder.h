// Builds bitmap files in memory for the loader tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The defaults describe an empty, uncompressed, 24-bit file with the 40-byte header. A
// non-negative offsetOverride or fileSizeOverride replaces the computed header field, so tests can
// produce files whose header disagrees with their contents.
struct BmpBuilder {
  int32_t width = 0, height = 0;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  std::vector<uint8_t> palette;  // already in file form (4 or 3 bytes per entry)
  std::vector<uint8_t> pixels;
  bool os2 = false;
  int64_t offsetOverride = -1;
  int64_t fileSizeOverride = -1;

  // Writes little-endian, low byte first. Bits above 16 are dropped.
  static void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
  }
  static void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
  }

  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> header;
    // The 12-byte core header stores width and height in 16 bits and has no compression field. The
    // 40-byte header adds compression, the image size (taken from pixels.size()) and four zero
    // words.
    if (os2) {
      Put32(header, 12);
      Put16(header, uint32_t(width));
      Put16(header, uint32_t(height));
      Put16(header, 1);
      Put16(header, bitCount);
    } else {
      Put32(header, 40);
      Put32(header, uint32_t(width));
      Put32(header, uint32_t(height));
      Put16(header, 1);
      Put16(header, bitCount);
      Put32(header, compression);
      Put32(header, uint32_t(pixels.size()));
      for (int i = 0; i < 4; ++i) Put32(header, 0);
    }
    // The leading 14 bytes are 'BM', the file size, a reserved word and the pixel offset. For
    // example, the 40-byte header with no palette gives an offset of 14 + 40 = 54.
    uint32_t offset = uint32_t(14 + header.size() + palette.size());
    if (offsetOverride >= 0) offset = uint32_t(offsetOverride);
    uint32_t total = uint32_t(14 + header.size() + palette.size() + pixels.size());
    std::vector<uint8_t> file{'B', 'M'};
    Put32(file, fileSizeOverride >= 0 ? uint32_t(fileSizeOverride) : total);
    Put32(file, 0);
    Put32(file, offset);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), palette.begin(), palette.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
  }
};
