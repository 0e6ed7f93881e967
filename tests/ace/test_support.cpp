/*
 * Supplies the helpers the archive tests share: an MD5 for comparing extracted files with md5sum
 * lists, directory listings keyed by forward-slash relative paths, and a builder that lays out
 * archives byte by byte. BuildArchive writes one main header and then, for each member, a header
 * followed by its data. Every header goes through AppendHeader, which prefixes a CRC16 and a
 * 16-bit size. All multi-byte fields are little-endian via Put16 and Put32.
 */
#include "test_support.h"

#include "ace/cipher.h"
#include "ace/crc.h"
#include "ace/format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace vesk::ace::test {

namespace fs = std::filesystem;

fs::path FixtureDir() { return vesk_testdata::CheckedAceArchives(); }

namespace {

// MD5 (RFC 1321), enough to compare extracted files with the fixture lists.
class Md5 {
 public:
  // Buffers bytes into a 64-byte block and runs Transform each time the block fills. length_
  // counts every byte passed in, including the padding Finish feeds through here.
  void Update(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      block_[fill_++] = p[i];
      if (fill_ == 64) {
        Transform();
        fill_ = 0;
      }
    }
    length_ += n;
  }
  std::string Finish() {
    // The bit length is captured before padding goes through Update, because that padding also
    // adds to length_.
    const uint64_t bits = length_ * 8;
    const uint8_t pad = 0x80;
    Update(&pad, 1);
    const uint8_t zero = 0;
    while (fill_ != 56) Update(&zero, 1);
    for (int i = 0; i < 8; ++i) {
      const uint8_t b = uint8_t(bits >> (8 * i));
      Update(&b, 1);
    }
    // Each of the four state words is printed low byte first as two hex digits, making 32
    // characters; the 33rd slot holds the terminator snprintf writes.
    char out[33];
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) std::snprintf(out + 8 * i + 2 * j, 3, "%02x", (h_[i] >> (8 * j)) & 0xFF);
    // Finish leaves the state padded, so each Md5 object yields only one meaningful digest.
    return std::string(out, 32);
  }

 private:
  static uint32_t Rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }
  void Transform() {
    static const int s[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                              14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                              4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};
    static uint32_t k[64];
    static bool ready = false;
    if (!ready) {
      // The 64 round constants are filled on first use from the sine of 1 to 64, scaled by 2^32.
      for (int i = 0; i < 64; ++i) k[i] = uint32_t(uint64_t(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
      ready = true;
    }
    uint32_t m[16];
    // The block is read as sixteen little-endian words.
    for (int i = 0; i < 16; ++i)
      m[i] = uint32_t(block_[4 * i]) | uint32_t(block_[4 * i + 1]) << 8 | uint32_t(block_[4 * i + 2]) << 16 |
             uint32_t(block_[4 * i + 3]) << 24;
    uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3];
    // Each quarter of the 64 steps uses its own mixing function and its own order of message
    // words, chosen by g.
    for (int i = 0; i < 64; ++i) {
      uint32_t f;
      int g;
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      const uint32_t tmp = d;
      d = c;
      c = b;
      b = b + Rotl(a + f + k[i] + m[g], s[i]);
      a = tmp;
    }
    // Adds the mixed words onto the running state, so each block's result depends on every block
    // before it.
    h_[0] += a;
    h_[1] += b;
    h_[2] += c;
    h_[3] += d;
  }

  uint8_t block_[64] = {};
  size_t fill_ = 0;
  uint64_t length_ = 0;
  uint32_t h_[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
};

// Little-endian, low byte first; Put32 is two Put16 calls, low half first.
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, uint16_t(x));
  Put16(v, uint16_t(x >> 16));
}

// A header is the CRC16 of its body, then the body size as 16 bits, then the body; changing any
// body byte afterwards breaks the CRC check.
void AppendHeader(std::vector<uint8_t>& out, const std::vector<uint8_t>& body) {
  Put16(out, Crc16(body.data(), body.size()));
  Put16(out, uint16_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

}  // namespace

std::string Md5Hex(const std::vector<uint8_t>& data) {
  Md5 md5;
  md5.Update(data.data(), data.size());
  return md5.Finish();
}

std::map<std::string, std::string> FilesWithMd5(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).generic_string()] = Md5Hex(ReadFile(e.path()));
  return files;
}

