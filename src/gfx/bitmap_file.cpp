// Reading Windows bitmap files (.bmp) into surfaces: 40-byte info headers (and
// the longer versions that extend it), 12-byte OS/2 core headers, palettes, bit
// fields and RLE8/RLE4 compression. The file is outside input: every read is
// bounded by the data actually present.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "gfx/fastdib.h"
#include "platform/paths.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kCoreHeaderSize = 12;
constexpr size_t kInfoHeaderSize = 40;

// Little-endian reads that yield 0 for bytes beyond the data.
struct TByteSource {
  const uint8_t* data;
  size_t length;

  uint8_t U8(size_t at) const { return at < length ? data[at] : 0; }
  uint16_t U16(size_t at) const { return uint16_t(U8(at) | (U8(at + 1) << 8)); }
  uint32_t U32(size_t at) const { return uint32_t(U16(at)) | (uint32_t(U16(at + 2)) << 16); }
  // Copies count bytes from at; missing bytes become 0.
  void Copy(void* out, size_t at, size_t count) const {
    auto* o = static_cast<uint8_t*>(out);
    size_t have = at < length ? std::min(count, length - at) : 0;
    if (have) std::memcpy(o, data + at, have);
    std::memset(o + have, 0, count - have);
  }
};

bool SupportedBitCount(uint32_t bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

// Builds the header and colour table the surface is sized from.
bool ReadHeader(const TByteSource& file, TBitmapInfo& info) {
  uint32_t headerSize = file.U32(kFileHeaderSize);
  size_t at = kFileHeaderSize;
  if (headerSize == kCoreHeaderSize) {
    info.Header = TBitmapInfoHeader{};
    info.Header.biWidth = file.U16(at + 4);
    info.Header.biHeight = file.U16(at + 6);
    info.Header.biBitCount = file.U16(at + 10);
    if (info.Header.biBitCount <= 8) {
      size_t entries = size_t(1) << info.Header.biBitCount;
      size_t table = at + kCoreHeaderSize;
      for (size_t i = 0; i < entries; ++i) {
        info.Colors[i].Blue = file.U8(table + 3 * i);
        info.Colors[i].Green = file.U8(table + 3 * i + 1);
        info.Colors[i].Red = file.U8(table + 3 * i + 2);
        info.Colors[i].Reserved = 0;
      }
    }
    return true;
  }
  if (headerSize < kInfoHeaderSize || headerSize > 4096) return false;
  file.Copy(&info.Header, at, kInfoHeaderSize);
  // The longer header versions keep the bit-field masks inside the header, right
  // where a 40-byte header's colour table would start, and the palette after it.
  bool masksInHeader = headerSize >= kInfoHeaderSize + 12 && info.Header.biCompression == gdi::BI_BITFIELDS;
  size_t table = masksInHeader ? at + kInfoHeaderSize : at + headerSize;
  file.Copy(info.Colors, table, sizeof info.Colors);
  return true;
}

// RLE8/RLE4 decoding into memory rows; x counts pixels, y memory rows.
class TRleDecoder {
 public:
  TRleDecoder(TFastDIB& dib, const uint8_t* data, size_t length, bool fourBit)
      : dib_(dib), data_(data), length_(length), fourBit_(fourBit) {}

  void Run() {
    while (y_ < dib_.AbsHeight && pos_ + 2 <= length_) {
      uint8_t count = data_[pos_], value = data_[pos_ + 1];
      pos_ += 2;
      if (count > 0) {
        EncodedRun(count, value);
      } else if (value == 0) {
        x_ = 0;
        ++y_;
      } else if (value == 1) {
        return;
      } else if (value == 2) {
        if (pos_ + 2 > length_) return;
        x_ += data_[pos_];
        y_ += data_[pos_ + 1];
        pos_ += 2;
      } else {
        AbsoluteRun(value);
      }
    }
  }

 private:
  void Put(uint8_t index) {
    if (x_ < dib_.Width && y_ < dib_.AbsHeight) {
      uint8_t* row = dib_.Rows[size_t(y_)];
      if (!fourBit_) {
        row[x_] = index;
      } else {
        uint8_t& byte = row[x_ >> 1];
        byte = (x_ & 1) ? uint8_t((byte & 0xF0) | (index & 15)) : uint8_t((byte & 0x0F) | (index << 4));
      }
    }
    ++x_;  // pixels beyond the width are dropped
  }

  void EncodedRun(uint8_t count, uint8_t value) {
    for (int i = 0; i < count; ++i) Put(fourBit_ ? ((i & 1) ? value & 15 : value >> 4) : value);
  }

  void AbsoluteRun(uint8_t count) {
    size_t bytes = fourBit_ ? (size_t(count) + 1) / 2 : count;
    size_t padded = (bytes + 1) & ~size_t(1);
    for (int i = 0; i < count; ++i) {
      size_t at = pos_ + (fourBit_ ? size_t(i) / 2 : size_t(i));
      if (at >= length_) break;
      uint8_t byte = data_[at];
      Put(fourBit_ ? ((i & 1) ? byte & 15 : byte >> 4) : byte);
    }
    pos_ += padded;
  }

  TFastDIB& dib_;
  const uint8_t* data_;
  size_t length_;
  bool fourBit_;
  size_t pos_ = 0;
  // 64-bit: deltas may push the cursor far beyond any row.
  int64_t x_ = 0, y_ = 0;
};

}  // namespace

bool TFastDIB::LoadFromMemory(const uint8_t* Data, size_t Length) {
  TByteSource file{Data, Data ? Length : 0};
  if (file.length < kFileHeaderSize + 4) return false;
  TBitmapInfo info{};
  if (!ReadHeader(file, info)) return false;
  const TBitmapInfoHeader& h = info.Header;
  if (!SupportedBitCount(h.biBitCount)) return false;
  bool rle8 = h.biCompression == gdi::BI_RLE8, rle4 = h.biCompression == gdi::BI_RLE4;
  if ((rle8 && h.biBitCount != 8) || (rle4 && h.biBitCount != 4)) return false;

  SetSizeIndirect(info);
  if (Width != h.biWidth || Height != h.biHeight) return false;  // refused as too large: left empty

  size_t offset = file.U32(10);
  size_t available = offset < file.length ? file.length - offset : 0;
  if (rle8 || rle4) {
    // The file-size field bounds the compressed data; a field that disagrees
    // with the real length is ignored in favour of the bytes present.
    size_t declared = file.U32(2);
    size_t count = declared > offset ? std::min(declared - offset, available) : available;
    TRleDecoder(*this, Data + std::min(offset, file.length), count, rle4).Run();
  } else if (Bits) {
    // A file shorter than its header claims leaves the rest of the block as it was.
    size_t count = std::min(size_t(Size), available);
    if (count) std::memcpy(Bits, Data + offset, count);
  }
  return true;
}

bool TFastDIB::LoadFromFile(const std::string& FileName) {
  std::ifstream in(platform::PathFromUtf8(FileName), std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LoadFromMemory(bytes.data(), bytes.size());
}
