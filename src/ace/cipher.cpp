/*
 * Implements the archive's password cipher. DeriveKey turns a password into five words with a
 * one-block SHA-0 style compression, Blowfish keys its tables from those words, and the CBC
 * classes chain 8-byte blocks across calls. The starting tables come from kPiWords with three
 * entries replaced, and Initial() builds them once. ComputePiWords produces pi's fractional words
 * with multi-limb fixed-point arithmetic. Blocks are read and written as pairs of little-endian
 * words.
 */
#include "ace/cipher.h"

#include <vector>

#include "ace/pi_words.h"

namespace vesk::ace {
namespace {

// n must lie between 1 and 31, because a shift by 32 is undefined; the callers here use only 5 and
// 30.
uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Fixed-point number: limb 0 is the integer part, limbs 1.. the fraction in
// base 2^32, most significant first.
using Fixed = std::vector<uint32_t>;

// value /= divisor; returns false when the number has become zero.
bool DivideInPlace(Fixed& value, uint32_t divisor, size_t& firstNonZero) {
  // firstNonZero only moves forward and the caller keeps it, so each division skips the leading
  // limbs that earlier divisions already zeroed.
  uint64_t remainder = 0;
  while (firstNonZero < value.size() && value[firstNonZero] == 0) ++firstNonZero;
  for (size_t i = firstNonZero; i < value.size(); ++i) {
    // Schoolbook long division, most significant limb first; since the remainder is below the
    // divisor, cur stays below 2^64.
    uint64_t cur = (remainder << 32) | value[i];
    value[i] = uint32_t(cur / divisor);
    remainder = cur % divisor;
  }
  return firstNonZero < value.size();
}

void AddInPlace(Fixed& acc, const Fixed& x) {
  uint64_t carry = 0;
  // Runs from the last, least significant limb up to the integer limb; a carry out of limb 0 is
  // dropped.
  for (size_t i = acc.size(); i-- > 0;) {
    uint64_t sum = uint64_t(acc[i]) + x[i] + carry;
    acc[i] = uint32_t(sum);
    carry = sum >> 32;
  }
}

void SubtractInPlace(Fixed& acc, const Fixed& x) {
  int64_t borrow = 0;
  for (size_t i = acc.size(); i-- > 0;) {
    int64_t diff = int64_t(acc[i]) - int64_t(x[i]) - borrow;
    borrow = diff < 0 ? 1 : 0;
    // A negative difference wraps modulo 2^32 and borrows one from the next more significant limb.
    acc[i] = uint32_t(diff + (borrow << 32));
  }
}

// arctan(1/x) by its Taylor series.
Fixed ArcTanInverse(uint32_t x, size_t limbs) {
  Fixed sum(limbs, 0), power(limbs, 0), term(limbs, 0);
  power[0] = 1;
  size_t powerLead = 0;
  DivideInPlace(power, x, powerLead);
  sum = power;
  // Both callers pass small values: 239 * 239 = 57121 fits easily.
  const uint32_t xSquared = x * x;
  for (uint32_t k = 1;; ++k) {
    // power holds 1/x^(2k+1). The series ends once that underflows to zero at this precision, so
    // more limbs mean more terms.
    if (!DivideInPlace(power, xSquared, powerLead)) break;
    term = power;
    size_t termLead = powerLead;
    DivideInPlace(term, 2 * k + 1, termLead);
    // Odd k terms are subtracted, giving 1/x - 1/(3x^3) + 1/(5x^5) - ...
    if (k & 1) SubtractInPlace(sum, term);
    else AddInPlace(sum, term);
  }
  return sum;
}

struct InitialTables {
  std::array<uint32_t, 18> p;
  std::array<std::array<uint32_t, 256>, 4> s;
};

InitialTables MakeInitialTables() {
  const auto& digits = kPiWords;
  InitialTables t{};
  // Consumes 18 P words and then 4 × 256 S-box words, 1042 words in order.
  for (size_t i = 0; i < 18; ++i) t.p[i] = digits[i];
  for (size_t box = 0; box < 4; ++box)
    for (size_t i = 0; i < 256; ++i) t.s[box][i] = digits[18 + box * 256 + i];
  // The archiver's tables differ from pi in three places of the first box.
  t.s[0][48] = 0x2DA9C55Du;
  t.s[0][51] = 0x9B87901Eu;
  t.s[0][139] = 0x412C7279u;
  return t;
}

const InitialTables& Initial() {
  // A function-local static is built on first use, and its initialisation is thread-safe.
  static const InitialTables tables = MakeInitialTables();
  return tables;
}

}  // namespace

// The fractional hex digits of pi, 32 bits per word, from Machin's formula
// pi = 16 atan(1/5) - 4 atan(1/239).
std::vector<uint32_t> ComputePiWords(size_t count) {
  // The two guard limbs absorb the rounding of the truncating divisions before it reaches the last
  // wanted word.
  const size_t limbs = 1 + count + 2;  // integer part, digits, guard limbs
  Fixed a = ArcTanInverse(5, limbs);
  Fixed b = ArcTanInverse(239, limbs);
  // s = 4a - b, then pi = 4s.
  Fixed fourA = a;
  // Adding a number to itself twice multiplies it by 4.
  for (int i = 0; i < 2; ++i) AddInPlace(fourA, fourA);
  SubtractInPlace(fourA, b);
  Fixed pi = fourA;
  for (int i = 0; i < 2; ++i) AddInPlace(pi, pi);
  // Skips limb 0, the integer part, and returns count fractional words.
  return std::vector<uint32_t>(pi.begin() + 1, pi.begin() + 1 + count);
}

CipherKey DeriveKey(std::string_view password) {
  // Cutting at 50 leaves block[50] as the furthest place for the 0x80 end marker, well clear of
  // word 15.
  if (password.size() > kMaxPasswordBytes) password = password.substr(0, kMaxPasswordBytes);
  uint8_t block[64] = {};
  for (size_t i = 0; i < password.size(); ++i) block[i] = uint8_t(password[i]);
  block[password.size()] = 0x80;

  uint32_t w[80];
  // Words 0..14 come from the block and word 15 holds the bit length; for example, a 3-byte
  // password gives 24.
  for (int i = 0; i < 15; ++i) w[i] = LoadLe32(block + 4 * i);
  w[15] = uint32_t(password.size() * 8);
  for (int t = 16; t < 80; ++t) w[t] = w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16];  // no rotation: the SHA-0 schedule

