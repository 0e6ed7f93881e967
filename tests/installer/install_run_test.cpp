// Whole install runs over releases made with the archive writer.
#include "../ace/test_support.h"
#include "platform/file_names.h"
#include "release_fixture.h"
#include "state/package_password.h"

namespace installer_test {
namespace {

class InstallRunTest : public ReleaseTest {};

// MakeRelease(true) writes three game volumes plus crack.ace. PrepareInstaller reads the name, the
// title and Disks = 3 from them; the run then counts the crack as a fourth volume.
TEST_F(InstallRunTest, InstallsMultiVolumeReleaseThenCrack) {
  MakeRelease(true);
  MakeNfo("Vesk Release");
  ASSERT_EQ(volumes.size(), 3u);
  PrepareInstaller();
  EXPECT_EQ(AceName, "game.ace");
  EXPECT_EQ(AppName, "Vesk Release");
  EXPECT_EQ(DefFolder, "game");
  EXPECT_EQ(Disks, 3);
  ASSERT_TRUE(RunEnabled);

  const int32_t firstVolume = VolumeCount;
  std::vector<int64_t> volumesDoneSeen;
  // This logs VolumesDone only when it changed since the last pump. The expected trace is 0, then
  // firstVolume+1, then firstVolume+2, even though VolumesDone ends at 4.
  onPump = [&] {
    if (volumesDoneSeen.empty() || volumesDoneSeen.back() != VolumesDone) volumesDoneSeen.push_back(VolumesDone);
  };
  RunInstall(dest + "/");

  EXPECT_EQ(InstallState, kInstallComplete);
  EXPECT_FALSE(CancelInstall);
  ExpectInstalled(dest, gameFiles);
  ExpectInstalled(dest, crackFiles);
  EXPECT_EQ(Disks, 4) << "crack.ace counts as one more volume";
  EXPECT_EQ(VolumesTotal, 4);
  EXPECT_EQ(VolumesDone, 4);
  EXPECT_EQ(VolumeCount, firstVolume + 2) << "two next-volume requests";
  EXPECT_EQ((std::vector<int64_t>{0, firstVolume + 1, firstVolume + 2}), volumesDoneSeen);
  // The crack is extracted last, so FileSize holds its 3000-byte entry.
  EXPECT_EQ(FileSize, 3000) << "the last file started was the crack's";
  EXPECT_GT(pumps, 6);

  // A successful run shows exactly one box, the completion message under the "Vesk Installer"
  // caption.
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  const auto box = dialogs.Messages()[0];
  EXPECT_EQ(box.Text, "Install complete");
  EXPECT_EQ(box.Caption, "Vesk Installer");
  EXPECT_EQ(box.Buttons, ui::MsgButtons::OK);
}

// Three real volumes from the test data. The final check compares each extracted file's MD5 with
// the list stored beside the archive.
TEST_F(InstallRunTest, InstallsGenuineThreeVolumeArchive) {
  VESK_NEED_TESTDATA();
  for (const char* name : {"multivolume.ace", "multivolume.c00", "multivolume.c01"})
    CopyTestArchive(std::string("v1/") + name, fs::path(release) / name);
  PrepareInstaller();
  EXPECT_EQ(AceName, "multivolume.ace");
  EXPECT_EQ(Disks, 3);
  const int32_t firstVolume = VolumeCount;
  RunInstall(dest);
  EXPECT_EQ(InstallState, kInstallComplete);
  EXPECT_EQ(VolumeCount, firstVolume + 2);
  EXPECT_EQ(VolumesDone, 3);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Install complete"});
  EXPECT_EQ(vesk::ace::test::FilesWithMd5(dest), vesk::ace::test::Md5List(TestArchivePath("v1/multivolume.ace.md5")))
      << "every file has its recorded checksum";
}

TEST_F(InstallRunTest, HostileEntryNamesStayInsideTheDestination) {
  VESK_NEED_TESTDATA();
  // The archive's entry climbs seven folders up, then into tmp/unace-dir-traversal.
  const fs::path target = "/tmp/unace-dir-traversal";
  // If the target already existed before this run, the check below on its absence is skipped.
  const bool wasThere = fs::exists(target);
  CopyTestArchive("v1/dirtraversal1.ace", fs::path(release) / "evil.ace");
  PrepareInstaller();
  const std::string inner = scratch + "/a/b/dest";
  RunInstall(inner);
  EXPECT_FALSE(Shown().empty()) << "the refused entries are reported";
  // Compared in the system's own separators: Windows lists '\\' where `inner` has '/'.
  const std::string dest = fs::path(inner).make_preferred().string();
  for (const auto& entry : fs::recursive_directory_iterator(scratch)) {
    const std::string path = fs::path(entry.path()).make_preferred().string();
    // A path counts as inside if it lies under dest, or if it is one of dest's parent folders
    // (scratch/a, scratch/a/b) created on the way.
    const bool inside = path.rfind(dest, 0) == 0 || dest.rfind(path, 0) == 0;
    EXPECT_TRUE(inside) << path << " was written outside the destination";
  }
  if (!wasThere) {
    EXPECT_FALSE(fs::exists(target));
  }
  // Nothing may be extracted next to the archive either: evil.ace must stay the release folder's
  // only entry.
  for (const auto& entry : fs::recursive_directory_iterator(release))
    EXPECT_EQ(entry.path().filename(), "evil.ace") << entry.path();
}

TEST_F(InstallRunTest, AFailedCrackIsShownAndTheInstallStillCompletes) {
  MakeRelease(true);
  MakeNfo("Vesk Release");
  vesk::ace::WriterOptions stored;
  // Stored entries keep their bytes verbatim, so find can locate the first crack file's data in
  // the archive. Flipping the byte 10 places in corrupts the content and makes its CRC check fail.
  stored.quality = vesk::ace::kQualityStore;
  const fs::path crack = fs::path(release) / "crack.ace";
  // This rebuilds crack.ace over the one MakeRelease wrote; BuildArchive first removes any old
  // .cNN volumes of that name.
  BuildArchive(crack, crackFiles, stored);
  std::string bytes = ReadFileText(crack);
  const size_t at = bytes.find(crackFiles[0].bytes);
  ASSERT_NE(at, std::string::npos);
  bytes[at + 10] ^= 0x55;
  WriteFileText(crack, bytes);
  PrepareInstaller();
  RunInstall(dest + "/");

  EXPECT_EQ(InstallState, kInstallComplete);
  ExpectInstalled(dest, gameFiles);
  std::vector<std::string> boxes;
  for (const auto& box : dialogs.Messages()) boxes.push_back(box.Text);
  EXPECT_EQ(boxes, (std::vector<std::string>{"CRC-check error", "Install complete"}));
}

// The cancel arrives on the second pump. The run ends failed, the crack folder and a later game
// file are never written, and no completion box appears.
TEST_F(InstallRunTest, CancelStopsTheExtractionAndSkipsTheCrack) {
  MakeRelease(true);
  PrepareInstaller();
  onPump = [&] {
    if (pumps == 2) RequestCancel();
  };
  RunInstall(dest);
  EXPECT_EQ(InstallState, kInstallFailed);
  EXPECT_TRUE(CancelInstall);
  EXPECT_FALSE(fs::exists(fs::path(dest) / "crack"));
  EXPECT_FALSE(fs::exists(fs::path(dest) / "setup/more/level.dat"));
  for (const std::string& text : Shown()) EXPECT_NE(text, "Install complete");
}

TEST_F(InstallRunTest, RunInstallReachedAgainWhileRunningDoesNothing) {
  MakeRelease(false);
  PrepareInstaller();
  const std::string other = scratch + "/other";
  int nested = 0;
  // Only the first pump reenters. The inner RunInstall must return at once, leave the state at
  // kInstallRunning and never create `other`.
  onPump = [&] {
    if (nested++ > 0) return;
    EXPECT_TRUE(InstallRunning());
    RunInstall(other);
    EXPECT_EQ(InstallState, kInstallRunning);
  };
  RunInstall(dest);
  EXPECT_FALSE(InstallRunning());
  EXPECT_EQ(InstallState, kInstallComplete);
  EXPECT_FALSE(fs::exists(other));
  // MakeRelease(false) has no crack, so Disks stays at 3.
  EXPECT_EQ(Disks, 3);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Install complete"});
  ExpectInstalled(dest, gameFiles);
}

TEST_F(InstallRunTest, MissingVolumeIsAskedForUntilItAppears) {
  MakeRelease(false);
  PrepareInstaller();
  ASSERT_EQ(volumes.size(), 3u);
  const fs::path last = volumes.back();
  const fs::path away = fs::path(scratch) / "held-back";
  // The writer's last volume of three is game.c01, so this leaves the first two volumes readable
  // and makes the run ask for the third.
  fs::rename(last, away);
  // OK on the first prompt while the volume is still away shows the prompt again;
  // the volume comes back while the second prompt is up.
  dialogs.OnMessage = [&](const ui::MessageRequest&, int index) {
    if (index == 1) fs::rename(away, last);
  };
  RunInstall(dest);

  EXPECT_EQ(InstallState, kInstallComplete);
  ExpectInstalled(dest, gameFiles);
  const auto texts = Shown();
  ASSERT_EQ(texts.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(texts[i].rfind("Archive: \"", 0), 0u) << texts[i];
    EXPECT_NE(texts[i].find("\" not found!\r\nPress OK to retry or Cancel to abort."), std::string::npos);
    // The name in the prompt is compared ignoring letter case, since it may come back in a
    // different case.
    EXPECT_TRUE(platform::EndsWithIgnoringCase(texts[i].substr(0, texts[i].find("\" not")), "game.c01")) << texts[i];
  }
  EXPECT_EQ(texts[2], "Install complete");
  // The three volumes plus one more for the volume found on retry.
  EXPECT_EQ(VolumesTotal, 4) << "the volume found on retry counts once more";
}

TEST_F(InstallRunTest, MissingVolumeCancelledEndsAsCancelled) {
  MakeRelease(true);
  PrepareInstaller();
  fs::remove(volumes.back());
  dialogs.QueueMessageAnswer(ui::ModalResult::Cancel);
  RunInstall(dest);
  EXPECT_EQ(InstallState, kInstallFailed);
  EXPECT_TRUE(CancelInstall);
  EXPECT_EQ(Shown().size(), 1u);
  EXPECT_FALSE(fs::exists(fs::path(dest) / "crack"));
}

TEST_F(InstallRunTest, EncryptedEntriesAreOpenedWithThePackagePassword) {
  MakeRelease(false, 0, kPackagePassword);
  PrepareInstaller();
  RunInstall(dest);
  EXPECT_EQ(InstallState, kInstallComplete);
  ExpectInstalled(dest, gameFiles);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Install complete"});
}

TEST_F(InstallRunTest, DestinationThatCannotBeMadeIsReported) {
  MakeRelease(true);
  PrepareInstaller();
  WriteFileText(fs::path(scratch) / "a-file", "x");
  // Two targets that cannot be made: a folder below a regular file, and an empty path.
  for (const std::string& target : {scratch + "/a-file/sub", std::string()}) {
    SCOPED_TRACE(target);
    dialogs.Clear();
    // The previous iteration left InstallState failed, and the run may change Disks, so both are
    // reset before each attempt.
    InstallState = kInstallNotStarted;
    Disks = 3;
    RunInstall(target);
    EXPECT_EQ(InstallState, kInstallFailed);
    EXPECT_FALSE(CancelInstall) << "the screen then reads as an error, not a cancel";
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].Text, "Unable to create the destination folder:\r\n" + target);
    EXPECT_EQ(dialogs.Messages()[0].Caption, "Error");
    EXPECT_EQ(Disks, 3) << "nothing of the run happened";
  }
}

