/*
 * Builds reproducible test inputs and drives archives through the writer and the extraction
 * engine. Each data generator seeds a std::mt19937, so the same seed gives the same bytes.
 * WriteArchive and WriteCommentedArchive feed entries to ArchiveWriter and return its error text,
 * empty on success. ExtractArchive unpacks into a folder, and ReadTree and Expected turn the disk
 * result and the entry list into maps of the same shape that a test can compare.
 * PackedRepeatingComment hand-builds a Huffman-coded comment, and ReadRawHeaders walks a volume's
 * headers by their size fields.
 */
#include "round_trip_support.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <random>

#include "ace/crc.h"
#include "ace/decoder.h"
#include "ace/format.h"
#include "ace/writer/huffman_encoder.h"

namespace vesk::ace::test {
namespace fs = std::filesystem;

std::vector<uint8_t> TextData(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"install ", "the ", "release ", "volume ",    "archive ", "folder ",
                                       "music ",   "nfo ", "bump ",    "light\n",    "crack ",   "size ",
                                       "of ",      "a ",   "with ",    "program.\n", "# ",       "0123 "};
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  // The last word may overrun `size` by up to nine bytes before resize trims it.
  out.reserve(size + 16);
  while (out.size() < size) {
    // Words are picked uniformly from the 18 entries.
    const char* w = kWords[rng() % std::size(kWords)];
    out.insert(out.end(), w, w + std::char_traits<char>::length(w));
  }
  out.resize(size);
  return out;
}

std::vector<uint8_t> BinaryData(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size;) {
    // Each run is 16 to 415 bytes long, cut short at the end of the buffer.
    const size_t run = std::min<size_t>(size - i, 16 + rng() % 400);
    switch (rng() % 3) {
      case 0:  // little-endian counters, like a table of offsets
        // Every four positions share one counter value, which steps by 37. Byte k%4 of it is
        // taken, counted from the run start. For example, at i=0 positions 4 to 7 give 37, 0, 0,
        // 0.
        for (size_t k = 0; k < run; ++k) out[i + k] = static_cast<uint8_t>(((i + k) / 4 * 37) >> (8 * (k % 4)));
        break;
      case 1:  // a repeated byte
        // One random byte value fills the whole run.
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i), run, static_cast<uint8_t>(rng()));
        break;
      default:  // noise
        for (size_t k = 0; k < run; ++k) out[i + k] = static_cast<uint8_t>(rng());
    }
    i += run;
  }
  return out;
}

std::vector<uint8_t> RandomData(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

std::vector<uint8_t> X86Data(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> targets(40);
  // Forty call targets lie inside the buffer. max avoids a modulo by zero when size is 0.
  for (auto& t : targets) t = static_cast<uint32_t>(rng() % std::max<size_t>(size, 1));
  std::vector<uint8_t> out;
  out.reserve(size + 8);
  static const uint8_t kPlain[][3] = {{0x8B, 0x45, 0xF8}, {0x89, 0xC1, 0x90}, {0x83, 0xC4, 0x10},
                                      {0x48, 0x8B, 0x07}, {0x31, 0xC0, 0x5D}, {0x85, 0xC0, 0x74}};
  while (out.size() < size) {
    // Two of eight picks make a 5-byte CALL and one makes a 3-byte JMP with a 16-bit operand. The
    // rest make a 3-byte plain instruction.
    const uint32_t kind = rng() % 8;
    const uint32_t here = static_cast<uint32_t>(out.size());
    if (kind < 2) {
      // The operand is relative to the next instruction.
      const uint32_t rel = targets[rng() % targets.size()] - (here + 5);
      out.push_back(0xE8);
      for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(rel >> (8 * k)));
    } else if (kind == 2) {
      // Only the low 16 bits of the distance are kept.
      const uint16_t rel = static_cast<uint16_t>(targets[rng() % targets.size()] - (here + 3));
      out.push_back(0xE9);
      out.push_back(static_cast<uint8_t>(rel));
      out.push_back(static_cast<uint8_t>(rel >> 8));
    } else {
      const auto& insn = kPlain[rng() % std::size(kPlain)];
      out.insert(out.end(), insn, insn + 3);
    }
  }
  // The last instruction may pass `size`, and it is cut off here.
  out.resize(size);
  return out;
}

namespace {

// Two tones and a little noise, amplitude up to `scale`.
std::vector<int> Tones(size_t count, uint32_t seed, int scale, int channels) {
  std::mt19937 rng(seed);
  // Two random frequencies in radians per frame: a runs from 0.01 to 0.0298, and b from 0.003 to
  // 0.00795.
  const double a = 0.01 + (rng() % 100) / 5000.0, b = 0.003 + (rng() % 100) / 20000.0;
  std::vector<int> out(count);
  for (size_t i = 0; i < count; ++i) {
    // All channels of one frame share one time value.
    const double t = static_cast<double>(i / static_cast<size_t>(channels));
    // The second tone's phase shifts by one radian on odd indices, which makes the two stereo
    // channels differ.
    const double v = 0.5 * std::sin(a * t) + 0.3 * std::sin(b * t + static_cast<double>(i % 2));
    // Noise adds -2 to +2.
    out[i] = static_cast<int>(v * scale) + static_cast<int>(rng() % 5) - 2;
  }
  return out;
}

}  // namespace

