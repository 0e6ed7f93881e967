// The private work folder: where it is made, who may enter it, and its removal.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <optional>

#include "installer_fixture.h"
#include "platform/process.h"

namespace installer_test {
namespace {

// Where the system looks first for the temporary folder.
#ifdef _WIN32
constexpr const char* kTempVariable = "TMP";
#else
constexpr const char* kTempVariable = "TMPDIR";
#endif

// Each test points the temporary-folder variable elsewhere, so the fixture records its value
// before the test and puts it back afterwards.
class WorkFolderTest : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    const char* old = std::getenv(kTempVariable);
    // An optional tells an unset variable apart from one set to an empty string, so TearDown can
    // restore either state exactly.
    savedTmpdir = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
  }
  void TearDown() override {
    if (savedTmpdir) platform::SetEnvironment(kTempVariable, *savedTmpdir);
    else platform::UnsetEnvironment(kTempVariable);
    InstallerTest::TearDown();
  }
  std::optional<std::string> savedTmpdir;
};

TEST_F(WorkFolderTest, IsAFreshPrivateFolderInTheTemporaryFolder) {
  // With the temporary folder pointed at scratch, the work folder is made inside it and goes away
  // with the scratch folder.
  platform::SetEnvironment(kTempVariable, scratch);
  // Set beforehand, so the check further down shows that a successful SetupLibraries clears it.
  CancelInstall = true;
  SetupLibraries();
  const std::string first = WorkDir;
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(fs::path(first).parent_path(), fs::path(scratch));
  EXPECT_NE(first.back(), '/');
  EXPECT_TRUE(fs::is_directory(first));
#ifndef _WIN32  // Windows keeps others out by the folder's access list, not its mode
  struct stat info {};
  ASSERT_EQ(stat(first.c_str(), &info), 0);
  // Masking with 0777 drops the file-type bits; only the owner may read, write or enter the
  // folder.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
#endif
  EXPECT_FALSE(CancelInstall);
  EXPECT_TRUE(UnAceBound());
  EXPECT_TRUE(Shown().empty()) << "the engine binds and initialises without a box";

  // A second folder under the same parent must be new, not the first one reused.
  const std::string second = MakeWorkDir(scratch);
  EXPECT_NE(second, first);
  EXPECT_TRUE(fs::is_directory(second));
}

TEST_F(WorkFolderTest, TemporaryFolderFallsBackWhenTmpdirIsUnusable) {
#ifdef _WIN32
  GTEST_SKIP() << "the system picks the temporary folder there";
#endif
  // Both an empty TMPDIR and one naming a missing folder are treated as unusable and replaced by
  // /tmp.
  for (const char* value : {"", "/nonexistent/vesk-tmp"}) {
    platform::SetEnvironment("TMPDIR", value);
    EXPECT_EQ(TempFolder(), "/tmp");
  }
  platform::UnsetEnvironment("TMPDIR");
  EXPECT_EQ(TempFolder(), "/tmp");
  // Under a parent folder that does not exist, MakeWorkDir reports failure with an empty string.
  EXPECT_EQ(MakeWorkDir("/nonexistent/vesk-tmp"), "");
}

TEST_F(WorkFolderTest, CleanupRemovesTheFolderWithEverythingInIt) {
  platform::SetEnvironment(kTempVariable, scratch);
  SetupLibraries();
  const std::string work = WorkDir;
  // A nested subfolder and a read-only file check that removal copes with both depth and
  // restricted permissions.
  WriteFileText(fs::path(work) / "left.bmp", "x");
  WriteFileText(fs::path(work) / "sub" / "deeper.txt", "x");
  fs::permissions(fs::path(work) / "left.bmp", fs::perms::owner_read);
  CleanupInstaller();
  EXPECT_FALSE(fs::exists(work));
  EXPECT_FALSE(UnAceBound());
  CleanupInstaller();  // a second call finds nothing left to do
}

TEST_F(WorkFolderTest, CleanupRemovesOnlyTheFolderItMade) {
  platform::SetEnvironment(kTempVariable, scratch);
  SetupLibraries();
  const std::string work = WorkDir;
  // Pointing WorkDir at the release folder shows that cleanup removes the folder it made itself
  // and does not follow WorkDir.
  WorkDir = release;
  CleanupInstaller();
  EXPECT_FALSE(fs::exists(work));
  EXPECT_TRUE(fs::is_directory(release));
}

TEST_F(WorkFolderTest, ExtractionFailsWhenTheEngineIsUnbound) {
  VESK_NEED_TESTDATA();
  SetupLibraries();
  // With the engine unbound after setup, extraction must return non-zero and leave scratch
  // untouched.
  UnbindUnAce();
  CopyTestArchive("v1/onefile.ace", fs::path(release) / "one.ace");
  EXPECT_NE(ExtractArchive(release + "/one.ace", scratch, "", false), 0);
  EXPECT_TRUE(fs::is_empty(scratch));
}

}  // namespace
}  // namespace installer_test
