// Headers with 64-bit sizes: chosen before the data from the size the caller
// expects, kept by every piece of a split file, read back by the engine. The
// data here are small; the real 5 GiB round trip is large_file_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>

#include "ace/extract.h"
#include "ace/format.h"
#include "round_trip_support.h"

namespace vesk::ace {
namespace {

namespace fs = std::filesystem;
// One gibibyte, 2^30 bytes; multiples of it give sizes past the 32-bit range, e.g. 5 * kGiB =
// 5,368,709,120.
constexpr uint64_t kGiB = uint64_t{1} << 30;
// A fixed timestamp for every entry, so the written headers do not depend on the clock.
constexpr uint32_t kTime = 0x58B163C5;

// Declares the size the caller expects before any data is written, then writes the whole buffer in
// one call; && stops at the first failing step, and the caller reports writer.Error() for it.
bool WriteFile(ArchiveWriter& writer, const std::string& name, const std::vector<uint8_t>& data,
               std::optional<uint64_t> expectedSize) {
  FileDetails details;
  details.expectedSize = expectedSize;
  return writer.BeginFile(name, kTime, kAttrArchive, details) && writer.Write(data.data(), data.size()) &&
         writer.EndFile();
}

// Drops the first header of the volume, which the comment marks as the main header, so only the
// entry headers are left.
std::vector<test::RawHeader> FileHeaders(const std::string& volume) {
  std::vector<test::RawHeader> headers = test::ReadRawHeaders(volume);
  headers.erase(headers.begin());  // the main header
  return headers;
}

// Width follows the declared size, not the data: every case writes the same 5000 bytes.
// kWideHeaderFileSize - 1 stays narrow and kWideHeaderFileSize itself is wide, so the bound is
// inclusive. No declared size gives a narrow header.
TEST(WideHeaders, AreChosenFromTheExpectedSizeInStoredAndCompressedMode) {
  struct Case {
    std::optional<uint64_t> expected;
    bool wide;
  };
  const Case cases[] = {
      {std::nullopt, false},
      {kWideHeaderFileSize - 1, false},
      {kWideHeaderFileSize, true},
      {6 * kGiB, true},
  };
  const std::vector<uint8_t> data = test::TextData(5000, 7);
  for (const int quality : {kQualityStore, kQualityNormal}) {
    for (const Case& c : cases) {
      // value_or(0) prints 0 for the case with no declared size.
      SCOPED_TRACE("quality " + std::to_string(quality) + ", expected " + std::to_string(c.expected.value_or(0)));
      // A fresh folder for each case, so no archive from an earlier case is read back.
      const test::ScratchDir dir;
      WriterOptions options;
      options.quality = quality;
      ArchiveWriter writer;
      ASSERT_TRUE(writer.Create(dir / "w.ace", options));
      ASSERT_TRUE(WriteFile(writer, "a.txt", data, c.expected)) << writer.Error();
      ASSERT_TRUE(writer.Close()) << writer.Error();

      const std::vector<test::RawHeader> headers = FileHeaders(dir / "w.ace");
      ASSERT_EQ(headers.size(), 1u);
      EXPECT_EQ(headers[0].type, c.wide ? kFileHeader64Type : kFileHeaderType);
      EXPECT_EQ(static_cast<bool>(headers[0].flags & kFlag64Bit), c.wide);
      // The header records the bytes actually written, 5000, even when 6 GiB was declared.
      EXPECT_EQ(headers[0].originalSize, data.size());
      // Extracting proves the reader accepts both header types it was given.
      ASSERT_TRUE(test::ExtractArchive(dir / "w.ace", dir / "x").ok());
      EXPECT_EQ(test::ReadFile(dir / "x/a.txt"), data);
    }
  }
}

// An empty first character means no password, so the loop runs once plain and once encrypted.
// Store quality keeps random data at full size, so 4096-byte volumes split the 20000-byte file
// into more than four pieces and the 9000-byte file into more than one.
TEST(WideHeaders, EveryPieceOfASplitFileKeepsItsWidth) {
  for (const char* password : {"", "pw"}) {
    SCOPED_TRACE(*password ? "encrypted" : "plain");
    const test::ScratchDir dir;
    WriterOptions options;
    options.quality = kQualityStore;
    options.volumeSize = 4096;
    options.password = password;
    const std::vector<uint8_t> wide = test::RandomData(20000, 8);
    const std::vector<uint8_t> narrow = test::RandomData(9000, 9);
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Create(dir / "v.ace", options));
    // 5 GiB is declared while only 20000 bytes follow, so the width comes from the declaration
    // alone.
    ASSERT_TRUE(WriteFile(writer, "wide.bin", wide, 5 * kGiB)) << writer.Error();
    ASSERT_TRUE(WriteFile(writer, "narrow.bin", narrow, narrow.size())) << writer.Error();
    ASSERT_TRUE(writer.Close()) << writer.Error();
    ASSERT_GT(writer.Volumes().size(), 5u);

    size_t widePieces = 0, narrowPieces = 0;
    for (const std::string& volume : writer.Volumes()) {
      // Every piece in every volume is checked: the header type tells which file it belongs to,
      // its flag must agree, and originalSize is the whole file's size, not the piece's.
      for (const test::RawHeader& h : FileHeaders(volume)) {
        const bool isWide = h.type == kFileHeader64Type;
        EXPECT_EQ(static_cast<bool>(h.flags & kFlag64Bit), isWide) << volume;
        EXPECT_EQ(h.originalSize, isWide ? wide.size() : narrow.size()) << volume;
        // The conditional picks which counter to increment.
        ++(isWide ? widePieces : narrowPieces);
      }
    }
    EXPECT_GT(widePieces, 4u);
    EXPECT_GT(narrowPieces, 1u);
    const ExtractSummary summary =
        test::ExtractArchive(dir / "v.ace", dir / "x", *password ? std::optional<std::string>(password) : std::nullopt);
    ASSERT_TRUE(summary.ok()) << summary.fatalMessage;
    EXPECT_EQ(test::ReadFile(dir / "x/wide.bin"), wide);
    EXPECT_EQ(test::ReadFile(dir / "x/narrow.bin"), narrow);
  }
}

// An entry copied from another archive keeps 64-bit fields when its sizes
// need them, even if the header it came from is not at hand.
TEST(WideHeaders, CopiedEntriesOfFourGibibytesOrMoreStayWide) {
  const test::ScratchDir dir;
  ArchiveWriter writer;
  ASSERT_TRUE(writer.Create(dir / "c.ace", WriterOptions{}));
  // Only 8 packed bytes follow, written raw as the copied data, while the header claims 5 GiB
  // unpacked.
  FileHeader big;
  big.name = "big.img";
  big.originalSize = 5 * kGiB;
  big.packedSize = 8;
  big.method = static_cast<uint8_t>(Method::Lz77);
  // 4 GiB - 1 = 4,294,967,295 is the largest size that fits 32 bits, so this copy must stay narrow
  // while the 5 GiB one goes wide.
  FileHeader small = big;
  small.name = "small.img";
  small.originalSize = 4 * kGiB - 1;
  for (const FileHeader& h : {big, small}) {
    // Exactly packedSize bytes are written after BeginCopiedFile.
    ASSERT_TRUE(writer.BeginCopiedFile(h) && writer.Write("12345678", 8) && writer.EndFile()) << writer.Error();
  }
  ASSERT_TRUE(writer.Close()) << writer.Error();
  const std::vector<test::RawHeader> headers = FileHeaders(dir / "c.ace");
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0].type, kFileHeader64Type);
  EXPECT_EQ(headers[0].originalSize, 5 * kGiB);
  EXPECT_EQ(headers[1].type, kFileHeaderType);
  EXPECT_EQ(headers[1].originalSize, 4 * kGiB - 1);
}

}  // namespace
}  // namespace vesk::ace
