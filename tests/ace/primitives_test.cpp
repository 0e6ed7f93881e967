/*
 * Checks the building blocks beneath the archive code against fixed results: error texts, CRC-32
 * and CRC-16, password key derivation, the Blowfish key schedule, CBC in both directions, the
 * built-in pi tables, volume file names and DOS timestamps. Each test compares a computed value
 * with a known one, so a change in any of these shows up as a mismatch.
 */
#include "ace/cipher.h"
#include "ace/crc.h"
#include "ace/error.h"
#include "ace/format.h"
#include "ace/pi_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace vesk::ace {
namespace {

// Messages name the kind of failure: each kind needs its own words.
TEST(AceErrors, EveryKindHasItsOwnText) {
  std::set<std::string> texts;
  // Goes through each integer from Ok to Cancelled, so kinds outside that range are not checked.
  for (int k = int(ErrorKind::Ok); k <= int(ErrorKind::Cancelled); ++k) {
    const std::string text = ErrorKindText(ErrorKind(k));
    EXPECT_NE(text, "unknown error") << k;
    // insert reports false in .second for a text already present, which is how two kinds sharing
    // words are caught.
    EXPECT_TRUE(texts.insert(text).second) << "twice: " << text;
  }
}

TEST(AceCrc, CheckValues) {
  EXPECT_EQ(Crc32("123456789", 9), 0x340BC6D9u);
  // No bytes leave the initial value untouched, so no final inversion is applied. Crc16 above
  // equals the low 16 bits of Crc32 on the same input.
  EXPECT_EQ(Crc32("", 0), 0xFFFFFFFFu);
  EXPECT_EQ(Crc16("123456789", 9), 0xC6D9u);
}

// Feeding the data in two pieces must give the same CRC as the reference does in one pass. The
// splits include the empty pieces at 0 and 1000 and offsets on both sides of 8.
TEST(AceCrc, SlicedPathMatchesReferenceForEverySplit) {
  std::mt19937 rng(7);
  std::vector<uint8_t> data(1000);
  for (auto& b : data) b = uint8_t(rng());
  const uint32_t expected = UpdateCrc32Reference(kCrcInit, data.data(), data.size());
  for (size_t split : {0u, 1u, 7u, 8u, 9u, 333u, 999u, 1000u}) {
    uint32_t crc = UpdateCrc32(kCrcInit, data.data(), split);
    crc = UpdateCrc32(crc, data.data() + split, data.size() - split);
    EXPECT_EQ(crc, expected) << "split " << split;
  }
}

TEST(AceCipher, KeyDerivationVectors) {
  struct Case {
    const char* password;
    CipherKey key;
  };
  const Case cases[] = {
      {"123456789", {0xB70ECB9C, 0xC63C99E5, 0xF1E50085, 0x4E0246FE, 0x3571369E}},
      {"1234", {0x42E17F0F, 0x0416C052, 0xBD187D39, 0xA7AF418F, 0x0B6311FD}},
      {"test", {0x56FAA4F4, 0x7492C6F7, 0xDF9D39D0, 0xC1E58B5B, 0xFE4AE668}},
  };
  for (const Case& c : cases) EXPECT_EQ(DeriveKey(c.password), c.key) << c.password;
}

TEST(AceCipher, PasswordsAreCutAtFiftyBytes) {
  // Bytes after the fiftieth are ignored, so a 54-byte password derives the same key as its first
  // 50.
  const std::string fifty(50, 'x');
  EXPECT_EQ(DeriveKey(fifty + "tail"), DeriveKey(fifty));
}

TEST(AceCipher, KeyScheduleAndCbcVectors) {
  const CipherKey key = DeriveKey("123456789");
  Blowfish bf(key);
  EXPECT_EQ(bf.P(0), 0xCC3661E4u);
  EXPECT_EQ(bf.P(17), 0xF991CE37u);
  EXPECT_EQ(bf.S(0, 0), 0xDACA9D14u);
  EXPECT_EQ(bf.S(3, 255), 0x0655A9DDu);

  uint8_t ones[16];
  std::memset(ones, 0xFF, sizeof ones);
  CbcDecryptor dec(key);
  // The second call must use the first call's last ciphertext block as its chain value; otherwise
  // the second 8 bytes would not match the 16-byte expectation.
  dec.Decrypt(ones, 8);  // two calls: the chain must carry over
  dec.Decrypt(ones + 8, 8);
  const uint8_t plain[16] = {0xB7, 0x77, 0x46, 0x40, 0x35, 0x2E, 0x65, 0x72,
                             0x48, 0x88, 0xB9, 0xBF, 0xCA, 0xD1, 0x9A, 0x8D};
  EXPECT_EQ(0, std::memcmp(ones, plain, 16));

  uint8_t zeros[16] = {};
  CbcEncryptor enc(key);
  enc.Encrypt(zeros, 16);
  const uint8_t cipher[16] = {0x63, 0xA2, 0x5B, 0xFD, 0x6A, 0x8B, 0x6C, 0x95,
                              0x2D, 0x73, 0xC2, 0x62, 0x0A, 0xB3, 0xF2, 0xE2};
  EXPECT_EQ(0, std::memcmp(zeros, cipher, 16));
}

TEST(AceCipher, WrittenOutTablesArePiComputed) {
  // Rebuilds the table words from pi at run time. ASSERT stops at the first word that differs from
  // the written-out constant.
  const std::vector<uint32_t> computed = vesk::ace::ComputePiWords(vesk::ace::kPiWordCount);
  ASSERT_EQ(computed.size(), vesk::ace::kPiWords.size());
  for (size_t i = 0; i < computed.size(); ++i) ASSERT_EQ(computed[i], vesk::ace::kPiWords[i]) << "word " << i;
}

TEST(AceFormat, VolumeNames) {
  // Volume 0 keeps the given name. Volume n gets "c" plus n−1 in two digits, so 1 gives c00 and
  // 100 gives c99; 101 switches to the three digits 100. The third argument selects the upper-case
  // letter, and a dot in a folder name is not taken for the extension.
  EXPECT_EQ(VolumeFileName("dir/set.ace", 0), "dir/set.ace");
  EXPECT_EQ(VolumeFileName("dir/set.ace", 1), "dir/set.c00");
  EXPECT_EQ(VolumeFileName("dir/set.ace", 100), "dir/set.c99");
  EXPECT_EQ(VolumeFileName("dir/set.ace", 101), "dir/set.100");
  EXPECT_EQ(VolumeFileName("dir/set.ace", 2, true), "dir/set.C01");
  EXPECT_EQ(VolumeFileName("a.b/set", 1), "a.b/set.c00");
}

TEST(AceFormat, DosTime) {
  const DosDateTime t = DecodeDosTime(0x58B163C5u);
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.month, 5);
  EXPECT_EQ(t.day, 17);
  EXPECT_EQ(t.hour, 12);
  EXPECT_EQ(t.minute, 30);
  EXPECT_EQ(t.second, 10);
  // Encoding the decoded fields must give back the same stamp, so this round trip loses nothing
  // for a time with an even second.
  EXPECT_EQ(EncodeDosTime(t), 0x58B163C5u);
  EXPECT_EQ(DecodeDosTime(0).year, 1980);  // invalid stamp falls back
  EXPECT_EQ(DecodeDosTime(0).month, 1);
}

}  // namespace
}  // namespace vesk::ace
