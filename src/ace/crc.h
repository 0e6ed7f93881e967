#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk::ace {

// The archive's CRC-32: the reflected 0xEDB88320 polynomial with the register
// starting at all ones and *no* final inversion, so it equals the bitwise NOT
// of the zlib value. Headers use the low 16 bits of the same function.
inline constexpr uint32_t kCrcInit = 0xFFFFFFFFu;

// Table-driven (slicing-by-8) update; feed chunks in order, starting from kCrcInit.
uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t size);

// Bit-at-a-time update, the plain reference the fast path is tested against.
uint32_t UpdateCrc32Reference(uint32_t crc, const void* data, size_t size);

// The register after `count` zero bytes, in O(log count) steps. The CRC is
// linear, so a range's CRC follows from running CRCs of prefixes:
// crc(init, data[a, b)) = prefix(b) ^ Crc32Shift(init ^ prefix(a), b - a),
// where prefix(i) is the CRC of data[0, i) with the register starting at 0.
uint32_t Crc32Shift(uint32_t crc, uint64_t count);

inline uint32_t Crc32(const void* data, size_t size) { return UpdateCrc32(kCrcInit, data, size); }

// Header checksum: low half of Crc32 over the header bytes after the size field.
inline uint16_t Crc16(const void* data, size_t size) { return static_cast<uint16_t>(Crc32(data, size)); }

}  // namespace vesk::ace