// One trailing separator is stripped, so "/a//" becomes "/a/". "/" stays as the root, and "" stays
// empty.
TEST(InstallFolderTest, OneTrailingSeparatorGoesButTheRootStays) {
  const struct {
    const char* given;
    const char* used;
  } cases[] = {
      {"/", "/"}, {"/home/user/", "/home/user"}, {"/home/user", "/home/user"}, {"/a//", "/a/"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(InstallFolder(c.given), c.used) << c.given;
}

}  // namespace
}  // namespace installer_test

namespace installer_test {
namespace {

// PrepareInstaller still takes a folder named game.ace as the archive. The same read prompt is
// shown once for each queued answer: twice in all.
TEST_F(InstallRunTest, UnreadableArchiveIsAskedAboutOncePerAnswer) {
  // A folder where the archive should be cannot be read: the read prompt comes up,
  // OK tries again, and Cancel ends the run with no further box.
  fs::create_directories(fs::path(release) / "game.ace");
  PrepareInstaller();
  ASSERT_EQ(AceName, "game.ace");
  dialogs.QueueMessageAnswer(ui::ModalResult::OK);
  dialogs.QueueMessageAnswer(ui::ModalResult::Cancel);
  RunInstall(dest);
  const std::string prompt =
      "Error reading from archive: \"" + release + "/game.ace\"!\r\nPress OK to retry or Cancel to abort.";
  EXPECT_EQ(Shown(), (std::vector<std::string>{prompt, prompt}));
  EXPECT_EQ(InstallState, kInstallFailed);
  EXPECT_TRUE(CancelInstall);
}

}  // namespace
}  // namespace installer_test
