// Archives written by the writer and read back by the extraction engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ace/extract.h"
#include "round_trip_support.h"

namespace vesk::ace {
namespace {

namespace fs = std::filesystem;
using test::MemoryEntry;

// A mix of everything an archive holds: folders (one empty, one only implied
// by a file), empty and one-byte files, text, binary and incompressible data,
// (files beyond the size the writer tries in memory come in a test of their own).
std::vector<MemoryEntry> MixedEntries() {
  return {
      {"docs", {}, true},
      {"docs/readme.txt", test::TextData(150000, 1)},
      {"docs/empty.txt", {}},
      {"docs/empty folder", {}, true},
      {"one.bin", {0x42}},
      {"data/table.bin", test::BinaryData(300000, 2)},
      {"data/noise.bin", test::RandomData(70000, 3)},
      {"docs/readme copy.txt", test::TextData(150000, 1)},
      {"z.txt", test::TextData(3000, 4)},
  };
}

// Writes the entries to t.ace, feeding each file's data in pieces of `chunk` bytes (7777 by
// default), then extracts to out and compares the whole tree. Each call reuses the archive name
// and the out folder inside the same ScratchDir, so callers may loop over many option sets with
// one directory.
void ExpectRoundTrip(const test::ScratchDir& dir, const WriterOptions& options, const std::vector<MemoryEntry>& entries,
                     const std::string& label, size_t chunk = 7777) {
  const std::string archive = dir / "t.ace";
  // WriteArchive answers with an empty string on success and the error text otherwise. The ASSERT
  // returns only from this helper, so the calling loop still goes on to its next case.
  ASSERT_EQ(test::WriteArchive(archive, options, entries, chunk), "") << label;
  const std::string out = dir / "out";
  const ExtractSummary summary =
      test::ExtractArchive(archive, out, options.password.empty() ? std::nullopt : std::optional(options.password));
  EXPECT_TRUE(summary.ok()) << label << ": " << summary.fatalMessage << " failed " << summary.filesFailed;
  // Comparing whole trees catches missing, extra or altered entries, including the empty folder
  // and the folder that only a file implies.
  EXPECT_TRUE(test::ReadTree(out) == test::Expected(entries)) << label;
  // Removing the extracted tree keeps files from one case out of the comparison in the next.
  fs::remove_all(out);
}

// Loops over every integer from kQualityStore to kQualityBest inclusive, so it relies on the
// quality constants being consecutive. Each level runs once non-solid and once solid.
TEST(WriterRoundTrip, EveryQualitySolidAndNot) {
  const test::ScratchDir dir;
  const std::vector<MemoryEntry> entries = MixedEntries();
  // Two solid settings for each quality level; the mixed entries include two copies of the same
  // text, which solid mode can match across files.
  for (int quality = kQualityStore; quality <= kQualityBest; ++quality) {
    for (bool solid : {false, true}) {
      WriterOptions options;
      options.quality = quality;
      options.solid = solid;
      ExpectRoundTrip(dir, options, entries, "quality " + std::to_string(quality) + (solid ? " solid" : ""));
    }
  }
}

// A copy that repeats a recent distance, chosen while looking ahead from an
// earlier position, must still name the right distance after the copy made in
// between moved the recent distances: the fuzzer's input that showed it.
TEST(WriterRoundTrip, LookaheadChoicesFollowTheRecentDistances) {
  const test::ScratchDir dir;
  // These bytes must stay exactly as they are: the test guards the case only as long as this input
  // drives the writer into it.
  const std::vector<uint8_t> data = {0x28, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x7e, 0x00, 0x00, 0x00, 0xb7, 0xb7,
                                     0xf9, 0xff, 0xff, 0xff, 0xb7, 0xb7, 0xdf, 0xdf, 0xdf, 0xdf, 0x00, 0x00, 0x00,
                                     0x00, 0x2a, 0x2a, 0x41, 0x43, 0x45, 0x2a, 0x2a, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0x00, 0x00, 0x00, 0x00, 0xdf, 0x27, 0xdf, 0xdf, 0xdf, 0xdf, 0xdf, 0xdf, 0xdf,
                                     0xe8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02};
  // Only one file, so solid mode adds nothing here; each quality level is tried once.
  for (int quality = kQualityStore; quality <= kQualityBest; ++quality) {
    WriterOptions options;
    options.quality = quality;
    ExpectRoundTrip(dir, options, {{"file0", data}}, "quality " + std::to_string(quality));
  }
}

// Content for every mode of the blocked method, and files too small for one.
std::vector<MemoryEntry> BlockedModeEntries() {
  // Several kinds of content are joined in a single file, so the blocked method meets a change of
  // content inside one entry and not only between entries.
  std::vector<uint8_t> mixed = test::X86Data(40000, 40);
  for (const auto& part : {test::BmpPicture(100, 100, 41), test::TextData(10000, 42), test::Sound16Data(30000, 43)}) {
    mixed.insert(mixed.end(), part.begin(), part.end());
  }
  return {
      {"readme.txt", test::TextData(40000, 44)},
      {"bin/setup.exe", test::X86Data(80000, 45)},
      {"sfx/ding.wav", test::Sound16Data(70000, 46)},
      {"sfx/click.raw", test::Sound8Data(30000, 47)},
      {"gfx/title.bmp", test::BmpPicture(200, 120, 48)},
      {"mixed.dat", mixed},
      {"tiny.exe", {0xE8, 0x00}},
      {"noise.bin", test::RandomData(20000, 49)},
  };
}

TEST(WriterRoundTrip, BlockedMethodAtEveryQualitySolidAndNot) {
  const test::ScratchDir dir;
  const std::vector<MemoryEntry> entries = BlockedModeEntries();
  // The loop starts at kQualityFastest, so the store level is left out. blockedMethod set to true
  // then asks for the blocked method at every compressing level.
  for (int quality = kQualityFastest; quality <= kQualityBest; ++quality) {
    for (bool solid : {false, true}) {
      WriterOptions options;
      options.quality = quality;
      options.solid = solid;
      options.blockedMethod = true;
      ExpectRoundTrip(dir, options, entries, "blocked, quality " + std::to_string(quality) + (solid ? " solid" : ""));
    }
  }
}

// The blocked method needs a 2.0 reader: it is what "good" and "best" write
// unless turned off, and the main header asks for version 2.0 exactly then.
TEST(WriterRoundTrip, BlockedMethodAndItsVersionFollowTheLevel) {
  const test::ScratchDir dir;
  // A single x86-like file is enough: the test reads only the method and the main header's version
  // from the listing, not the extracted data.
  const std::vector<MemoryEntry> entries = {{"setup.exe", test::X86Data(50000, 50)}};
  struct Case {
    int quality;
    std::optional<bool> blocked;
    Method method;
    uint8_t version;
  };
  // nullopt leaves the choice to the level: Normal gives Lz77 with version 10, while Good and Best
  // give Blocked with 20. An explicit false at Best gives Lz77/10, and an explicit true at Fastest
  // gives Blocked/20. So the version follows the method actually used, not the level.
  for (const Case c :
       {Case{kQualityNormal, std::nullopt, Method::Lz77, 10}, Case{kQualityGood, std::nullopt, Method::Blocked, 20},
        Case{kQualityBest, std::nullopt, Method::Blocked, 20}, Case{kQualityBest, false, Method::Lz77, 10},
        Case{kQualityFastest, true, Method::Blocked, 20}}) {
    WriterOptions options;
    options.quality = c.quality;
    options.blockedMethod = c.blocked;
    // The same archive name serves every case and is removed at the end of each one, so no case
    // lists an earlier case's archive.
    const std::string archive = dir / "v.ace";
    ASSERT_EQ(test::WriteArchive(archive, options, entries), "");
    ExtractCallbacks callbacks;
    const ArchiveListing listing = ListArchive(archive, callbacks);
    ASSERT_EQ(listing.entries.size(), 1u);
    // The listing keeps the method as a raw byte, so the enum is cast to compare.
    EXPECT_EQ(listing.entries[0].method, static_cast<uint8_t>(c.method)) << "quality " << c.quality;
    EXPECT_EQ(listing.main.versionToExtract, c.version) << "quality " << c.quality;
    fs::remove(archive);
  }
}

// Default options decide the method per file from how well its data pack. Text must shrink to
// under a third, which is 33333 bytes. Noise falls back to storing at exactly its 100000 bytes,
// and the empty file is stored with zero packed bytes.
TEST(WriterRoundTrip, CompressesWhatShrinksAndStoresTheRest) {
  const test::ScratchDir dir;
  const std::string archive = dir / "m.ace";
  const std::vector<MemoryEntry> entries = {
      {"text.txt", test::TextData(100000, 5)},
      {"noise.bin", test::RandomData(100000, 6)},
      {"empty", {}},
  };
  ASSERT_EQ(test::WriteArchive(archive, WriterOptions{}, entries), "");
  ExtractCallbacks callbacks;
  const ArchiveListing listing = ListArchive(archive, callbacks);
  ASSERT_EQ(listing.entries.size(), 3u);
  EXPECT_EQ(listing.entries[0].method, static_cast<uint8_t>(Method::Lz77));
  EXPECT_LT(listing.entries[0].packedSize, 100000u / 3);
  EXPECT_EQ(listing.entries[1].method, static_cast<uint8_t>(Method::Stored));
  EXPECT_EQ(listing.entries[1].packedSize, 100000u);
  EXPECT_EQ(listing.entries[2].method, static_cast<uint8_t>(Method::Stored));
  EXPECT_EQ(listing.entries[2].packedSize, 0u);
}

TEST(WriterRoundTrip, FilesOfSeveralMegabytesStream) {
  // Larger than everything the writer buffers: text compresses, noise is
  // coded as literals (it cannot fall back to storing once streamed). Data
  // arrive in small pieces, and in one piece per file.
  const test::ScratchDir dir;
  // 3 << 20 is 3145728 bytes of text and 2 << 20 is 2097152 bytes of noise, both beyond what the
  // writer tries in memory.
  const std::vector<MemoryEntry> entries = {
      {"big.txt", test::TextData(3 << 20, 7)},
      {"big.bin", test::RandomData(2 << 20, 8)},
      {"after.txt", test::TextData(1000, 9)},
  };
  for (bool solid : {false, true}) {
    WriterOptions options;
    options.quality = kQualityFastest;
    options.solid = solid;
    // Solid runs get 7777-byte pieces. Non-solid runs get 64 << 20 (67108864) bytes, larger than
    // any file here, so each file arrives in a single Write.
    ExpectRoundTrip(dir, options, entries, solid ? "solid" : "non-solid", solid ? 7777 : 64 << 20);
  }
}

TEST(WriterRoundTrip, EncryptedEntriesNeedThePassword) {
  const test::ScratchDir dir;
  const std::vector<MemoryEntry> entries = MixedEntries();
  struct Case {
    int quality;
    bool solid;
  };
  // Three cases: stored data, then normal compression non-solid and solid. Encryption runs over
  // the stored bytes and over the compressed streams of both modes.
  for (const Case c : {Case{kQualityStore, false}, Case{kQualityNormal, false}, Case{kQualityNormal, true}}) {
    WriterOptions options;
    options.quality = c.quality;
    options.solid = c.solid;
    options.password = "secret password";
    ExpectRoundTrip(dir, options, entries, "encrypted q" + std::to_string(c.quality));
  }

  // Second part: a single encrypted entry, read back with the wrong password.
  WriterOptions options;
  options.password = "right";
  const std::string archive = dir / "p.ace";
  ASSERT_EQ(test::WriteArchive(archive, options, {{"a.txt", test::TextData(5000, 10)}}), "");
  ExtractCallbacks callbacks;
  const ArchiveListing listing = ListArchive(archive, callbacks);
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_TRUE(listing.entries[0].IsEncrypted());
  // The packed size of the encrypted entry must be a whole number of 8-byte units; for example
  // 5000 bytes of text must not come out as, say, 1234 packed bytes.
  EXPECT_EQ(listing.entries[0].packedSize % 8, 0u);
  // The wrong password must make extraction fail, and no a.txt may be left behind under that name.
  const ExtractSummary wrong = test::ExtractArchive(archive, dir / "wrong", std::string("wrong"));
  EXPECT_FALSE(wrong.ok());
  EXPECT_FALSE(fs::exists(dir / "wrong/a.txt"));
}

TEST(WriterRoundTrip, ArchiveCommentIsReadBack) {
  const test::ScratchDir dir;
  WriterOptions options;
  // A comment with a CR LF line end must come back byte for byte from the listing.
  options.comment = "Vesk release\r\nbuilt by the packer";
  const std::string archive = dir / "c.ace";
  ASSERT_EQ(test::WriteArchive(archive, options, {{"a.txt", test::TextData(100, 11)}}), "");
  ExtractCallbacks callbacks;
  EXPECT_EQ(ListArchive(archive, callbacks).comment, options.comment);

  // Byte 0xE9 lies outside ASCII, so Create refuses the options. Only the word ASCII is looked for
  // in the message, so its wording may change around it.
  options.comment = "caf\xe9";
  ArchiveWriter writer;
  EXPECT_FALSE(writer.Create(dir / "bad.ace", options));
  EXPECT_NE(writer.Error().find("ASCII"), std::string::npos);
}

// A stored comment of a few bytes may decode to 32 KiB: a listing of many
// such entries keeps each comment as stored, and decodes it only when asked.
TEST(WriterRoundTrip, AListingKeepsCommentsAsStored) {
  const test::ScratchDir dir;
  // A comment of 32767 characters packs to fewer than 200 bytes (asserted next). Decoding every
  // entry's comment in the listing would cost far more memory than keeping the packed bytes.
  const std::vector<uint8_t> packed = test::PackedRepeatingComment(32767);
  ASSERT_LT(packed.size(), 200u);
  const std::string archive = dir / "many.ace";
  // 500 entries, each carrying the same packed comment.
  ASSERT_EQ(test::WriteCommentedArchive(archive, 500, packed), "");
  ExtractCallbacks callbacks;
  const ArchiveListing listing = ListArchive(archive, callbacks);
  ASSERT_EQ(listing.entries.size(), 500u);
  size_t kept = 0;
  // Every entry must hold exactly the stored bytes. Their total is 500 times the packed size,
  // under 100000 bytes, where decoded comments would come to 500 × 32767 = 16383500 bytes.
  for (const Entry& e : listing.entries) {
    EXPECT_TRUE(e.packedComment == packed) << e.name;
    kept += e.packedComment.size();
  }
  EXPECT_EQ(kept, 500 * packed.size());
  std::string text;
  while (text.size() < 32767) text += "ab";
  text.resize(32767);
  // CommentOf decodes on request; only the last entry's comment is decoded here.
  EXPECT_EQ(test::CommentOf(listing.entries.back()), text);
  EXPECT_TRUE(test::ExtractArchive(archive, dir / "x").ok());
}

TEST(WriterRoundTrip, FileCommentsAreReadBackAlsoFromSplitFiles) {
  const test::ScratchDir dir;
  WriterOptions options;
  options.volumeSize = 20000;  // the commented file is split
  const std::vector<MemoryEntry> entries = {
      {"a.txt", test::TextData(100, 12), false, "first file"},
      {"b.bin", test::RandomData(50000, 13), false, std::string(2000, 'x') + "\r\nand more"},
      {"c.txt", test::TextData(100, 14)},
  };
  const std::string archive = dir / "f.ace";
  ASSERT_EQ(test::WriteArchive(archive, options, entries), "");
  ExtractCallbacks callbacks;
  const ArchiveListing listing = ListArchive(archive, callbacks);
  ASSERT_EQ(listing.entries.size(), entries.size());
  // c.txt gives no comment, so this also checks that an entry without one reads back equal to the
  // entry's default comment.
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(test::CommentOf(listing.entries[i]), entries[i].comment);
  ASSERT_TRUE(test::ExtractArchive(archive, dir / "x").ok());
  EXPECT_TRUE(test::ReadTree(dir.path() / "x") == test::Expected(entries));

  // A non-ASCII byte and a text of 40000 characters are both refused by BeginFile. The message
  // must name the file the comment belongs to.
  for (const std::string& bad : {std::string("caf\xe9"), std::string(40000, 'y')}) {
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Create(dir / "bad.ace", WriterOptions{}));
    FileDetails details;
    details.comment = bad;
    EXPECT_FALSE(writer.BeginFile("a.txt", 0, kAttrArchive, details));
    EXPECT_NE(writer.Error().find("comment of a.txt"), std::string::npos) << writer.Error();
  }
  ArchiveWriter writer;
  ASSERT_TRUE(writer.Create(dir / "both.ace", WriterOptions{}));
  FileDetails both;
  both.comment = "text";
  // Giving a plain text comment and an already packed one for the same file is refused.
  both.packedComment = test::PackedRepeatingComment(10);
  EXPECT_FALSE(writer.BeginFile("a.txt", 0, kAttrArchive, both));
}

TEST(WriterRoundTrip, RefusedNamesLeaveNoArchiveBehind) {
  const test::ScratchDir dir;
  const std::string archive = dir / "n.ace";
  {
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Create(archive, WriterOptions{}));
    EXPECT_FALSE(writer.BeginFile("../evil.txt", 0));
    EXPECT_FALSE(writer.Write("x", 1));  // the failure sticks
    EXPECT_FALSE(writer.Close());
    // The failure reported at Close is the refused name itself, not a later error caused by it.
    EXPECT_NE(writer.Error().find(".."), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(archive));
}

// The writer reports its first failure with the engine's error kinds; later
// calls fail because of it and do not replace it.
TEST(WriterFailures, KeepTheFirstFailuresKind) {
  const test::ScratchDir dir;
  struct Case {
    const char* label;
    std::function<void(ArchiveWriter&)> calls;
    ErrorKind expected;
  };
  // ASSERT inside the lambda returns only from the lambda. The case's own calls then run on a
  // writer whose Create failed, which the expected kinds would expose.
  const auto create = [&](ArchiveWriter& w) { ASSERT_TRUE(w.Create(dir / "k.ace", WriterOptions{})) << w.Error(); };
  const Case cases[] = {
      {"nothing failed",
       [&](ArchiveWriter& w) {
         create(w);
         EXPECT_TRUE(w.BeginFile("a.txt", 0) && w.Write("x", 1) && w.EndFile());
       },
       ErrorKind::Ok},
      {"quality out of range",
       [&](ArchiveWriter& w) {
         WriterOptions options;
         // 9 lies outside the accepted quality range, so Create fails before any file is opened.
         options.quality = 9;
         EXPECT_FALSE(w.Create(dir / "q.ace", options));
       },
       ErrorKind::InvalidRequest},
      {"folder missing",
       [&](ArchiveWriter& w) { EXPECT_FALSE(w.Create(dir / "no such folder/a.ace", WriterOptions{})); },
       ErrorKind::OpenForWriting},
      {"escaping name, then more calls",
       [&](ArchiveWriter& w) {
         create(w);
         EXPECT_FALSE(w.BeginFile("../evil.txt", 0));
         // EndFile and Close after the refused name fail as well, but the kind must stay
         // UnsafeName.
         EXPECT_FALSE(w.EndFile());
         EXPECT_FALSE(w.Close());
       },
       ErrorKind::UnsafeName},
      {"data outside a file",
       [&](ArchiveWriter& w) {
         create(w);
         EXPECT_FALSE(w.Write("x", 1));
       },
       ErrorKind::InvalidRequest},
  };
  // Each case gets a fresh writer, so a kind never carries over from an earlier case.
  for (const Case& c : cases) {
    ArchiveWriter writer;
    c.calls(writer);
    EXPECT_EQ(writer.FailureKind(), c.expected) << c.label << ": " << writer.Error();
    // Error text is empty exactly when the kind is Ok, in both directions.
    EXPECT_EQ(writer.Error().empty(), c.expected == ErrorKind::Ok) << c.label;
  }
}

}  // namespace
}  // namespace vesk::ace
