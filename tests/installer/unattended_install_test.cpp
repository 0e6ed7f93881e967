// The unattended installation: the same engine run to its end with no one to answer,
// its lines and its exit status.
#include <sstream>

#include "installer/unattended_install.h"
#include "release_fixture.h"

namespace installer_test {
namespace {

class UnattendedTest : public ReleaseTest {
 protected:
  int Run(bool overwrite = false) {
    UnattendedOptions options;
    options.Destination = dest;
    options.Overwrite = overwrite;
    out.str("");
    return RunUnattended(options, out, stop);
  }
  bool Said(const std::string& text) const { return out.str().find(text) != std::string::npos; }

  std::ostringstream out;
  volatile std::sig_atomic_t stop = 0;
};

TEST_F(UnattendedTest, InstallsTheReleaseAndCrackWithoutAWord) {
  MakeRelease(true);
  MakeNfo("Vesk Release");
  EXPECT_EQ(Run(), kUnattendedComplete) << out.str();
  ExpectInstalled(dest, gameFiles);
  ExpectInstalled(dest, crackFiles);
  EXPECT_TRUE(dialogs.Messages().empty()) << "nothing reaches the window's boxes";
  EXPECT_TRUE(Said("Installing Vesk Release into " + dest));
  EXPECT_TRUE(Said("Progress: current file 100%, overall 100%"));
  EXPECT_TRUE(Said("Vesk Installer: Install complete"));
  EXPECT_TRUE(WorkDir.empty() || !fs::exists(WorkDir)) << "the work folder is gone";
}

TEST_F(UnattendedTest, NothingToInstallIsRefused) {
  EXPECT_EQ(Run(), kUnattendedRefused);
  EXPECT_TRUE(Said("No ACE files found/VESK.NFO not found."));
  EXPECT_EQ(endedWith, -1) << "the refusal does not end the process from inside";
}

TEST_F(UnattendedTest, AMissingVolumeStopsTheRun) {
  // The prompt is answered Cancel: nobody can bring the volume.
  MakeRelease(false);
  MakeNfo("Vesk Release");
  fs::remove(volumes.back());
  EXPECT_EQ(Run(), kUnattendedFailed);
  EXPECT_TRUE(Said("not found! Press OK to retry or Cancel to abort.")) << out.str();
  EXPECT_TRUE(Said("(unattended: Cancel)"));
  EXPECT_FALSE(Said("Install complete"));
}

TEST_F(UnattendedTest, ExistingFilesAreKeptUnlessOverwriteIsGiven) {
  // The crack patches a file of the release: what the run wrote itself is replaced,
  // what was there before is kept.
  MakeRelease(true);
  ASSERT_GE(gameFiles.size(), 2u);
  crackFiles.push_back({gameFiles[1].name, "patched"});
  BuildArchive(fs::path(release) / "crack.ace", crackFiles);
  const fs::path mine = fs::path(dest) / gameFiles[0].name;
  const fs::path patched = fs::path(dest) / gameFiles[1].name;
  fs::create_directories(mine.parent_path());
  WriteFile(mine, "mine");

  EXPECT_EQ(Run(), kUnattendedFailed) << out.str();
  EXPECT_EQ(ReadFile(mine), "mine");
  EXPECT_EQ(ReadFile(patched), "patched");
  EXPECT_TRUE(Said("Kept existing file " + gameFiles[0].name)) << out.str();

  EXPECT_EQ(Run(true), kUnattendedComplete) << out.str();
  EXPECT_EQ(ReadFile(mine), gameFiles[0].bytes);
  EXPECT_EQ(ReadFile(patched), "patched");
}

TEST_F(UnattendedTest, ASignalStopsTheRunAndEndsWith128PlusItsNumber) {
  MakeRelease(true);
  MakeNfo("Vesk Release");
  onPump = [&] { stop = 15; };
  EXPECT_EQ(Run(), 128 + 15);
  EXPECT_FALSE(Said("Install complete"));
  for (const auto& entry : fs::recursive_directory_iterator(dest))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".vesk-partial")) << entry.path();
}

}  // namespace
}  // namespace installer_test
