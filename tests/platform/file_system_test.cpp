// Names asked about, folders made, files read at an offset and files staged under a
// temporary name: the engine's view of the file system.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/readable_file.h"
#include "platform/staged_file.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a new private folder under the temp root and loses it in TearDown, so entry
// counts in a test start at zero.
class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty result means the folder could not be made, and the ASSERT then stops the test
    // before any step uses root_.
    root_ = platform::MakePrivateFolder(platform::TempRoot(), "vesk_fs_");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    // Gives the owner full rights on the folder before removing it; both calls take an error_code,
    // so cleanup never throws and its errors are ignored.
    fs::permissions(platform::PathFromUtf8(root_), fs::perms::owner_all, ignored);
    fs::remove_all(platform::PathFromUtf8(root_), ignored);
  }
  // Names are joined in UTF-8 with a forward slash and go through PathFromUtf8 wherever
  // std::filesystem needs them.
  std::string Child(const std::string& name) const { return root_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    // A failed ASSERT inside this void helper returns only from the helper, not from the calling
    // test.
    ASSERT_TRUE(platform::ReplaceFileContents(Child(name), bytes));
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(platform::PathFromUtf8(Child(name)), std::ios::binary);
    // An unopenable file reads as an empty string, because the stream yields no characters.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  size_t EntryCount() const {
    const fs::path root = platform::PathFromUtf8(root_);
    // Counts only the folder's direct entries; tests use it to show that no temporary was left
    // beside a file.
    return size_t(std::distance(fs::directory_iterator(root), fs::directory_iterator()));
  }

  std::string root_;
};

TEST_F(FileSystemTest, KindOfTellsFilesFoldersAndLinksApart) {
  Write("file", "x");
  std::string why;
  ASSERT_EQ(platform::MakeFolder(Child("folder"), why), platform::MakeFolderResult::Made);
  EXPECT_EQ(platform::KindOf(Child("file")), platform::FileKind::File);
  EXPECT_EQ(platform::KindOf(Child("folder")), platform::FileKind::Directory);
  EXPECT_EQ(platform::KindOf(Child("nothing")), platform::FileKind::Missing);
  // A missing parent folder is reported as Missing too, not as some other failure.
  EXPECT_EQ(platform::KindOf(Child("nothing/below")), platform::FileKind::Missing);
  std::error_code ec;
  // Making a link can fail where the platform does not allow it, so the Link check runs only when
  // creation succeeded.
  fs::create_directory_symlink(platform::PathFromUtf8(Child("folder")), platform::PathFromUtf8(Child("link")), ec);
  if (!ec) {  // not followed to the folder
    EXPECT_EQ(platform::KindOf(Child("link")), platform::FileKind::Link);
  }
}

TEST_F(FileSystemTest, MakeFolderSaysWhetherItMadeTheFolder) {
  std::string why;
  EXPECT_EQ(platform::MakeFolder(Child("a"), why), platform::MakeFolderResult::Made);
  EXPECT_EQ(platform::MakeFolder(Child("a"), why), platform::MakeFolderResult::NameTaken);
  Write("file", "x");
  // A regular file under the name also counts as NameTaken, not only an existing folder.
  EXPECT_EQ(platform::MakeFolder(Child("file"), why), platform::MakeFolderResult::NameTaken);
  // A missing parent is Failed rather than NameTaken, and the reason is written to why.
  EXPECT_EQ(platform::MakeFolder(Child("missing/b"), why), platform::MakeFolderResult::Failed);
  EXPECT_FALSE(why.empty());
}

TEST_F(FileSystemTest, ReadableFileReadsAtAnyOffsetAndStopsAtTheEnd) {
  Write("data", "0123456789");
  platform::ReadableFile file;
  std::string why;
  ASSERT_EQ(file.Open(Child("data"), why), platform::ReadableFile::Opened::Yes) << why;
  EXPECT_EQ(file.size(), 10u);
  uint8_t buffer[8] = {};
  // done starts at 99, so a read that left it unchanged would show up in the checks.
  size_t done = 99;
  ASSERT_TRUE(file.ReadAt(3, buffer, 4, done, why));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), done), "3456");
  // Eight bytes asked for at offset 7 of a 10-byte file give 3, "789": the read stops at the end
  // and still returns true.
  ASSERT_TRUE(file.ReadAt(7, buffer, 8, done, why));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), done), "789");
  // An offset equal to the size, and one at 2^40 far past it, both succeed with zero bytes instead
  // of failing.
  ASSERT_TRUE(file.ReadAt(10, buffer, 8, done, why));
  EXPECT_EQ(done, 0u);
  ASSERT_TRUE(file.ReadAt(uint64_t(1) << 40, buffer, 8, done, why));
  EXPECT_EQ(done, 0u);
}

