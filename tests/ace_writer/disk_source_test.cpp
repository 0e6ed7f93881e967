// Adding files from disk: what is read is held against what the walk saw.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ace/writer/disk_source.h"
#include "round_trip_support.h"

namespace vesk::ace {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::vector<uint8_t>& data) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

TEST(DiskSource, AFileWhoseSizeChangesWhileItIsReadIsReported) {
  // The data callback runs between two reads: changing the file there is a
  // change in the middle of reading it, at a known moment.
  struct Case {
    const char* what;
    uint64_t cutTo;  // the size after the first chunk was read
    bool grow;       // appended to instead
    AddResult result;
  };
  constexpr uint64_t kSize = 700000;  // several chunks
  const Case cases[] = {
      {"untouched", kSize, false, AddResult::Added},
      {"cut mid-read", 1000, false, AddResult::Changed},
      {"cut to nothing", 0, false, AddResult::Changed},
      {"grown mid-read", kSize, true, AddResult::Changed},
  };
  for (const Case& c : cases) {
    const test::ScratchDir dir;
    const fs::path file = dir.path() / "input.bin";
    WriteFile(file, test::RandomData(kSize, 110));
    const DiskWalk walk = WalkDiskInputs({file});
    ASSERT_EQ(walk.entries.size(), 1u);

    ArchiveWriter writer;
    ASSERT_TRUE(writer.Create(dir / "a.ace", WriterOptions{}));
    bool changed = false;
    std::string message;
    const AddResult r = AddDiskEntry(writer, walk.entries.front(), std::nullopt, &message, [&](uint64_t) {
      if (changed) return;
      changed = true;
      if (c.grow) std::ofstream(file, std::ios::binary | std::ios::app) << "more";
      else fs::resize_file(file, c.cutTo);
    });
    EXPECT_EQ(r, c.result) << c.what << ": " << message;
    if (c.result == AddResult::Changed) {
      EXPECT_NE(message.find("input.bin: changed while it was read"), std::string::npos) << message;
    }
    // Whatever was read is stored whole: the archive itself stays sound.
    ASSERT_TRUE(writer.Close()) << writer.Error();
    EXPECT_TRUE(test::ExtractArchive(dir / "a.ace", dir / "out").ok()) << c.what;
  }
}

}  // namespace
}  // namespace vesk::ace
