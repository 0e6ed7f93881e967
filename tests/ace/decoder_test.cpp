#include "ace/decoder.h"
#include "../fuzz/ace/stream_prelude.h"
#include "ace/archive.h"
#include "ace/crc.h"
#include "ace/extract.h"
#include "ace/huffman.h"
#include "ace/writer/archive_writer.h"
#include "ace/writer/bit_writer.h"
#include "ace/writer/huffman_encoder.h"
#include "bit_stream_writer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>
#include <random>

namespace vesk::ace {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

std::map<int, std::string> CodeStrings(const std::vector<uint8_t>& widths, int maxWidth) {
  HuffmanDecodeTable t;
  t.BuildFromWidths(widths, maxWidth);
  std::map<int, std::string> out;
  for (const auto& c : t.codes()) {
    std::string bits;
    for (int i = c.width - 1; i >= 0; --i) bits += char('0' + ((c.bits >> i) & 1));
    out[c.symbol] = bits;
  }
  return out;
}

TEST(AceHuffman, TieOrderOfTheFormatsSort) {
  EXPECT_EQ(
      CodeStrings({2, 2, 4, 0, 3, 3, 3, 4}, 7),
      (std::map<int, std::string>{{1, "00"}, {0, "01"}, {6, "100"}, {4, "101"}, {5, "110"}, {2, "1110"}, {7, "1111"}}));
  EXPECT_EQ(CodeStrings({1, 1, 0}, 7), (std::map<int, std::string>{{1, "0"}, {0, "1"}}));
}

// The fast sort must leave the used entries in exactly the order of the
// format's quicksort: width lists of every length a table can have, with few or many
// distinct widths, long runs of one width and many unused symbols (where the
// fast sort takes its shortcut), one sorter reused throughout as a decoder
// reuses it.
TEST(AceHuffman, FastWidthSortKeepsTheQuicksortsOrder) {
  std::mt19937 rng(7);
  WidthSorter sorter;
  for (int round = 0; round < 3000; ++round) {
    const size_t count = 1 + rng() % 300;
    const int distinct = 1 + int(rng() % 12);
    const unsigned unusedPercent = rng() % 100;
    std::vector<uint32_t> entries(count);
    for (size_t k = 0; k < count; ++k) {
      const uint32_t width = rng() % 100 < unusedPercent ? 0 : 1 + rng() % unsigned(distinct);
      entries[k] = width << 16 | uint32_t(k);
    }
    if (round % 5 == 0) std::sort(entries.begin(), entries.begin() + std::ptrdiff_t(count / 2));  // long equal runs
    std::vector<uint32_t> expected = entries;
    SortByWidthReference(expected);
    sorter.Sort(entries);
    // Codes go to the used symbols, in front; the unused ones behind them
    // may stand in any order, unless none is used (then the first counts).
    const auto used = std::find_if(expected.begin(), expected.end(), [](uint32_t e) { return e >> 16 == 0; });
    const size_t compared = used == expected.begin() ? count : size_t(used - expected.begin());
    ASSERT_TRUE(std::equal(entries.begin(), entries.begin() + std::ptrdiff_t(compared), expected.begin()))
        << "round " << round << ", " << count << " entries";
    ASSERT_TRUE(std::is_permutation(entries.begin(), entries.end(), expected.begin(), expected.end()));
  }
}

TEST(AceHuffman, RejectsOversubscribedAndOverlongTables) {
  HuffmanDecodeTable t;
  EXPECT_THROW(t.BuildFromWidths({1, 1, 1}, 7), AceError);
  EXPECT_THROW(t.BuildFromWidths({8, 1}, 7), AceError);
}

// Decodes every member of an archive (in order, as a solid archive needs)
// with the fast or the reference paths, asking for `chunk` bytes at a time;
// returns name -> data.
std::map<std::string, std::vector<uint8_t>> DecodeAll(const fs::path& archive, const char* password, bool reference,
                                                      size_t chunk = 4097) {
  ArchiveReader reader(archive.string());
  reader.Open();
  Decoder decoder;
  decoder.SetReferencePath(reference);
  std::map<std::string, std::vector<uint8_t>> out;
  Entry e;
  while (reader.Next(e)) {
    if (e.IsDirectory()) continue;
    ByteSource* src = &reader.PackedData();
    std::unique_ptr<DecryptingSource> dec;
    if (e.IsEncrypted()) {
      dec = std::make_unique<DecryptingSource>(*src, DeriveKey(password));
      src = dec.get();
    }
    decoder.StartFile(*src, e.method, e.dictionaryBits, e.originalSize, reader.mainHeader().IsSolid());
    std::vector<uint8_t> data(e.originalSize);
    size_t done = 0;
    while (size_t n = decoder.Read(data.data() + done, std::min<size_t>(chunk, data.size() - done))) done += n;
    EXPECT_EQ(done, data.size()) << e.name;
    reader.SkipData();
    EXPECT_EQ(Crc32(data.data(), data.size()), reader.finalCrc()) << e.name;
    out[e.name] = std::move(data);
  }
  return out;
}

TEST(AceDecoder, FastPathsEqualReferencePathsOnEveryFixture) {
  VESK_NEED_TESTDATA();
  struct Case {
    const char* archive;
    const char* password;
  };
  for (const Case c : {Case{"v1/onefile.ace", ""}, Case{"v1/zdir.ace", ""}, Case{"v1/multivolume.ace", ""},
                       Case{"v2/dir2.ace", ""}, Case{"v2/passwd2.ace", "1234"}}) {
    const fs::path path = test::FixtureDir() / c.archive;
    const auto plain = DecodeAll(path, c.password, true);
    EXPECT_FALSE(plain.empty()) << c.archive;
    // Small and odd requests cut copies and literal pairs at every length.
    for (size_t chunk : {size_t(4097), size_t(1), size_t(7)})
      EXPECT_TRUE(DecodeAll(path, c.password, false, chunk) == plain) << c.archive << ", " << chunk << " bytes a call";
  }
}

// Beyond the fixtures: a solid archive larger than its window, so copies and
// literal pairs run across the window's wrap, in every writer quality.
TEST(AceDecoder, FastPathsEqualReferencePathsAcrossTheWindowWrap) {
  ScratchDir dir;
  std::vector<uint8_t> text;
  uint32_t seed = 7;
  static const char* words[] = {"lorem ", "ipsum ", "dolor\n", "sit ", "amet, ", "x", "yy ", "zzz\t"};
  while (text.size() < 600000) {
    seed = seed * 134775813u + 1;
    const char* w = words[seed >> 29];
    text.insert(text.end(), w, w + std::strlen(w));
    if ((seed & 0xFF) == 0) text.push_back(uint8_t(seed >> 8));  // a rare odd byte
  }
  // Each level over a dictionary its solid text wraps several times. Best
  // gets a 64 KiB dictionary and a quarter of the text: its parse walks long
  // hash chains on text this repetitive and packs some 50 KB a second, and at
  // its own 4 MiB dictionary the window would not wrap at all.
  struct Case {
    int quality;
    int dictionaryBits;  // 0: the level's own
    size_t partSize;
  };
  for (const Case& c : {Case{kQualityFastest, 0, text.size()}, Case{kQualityNormal, 0, text.size()},
                        Case{kQualityBest, 16, text.size() / 4}}) {
    const int quality = c.quality;
    const fs::path path = dir.path() / ("q" + std::to_string(quality) + ".ace");
    ArchiveWriter w;
    WriterOptions options;
    options.solid = true;
    options.quality = quality;
    options.dictionaryBits = c.dictionaryBits;
    ASSERT_TRUE(w.Create(path.string(), options)) << w.Error();
    for (int part = 0; part < 4; ++part) {
      ASSERT_TRUE(w.BeginFile("part" + std::to_string(part), DosTimeFromUnix(1700000000)));
      ASSERT_TRUE(w.Write(text.data() + part * 1000, c.partSize - size_t(part) * 1000));
      ASSERT_TRUE(w.EndFile());
    }
    ASSERT_TRUE(w.Close()) << w.Error();
    const auto fast = DecodeAll(path, "", false);
    const auto plain = DecodeAll(path, "", true);
    ASSERT_EQ(fast.size(), 4u);
    EXPECT_TRUE(fast == plain) << "quality " << quality;
  }
}

// A solid archive whose members outgrow the window one after another: each
// growth moves the history into a larger window (where the kept bytes wrap
// in the old one, the new one, or both), and later members copy from the
// earlier ones across those moves.
TEST(AceDecoder, WindowGrowthKeepsTheHistoryOfSolidMembers) {
  ScratchDir dir;
  std::mt19937 rng(5);
  static const char* words[] = {"window ", "grows ", "history\n", "moves ", "a ", "copy ", "reaches ", "back\t"};
  std::vector<std::vector<uint8_t>> members;
  std::vector<uint8_t> all;
  for (size_t size : {size_t(5000), size_t(70000), size_t(1), size_t(300000), size_t(700000)}) {
    std::vector<uint8_t> m;
    while (m.size() < size) {
      if (!all.empty() && rng() % 4 == 0) {
        // A stretch of an earlier member, from anywhere in the history.
        const size_t from = rng() % all.size(), length = std::min<size_t>(200 + rng() % 2000, all.size() - from);
        m.insert(m.end(), all.begin() + std::ptrdiff_t(from), all.begin() + std::ptrdiff_t(from + length));
      } else {
        const char* w = words[rng() % std::size(words)];
        m.insert(m.end(), w, w + std::strlen(w));
        if (rng() % 64 == 0) m.push_back(uint8_t(rng()));
      }
    }
    m.resize(size);
    all.insert(all.end(), m.begin(), m.end());
    members.push_back(std::move(m));
  }
  const fs::path path = dir.path() / "growing.ace";
  ArchiveWriter w;
  WriterOptions options;
  options.solid = true;
  options.quality = kQualityFastest;
  options.dictionaryBits = 22;
  ASSERT_TRUE(w.Create(path.string(), options)) << w.Error();
  for (size_t k = 0; k < members.size(); ++k) {
    ASSERT_TRUE(w.BeginFile("m" + std::to_string(k), DosTimeFromUnix(1700000000)));
    ASSERT_TRUE(w.Write(members[k].data(), members[k].size()));
    ASSERT_TRUE(w.EndFile());
  }
  ASSERT_TRUE(w.Close()) << w.Error();

  const auto plain = DecodeAll(path, "", true);
  ASSERT_EQ(plain.size(), members.size());
  for (size_t k = 0; k < members.size(); ++k) EXPECT_TRUE(plain.at("m" + std::to_string(k)) == members[k]) << k;
  for (size_t chunk : {size_t(65536), size_t(4097), size_t(7)})
    EXPECT_TRUE(DecodeAll(path, "", false, chunk) == plain) << chunk << " bytes a call";

  // The window is sized for each member as it starts: no larger than the
  // history so far needs (rounded up to a power of two), never smaller.
  ArchiveReader reader(path.string());
  reader.Open();
  Decoder decoder;
  Entry e;
  uint64_t total = 0;
  std::vector<uint8_t> out(65536);
  while (reader.Next(e)) {
    decoder.StartFile(reader.PackedData(), e.method, e.dictionaryBits, e.originalSize, true);
    total += e.originalSize;
    EXPECT_EQ(decoder.windowBytes(), std::max<size_t>(std::bit_ceil(total), 65536)) << e.name;
    while (decoder.Read(out.data(), out.size()) > 0) {}
    EXPECT_EQ(decoder.windowBytes(), std::max<size_t>(std::bit_ceil(total), 65536)) << e.name;
  }
}

// Text with few repeats is mostly literals with short codes, where the fast
// loop decodes two literals a lookup; the request sizes cut pairs at odd
// places. Also a table that has pairs beside one that leaves them out.
TEST(AceDecoder, LiteralPairsEqualThePlainPath) {
  ScratchDir dir;
  std::mt19937 rng(11);
  std::vector<uint8_t> letters(200000), copies;
  for (uint8_t& c : letters) c = uint8_t(rng() % 7 == 0 ? ' ' : 'a' + rng() % 12);
  for (int i = 0; i < 4000; ++i)
    copies.insert(copies.end(), {'r', 'e', 'l', 'e', 'a', 's', 'e', ' ', uint8_t('0' + i % 10)});
  const fs::path path = dir.path() / "letters.ace";
  ArchiveWriter w;
  WriterOptions options;
  options.solid = true;
  ASSERT_TRUE(w.Create(path.string(), options)) << w.Error();
  for (const auto* data : {&letters, &copies}) {
    ASSERT_TRUE(w.BeginFile(data == &letters ? "letters" : "copies", DosTimeFromUnix(1700000000)));
    ASSERT_TRUE(w.Write(data->data(), data->size()));
    ASSERT_TRUE(w.EndFile());
  }
  ASSERT_TRUE(w.Close()) << w.Error();
  const auto plain = DecodeAll(path, "", true);
  for (size_t chunk : {size_t(4097), size_t(1), size_t(7)})
    EXPECT_TRUE(DecodeAll(path, "", false, chunk) == plain) << chunk << " bytes a call";
}

// Inputs the decoder fuzzers found, kept under tests/fuzz/ace/regressions as
// <target>-<what>.bin in the fuzzers' own format: fast and plain paths must
// agree on each (same bytes, or both refuse).
TEST(AceDecoder, FuzzFindingsStayFixed) {
  const fs::path dir = fs::path(VESK_SOURCE_DIR) / "tests/fuzz/ace/regressions";
  const std::map<std::string, int> modes = {{"lz77", -1}, {"delta", 1}, {"exe", 2}, {"pic", 7}};
  unsigned checked = 0;
  for (const auto& file : fs::directory_iterator(dir)) {
    const std::string name = file.path().filename().string();
    const auto mode = modes.find(name.substr(0, name.find('-')));
    if (mode == modes.end() || file.path().extension() != ".bin") continue;
    const std::vector<uint8_t> input = test::ReadFile(file.path());
    ASSERT_GE(input.size(), 3u) << name;
    const uint64_t originalSize = (uint64_t(input[0]) << 8 | input[1]) + 1;
    const unsigned dictBits = 10 + input[2] % 13;
    const std::vector<uint8_t> stream = mode->second < 0
                                            ? std::vector<uint8_t>(input.begin() + 3, input.end())
                                            : fuzz::ModeStream(mode->second, input.data() + 3, input.size() - 3);
    std::vector<uint8_t> outputs[2];
    bool failed[2] = {};
    for (int reference = 0; reference < 2; ++reference) {
      MemorySource source(stream);
      Decoder decoder;
      decoder.SetReferencePath(reference == 1);
      try {
        decoder.StartFile(source, mode->second < 0 ? 1 : 2, dictBits, originalSize, false);
        uint8_t out[16384];
        while (const size_t n = decoder.Read(out, sizeof out))
          outputs[reference].insert(outputs[reference].end(), out, out + n);
      } catch (const AceError&) {
        failed[reference] = true;
      }
    }
    EXPECT_EQ(failed[0], failed[1]) << name;
    if (!failed[0] && !failed[1]) {
      EXPECT_TRUE(outputs[0] == outputs[1]) << name;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0u);
}

TEST(AceDecoder, CommentsAreDecoded) {
  VESK_NEED_TESTDATA();
  ExtractCallbacks none;
  const ArchiveListing listing = ListArchive((test::FixtureDir() / "v2/passwd2.ace").string(), none);
  EXPECT_EQ(listing.comment, "main comm xx");
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(DecodeComment(listing.entries[0].packedComment), "this is the da comment");
}

// Comment copies: the source is where the last two bytes' sum was last seen
// (after "ab" comes "c", so a copy after the next "ab" starts at "c"; "xy"
// and "yx" share a sum, and a copy may run into its own output); a copy
// before there are two bytes to go by has nothing to copy from.
TEST(AceDecoder, CommentCopiesFollowThePredictedSource) {
  auto encode = [](const std::vector<unsigned>& symbols, uint32_t size) {
    std::vector<uint32_t> freqs(258, 0);
    for (unsigned s : symbols) ++freqs[s];
    BitWriter bits;
    bits.PutBits(size, 15);
    const HuffmanTable table = WriteHuffmanTable(bits, freqs);
    for (unsigned s : symbols) table.Put(bits, s);
    bits.PadToWord();
    return bits.Bytes();
  };
  constexpr unsigned kCopyOfTwo = 256, kCopyOfThree = 257;
  EXPECT_EQ(DecodeComment(encode({'a', 'b', 'c', 'a', 'b', kCopyOfTwo}, 7)), "abcabca");
  EXPECT_EQ(DecodeComment(encode({'x', 'y', 'x', 'y', kCopyOfThree}, 7)), "xyxyyyy");
  EXPECT_THROW(DecodeComment(encode({kCopyOfTwo, 'a'}, 3)), AceError);
}

// The format description's complete 213-byte sample: a folder, an LZ77 file
// with a small dictionary and a stored file.
TEST(AceDecoder, SmallSampleArchive) {
  const std::vector<uint8_t> sample = {
      0x53, 0x9f, 0x1b, 0x00, 0x00, 0x00, 0x00, 0x2a, 0x2a, 0x41, 0x43, 0x45, 0x2a, 0x2a, 0x0a, 0x14, 0x02, 0x00,
      0xc5, 0x63, 0xb1, 0x58, 0x3a, 0x9c, 0x2c, 0x17, 0x00, 0x00, 0x00, 0x00, 0x00, 0x56, 0x2a, 0x22, 0x00, 0x01,
      0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc5, 0x63, 0xb1, 0x58, 0x10, 0x00, 0x00, 0x00,
      0xff, 0xff, 0xff, 0xff, 0x01, 0x03, 0x0a, 0x00, 0x00, 0x00, 0x03, 0x00, 0x64, 0x69, 0x72, 0x7b, 0x52, 0x2c,
      0x00, 0x01, 0x01, 0x00, 0x28, 0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00, 0xc5, 0x63, 0xb1, 0x58, 0x20, 0x00,
      0x00, 0x00, 0xa9, 0x58, 0x81, 0x1f, 0x01, 0x03, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x00, 0x64, 0x69, 0x72, 0x5c,
      0x68, 0x65, 0x6c, 0x6c, 0x6f, 0x2e, 0x74, 0x78, 0x74, 0x96, 0xa4, 0x91, 0x84, 0xb3, 0xae, 0xf8, 0xd3, 0xfe,
      0x93, 0xcc, 0xfc, 0x3f, 0x31, 0x48, 0x92, 0xff, 0xff, 0xff, 0xff, 0x80, 0x05, 0xb3, 0xff, 0x00, 0x2e, 0x35,
      0x81, 0x59, 0x05, 0xac, 0x23, 0xb0, 0xff, 0x85, 0x59, 0x00, 0x00, 0x50, 0xc4, 0x3d, 0x4e, 0x2d, 0x00, 0x01,
      0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0xc5, 0x63, 0xb1, 0x58, 0x20, 0x00, 0x00, 0x00,
      0x1d, 0x63, 0xac, 0x5a, 0x00, 0x03, 0x0a, 0x00, 0x00, 0x00, 0x0e, 0x00, 0x64, 0x69, 0x72, 0x5c, 0x73, 0x74,
      0x6f, 0x72, 0x65, 0x64, 0x2e, 0x74, 0x78, 0x74, 0x73, 0x74, 0x6f, 0x72, 0x65, 0x64, 0x0a};
  ASSERT_EQ(sample.size(), 213u);
  ScratchDir dir;
  test::WriteFile(dir.path() / "sample.ace", sample);
  ExtractCallbacks none;
  ExtractOptions options;
  options.destination = (dir.path() / "out").string();
  EXPECT_TRUE(Extract((dir.path() / "sample.ace").string(), options, none).ok());
  const auto hello = test::ReadFile(dir.path() / "out/dir/hello.txt");
  EXPECT_EQ(std::string(hello.begin(), hello.end()), "Hello, hello, hello ACE! Hello, hello, hello ACE!\n");
  const auto stored = test::ReadFile(dir.path() / "out/dir/stored.txt");
  EXPECT_EQ(std::string(stored.begin(), stored.end()), "stored\n");
}

// Writes method-2 streams for the modes the fixtures lack: fixed Huffman
// tables, literals and mode switches only.
class StreamWriter : public test::BitStreamWriter {
 public:
  void Symbol(const HuffmanDecodeTable& table, int symbol) {
    if (!BitStreamWriter::Symbol(table, symbol)) ADD_FAILURE() << "symbol " << symbol << " has no code";
  }
};

// One LZ77 block with every literal and the switch symbol at width 9.
struct ModeStream {
  StreamWriter w;
  HuffmanDecodeTable main;
  explicit ModeStream(int symbols) {
    std::vector<uint8_t> widths(284, 0);
    for (int i = 0; i < 256; ++i) widths[size_t(i)] = 9;
    widths[283] = 9;
    main.BuildFromWidths(widths, 11);
    w.Table(widths);
    w.Table({1, 1});  // length table, unused
    w.Bits(uint32_t(symbols), 15);
  }
  void Literals(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) w.Symbol(main, b);
  }
  void Switch(int mode) { w.Symbol(main, 283), w.Bits(uint32_t(mode), 8); }
};

std::vector<uint8_t> ExtractOne(const std::vector<uint8_t>& packed, const std::vector<uint8_t>& expected) {
  test::CraftedMember m;
  m.name = "f.bin";
  m.method = 2;
  m.packed = packed;
  m.originalSize = expected.size();
  m.useCrcOverride = true;
  m.crcOverride = Crc32(expected.data(), expected.size());
  ScratchDir dir;
  test::WriteFile(dir.path() / "m.ace", test::BuildArchive({m}));
  ExtractCallbacks none;
  ExtractOptions options;
  options.destination = (dir.path() / "out").string();
  const ExtractSummary s = Extract((dir.path() / "m.ace").string(), options, none);
  EXPECT_EQ(s.filesOk, 1u);
  return fs::exists(dir.path() / "out/f.bin") ? test::ReadFile(dir.path() / "out/f.bin") : std::vector<uint8_t>{};
}

TEST(AceBlockedModes, DeltaBlockIsSummedAndInterleaved) {
  ModeStream s(1 + 4 + 1 + 2);
  s.Switch(1);
  s.w.Bits(2, 8);   // dist
  s.w.Bits(4, 17);  // len
  s.Literals({1, 2, 10, 20});
  s.Switch(0);
  s.Literals({'o', 'k'});
  // Running sums 1 3 13 33; planes (1 3) and (13 33) interleaved.
  EXPECT_EQ(ExtractOne(s.w.Finish(), {1, 13, 3, 33, 'o', 'k'}), (std::vector<uint8_t>{1, 13, 3, 33, 'o', 'k'}));
}

TEST(AceBlockedModes, ExeTranslatesBranchTargetsAndKeepsTheTail) {
  struct Case {
    uint32_t exeMode;
    std::vector<uint8_t> raw, expected;
  };
  const Case cases[] = {
      // 16-bit operands (mode 0) for E8 and E9; segment starts at file offset 1.
      {0,
       {0xE8, 0x10, 0x00, 0x41, 0x42, 0xE9, 0x20, 0x00, 0x43, 0x44, 0x45, 0x46},
       {0xE8, 0x0F, 0x00, 0x41, 0x42, 0xE9, 0x1A, 0x00, 0x43, 0x44, 0x45, 0x46}},
      // 32-bit E8 operand; an E9 among the last four bytes stays as it is.
      {1,
       {0xE8, 0x00, 0x01, 0x00, 0x00, 0x41, 0x42, 0xE9, 0x05, 0x00},
       {0xE8, 0xFF, 0x00, 0x00, 0x00, 0x41, 0x42, 0xE9, 0x05, 0x00}},
  };
  for (const Case& c : cases) {
    ModeStream s(int(1 + 1 + c.raw.size() + 1 + 1));
    s.Literals({'P'});
    s.Switch(2);
    s.w.Bits(c.exeMode, 8);
    s.Literals(c.raw);
    s.Switch(0);
    s.Literals({'Z'});
    std::vector<uint8_t> expected{'P'};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    expected.push_back('Z');
    EXPECT_EQ(ExtractOne(s.w.Finish(), expected), expected) << "exe mode " << c.exeMode;
  }
}

TEST(AceBlockedModes, InvalidModeParametersAreRejected) {
  struct Case {
    int mode;
    uint32_t dist, len;
  };
  for (const Case c : {Case{1, 0, 4}, Case{1, 3, 4}, Case{1, 2, 70000}, Case{9, 0, 0}}) {
    ModeStream s(3);
    s.Switch(c.mode);
    if (c.mode == 1) {
      s.w.Bits(c.dist, 8);
      s.w.Bits(c.len, 17);
    }
    s.Literals({1, 2});
    const std::vector<uint8_t> packed = s.w.Finish();
    MemorySource src(packed);
    Decoder d;
    d.StartFile(src, 2, 20, 2, false);
    uint8_t out[8];
    EXPECT_THROW(d.Read(out, sizeof out), AceError) << c.mode << " " << c.dist << " " << c.len;
  }
}

TEST(AceDecoder, DictionaryAboveTheLimitIsRefusedBeforeAllocating) {
  std::vector<uint8_t> none;
  MemorySource src(none);
  Decoder limited(20);
  EXPECT_THROW(limited.StartFile(src, 1, 21, 100, false), AceError);
  Decoder normal;
  EXPECT_THROW(normal.StartFile(src, 1, 25, 100, false), AceError);
  EXPECT_THROW(normal.StartFile(src, 7, 20, 100, false), AceError);
}

}  // namespace
}  // namespace vesk::ace
