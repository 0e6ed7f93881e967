#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vesk::ace {

// Passwords longer than this are cut; the key block has room for no more.
inline constexpr size_t kMaxPasswordBytes = 50;
inline constexpr size_t kCipherBlockBytes = 8;

// Five-word key derived from a password with a one-block SHA-0 style hash
// (little-endian word loading, bit length in word 15).
using CipherKey = std::array<uint32_t, 5>;
CipherKey DeriveKey(std::string_view password);

// Blowfish with the archive's three altered S-box constants. The initial
// tables are the hexadecimal digits of pi, computed once on first use.
class Blowfish {
 public:
  explicit Blowfish(const CipherKey& key);

  void EncryptBlock(uint32_t& left, uint32_t& right) const;
  void DecryptBlock(uint32_t& left, uint32_t& right) const;

  uint32_t P(int index) const { return p_[index]; }
  uint32_t S(int box, int index) const { return s_[box][index]; }

 private:
  uint32_t Round(uint32_t x) const;

  std::array<uint32_t, 18> p_;
  std::array<std::array<uint32_t, 256>, 4> s_;
};

// CBC with a zero IV, restarted per file. Blocks are 8 bytes whose halves are
// little-endian words. Sizes passed in must be multiples of 8; the chain
// carries over between calls, so a stream may be fed in any number of pieces.
class CbcDecryptor {
 public:
  explicit CbcDecryptor(const CipherKey& key) : cipher_(key) {}
  void Decrypt(uint8_t* data, size_t size);

 private:
  Blowfish cipher_;
  uint32_t prevLeft_ = 0;
  uint32_t prevRight_ = 0;
};

class CbcEncryptor {
 public:
  explicit CbcEncryptor(const CipherKey& key) : cipher_(key) {}
  void Encrypt(uint8_t* data, size_t size);

 private:
  Blowfish cipher_;
  uint32_t prevLeft_ = 0;
  uint32_t prevRight_ = 0;
};

}  // namespace vesk::ace