std::vector<uint8_t> Sound16Data(size_t size, uint32_t seed) {
  // There is one more sample than half the byte count, so an odd size still has a sample for its
  // last byte. For example, size 5 reads samples 0 to 2.
  const std::vector<int> samples = Tones(size / 2 + 1, seed, 20000, 2);
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i)
    out[i] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i / 2]) >> (8 * (i % 2)));
  return out;
}

std::vector<uint8_t> Sound8Data(size_t size, uint32_t seed) {
  const std::vector<int> samples = Tones(size, seed, 100, 1);
  std::vector<uint8_t> out(size);
  // Amplitude 100 plus noise keeps the values between 46 and 210, so nothing wraps.
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(128 + samples[i]);
  return out;
}

std::vector<uint8_t> BmpPicture(int width, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  // Rows are padded to a multiple of four bytes: width 5 gives 15 bytes, rounded up to 16.
  const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  const size_t pixels = rowBytes * static_cast<size_t>(height);
  // A 14-byte file header and a 40-byte info header come before the pixels.
  std::vector<uint8_t> out(54 + pixels, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) out[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
  };
  out[0] = 'B';
  out[1] = 'M';
  // The BMP fields are: file size at 2, pixel offset at 10, info header size at 14, width and
  // height at 18 and 22, one plane at 26, 24 bits per pixel at 28 and pixel data size at 34. Every
  // other header byte stays zero.
  put32(2, static_cast<uint32_t>(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  out[26] = 1;
  out[28] = 24;
  put32(34, static_cast<uint32_t>(pixels));
  for (int y = 0; y < height; ++y) {
    uint8_t* row = out.data() + 54 + rowBytes * static_cast<size_t>(y);
    for (int x = 0; x < width; ++x) {
      // Three bytes per pixel, each with small noise; the sums wrap modulo 256.
      row[3 * x] = static_cast<uint8_t>(x + y / 2 + static_cast<int>(rng() % 3));
      row[3 * x + 1] = static_cast<uint8_t>(2 * y + static_cast<int>(rng() % 3));
      row[3 * x + 2] = static_cast<uint8_t>((x * y) / 64 + static_cast<int>(rng() % 3));
    }
  }
  return out;
}

std::string WriteArchive(const std::string& path, const WriterOptions& options, const std::vector<MemoryEntry>& entries,
                         size_t chunk) {
  // A fixed timestamp, so written archives do not depend on the clock.
  constexpr uint32_t kTime = 0x58B163C5;
  ArchiveWriter writer;
  if (!writer.Create(path, options)) return writer.Error();
  for (const MemoryEntry& e : entries) {
    // Folders take no data and no comment.
    if (e.folder) {
      if (!writer.AddFolder(e.name, kTime)) return writer.Error();
      continue;
    }
    FileDetails details;
    details.comment = e.comment;
    if (!writer.BeginFile(e.name, kTime, kAttrArchive, details)) return writer.Error();
    // Data goes in pieces of `chunk` bytes, the last one shorter. For example, 10000 bytes with
    // chunk 7777 become 7777 + 2223. Empty data gets only BeginFile and EndFile.
    for (size_t off = 0; off < e.data.size(); off += chunk) {
      if (!writer.Write(e.data.data() + off, std::min(chunk, e.data.size() - off))) return writer.Error();
    }
    if (!writer.EndFile()) return writer.Error();
  }
  // Any failure, here or above, returns the writer's message at once.
  if (!writer.Close()) return writer.Error();
  return {};
}

std::vector<uint8_t> PackedRepeatingComment(uint32_t length) {
  constexpr unsigned kCopyOfThirty = 256 + 28;
  // After the two literals comes one copy symbol per 30 bytes still missing. Length 62 gives two
  // copies (2 + 60); a length of 2 or less gives none.
  std::vector<unsigned> symbols = {'a', 'b'};
  // The pattern repeats every two bytes and a copy runs 30, so each copy's
  // source (where the previous symbol started) is an even distance back.
  for (uint32_t made = 2; made < length; made += 30) symbols.push_back(kCopyOfThirty);
  // The frequencies cover symbols 0 to 284. Only 'a', 'b' and the copy symbol are nonzero.
  std::vector<uint32_t> freqs(kCopyOfThirty + 1, 0);
  for (unsigned s : symbols) ++freqs[s];
  BitWriter bits;
  // The decoded length is written first, in 15 bits, before the table.
  bits.PutBits(length, 15);
  // The table is written into the stream and also returned for coding the symbols.
  const HuffmanTable table = WriteHuffmanTable(bits, freqs);
  for (unsigned s : symbols) table.Put(bits, s);
  // The stream is padded to a word boundary before its bytes are taken.
  bits.PadToWord();
  return std::move(bits.Bytes());
}

std::string CommentOf(const Entry& entry) {
  // An entry without a stored comment is not decoded.
  return entry.packedComment.empty() ? std::string() : DecodeComment(entry.packedComment);
}

std::string WriteCommentedArchive(const std::string& path, size_t count, const std::vector<uint8_t>& packedComment) {
  ArchiveWriter writer;
  WriterOptions options;
  options.time = 0x58B163C5;
  if (!writer.Create(path, options)) return writer.Error();
  // One header is reused for every file; only the name changes.
  FileHeader header;
  header.time = options.time;
  header.attributes = kAttrArchive;
  header.crc32 = kCrcInit;  // what an empty file gets
  header.comment = packedComment;
  for (size_t i = 0; i < count; ++i) {
    char name[32];
    // For example, i = 42 gives f00042.txt.
    std::snprintf(name, sizeof name, "f%05zu.txt", i);
    header.name = name;
    if (!writer.BeginCopiedFile(header)) return writer.Error();
  }
  if (!writer.Close()) return writer.Error();
  return {};
}

ExtractSummary ExtractArchive(const std::string& path, const std::string& destination,
                              std::optional<std::string> password) {
  ExtractCallbacks callbacks;
  ExtractOptions options;
  options.destination = destination;
  options.password = std::move(password);
  // Creates the destination and any missing parents before extracting; the callbacks stay at their
  // defaults.
  fs::create_directories(destination);
  return Extract(path, options, callbacks);
}

std::map<std::string, std::optional<std::vector<uint8_t>>> ReadTree(const fs::path& root) {
  std::map<std::string, std::optional<std::vector<uint8_t>>> tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    // Keys are relative paths with '/' on every platform.
    const std::string name = fs::relative(item.path(), root).generic_string();
    if (item.is_directory()) {
      // Folders map to nullopt, matching Expected.
      tree[name] = std::nullopt;
    } else {
      tree[name] = ReadFile(item.path());
    }
  }
  return tree;
}

std::map<std::string, std::optional<std::vector<uint8_t>>> Expected(const std::vector<MemoryEntry>& entries) {
  std::map<std::string, std::optional<std::vector<uint8_t>>> tree;
  for (const MemoryEntry& e : entries) {
    // Parent folders appear on disk even without entries of their own.
    for (size_t slash = e.name.find('/'); slash != std::string::npos; slash = e.name.find('/', slash + 1)) {
      // emplace leaves an existing key as it is. For example, "a/b/c.txt" adds the folders "a" and
      // "a/b".
      tree.emplace(e.name.substr(0, slash), std::nullopt);
    }
    if (e.folder) {
      // A later entry with the same name overwrites an earlier one.
      tree[e.name] = std::nullopt;
    } else {
      tree[e.name] = e.data;
    }
  }
  return tree;
}

std::vector<RawHeader> ReadRawHeaders(const std::string& volumePath) {
  const std::vector<uint8_t> bytes = ReadFile(volumePath);
  std::vector<RawHeader> headers;
  size_t pos = 0;
  // Each header starts with 4 bytes, the last two being its little-endian body size.
  while (pos + 4 <= bytes.size()) {
    const uint16_t bodySize = LoadLe16(&bytes[pos + 2]);
    // Stops at a header that runs past the end of the file or whose body is too short for type and
    // flags.
    if (pos + 4 + bodySize > bytes.size() || bodySize < 3) break;
    RawHeader h;
    h.type = bytes[pos + 4];
    h.flags = LoadLe16(&bytes[pos + 5]);
    // Sizes are 64-bit in type 3 headers, 32-bit otherwise.
    const bool wide = h.flags & kFlag64Bit;
    const uint8_t* sizes = &bytes[pos + 7];
    // The data size is present only with kFlagAddSize, and the original size follows it.
    if (h.flags & kFlagAddSize) h.dataSize = wide ? LoadLe64(sizes) : LoadLe32(sizes);
    if (h.type == kFileHeaderType || h.type == kFileHeader64Type) {
      h.originalSize = wide ? LoadLe64(sizes + 8) : LoadLe32(sizes + 4);
    }
    headers.push_back(h);
    // The next header starts after this body and any data. For example, at pos 0 a body of 40 with
    // data of 1000 puts the next header at 1044.
    pos += 4 + bodySize + h.dataSize;
  }
  return headers;
}

}  // namespace vesk::ace::test
