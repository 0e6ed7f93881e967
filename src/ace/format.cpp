/*
 * Parses the raw bodies of main and file headers into MainHeader and FileHeader. It reads
 * little-endian fields at fixed offsets, then the variable tails (advert, name, comment, security
 * data), with bounds checks that fail with a reason instead of reading past the body.
 * DataSizeOfHeader finds the length of any header's data block from its flags and type alone, so
 * any block can be stepped over. It also packs and unpacks DOS times and names later volumes of a
 * set.
 */
#include "ace/format.h"

#include <cstdio>
#include <cstring>

namespace vesk::ace {

// Callers must make sure the bytes exist; for example, bytes 34 12 load as 0x1234.
uint16_t LoadLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// The low 32 bits come first, as in every little-endian field here.
uint64_t LoadLe64(const uint8_t* p) { return uint64_t(LoadLe32(p)) | uint64_t(LoadLe32(p + 4)) << 32; }

namespace {

bool Fail(std::string* why, const char* text) {
  // why may be null when the caller wants no reason.
  if (why) *why = text;
  return false;
}

// Reads the optional comment block (u16 size + bytes) at `pos`.
bool ReadSizedBlock(std::span<const uint8_t> body, size_t& pos, std::vector<uint8_t>& out) {
  // A block is a 2-byte size followed by that many bytes; comparing size with body.size() - pos
  // keeps pos + size from overflowing.
  if (pos + 2 > body.size()) return false;
  size_t size = LoadLe16(&body[pos]);
  pos += 2;
  if (size > body.size() - pos) return false;
  out.assign(body.begin() + pos, body.begin() + pos + size);
  pos += size;
  return true;
}

// Main header tail: AV_SIZE and the advert, then the comment. Returns false
// when this interpretation of the tail does not fit the body.
bool ParseMainTail(std::span<const uint8_t> body, bool hasAdvertByte, MainHeader& out) {
  // The tail starts after the fixed part; the caller has already made sure the body is longer than
  // that.
  size_t pos = kMainHeaderMinBody;
  out.advert.clear();
  out.comment.clear();
  if (hasAdvertByte) {
    size_t avSize = body[pos++];
    if (avSize > body.size() - pos) return false;
    out.advert.assign(reinterpret_cast<const char*>(&body[pos]), avSize);
    pos += avSize;
  }
  // The comment follows the advert, so its position depends on which reading of the tail is tried.
  if (out.flags & kFlagComment) return ReadSizedBlock(body, pos, out.comment);
  return true;
}

}  // namespace

bool ParseMainHeader(std::span<const uint8_t> body, MainHeader& out, std::string* why) {
  if (body.size() < kMainHeaderMinBody) return Fail(why, "main header too short");
  if (body[0] != kMainHeaderType) return Fail(why, "not a main header");
  // The signature follows the type byte and the 2 flag bytes, at offset 3.
  if (std::memcmp(&body[3], kSignature, kSignatureSize) != 0) return Fail(why, "signature missing");
  out.flags = LoadLe16(&body[1]);
  // A main header with a data block is refused outright.
  if (out.flags & kFlagAddSize) return Fail(why, "main header with a data block");
  out.versionToExtract = body[10];
  out.versionCreated = body[11];
  out.host = body[12];
  out.volume = body[13];
  out.time = LoadLe32(&body[14]);
  out.res1 = LoadLe16(&body[18]);
  out.res2 = LoadLe16(&body[20]);
  out.res3 = LoadLe32(&body[22]);
  // A body of exactly the minimum size has no tail, so a comment flag cannot be honoured.
  if (body.size() == kMainHeaderMinBody) {
    out.advert.clear();
    out.comment.clear();
    return (out.flags & kFlagComment) ? Fail(why, "main comment does not fit its header") : true;
  }
  // Genuine archives always carry the AV_SIZE byte, even without the advert
  // flag; only if that reading does not fit is the byte taken as absent.
  if (ParseMainTail(body, true, out)) return true;
  // The reading without the AV_SIZE byte is tried only when the advert flag is clear.
  if (!(out.flags & kMainFlagAdvert) && ParseMainTail(body, false, out)) return true;
  return Fail(why, "advert or comment does not fit the main header");
}

bool ParseFileHeader(std::span<const uint8_t> body, FileHeader& out, std::string* why) {
  if (body.size() < 3) return Fail(why, "file header too short");
  out.type = body[0];
  out.flags = LoadLe16(&body[1]);
  const bool wide = out.type == kFileHeader64Type;
  if (out.type != kFileHeaderType && !wide) return Fail(why, "not a file header");
  // The wide type and the 64-bit flag must agree; either one alone is refused.
  if (wide != bool(out.flags & kFlag64Bit)) return Fail(why, "file header size width does not match its type");
  if (!(out.flags & kFlagAddSize)) return Fail(why, "file header without data size");
  const size_t sizeWidth = wide ? 8 : 4;
  // The fixed part is 31 bytes with 4-byte sizes and 39 bytes with 8-byte ones.
  const size_t fixed = 3 + 2 * sizeWidth + 4 + 4 + 4 + 1 + 1 + 2 + 2 + 2;
  if (body.size() < fixed) return Fail(why, "file header too short");
  size_t pos = 3;
  auto readSize = [&] {
    uint64_t v = wide ? LoadLe64(&body[pos]) : LoadLe32(&body[pos]);
    pos += sizeWidth;
    return v;
  };
  out.packedSize = readSize();
  out.originalSize = readSize();
  // Offsets from pos: time 0, attributes 4, CRC 8, method 12, quality 13, params 14, reserved 16
  // and name size 18, then the name itself at 20.
  out.time = LoadLe32(&body[pos]);
  out.attributes = LoadLe32(&body[pos + 4]);
  out.crc32 = LoadLe32(&body[pos + 8]);
  out.method = body[pos + 12];
  out.quality = body[pos + 13];
  out.params = LoadLe16(&body[pos + 14]);
  out.reserved = LoadLe16(&body[pos + 16]);
  size_t nameSize = LoadLe16(&body[pos + 18]);
  pos += 20;
  if (nameSize > body.size() - pos) return Fail(why, "file name does not fit its header");
  out.name.assign(reinterpret_cast<const char*>(&body[pos]), nameSize);
  pos += nameSize;
  out.comment.clear();
  out.security.clear();
  // The comment comes before the security data, so each is read only when its flag is set, in this
  // order.
  if ((out.flags & kFlagComment) && !ReadSizedBlock(body, pos, out.comment))
    return Fail(why, "file comment does not fit its header");
  if ((out.flags & kFileFlagNtSecurity) && !ReadSizedBlock(body, pos, out.security))
    return Fail(why, "security data do not fit the header");
  return true;
}

bool DataSizeOfHeader(std::span<const uint8_t> body, uint64_t& size) {
  size = 0;
  if (body.size() < 3) return false;
  const uint16_t flags = LoadLe16(&body[1]);
  if (!(flags & kFlagAddSize)) return true;
  // The 64-bit recovery types and the wide file type use 8-byte sizes even without the 64-bit
  // flag.
  const bool wide = (flags & kFlag64Bit) || body[0] == kRecovery64AType || body[0] == kRecovery64BType ||
                    body[0] == kFileHeader64Type;
  // The size field must fit in the body; without a data-size flag the size is 0 and the call
  // succeeds.
  if (body.size() < 3 + (wide ? 8u : 4u)) return false;
  size = wide ? LoadLe64(&body[3]) : LoadLe32(&body[3]);
  return true;
}

DosDateTime DecodeDosTime(uint32_t value) {
  DosDateTime t;
  // Years take 7 bits from 1980, months 4 bits, days 5, hours 5, minutes 6, and seconds 5 bits
  // counted in 2-second steps; a field value of 24 gives the year 2004.
  t.year = 1980 + int(value >> 25);
  t.month = int((value >> 21) & 15);
  t.day = int((value >> 16) & 31);
  t.hour = int((value >> 11) & 31);
  t.minute = int((value >> 5) & 63);
  t.second = int(value & 31) * 2;
  // Any field out of range gives a default DosDateTime; the day is not checked against the month's
  // length.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59) return DosDateTime{};
  return t;
}

uint32_t EncodeDosTime(const DosDateTime& t) {
  // Years are clamped to 1980..2107, the 7-bit range, and an odd second is rounded down by
  // halving.
  const int year = t.year < 1980 ? 0 : (t.year > 2107 ? 127 : t.year - 1980);
  return uint32_t(year) << 25 | uint32_t(t.month & 15) << 21 | uint32_t(t.day & 31) << 16 |
         uint32_t(t.hour & 31) << 11 | uint32_t(t.minute & 63) << 5 | uint32_t((t.second / 2) & 31);
}

std::string VolumeFileName(std::string_view firstVolume, unsigned index, bool upperCase) {
  // Index 0 is the first volume itself; later volumes replace its extension.
  if (index == 0) return std::string(firstVolume);
  std::string base(firstVolume);
  const size_t slash = base.find_last_of("/\\");
  const size_t dot = base.find_last_of('.');
  // Only a dot after the last separator is an extension, so "dir.v/set" keeps its whole name.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
  char ext[16];
  const unsigned number = index - 1;
  // Index 1 gives ".c00", index 100 gives ".c99", and index 101 gives ".100"; so "set.ace" at
  // index 3 becomes "set.c02".
  if (number < 100) std::snprintf(ext, sizeof ext, ".%c%02u", upperCase ? 'C' : 'c', number);
  else std::snprintf(ext, sizeof ext, ".%03u", number);
  return base + ext;
}

}  // namespace vesk::ace
