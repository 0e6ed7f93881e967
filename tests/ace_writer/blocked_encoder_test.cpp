// The blocked method's encoder on its own: streams decoded by the engine's
// decoder, through its fast and its plain paths.
#include "ace/writer/blocked_encoder.h"

#include <gtest/gtest.h>

#include "ace/byte_source.h"
#include "ace/decoder.h"
#include "round_trip_support.h"

namespace vesk::ace {
namespace {

// Each mode is one bit in the mask the decoder reports, at the position of its BlockMode value.
constexpr unsigned kLz77Bit = 1u << static_cast<unsigned>(BlockMode::Lz77);
constexpr unsigned kDeltaBit = 1u << static_cast<unsigned>(BlockMode::Delta);
constexpr unsigned kExeBit = 1u << static_cast<unsigned>(BlockMode::Exe);
// Four adjacent bits starting at Sound8's, so four consecutive BlockMode values count as sound
// modes.
constexpr unsigned kSoundBits = 0xFu << static_cast<unsigned>(BlockMode::Sound8);
constexpr unsigned kFilterBits = kDeltaBit | kSoundBits;  // modes for smooth data

// Writes in pieces of piece bytes, 9999 by default, so the writes seldom line up with the
// encoder's own chunks; the last piece is whatever remains, and empty data makes no Write call at
// all.
std::vector<uint8_t> Encode(BlockedEncoder& encoder, const std::vector<uint8_t>& data, size_t piece = 9999,
                            bool keepHistory = false) {
  encoder.BeginFile(keepHistory);
  for (size_t off = 0; off < data.size(); off += piece) {
    encoder.Write(data.data() + off, std::min(piece, data.size() - off));
  }
  encoder.EndFile();
  // A moved-from vector is left valid but unspecified, so clearing it makes sure the next file
  // encoded with the same encoder starts from an empty output.
  std::vector<uint8_t> packed = std::move(encoder.Output());
  encoder.Output().clear();
  return packed;
}

struct Decoded {
  std::vector<uint8_t> data;
  unsigned modes = 0;
};

// Reads until size bytes arrive or Read gives 0, then trims to what was got, so a stream that ends
// early shows up as shorter data rather than as trailing zeros.
Decoded Decode(Decoder& decoder, const std::vector<uint8_t>& packed, Method method, int dictBits, size_t size,
               bool keepHistory = false) {
  MemorySource source(packed);
  decoder.StartFile(source, static_cast<uint8_t>(method), static_cast<unsigned>(dictBits), size, keepHistory);
  Decoded out;
  out.data.resize(size);
  size_t got = 0;
  while (got < size) {
    const size_t n = decoder.Read(out.data.data() + got, size - got);
    if (n == 0) break;
    got += n;
  }
  out.data.resize(got);
  out.modes = decoder.modesSeen();
  return out;
}

// Both decoder paths must give the data back.
void ExpectDecodes(const std::vector<uint8_t>& packed, const BlockedEncoder& encoder, const std::vector<uint8_t>& data,
                   const std::string& label, unsigned* modes = nullptr) {
  // A fresh Decoder for each path, so neither run sees state left by the other; *modes ends up
  // holding what the plain path, which runs last, reported.
  for (bool reference : {false, true}) {
    Decoder decoder;
    decoder.SetReferencePath(reference);
    const Decoded d = Decode(decoder, packed, encoder.StreamMethod(), encoder.Settings().dictBits, data.size());
    EXPECT_TRUE(d.data == data) << label << (reference ? " (plain decoder path)" : "");

    if (modes) *modes = d.modes;
  }
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Records of four little-endian counters that grow slowly: the DELTA case.
std::vector<uint8_t> TableData(size_t size) {
  // Worked values: record 1 gives 7 + 1 = 8, stored as bytes 8, 0, 0, 0; record 5 gives 35 + 25 %
  // 13 = 47; record 13 gives 91 + 0 = 91.
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) {
    const uint32_t record = static_cast<uint32_t>(i / 4);
    const uint32_t value = record * 7 + (record * record) % 13;
    // Byte i % 4 of the record's value, lowest byte first.
    out[i] = static_cast<uint8_t>(value >> (8 * (i % 4)));
  }
  return out;
}

TEST(BlockedEncoder, EachKindOfContentGetsItsModeAndIsNeverLargerThanPlainLz77) {
  // A case passes when every bit of used was seen, at least one bit of oneOf when oneOf is not
  // zero, and no bit outside allowed.
  struct Case {
    std::string name;
    std::vector<uint8_t> data;
    unsigned used;     // modes the stream must use, all of them
    unsigned oneOf;    // and at least one of these (0: none)
    unsigned allowed;  // no modes besides these
  };
  // Allows every mode in the low eight bits, so the mixed case limits nothing.
  constexpr unsigned kAny = 0xFF;
  const std::vector<Case> cases = {
      {"text", test::TextData(80000, 1), kLz77Bit, 0, kLz77Bit},
      {"x86", test::X86Data(80000, 2), kExeBit, 0, kLz77Bit | kExeBit},
      {"table", TableData(70000), 0, kFilterBits, kLz77Bit | kFilterBits},
      {"picture", test::BmpPicture(200, 120, 3), 0, kFilterBits, kLz77Bit | kFilterBits},
      {"16-bit sound", test::Sound16Data(70000, 4), 0, kSoundBits, kLz77Bit | kFilterBits},
      {"8-bit sound", test::Sound8Data(40000, 5), 0, kSoundBits, kLz77Bit | kFilterBits},
      {"mixed",
       Concat({test::TextData(20000, 6), test::X86Data(70000, 7), test::BmpPicture(150, 100, 8),
               test::TextData(10000, 9), test::X86Data(30000, 10), test::Sound16Data(30000, 11)}),
       kExeBit, kFilterBits, kAny},
  };
  for (const Case& c : cases) {
    for (int quality : {kQualityFast, kQualityBest}) {
      const std::string label = c.name + " at quality " + std::to_string(quality);
      BlockedEncoder blocked(Lz77SettingsForQuality(quality), true);
      // The encoder built with false is the plain one that the blocked stream's size is checked
      // against.
      BlockedEncoder plain(Lz77SettingsForQuality(quality), false);
      const std::vector<uint8_t> packed = Encode(blocked, c.data);
      unsigned modes = 0;
      ExpectDecodes(packed, blocked, c.data, label, &modes);
      EXPECT_EQ(modes & c.used, c.used) << label << ": modes " << modes;
      if (c.oneOf) {
        EXPECT_NE(modes & c.oneOf, 0u) << label << ": modes " << modes;
      }
      EXPECT_EQ(modes & ~c.allowed, 0u) << label << ": modes " << modes;
      EXPECT_LE(packed.size(), Encode(plain, c.data).size()) << label;
    }
  }
}

// Where segments meet: an opcode whose operand crosses a chunk boundary, a
// file ending in CALL bytes, DELTA chunks that do not divide into records,
// EXE next to DELTA in both orders, a last chunk too small for a mode.
TEST(BlockedEncoder, SegmentEdgesDecode) {
  constexpr size_t kChunk = BlockedEncoder::kChunk;
  std::vector<uint8_t> callAcross = test::X86Data(2 * kChunk + 500, 10);
  // 0xE8 and 0xE9 are the x86 CALL and JMP opcodes with four-byte operands: at kChunk - 2 the
  // operand runs two bytes into the second chunk, and at the second chunk's last byte it lies
  // wholly in the third.
  callAcross[kChunk - 2] = 0xE8;
  callAcross[2 * kChunk - 1] = 0xE9;
  std::vector<uint8_t> endsInCalls = test::X86Data(kChunk + 4000, 11);
  // The last six bytes are all 0xE8, so the operands of the final ones would run past the end of
  // the file.
  for (size_t i = endsInCalls.size() - 6; i < endsInCalls.size(); ++i) endsInCalls[i] = 0xE8;
  struct Case {
    std::string name;
    std::vector<uint8_t> data;
  };
  const std::vector<Case> cases = {
      {"call across chunks", callAcross},
      {"ends in calls", endsInCalls},
      {"x86 then a small last chunk", test::X86Data(kChunk + 3, 12)},
      {"table with a partial record", TableData(2 * kChunk + 4001)},
      {"x86 then picture", Concat({test::X86Data(kChunk, 13), test::BmpPicture(250, 250, 14)})},
      {"picture then x86", Concat({test::BmpPicture(250, 100, 15), test::X86Data(kChunk + 9000, 16)})},
      {"x86, text, x86", Concat({test::X86Data(kChunk, 17), test::TextData(kChunk, 18), test::X86Data(9000, 19)})},
      {"x86 then sound", Concat({test::X86Data(kChunk + 100, 22), test::Sound16Data(kChunk, 23)})},
      {"sound, x86, sound",
       Concat({test::Sound16Data(2 * kChunk + 1, 24), test::X86Data(kChunk, 25), test::Sound16Data(3000, 26)})},
      {"sound then picture and text",
       Concat({test::Sound8Data(kChunk + 7, 27), test::BmpPicture(300, 250, 28), test::TextData(kChunk, 29)})},
      {"one byte", {0xE8}},
  };
  for (const Case& c : cases) {
    // Once in pieces of 1000 bytes and once in a single write, so the result must not depend on
    // how the input was cut.
    for (size_t piece : {size_t{1000}, c.data.size()}) {
      BlockedEncoder encoder(Lz77SettingsForQuality(kQualityGood), true);
      ExpectDecodes(Encode(encoder, c.data, piece), encoder, c.data, c.name + " in pieces of " + std::to_string(piece));
    }
  }
}

TEST(BlockedEncoder, SolidFilesReachIntoEarlierFilesAcrossModes) {
  // The second file repeats the first one: in a solid stream it costs little.
  const std::vector<uint8_t> first = Concat({test::X86Data(80000, 20), test::BmpPicture(200, 100, 21)});
  // Both files go through one encoder with keepHistory set, so the second can refer back to the
  // first.
  BlockedEncoder encoder(Lz77SettingsForQuality(kQualityGood), true);
  const std::vector<uint8_t> a = Encode(encoder, first, 4096, true);
  const std::vector<uint8_t> b = Encode(encoder, first, 4096, true);
  // The repeat must cost under a quarter of the first file's stream.
  EXPECT_LT(b.size() * 4, a.size());
  Decoder decoder;
  const int dictBits = encoder.Settings().dictBits;
  // One decoder decodes both, in order: the second stream refers to history left by the first, so
  // swapping the two calls would break it.
  EXPECT_TRUE(Decode(decoder, a, Method::Blocked, dictBits, first.size(), true).data == first);
  EXPECT_TRUE(Decode(decoder, b, Method::Blocked, dictBits, first.size(), true).data == first);
}

// The price-based parser against the lazy one it replaces at "best": the same
// data back, and never a larger stream on ordinary content.
TEST(Lz77Parsers, OptimalParsingDecodesAndBeatsLazyMatching) {
  for (const auto& [name, data] :
       {std::pair{"text", test::TextData(200000, 22)}, std::pair{"binary", test::BinaryData(200000, 23)},
        std::pair{"x86", test::X86Data(100000, 24)}}) {
    Lz77Settings lazy = Lz77SettingsForQuality(kQualityBest);
    lazy.optimal = false;
    // Both encoders share every setting except optimal, so the parser is all that differs; the
    // optimal stream must come out strictly smaller, not just no larger.
    Lz77Settings optimal = lazy;
    optimal.optimal = true;
    BlockedEncoder lazyEncoder(lazy, false), optimalEncoder(optimal, false);
    const std::vector<uint8_t> lazyPacked = Encode(lazyEncoder, data);
    const std::vector<uint8_t> optimalPacked = Encode(optimalEncoder, data);
    ExpectDecodes(lazyPacked, lazyEncoder, data, std::string(name) + " lazy");
    ExpectDecodes(optimalPacked, optimalEncoder, data, std::string(name) + " optimal");
    EXPECT_LT(optimalPacked.size(), lazyPacked.size()) << name;
  }
}

}  // namespace
}  // namespace vesk::ace
