// A file of more than 4 GiB: 64-bit size fields written and read back across
// volumes, the data streamed through with bounded memory. The input is a
// sparse file and the output is checked as it is decoded, so the test never
// holds the data in memory or on disk twice.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "ace/archive.h"
#include "ace/crc.h"
#include "ace/decoder.h"
#include "ace/writer/disk_source.h"
#include "round_trip_support.h"

namespace vesk::ace {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr uint64_t kFileSize = 5 * kGiB + 4321;

// The non-zero stretches of the sparse file, in order: at the start, across
// the 4 GiB mark (where 32-bit arithmetic would wrap) and at the very end.
struct Stretch {
  uint64_t offset;
  std::vector<uint8_t> bytes;
};

std::vector<Stretch> Stretches() {
  return {
      {0, test::TextData(100000, 1)},
      {4 * kGiB - 1500, test::RandomData(3000, 2)},
      {4 * kGiB + kGiB / 2, test::BinaryData(50000, 3)},
      {kFileSize - 999, test::RandomData(999, 4)},
  };
}

void MakeSparseFile(const fs::path& path, const std::vector<Stretch>& stretches) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kFileSize)), 0);
  for (const Stretch& s : stretches) {
    ASSERT_EQ(::pwrite(fd, s.bytes.data(), s.bytes.size(), static_cast<off_t>(s.offset)),
              static_cast<ssize_t>(s.bytes.size()));
  }
  ASSERT_EQ(::close(fd), 0);
}

// Compares decoded output with the sparse file's contents as it arrives.
class ExpectedContents {
 public:
  explicit ExpectedContents(std::vector<Stretch> stretches) : stretches_(std::move(stretches)) {}

  // False at the first byte that differs.
  bool Check(const uint8_t* data, size_t size) {
    while (size > 0) {
      const Stretch* s = StretchAt(position_);
      size_t n;
      if (s) {
        const uint64_t inside = position_ - s->offset;
        n = static_cast<size_t>(std::min<uint64_t>(size, s->bytes.size() - inside));
        if (std::memcmp(data, s->bytes.data() + inside, n) != 0) return false;
      } else {
        n = static_cast<size_t>(std::min<uint64_t>({size, NextStretchStart() - position_, zeros_.size()}));
        if (std::memcmp(data, zeros_.data(), n) != 0) return false;
      }
      data += n;
      size -= n;
      position_ += n;
    }
    return true;
  }
  uint64_t position() const { return position_; }

 private:
  const Stretch* StretchAt(uint64_t pos) const {
    for (const Stretch& s : stretches_) {
      if (pos >= s.offset && pos < s.offset + s.bytes.size()) return &s;
    }
    return nullptr;
  }
  uint64_t NextStretchStart() const {
    for (const Stretch& s : stretches_) {
      if (s.offset > position_) return s.offset;
    }
    return kFileSize;
  }

  std::vector<Stretch> stretches_;
  std::vector<uint8_t> zeros_ = std::vector<uint8_t>(1 << 20, 0);
  uint64_t position_ = 0;
};

// The CRC of the whole file without reading it: zero runs in O(log n).
uint32_t ExpectedCrc(const std::vector<Stretch>& stretches) {
  uint32_t crc = kCrcInit;
  uint64_t position = 0;
  for (const Stretch& s : stretches) {
    crc = Crc32Shift(crc, s.offset - position);
    crc = UpdateCrc32(crc, s.bytes.data(), s.bytes.size());
    position = s.offset + s.bytes.size();
  }
  return Crc32Shift(crc, kFileSize - position);
}

long PeakMemoryMiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

TEST(LargeFile, FiveGibibytesRoundTripCompressedAcrossVolumes) {
  const test::ScratchDir dir;
  const fs::path input = dir.path() / "disc.img";
  MakeSparseFile(input, Stretches());
  const DiskWalk walk = WalkDiskInputs({input});
  ASSERT_EQ(walk.entries.size(), 1u);

  WriterOptions options;
  options.quality = kQualityFastest;
  options.volumeSize = 2 << 20;
  options.time = 0x58B163C5;
  ArchiveWriter writer;
  ASSERT_TRUE(writer.Create(dir / "disc.ace", options));
  std::string message;
  ASSERT_EQ(AddDiskEntry(writer, walk.entries.front(), std::nullopt, &message), AddResult::Added) << message;
  ASSERT_TRUE(writer.Close()) << writer.Error();
  fs::remove(input);
  ASSERT_GT(writer.Volumes().size(), 2u);

  // Every piece has a 64-bit header carrying the whole size.
  for (const std::string& volume : writer.Volumes()) {
    const std::vector<test::RawHeader> headers = test::ReadRawHeaders(volume);
    ASSERT_EQ(headers.size(), 2u) << volume;
    EXPECT_EQ(headers[1].type, kFileHeader64Type) << volume;
    EXPECT_TRUE(headers[1].flags & kFlag64Bit) << volume;
    EXPECT_EQ(headers[1].originalSize, kFileSize) << volume;
  }

  ArchiveReader reader(dir / "disc.ace");
  reader.Open();
  Entry entry;
  ASSERT_TRUE(reader.Next(entry));
  EXPECT_EQ(entry.originalSize, kFileSize);
  EXPECT_EQ(entry.method, static_cast<uint8_t>(Method::Lz77));
  Decoder decoder;
  decoder.StartFile(reader.PackedData(), entry.method, entry.dictionaryBits, entry.originalSize, false);
  ExpectedContents expected(Stretches());
  std::vector<uint8_t> buffer(1 << 20);
  for (size_t n; (n = decoder.Read(buffer.data(), buffer.size())) > 0;) {
    ASSERT_TRUE(expected.Check(buffer.data(), n)) << "first difference near byte " << expected.position();
  }
  reader.SkipData();
  EXPECT_EQ(expected.position(), kFileSize);
  EXPECT_EQ(reader.finalCrc(), ExpectedCrc(Stretches()));
  EXPECT_FALSE(reader.Next(entry));

  std::printf("peak memory: %ld MiB\n", PeakMemoryMiB());
  RecordProperty("peak_memory_mib", static_cast<int>(PeakMemoryMiB()));
}

}  // namespace
}  // namespace vesk::ace