std::map<std::string, std::string> Md5List(const fs::path& list) {
  std::map<std::string, std::string> files;
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);)
    if (line.size() >= 35) files[line.substr(34)] = line.substr(0, 32);
  return files;
}

std::set<std::string> Folders(const fs::path& root) {
  std::set<std::string> dirs;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_directory()) dirs.insert(fs::relative(e.path(), root).generic_string());
  return dirs;
}

CraftedMember StoredFile(const std::string& name, const std::string& text) {
  CraftedMember m;
  m.name = name;
  m.data.assign(text.begin(), text.end());
  return m;
}

CraftedMember Directory(const std::string& name) {
  CraftedMember m;
  m.name = name;
  m.directory = true;
  return m;
}

// Builds the whole archive in memory; mainFlags goes into the main header, and password is used
// only for members with encrypt set.
std::vector<uint8_t> BuildArchive(const std::vector<CraftedMember>& members, uint16_t mainFlags,
                                  const std::string& password) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> main;
  main.push_back(kMainHeaderType);
  Put16(main, mainFlags);
  main.insert(main.end(), kSignature, kSignature + kSignatureSize);
  main.push_back(20);  // version to extract
  main.push_back(20);  // version created
  main.push_back(2);   // host
  main.push_back(0);   // volume
  Put32(main, 0x58B163C5u);
  Put16(main, 0);
  Put16(main, 0);
  Put32(main, 0);
  main.push_back(0);  // advert size
  AppendHeader(out, main);

  for (const CraftedMember& m : members) {
    // A recovery member is a header whose add size is the data length, followed by the data
    // itself, with no file fields.
    if (m.recoveryRecord) {
      std::vector<uint8_t> body;
      body.push_back(kRecoveryHeaderType);
      Put16(body, kFlagAddSize);
      Put32(body, uint32_t(m.data.size()));
      body.insert(body.end(), kSignature, kSignature + kSignatureSize);
      Put32(body, 0);
      Put32(body, 1);
      Put32(body, uint32_t(m.data.size()));
      Put16(body, 0);
      AppendHeader(out, body);
      out.insert(out.end(), m.data.begin(), m.data.end());
      continue;
    }
    // Method 0 stores data; any other method writes packed as is, with originalSize as the
    // unpacked length.
    std::vector<uint8_t> data = m.method == 0 ? m.data : m.packed;
    const uint64_t original = m.method == 0 ? m.data.size() : m.originalSize;
    // The add-size flag says data follows the header. omitAddSize drops the flag but the data is
    // still written, and extraFlags are ORed in unchanged.
    uint16_t flags = uint16_t((m.omitAddSize ? 0 : kFlagAddSize) | m.extraFlags);
    // Empty data is never encrypted or flagged. Otherwise it is zero-padded to the next multiple
    // of 8 before CBC encryption (5 bytes become 8, 16 stay 16), and the padded length is the size
    // written below.
    if (m.encrypt && !data.empty()) {
      flags |= kFileFlagPassword;
      data.resize((data.size() + 7) / 8 * 8, 0);
      CbcEncryptor enc(DeriveKey(password));
      enc.Encrypt(data.data(), data.size());
    }
    std::vector<uint8_t> body;
    body.push_back(m.wide ? kFileHeader64Type : kFileHeaderType);
    Put16(body, uint16_t(flags | (m.wide ? kFlag64Bit : 0)));
    // Wide headers split each 64-bit size into its low and then its high 32 bits.
    if (m.wide) {
      Put32(body, uint32_t(data.size()));
      Put32(body, uint32_t(uint64_t(data.size()) >> 32));
      Put32(body, uint32_t(original));
      Put32(body, uint32_t(original >> 32));
    } else {
      Put32(body, uint32_t(data.size()));
      Put32(body, uint32_t(original));
    }
    Put32(body, 0x58B163C5u);
    Put32(body, m.directory ? kAttrDirectory : kAttrArchive);
    // The CRC is always taken over m.data, not over the padded, encrypted or packed bytes written
    // after the header.
    Put32(body, m.useCrcOverride ? m.crcOverride : Crc32(m.data.data(), m.data.size()));
    body.push_back(uint8_t(m.method));
    body.push_back(3);
    Put16(body, m.params);
    Put16(body, 0);
    // The name length is a 16-bit field, followed by the name bytes exactly as given.
    Put16(body, uint16_t(m.name.size()));
    body.insert(body.end(), m.name.begin(), m.name.end());
    AppendHeader(out, body);
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

}  // namespace vesk::ace::test
