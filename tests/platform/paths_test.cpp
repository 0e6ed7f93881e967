#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

// UTF-8 inside, the system's own names outside: a name with letters beyond ASCII must
// reach the file system as those letters, not as its bytes read in some code page.
// (Joining a std::string to a path reads it in the ANSI code page on Windows: every
// part goes through PathFromUtf8.)
TEST(PathsTest, Utf8NamesSurviveTheRoundTripThroughTheFileSystem) {
  const std::string name =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x98\x85";  // "Grüße ★"
  EXPECT_EQ(platform::Utf8FromPath(platform::PathFromUtf8(name)), name);

  const std::string folder = platform::MakePrivateFolder(platform::TempRoot(), "vesk_paths_");
  ASSERT_FALSE(folder.empty());
  ASSERT_TRUE(platform::ReplaceFileContents(
      platform::Utf8FromPath(platform::PathFromUtf8(folder) / platform::PathFromUtf8(name)), "x"));
  std::string listed;
  for (const auto& entry : fs::directory_iterator(platform::PathFromUtf8(folder)))
    listed = platform::Utf8FromPath(entry.path().filename());
  EXPECT_EQ(listed, name);
  fs::remove_all(platform::PathFromUtf8(folder));
}

TEST(PathsTest, TheProgramAndTheUsersFoldersAreKnown) {
  const fs::path exe = platform::PathFromUtf8(platform::ExecutablePath());
  EXPECT_TRUE(fs::is_regular_file(exe)) << platform::ExecutablePath();
  EXPECT_NE(platform::Utf8FromPath(exe.filename()).find("platform_test"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(platform::PathFromUtf8(platform::TempRoot()))) << platform::TempRoot();
  EXPECT_FALSE(platform::UserFolder().empty());
}

#ifndef _WIN32
TEST(PathsTest, TempRootFollowsTmpdirOnlyWhenItIsAFolder) {
  const char* saved = std::getenv("TMPDIR");
  const std::string old = saved ? saved : "";
  const std::string folder = platform::MakePrivateFolder("/tmp", "vesk_tmpdir_");
  ASSERT_FALSE(folder.empty());
  platform::SetEnvironment("TMPDIR", folder);
  EXPECT_EQ(platform::TempRoot(), folder);
  platform::SetEnvironment("TMPDIR", folder + "/missing");
  EXPECT_EQ(platform::TempRoot(), "/tmp");
  if (saved) platform::SetEnvironment("TMPDIR", old);
  else platform::UnsetEnvironment("TMPDIR");
  fs::remove_all(folder);
}
#endif

TEST(ProcessTest, EnvironmentChangesAreSeenByTheCLibrary) {
  platform::SetEnvironment("VESK_PLATFORM_TEST", "on");
  ASSERT_NE(std::getenv("VESK_PLATFORM_TEST"), nullptr);
  EXPECT_STREQ(std::getenv("VESK_PLATFORM_TEST"), "on");
  platform::UnsetEnvironment("VESK_PLATFORM_TEST");
  const char* after = std::getenv("VESK_PLATFORM_TEST");
  EXPECT_TRUE(after == nullptr || *after == '\0');
  EXPECT_GT(platform::ProcessId(), 0);
}

}  // namespace
