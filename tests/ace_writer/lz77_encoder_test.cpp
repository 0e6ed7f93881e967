// The LZ77 encoder on its own: streams decoded by the engine's decoder.
#include "ace/writer/lz77_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>

#include "ace/byte_source.h"
#include "ace/decoder.h"
#include "round_trip_support.h"

namespace vesk::ace {
namespace {

std::vector<uint8_t> Encode(Lz77Encoder& encoder, const std::vector<uint8_t>& data, bool keepHistory, size_t chunk) {
  encoder.BeginFile(keepHistory);
  for (size_t off = 0; off < data.size(); off += chunk) {
    encoder.Write(data.data() + off, std::min(chunk, data.size() - off));
  }
  encoder.EndFile();
  std::vector<uint8_t> packed = std::move(encoder.Output());
  encoder.Output().clear();
  return packed;
}

std::vector<uint8_t> Decode(Decoder& decoder, const std::vector<uint8_t>& packed, int dictBits, size_t size,
                            bool keepHistory) {
  MemorySource source(packed);
  decoder.StartFile(source, static_cast<uint8_t>(Method::Lz77), static_cast<unsigned>(dictBits), size, keepHistory);
  std::vector<uint8_t> out(size);
  size_t got = 0;
  while (got < size) {
    const size_t n = decoder.Read(out.data() + got, size - got);
    if (n == 0) break;
    got += n;
  }
  out.resize(got);
  return out;
}

// Copies at the edges of the distance classes, where the shortest and longest
// lengths change (2..257, 3..258, 4..259), and beyond the smallest dictionary.
TEST(Lz77Encoder, CopiesAtEveryDistanceClassBoundaryDecode) {
  std::mt19937 rng(12);
  for (int distance : {1, 2, 3, 255, 256, 257, 258, 8191, 8192, 8193, 8194, 65535, 65536, 65537, 100000}) {
    std::vector<uint8_t> data(static_cast<size_t>(distance));
    for (auto& b : data) b = static_cast<uint8_t>(rng() % 4);  // short random matches everywhere
    for (int i = 0; i < 700; ++i) data.push_back(data[data.size() - static_cast<size_t>(distance)]);
    for (int quality : {1, 3, 5}) {
      Lz77Encoder encoder(Lz77SettingsForQuality(quality));
      Decoder decoder;
      const auto packed = Encode(encoder, data, false, 4096);
      EXPECT_EQ(packed.size() % 4, 0u);
      EXPECT_EQ(Decode(decoder, packed, encoder.Settings().dictBits, data.size(), false), data)
          << "distance " << distance << " quality " << quality;
    }
  }
}

// With two positions of look-ahead a copy of two bytes lands on a position
// whose choice was made before the copy moved the recent distances: that
// choice must not be reused with a stale cache slot (it once coded wrong
// distances on this data, depending on how the input was cut).
TEST(Lz77Encoder, ChoicesMadeBeforeACopyDoNotReuseStaleRecentDistances) {
  std::vector<uint8_t> data = test::X86Data(80000, 20);
  const std::vector<uint8_t> picture = test::BmpPicture(200, 100, 21);
  data.insert(data.end(), picture.begin(), picture.end());
  for (int quality : {4, 5}) {
    Lz77Settings settings = Lz77SettingsForQuality(quality);
    settings.optimal = false;
    Lz77Encoder encoder(settings);
    Decoder decoder;
    EXPECT_TRUE(Decode(decoder, Encode(encoder, data, false, 4096), settings.dictBits, data.size(), false) == data)
        << "quality " << quality;
  }
}

// Numbered lines of the same words: the cheap parse copies from the few
// distances between lines that differ in one digit, all kept in the
// recent-distance cache. The lazy levels once put such repeat copies off for
// a longer copy one byte on, or took a far copy instead, and came out up to
// a fifth larger than the fastest level.
TEST(Lz77Encoder, LazyLevelsKeepRepeatCopiesOnNumberedLines) {
  std::vector<uint8_t> data;
  for (int n = 0; data.size() < 1140000; ++n) {
    const std::string line =
        "line " + std::to_string(n) + " the quick brown fox jumps over the lazy dog " + std::to_string(n) + "\n";
    data.insert(data.end(), line.begin(), line.end());
  }
  size_t fastest = 0;
  for (int quality : {1, 2, 4}) {
    Lz77Encoder encoder(Lz77SettingsForQuality(quality));
    Decoder decoder;
    const auto packed = Encode(encoder, data, false, 65536);
    EXPECT_TRUE(Decode(decoder, packed, encoder.Settings().dictBits, data.size(), false) == data)
        << "quality " << quality;
    if (quality == 1) fastest = packed.size();
    EXPECT_LE(packed.size(), fastest * 107 / 100) << "quality " << quality;
  }
}

TEST(Lz77Encoder, OutputDoesNotDependOnHowTheInputIsCut) {
  const std::vector<uint8_t> data = test::TextData(300000, 13);
  Lz77Encoder whole(Lz77SettingsForQuality(3)), bytewise(Lz77SettingsForQuality(3));
  const auto a = Encode(whole, data, false, data.size());
  const auto b = Encode(bytewise, data, false, 1);
  EXPECT_EQ(a, b);
}

// Match finders hand their buffers on to the next ones on their thread: an
// encoder's bytes must not depend on the window sizes, stale contents or
// dictionaries it inherits. Each setting is first coded on a thread of its
// own, then all of them one after the other on one thread, twice.
TEST(Lz77Encoder, OutputDoesNotDependOnEncodersBeforeIt) {
  const std::vector<uint8_t> data = test::TextData(300000, 31);
  struct Setting {
    int quality;
    int dictBits;
  };
  const Setting settings[] = {{3, 16}, {1, 22}, {2, 10}, {3, 20}, {4, 17}};
  auto code = [&](const Setting& s) {
    Lz77Settings lz = Lz77SettingsForQuality(s.quality);
    lz.dictBits = s.dictBits;
    Lz77Encoder encoder(lz);
    return Encode(encoder, data, false, 70000);
  };
  std::vector<std::vector<uint8_t>> fresh;
  for (const Setting& s : settings) {
    std::thread([&] { fresh.push_back(code(s)); }).join();
  }
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < std::size(settings); ++i) {
      EXPECT_TRUE(code(settings[i]) == fresh[i]) << "setting " << i << " round " << round;
    }
  }
}

