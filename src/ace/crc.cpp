/*
 * Computes the archive's CRC-32 with the reflected polynomial in three ways: a slicing-by-8 table
 * path, a bit-at-a-time reference, and Crc32Shift. Crc32Shift advances a register over any number
 * of zero bytes by multiplying polynomials modulo the CRC polynomial. The eight lookup tables are
 * built at compile time. The zero-byte powers are built on the first call to Crc32Shift.
 */
#include "ace/crc.h"

#include <array>
#include <cstring>

namespace vesk::ace {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

using SliceTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr SliceTables MakeTables() {
  SliceTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i;
    for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ kPolynomial : r >> 1;
    t[0][i] = r;
  }
  for (uint32_t i = 0; i < 256; ++i)
    for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  return t;
}

constexpr SliceTables kTables = MakeTables();

uint32_t LoadLe32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Product of two polynomials modulo the CRC polynomial, both in the reflected
// form the register uses (bit 31 is x^0).
uint32_t MultiplyModPolynomial(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
    // Walks a from x^0 upward while b is multiplied by x at each step, a right shift reduced by
    // the polynomial.
    if (a & bit) product ^= b;
    b = (b & 1) ? (b >> 1) ^ kPolynomial : b >> 1;
  }
  return product;
}

// x^(8 * 2^k) for k = 0..63: one zero byte, two, four, ...
std::array<uint32_t, 64> MakeZeroBytePowers() {
  std::array<uint32_t, 64> powers{};
  uint32_t p = 1u << 30;  // x^1
  // Squaring x^1 three times gives x^8, the effect of one zero byte.
  for (int i = 0; i < 3; ++i) p = MultiplyModPolynomial(p, p);
  for (auto& power : powers) {
    power = p;
    p = MultiplyModPolynomial(p, p);
  }
  return powers;
}

}  // namespace

uint32_t Crc32Shift(uint32_t crc, uint64_t count) {
  static const std::array<uint32_t, 64> powers = MakeZeroBytePowers();
  // Splits count in binary. For count = 5 it multiplies by powers[0] and powers[2]: x^8 · x^32 =
  // x^40, five zero bytes.
  for (int k = 0; count != 0; ++k, count >>= 1)
    if (count & 1) crc = MultiplyModPolynomial(powers[size_t(k)], crc);
  return crc;
}

uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t size) {
  auto p = static_cast<const unsigned char*>(data);
  while (size >= 8) {
    // The register is folded into the first four bytes. Each of the eight bytes then goes through
    // the table for the number of bytes that follow it.
    uint32_t lo = LoadLe32(p) ^ crc;
    uint32_t hi = LoadLe32(p + 4);
    crc = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^ kTables[4][lo >> 24] ^
          kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^ kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
    p += 8;
    size -= 8;
  }
  while (size--) crc = kTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t UpdateCrc32Reference(uint32_t crc, const void* data, size_t size) {
  auto p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ kPolynomial : crc >> 1;
  }
  return crc;
}

}  // namespace vesk::ace
