// The private work folder: where it is made, who may enter it, and its removal.
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "installer_fixture.h"

namespace installer_test {
namespace {

class WorkFolderTest : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    const char* old = std::getenv("TMPDIR");
    savedTmpdir = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
  }
  void TearDown() override {
    if (savedTmpdir) setenv("TMPDIR", savedTmpdir->c_str(), 1);
    else unsetenv("TMPDIR");
    InstallerTest::TearDown();
  }
  std::optional<std::string> savedTmpdir;
};

TEST_F(WorkFolderTest, IsAFreshPrivateFolderInTheTemporaryFolder) {
  setenv("TMPDIR", scratch.c_str(), 1);
  CancelInstall = true;
  SetupLibraries();
  const std::string first = WorkDir;
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(fs::path(first).parent_path(), fs::path(scratch));
  EXPECT_NE(first.back(), '/');
  struct stat info {};
  ASSERT_EQ(stat(first.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_FALSE(CancelInstall);
  EXPECT_TRUE(UnAceBound());
  EXPECT_TRUE(Shown().empty()) << "the engine binds and initialises without a box";

  const std::string second = MakeWorkDir(scratch);
  EXPECT_NE(second, first);
  EXPECT_TRUE(fs::is_directory(second));
}

TEST_F(WorkFolderTest, TemporaryFolderFallsBackWhenTmpdirIsUnusable) {
  for (const char* value : {"", "/nonexistent/vesk-tmp"}) {
    setenv("TMPDIR", value, 1);
    EXPECT_EQ(TempFolder(), "/tmp");
  }
  unsetenv("TMPDIR");
  EXPECT_EQ(TempFolder(), "/tmp");
  EXPECT_EQ(MakeWorkDir("/nonexistent/vesk-tmp"), "");
}

TEST_F(WorkFolderTest, CleanupRemovesTheFolderWithEverythingInIt) {
  setenv("TMPDIR", scratch.c_str(), 1);
  SetupLibraries();
  const std::string work = WorkDir;
  WriteFile(fs::path(work) / "left.bmp", "x");
  WriteFile(fs::path(work) / "sub" / "deeper.txt", "x");
  fs::permissions(fs::path(work) / "left.bmp", fs::perms::owner_read);
  CleanupInstaller();
  EXPECT_FALSE(fs::exists(work));
  EXPECT_FALSE(UnAceBound());
  CleanupInstaller();  // a second call finds nothing left to do
}

TEST_F(WorkFolderTest, CleanupRemovesOnlyTheFolderItMade) {
  setenv("TMPDIR", scratch.c_str(), 1);
  SetupLibraries();
  const std::string work = WorkDir;
  WorkDir = release;
  CleanupInstaller();
  EXPECT_FALSE(fs::exists(work));
  EXPECT_TRUE(fs::is_directory(release));
}

TEST_F(WorkFolderTest, ExtractionFailsWhenTheEngineIsUnbound) {
  VESK_NEED_TESTDATA();
  SetupLibraries();
  UnbindUnAce();
  CopyTestArchive("v1/onefile.ace", fs::path(release) / "one.ace");
  EXPECT_NE(ExtractArchive(release + "/one.ace", scratch, "", false), 0);
  EXPECT_TRUE(fs::is_empty(scratch));
}

}  // namespace
}  // namespace installer_test
