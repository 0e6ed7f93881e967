// The unattended installation: the same engine run to its end with no one to answer,
// its lines and its exit status.
#include <algorithm>
#include <functional>
#include <sstream>

#include "../ace/test_support.h"
#include "installer/unattended_install.h"
#include "platform/file_names.h"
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
  WriteFileText(mine, "mine");

  EXPECT_EQ(Run(), kUnattendedFailed) << out.str();
  EXPECT_EQ(ReadFileText(mine), "mine");
  EXPECT_EQ(ReadFileText(patched), "patched");
  EXPECT_TRUE(Said("Kept existing file " + gameFiles[0].name)) << out.str();

  EXPECT_EQ(Run(true), kUnattendedComplete) << out.str();
  EXPECT_EQ(ReadFileText(mine), gameFiles[0].bytes);
  EXPECT_EQ(ReadFileText(patched), "patched");
}

// `text`, stored as it is in the archive, changed in one byte: the CRC check fails.
void Damage(const fs::path& archive, const std::string& text) {
  std::string bytes = ReadFileText(archive);
  const size_t at = bytes.find(text);
  ASSERT_NE(at, std::string::npos) << archive;
  bytes[at + text.size() / 2] ^= 0x55;
  WriteFileText(archive, bytes);
}

TEST_F(UnattendedTest, AnyFailedArchiveOfTheReleaseFailsTheRunAndIsNamed) {
  vesk::ace::WriterOptions stored;
  stored.quality = vesk::ace::kQualityStore;
  struct Case {
    const char* what;
    std::function<void()> spoil;
    std::vector<std::string> said;  // the lines that name the archive and the file
  };
  // The lines name an archive the way the program joins its folder and name (on
  // Windows that is not how std::filesystem joins them).
  const auto crack = [&] { return fs::path(platform::JoinPath(release, "crack.ace")); };
  const std::string mainArchive = platform::JoinPath(release, "game.ace");
  const ArchiveEntry& bigGameFile =
      *std::max_element(gameFiles.begin(), gameFiles.end(),
                        [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.bytes.size() < b.bytes.size(); });
  const Case cases[] = {
      {"a CRC error in crack.ace",
       [&] {
         BuildArchive(crack(), crackFiles, stored);
         Damage(crack(), crackFiles[0].bytes);
       },
       {"Failed: " + crackFiles[0].name + " in " + crack().string() + " (CRC-check error)"}},
      {"crack.ace is no archive",
       [&] { WriteFileText(crack(), std::string(4000, 'x')); },
       {"file is not an ACE archive", "Failed: " + crack().string() + " was not extracted whole"}},
      {"an unsafe name in crack.ace",
       [&] {
         vesk::ace::test::WriteFile(
             crack(), vesk::ace::test::BuildArchive({vesk::ace::test::StoredFile("..\\escaped.txt", "x")}));
       },
       {"Failed: ../escaped.txt in " + crack().string() +
        " (refused unsafe name ../escaped.txt: it would be written outside the destination folder)"}},
      {"a CRC error in the main archive",
       [&] {
         for (const std::string& v : volumes) fs::remove(v);
         BuildArchive(mainArchive, gameFiles, stored);
         Damage(mainArchive, bigGameFile.bytes);
       },
       {"Failed: " + bigGameFile.name + " in " + mainArchive + " (CRC-check error)"}},
  };
  MakeRelease(true);
  MakeNfo("Vesk Release");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dest);
    CancelInstall = false;  // an archive-level error sets it for the rest of a program run
    c.spoil();
    EXPECT_EQ(Run(true), kUnattendedFailed) << out.str();
    for (const std::string& line : c.said) EXPECT_TRUE(Said(line)) << line << "\n" << out.str();
    EXPECT_FALSE(Said("Done.")) << out.str();
    EXPECT_TRUE(Said("The installation did not complete.")) << out.str();
    EXPECT_FALSE(fs::exists(fs::path(dest).parent_path() / "escaped.txt"));
    MakeRelease(true);  // whole again for the next case
  }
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