// The optimal parser codes on only with a whole span of input ahead; with a
// small dictionary the window once could not hold that span and slide as
// well, and the encoder waited for room forever.
TEST(Lz77Encoder, BestLevelWithSmallDictionariesSlidesAndDecodes) {
  const std::vector<uint8_t> data = test::TextData(150000, 32);
  for (int dictBits : {10, 13}) {
    Lz77Settings settings = Lz77SettingsForQuality(5);
    settings.dictBits = dictBits;
    Lz77Encoder encoder(settings);
    Decoder decoder;
    EXPECT_TRUE(Decode(decoder, Encode(encoder, data, false, 20000), dictBits, data.size(), false) == data)
        << "dictionary bits " << dictBits;
  }
}

// The best level takes a match of the nice length at once and ends its span
// there. Inputs where that happens everywhere or almost: long runs broken
// by single bytes, short periods (every earlier position an equal
// candidate), matches of exactly the nice length one after another, and
// runs across the span's edge. Each must decode, however the input is cut.
TEST(Lz77Encoder, BestLevelTakesNiceMatchesOnAdversarialInputs) {
  const int nice = Lz77SettingsForQuality(5).niceLength;
  std::mt19937 rng(41);
  std::vector<std::pair<const char*, std::vector<uint8_t>>> inputs;
  std::vector<uint8_t> runs;
  while (runs.size() < 300000) {
    runs.insert(runs.end(), 1 + rng() % 3000, static_cast<uint8_t>(rng() % 3));
    runs.push_back(static_cast<uint8_t>(rng()));
  }
  inputs.emplace_back("broken runs", std::move(runs));
  for (size_t period : {1u, 2u, 3u, 7u}) {
    std::vector<uint8_t> periodic(200000);
    for (size_t i = 0; i < periodic.size(); ++i) periodic[i] = static_cast<uint8_t>(i % period * 37);
    inputs.emplace_back("period", std::move(periodic));
  }
  std::vector<uint8_t> exact;
  const std::vector<uint8_t> unit = test::TextData(static_cast<size_t>(nice), 42);
  while (exact.size() < 150000) {
    exact.insert(exact.end(), unit.begin(), unit.end());
    exact.push_back(static_cast<uint8_t>(rng()));  // every repeat ends after exactly the nice length
  }
  inputs.emplace_back("nice-length repeats", std::move(exact));
  std::vector<uint8_t> edge = test::TextData(65536 - 40, 43);
  edge.insert(edge.end(), 5000, 'x');
  const std::vector<uint8_t> tail = test::TextData(70000, 44);
  edge.insert(edge.end(), tail.begin(), tail.end());
  inputs.emplace_back("run across the span edge", std::move(edge));

  for (const auto& [name, data] : inputs) {
    Lz77Encoder whole(Lz77SettingsForQuality(5)), pieces(Lz77SettingsForQuality(5));
    Decoder decoder;
    const auto packed = Encode(whole, data, false, data.size());
    EXPECT_TRUE(Decode(decoder, packed, whole.Settings().dictBits, data.size(), false) == data) << name;
    EXPECT_TRUE(Encode(pieces, data, false, 777) == packed) << name;
  }
}