TEST_F(FileSystemTest, ReadableFileTellsMissingFromUnopenable) {
  platform::ReadableFile file;
  std::string why;
  EXPECT_EQ(file.Open(Child("missing"), why), platform::ReadableFile::Opened::Missing);
  EXPECT_EQ(file.Open(Child("missing/below"), why), platform::ReadableFile::Opened::Missing);
  ASSERT_EQ(platform::MakeFolder(Child("folder"), why), platform::MakeFolderResult::Made);
  // A folder exists but is not Missing; it is Failed, with the reason given in the next check.
  EXPECT_EQ(file.Open(Child("folder"), why), platform::ReadableFile::Opened::Failed);
  EXPECT_EQ(why, "not a regular file");
}

TEST_F(FileSystemTest, StagedFileAppearsUnderItsNameOnlyWhenCommitted) {
  Write("target", "old");
  platform::StagedFile file;
  std::string why;
  ASSERT_TRUE(file.Create(Child("target"), why)) << why;
  // The temporary is expected to sit in the target's own folder, next to the name it will take.
  EXPECT_EQ(platform::PathFromUtf8(file.tempPath()).parent_path(), platform::PathFromUtf8(root_));
  const std::string bytes = "new contents";
  EXPECT_EQ(file.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  // Written bytes stay under the temporary name; the target keeps its old contents until Commit.
  EXPECT_EQ(Read("target"), "old");
  const std::time_t when = 946684800;  // 2000-01-01
  ASSERT_TRUE(file.Commit(Child("target"), 0644, when, why)) << why;
  EXPECT_EQ(Read("target"), bytes);
  // A single entry shows that the temporary name is gone once the commit is done.
  EXPECT_EQ(EntryCount(), 1u);
  const auto written = fs::last_write_time(platform::PathFromUtf8(Child("target")));
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(written).time_since_epoch());
  EXPECT_EQ(seconds.count(), when);
}

TEST_F(FileSystemTest, StagedFileWithoutWriteBitIsReadOnly) {
  platform::StagedFile file;
  std::string why;
  ASSERT_TRUE(file.Create(Child("locked"), why)) << why;
  // With 0444 (octal) nobody has the write bit, so the committed file is expected to lack
  // owner_write.
  ASSERT_TRUE(file.Commit(Child("locked"), 0444, std::time_t(-1), why)) << why;
  const fs::perms perms = fs::status(platform::PathFromUtf8(Child("locked"))).permissions();
  EXPECT_EQ(perms & fs::perms::owner_write, fs::perms::none);
}

TEST_F(FileSystemTest, DroppedOrFailedStagedFilesLeaveNothing) {
  std::string why;
  {
    platform::StagedFile dropped;
    // The staged file goes out of scope here without a commit; the test expects it to leave
    // nothing behind.
    ASSERT_TRUE(dropped.Create(Child("a"), why));
  }
  platform::StagedFile discarded;
  ASSERT_TRUE(discarded.Create(Child("b"), why));
  discarded.Discard();
  // Zero entries shows that both the destructor and Discard removed their temporaries.
  EXPECT_EQ(EntryCount(), 0u);

  platform::StagedFile nowhere;
  EXPECT_FALSE(nowhere.Create(Child("missing/c"), why));
  EXPECT_FALSE(why.empty());

  ASSERT_EQ(platform::MakeFolder(Child("folder"), why), platform::MakeFolderResult::Made);
  platform::StagedFile blocked;
  ASSERT_TRUE(blocked.Create(Child("d"), why));
  // Committing onto a folder's name fails; after Discard only that folder is left, hence the count
  // of 1.
  EXPECT_FALSE(blocked.Commit(Child("folder"), 0644, std::time_t(-1), why));  // a folder has the name
  blocked.Discard();
  EXPECT_EQ(EntryCount(), 1u);
}

}  // namespace
