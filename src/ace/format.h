#pragma once

// Layout of the archive's headers and the constants that describe them.
// Shared by the reader and the writer.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::ace {

inline constexpr char kSignature[] = "**ACE**";  // 7 bytes, at offset 7 of the main header
inline constexpr size_t kSignatureSize = 7;
inline constexpr size_t kMainHeaderSignatureOffset = 7;       // HEAD_CRC, HEAD_SIZE, HEAD_TYPE, HEAD_FLAGS come first
inline constexpr size_t kHeaderPrefixSize = 4;                // HEAD_CRC + HEAD_SIZE
inline constexpr size_t kMainHeaderMinBody = 26;              // HEAD_SIZE of a main header without AV_SIZE byte
inline constexpr size_t kSignatureSearchWindow = 512 * 1024;  // self-extractor stubs precede the header
inline constexpr size_t kMaxHeaderBody = 0xFFFF;

enum HeaderType : uint8_t {
  kMainHeaderType = 0,
  kFileHeaderType = 1,      // 32-bit sizes
  kRecoveryHeaderType = 2,  // 32-bit sizes
  kFileHeader64Type = 3,
  kRecovery64AType = 4,
  kRecovery64BType = 5,
};

// Flags common to every header.
inline constexpr uint16_t kFlagAddSize = 0x0001;
inline constexpr uint16_t kFlagComment = 0x0002;
inline constexpr uint16_t kFlag64Bit = 0x0004;

// Main header flags.
inline constexpr uint16_t kMainFlagV20Format = 0x0100;
inline constexpr uint16_t kMainFlagSfx = 0x0200;
inline constexpr uint16_t kMainFlagLimitSfxJr = 0x0400;
inline constexpr uint16_t kMainFlagMultiVolume = 0x0800;
inline constexpr uint16_t kMainFlagAdvert = 0x1000;
inline constexpr uint16_t kMainFlagRecovery = 0x2000;
inline constexpr uint16_t kMainFlagLocked = 0x4000;
inline constexpr uint16_t kMainFlagSolid = 0x8000;

// File header flags.
inline constexpr uint16_t kFileFlagNtSecurity = 0x0400;
inline constexpr uint16_t kFileFlagContinuedFromPrevious = 0x1000;
inline constexpr uint16_t kFileFlagContinuedInNext = 0x2000;
inline constexpr uint16_t kFileFlagPassword = 0x4000;
inline constexpr uint16_t kFileFlagSolid = 0x8000;

// File attributes (DOS/Windows bits).
inline constexpr uint32_t kAttrReadOnly = 0x01;
inline constexpr uint32_t kAttrHidden = 0x02;
inline constexpr uint32_t kAttrSystem = 0x04;
inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrArchive = 0x20;

enum class Method : uint8_t { Stored = 0, Lz77 = 1, Blocked = 2 };

inline constexpr unsigned kMinDictionaryBits = 10;
inline constexpr unsigned kMaxDictionaryBits = 22;  // 4 MiB: the largest window the format defines

// Dictionary size code of a file header's PARAMS field.
inline unsigned DictionaryBits(uint16_t params) { return (params & 15u) + kMinDictionaryBits; }

struct MainHeader {
  uint16_t flags = 0;
  uint8_t versionToExtract = 0;
  uint8_t versionCreated = 0;
  uint8_t host = 0;
  uint8_t volume = 0;
  uint32_t time = 0;
  uint16_t res1 = 0;
  uint16_t res2 = 0;
  uint32_t res3 = 0;
  std::string advert;
  std::vector<uint8_t> comment;  // compressed

  bool IsSolid() const { return flags & kMainFlagSolid; }
  bool IsMultiVolume() const { return flags & kMainFlagMultiVolume; }
};

struct FileHeader {
  uint8_t type = kFileHeaderType;
  uint16_t flags = 0;
  uint64_t packedSize = 0;
  uint64_t originalSize = 0;
  uint32_t time = 0;
  uint32_t attributes = 0;
  uint32_t crc32 = 0;
  uint8_t method = 0;
  uint8_t quality = 0;
  uint16_t params = 0;
  uint16_t reserved = 0;
  std::string name;              // raw bytes as stored, '\' separators
  std::vector<uint8_t> comment;  // compressed
  std::vector<uint8_t> security;

  bool IsDirectory() const { return attributes & kAttrDirectory; }
  bool IsEncrypted() const { return flags & kFileFlagPassword; }
  bool ContinuesFromPrevious() const { return flags & kFileFlagContinuedFromPrevious; }
  bool ContinuesInNext() const { return flags & kFileFlagContinuedInNext; }
};

// A header's body is the HEAD_SIZE bytes starting at the type byte; the
// header CRC covers exactly these bytes. Parsers check every inner length
// against the body and return false with a reason when it does not fit.
bool ParseMainHeader(std::span<const uint8_t> body, MainHeader& out, std::string* why = nullptr);
bool ParseFileHeader(std::span<const uint8_t> body, FileHeader& out, std::string* why = nullptr);

// Size of the data block following a header of any type (0 without ADDSIZE);
// false when the body is too short to hold the size field.
bool DataSizeOfHeader(std::span<const uint8_t> body, uint64_t& size);

struct DosDateTime {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
// Out-of-range fields (a zero stamp, month 13, ...) map to 1980-01-01 00:00:00.
DosDateTime DecodeDosTime(uint32_t value);
uint32_t EncodeDosTime(const DosDateTime& t);

// Name of volume `index` of a set whose first volume is `firstVolume`:
// index 0 is the name itself, 1..100 use .c00...c99, then .100, .101, ...
std::string VolumeFileName(std::string_view firstVolume, unsigned index, bool upperCase = false);

uint16_t LoadLe16(const uint8_t* p);
uint32_t LoadLe32(const uint8_t* p);
uint64_t LoadLe64(const uint8_t* p);

}  // namespace vesk::ace