TEST(Lz77Encoder, SmallBlocksAndTinyInputsDecode) {
  struct Case {
    int blockSymbols;
    size_t size;
  };
  for (const Case c : {Case{1, 1}, Case{1, 50}, Case{3, 1000}, Case{100, 20000}, Case{32767, 200000}}) {
    Lz77Settings settings = Lz77SettingsForQuality(3);
    settings.blockSymbols = c.blockSymbols;
    const std::vector<uint8_t> data = test::BinaryData(c.size, 14);
    Lz77Encoder encoder(settings);
    Decoder decoder;
    EXPECT_EQ(Decode(decoder, Encode(encoder, data, false, 999), settings.dictBits, data.size(), false), data)
        << "block " << c.blockSymbols << " size " << c.size;
  }
}

TEST(Lz77Encoder, OnlySolidStreamsReachIntoEarlierFiles) {
  const std::vector<uint8_t> first = test::RandomData(50000, 15);
  std::vector<uint8_t> second = first;
  second[100] ^= 1;
  for (bool solid : {false, true}) {
    Lz77Encoder encoder(Lz77SettingsForQuality(3));
    Decoder decoder;
    const auto packed1 = Encode(encoder, first, solid, 10000);
    const auto packed2 = Encode(encoder, second, solid, 10000);
    const int bits = encoder.Settings().dictBits;
    EXPECT_EQ(Decode(decoder, packed1, bits, first.size(), solid), first);
    EXPECT_EQ(Decode(decoder, packed2, bits, second.size(), solid), second);
    if (solid) {
      EXPECT_LT(packed2.size(), 1000u);
    } else {
      EXPECT_GT(packed2.size(), 45000u);
    }
  }
}

TEST(Lz77Encoder, StoredHistoryFeedsLaterSolidFiles) {
  const std::vector<uint8_t> stored = test::RandomData(30000, 16);
  Lz77Encoder encoder(Lz77SettingsForQuality(2));
  Decoder decoder;
  encoder.AddToHistory(stored.data(), stored.size());
  const auto packed = Encode(encoder, stored, true, 30000);
  EXPECT_LT(packed.size(), 500u);

  // The decoder's window learns the stored bytes from a stored member.
  MemorySource storedSource(stored);
  decoder.StartFile(storedSource, static_cast<uint8_t>(Method::Stored), 18, stored.size(), true);
  std::vector<uint8_t> sink(stored.size());
  ASSERT_EQ(decoder.Read(sink.data(), sink.size()), stored.size());
  EXPECT_EQ(Decode(decoder, packed, 18, stored.size(), true), stored);
}

TEST(MatchFinder, WordCompareEqualsByteCompare) {
  std::mt19937 rng(17);
  MatchFinder finder(16, 4);
  std::vector<uint8_t> data(60000);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = i > 300 && rng() % 8 ? data[i - 300] : static_cast<uint8_t>(rng() % 3);
  ASSERT_EQ(finder.Append(data.data(), data.size(), 0), data.size());
  for (int k = 0; k < 20000; ++k) {
    const int b = 1 + static_cast<int>(rng() % (data.size() - 1));
    const int a = static_cast<int>(rng() % static_cast<uint32_t>(b));
    const int limit = std::min<int>(static_cast<int>(data.size()) - b, static_cast<int>(rng() % 300));
    ASSERT_EQ(finder.MatchLength(a, b, limit), finder.MatchLengthReference(a, b, limit));
  }
}

}  // namespace
}  // namespace vesk::ace