  const uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    uint32_t temp = RotateLeft(a, 5) + f + e + w[t] + k;
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = temp;
  }
  // There is only one block, so the key is the final state added to the initial values.
  return {h[0] + a, h[1] + b, h[2] + c, h[3] + d, h[4] + e};
}

Blowfish::Blowfish(const CipherKey& key) {
  const InitialTables& init = Initial();
  p_ = init.p;
  s_ = init.s;
  // The key words repeat every five entries: P[0] and P[5] are both XORed with key[0].
  for (int i = 0; i < 18; ++i) p_[i] ^= key[i % 5];
  uint32_t left = 0, right = 0;
  // A running block, starting at zero, is encrypted 9 times for P and 512 times for the S-boxes.
  // Each result depends on the tables as already replaced, so the order matters.
  for (int i = 0; i < 18; i += 2) {
    EncryptBlock(left, right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (auto& box : s_) {
    for (int i = 0; i < 256; i += 2) {
      EncryptBlock(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

uint32_t Blowfish::Round(uint32_t x) const {
  return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

void Blowfish::EncryptBlock(uint32_t& left, uint32_t& right) const {
  uint32_t l = left, r = right;
  // The 16 rounds are taken two at a time, so the halves alternate without a swap.
  for (int i = 0; i < 16; i += 2) {
    l ^= p_[i];
    r ^= Round(l);
    r ^= p_[i + 1];
    l ^= Round(r);
  }
  l ^= p_[16];
  r ^= p_[17];
  // Storing the halves crossed undoes the exchange of the last round.
  left = r;
  right = l;
}

void Blowfish::DecryptBlock(uint32_t& left, uint32_t& right) const {
  uint32_t l = left, r = right;
  // Runs the same rounds with the P words in reverse, from 17 down to 2, then 1 and 0.
  for (int i = 17; i > 1; i -= 2) {
    l ^= p_[i];
    r ^= Round(l);
    r ^= p_[i - 1];
    l ^= Round(r);
  }
  l ^= p_[1];
  r ^= p_[0];
  left = r;
  right = l;
}

void CbcDecryptor::Decrypt(uint8_t* data, size_t size) {
  // Only whole 8-byte blocks are processed; a trailing partial block is left untouched.
  for (size_t off = 0; off + kCipherBlockBytes <= size; off += kCipherBlockBytes) {
    // The ciphertext is saved before decrypting in place, because it becomes the chaining value
    // for the next block.
    uint32_t cl = LoadLe32(data + off), cr = LoadLe32(data + off + 4);
    uint32_t l = cl, r = cr;
    cipher_.DecryptBlock(l, r);
    StoreLe32(data + off, l ^ prevLeft_);
    StoreLe32(data + off + 4, r ^ prevRight_);
    prevLeft_ = cl;
    prevRight_ = cr;
  }
}

void CbcEncryptor::Encrypt(uint8_t* data, size_t size) {
  for (size_t off = 0; off + kCipherBlockBytes <= size; off += kCipherBlockBytes) {
    uint32_t l = LoadLe32(data + off) ^ prevLeft_, r = LoadLe32(data + off + 4) ^ prevRight_;
    cipher_.EncryptBlock(l, r);
    StoreLe32(data + off, l);
    StoreLe32(data + off + 4, r);
    // The fresh ciphertext becomes the chaining value.
    prevLeft_ = l;
    prevRight_ = r;
  }
}

}  // namespace vesk::ace
