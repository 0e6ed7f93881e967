/*
 * Tests ReplaceFileContents and MakePrivateFolder, each test inside a throwaway folder made in
 * SetUp. A test writes through the function under test, reads the file back with a plain binary
 * stream and counts the folder's entries to show that no temporary was left. The permission checks
 * are compiled only outside Windows.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string made = platform::MakePrivateFolder(platform::TempRoot(), "vesk_platform_");
    ASSERT_FALSE(made.empty());
    // folder_ keeps the native path, and Child converts back to UTF-8 for the platform calls.
    folder_ = platform::PathFromUtf8(made);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string Child(const std::string& name) const { return platform::Utf8FromPath(folder_ / name); }

  static std::string ReadWhole(const std::string& path) {
    std::ifstream in(platform::PathFromUtf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  size_t EntryCount() const { return size_t(std::distance(fs::directory_iterator(folder_), fs::directory_iterator())); }

  fs::path folder_;
};

TEST_F(FilesTest, ReplaceFileContentsWritesNewAndReplacesOldLeavingNoTemporary) {
  const std::string path = Child("settings.ini");
  ASSERT_TRUE(platform::ReplaceFileContents(path, "first"));
  EXPECT_EQ(ReadWhole(path), "first");
  // The explicit length of 18 keeps the embedded zero byte; building from the bare literal would
  // stop at it.
  ASSERT_TRUE(platform::ReplaceFileContents(path, std::string("second\0with a zero", 18)));
  EXPECT_EQ(ReadWhole(path), std::string("second\0with a zero", 18));
  // An empty string still replaces the file, leaving it zero bytes long.
  ASSERT_TRUE(platform::ReplaceFileContents(path, ""));
  EXPECT_EQ(ReadWhole(path), "");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(FilesTest, ReplaceFileContentsFailsInAMissingFolderAndLeavesNothing) {
  EXPECT_FALSE(platform::ReplaceFileContents(Child("missing/settings.ini"), "text"));
  // A failed write also leaves nothing in the parent folder.
  EXPECT_EQ(EntryCount(), 0u);
}

#ifndef _WIN32
TEST_F(FilesTest, ReplaceFileContentsKeepsTheOldFilesPermissions) {
  const std::string path = Child("script");
  ASSERT_TRUE(platform::ReplaceFileContents(path, "one"));
  // owner_all plus group_read is octal 0740; the second write must carry these bits over rather
  // than use new defaults.
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read);
  ASSERT_TRUE(platform::ReplaceFileContents(path, "two"));
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_all | fs::perms::group_read);
}
#endif

TEST_F(FilesTest, PrivateFoldersAreNewEachTimeAndForTheUserOnly) {
  const std::string parent = platform::Utf8FromPath(folder_);
  const std::string a = platform::MakePrivateFolder(parent, "work_");
  const std::string b = platform::MakePrivateFolder(parent, "work_");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  EXPECT_TRUE(fs::is_directory(platform::PathFromUtf8(a)));
  EXPECT_EQ(platform::PathFromUtf8(a).parent_path(), folder_);
  // rfind starting at position 0 can only match at the start, so this checks the "work_" prefix.
  EXPECT_EQ(platform::Utf8FromPath(platform::PathFromUtf8(a).filename()).rfind("work_", 0), 0u);
#ifndef _WIN32
  EXPECT_EQ(fs::status(a).permissions(), fs::perms::owner_all);
#endif
  // A missing parent gives an empty string instead of being created.
  EXPECT_TRUE(platform::MakePrivateFolder(Child("missing"), "work_").empty());
}

}  // namespace
