// Files written as streams by their UTF-8 names: new and unique names, 64-bit seeks,
// truncation and the move that replaces; links refused where a name must still be the
// file seen before; the local time and the processor count.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/readable_file.h"
#include "platform/writable_file.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own private folder under the temp root, removed in TearDown.
class WritableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = platform::MakePrivateFolder(platform::TempRoot(), "vesk_wf_");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(platform::PathFromUtf8(root_), ignored);
  }
  std::string Child(const std::string& name) const { return root_ + "/" + name; }
  std::string Read(const std::string& path) const {
    std::ifstream in(platform::PathFromUtf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string root_;
};

TEST_F(WritableFileTest, UniqueNamesKeepTheirSuffixAndNeverMeetAnExistingFile) {
  // "XXXXXX" marks where the unique part goes; the 5 passed below is the length of the ".part"
  // suffix that must survive.
  std::string first = Child("a-XXXXXX.part");
  std::string second = first;
  std::string why;
  // The chosen name is written back into the string, so first and second end up as the real file
  // names.
  std::FILE* a = platform::CreateUniqueFile(first, 5, why);
  ASSERT_NE(a, nullptr) << why;
  std::FILE* b = platform::CreateUniqueFile(second, 5, why);
  ASSERT_NE(b, nullptr) << why;
  EXPECT_NE(first, second);
  EXPECT_EQ(first.find("XXXXXX"), std::string::npos);
  // The last five characters are still ".part" after the placeholder was replaced.
  EXPECT_EQ(first.substr(first.size() - 5), ".part");
  EXPECT_EQ(std::fclose(a), 0);
  EXPECT_EQ(std::fclose(b), 0);
  EXPECT_TRUE(fs::is_regular_file(platform::PathFromUtf8(first)));

  EXPECT_EQ(platform::CreateNewFile(first, why), nullptr);  // the name is taken
  EXPECT_FALSE(why.empty());
  std::string noPlaceholder = Child("plain.part");
  // A name without the placeholder is refused with a null result.
  EXPECT_EQ(platform::CreateUniqueFile(noPlaceholder, 5, why), nullptr);
}

TEST_F(WritableFileTest, SeeksPastFourGibibytesAndTruncates) {
  std::string why;
  std::FILE* file = platform::CreateNewFile(Child("big"), why);
  ASSERT_NE(file, nullptr) << why;
  const uint64_t far = (uint64_t(1) << 32) + 7;  // beyond a 32-bit long
  ASSERT_TRUE(platform::SeekTo(file, far));
  ASSERT_EQ(std::fputc('z', file), 'z');
  // C stdio needs a seek or flush between a write and a following read on the same stream, so the
  // position is set again before fgetc.
  ASSERT_TRUE(platform::SeekTo(file, far));
  EXPECT_EQ(std::fgetc(file), 'z');
  // Flushes the stream before the file's size is changed under it.
  ASSERT_EQ(std::fflush(file), 0);
  ASSERT_TRUE(platform::TruncateTo(file, 3));
  EXPECT_EQ(std::fclose(file), 0);
  // After writing at 2^32+7 the file was 2^32+8 bytes; truncation leaves 3.
  EXPECT_EQ(fs::file_size(platform::PathFromUtf8(Child("big"))), 3u);
}

TEST_F(WritableFileTest, MoveReplacesAnExistingFileAndFailsFromAMissingOne) {
  ASSERT_TRUE(platform::ReplaceFileContents(Child("old"), "old"));
  ASSERT_TRUE(platform::ReplaceFileContents(Child("new"), "new"));
  std::string why;
  // The move replaces an existing destination; the source name is gone afterwards.
  ASSERT_TRUE(platform::MoveReplacing(Child("new"), Child("old"), why)) << why;
  EXPECT_EQ(Read(Child("old")), "new");
  EXPECT_FALSE(fs::exists(platform::PathFromUtf8(Child("new"))));
  // A second move fails because the source no longer exists, and the destination keeps its
  // contents.
  EXPECT_FALSE(platform::MoveReplacing(Child("new"), Child("old"), why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(Read(Child("old")), "new");
}

TEST_F(WritableFileTest, ReadableFileRefusesALinkOnlyWhenAsked) {
  ASSERT_TRUE(platform::ReplaceFileContents(Child("target"), "data"));
  std::error_code ec;
  fs::create_symlink(platform::PathFromUtf8(Child("target")), platform::PathFromUtf8(Child("link")), ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  platform::ReadableFile file;
  std::string why;
  // By default a link is followed; Links::Refuse fails on the link but still opens a plain file.
  EXPECT_EQ(file.Open(Child("link"), why), platform::ReadableFile::Opened::Yes) << why;
  EXPECT_EQ(file.Open(Child("link"), why, platform::ReadableFile::Links::Refuse),
            platform::ReadableFile::Opened::Failed);
  EXPECT_EQ(file.Open(Child("target"), why, platform::ReadableFile::Links::Refuse),
            platform::ReadableFile::Opened::Yes)
      << why;
}

TEST(ClockAndProcessorsTest, LocalTimeAndProcessorCountAreSane) {
  std::tm local{};
  ASSERT_TRUE(platform::LocalTime(std::time_t(961070400), local));  // 2000-06-15 12:00 UTC
  EXPECT_EQ(local.tm_year, 100);  // the same year in every time zone
  // tm_mon counts from zero, so 5 is the sixth month.
  EXPECT_EQ(local.tm_mon, 5);
  // At least one processor must be reported.
  EXPECT_GE(platform::UsableProcessorCount(), 1u);
}

}  // namespace
