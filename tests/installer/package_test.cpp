// Discovery with the private package "Install.bin": configuration, music, bad packages.
#include "release_fixture.h"
#include "state/front_end_state.h"
#include "state/package_password.h"

namespace installer_test {
namespace {

// Every case starts from the same release: game.ace in 12000-byte volumes plus crack.ace, an NFO
// giving "Name From Nfo", and an extra other.ace. When the package leaves a value out, the folder
// search supplies it, and the expectations show game.ace is always chosen over other.ace.
class PackageTest : public ReleaseTest {
 protected:
  void SetUp() override {
    ReleaseTest::SetUp();
    MakeRelease(true);
    MakeNfo("Name From Nfo");
    WriteFileText(fs::path(release) / "other.ace", "not used");
  }
  // Path an entry of the package takes once unpacked into WorkDir.
  std::string WorkFile(const std::string& name) const { return (fs::path(WorkDir) / name).string(); }
};

const std::string kModule = "module bytes that no player will take";

TEST_F(PackageTest, CompleteConfigurationNeedsNoSearch) {
  // The configuration uses CRLF line ends and surrounds AppName with spaces, which must end up
  // trimmed. tune.mod is the module whose presence turns music on.
  MakePackage({{"install.ini",
                "[Vesk]\r\nAceName=main.ace\r\nIntroText=Hello\r\nAppName=  Package Name \r\n"
                "DefFolder=PkgFolder\r\nDisks=3\r\n"},
               {"tune.mod", kModule}},
              kPackagePassword);
  PrepareInstaller();
  EXPECT_EQ(MusicOn, kSwitchOn);
  EXPECT_EQ(AceName, "main.ace") << "taken as given, not checked";
  EXPECT_EQ(IntroText, "Hello");
  EXPECT_EQ(AppName, "Package Name");
  EXPECT_EQ(DefFolder, "PkgFolder");
  EXPECT_EQ(Disks, 3);
  EXPECT_EQ(VolumesTotal, 3);
  EXPECT_EQ(fs::path(ModFile), fs::path(WorkFile("tune.mod"))) << "the same file, in either separator";
  EXPECT_FALSE(fs::exists(WorkFile("install.ini"))) << "the configuration is deleted once read";
  EXPECT_FALSE(fs::exists(ModFile)) << "the module is deleted once playing";
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(RunEnabled);
}

// Each row gives a configuration and the values discovery must end with. VolumesTotal must always
// equal Disks. The first row's lower-case "[vesk]" shows the section name is matched without
// regard to case.
TEST_F(PackageTest, PartialConfigurationIsCompletedFromTheFolder) {
  const struct {
    const char* ini;
    const char* aceName;
    const char* appName;
    const char* defFolder;
    int32_t disks;
  } cases[] = {
      // No name: it comes from the NFO; the given volume count is not recounted.
      {"[vesk]\nAceName=main.ace\nDefFolder=Dir\nDisks=2\n", "main.ace", "Name From Nfo", "Dir", 2},
      // No archive: the folder search finds it and names the default folder after it.
      {"[Vesk]\nAppName=Given\nDisks=2\n", "game.ace", "Given", "game", 2},
      // No count (or no number): the volumes are counted.
      {"[Vesk]\nAceName=game.ace\nAppName=Given\nDefFolder=Dir\nDisks=three\n", "game.ace", "Given", "Dir", 3},
      // An archive named with its folder: the default folder is one plain name.
      {"[Vesk]\nAceName=sub\\game.ace\nAppName=Given\nDisks=1\n", "sub\\game.ace", "Given", "game", 1},
      {"[Vesk]\nAceName=game.ace\nAppName=Given\nDefFolder=CD1\\GAME\nDisks=1\n", "game.ace", "Given", "GAME", 1},
      // A configuration without its section gives nothing.
      {"AceName=main.ace\nDisks=5\n", "game.ace", "Name From Nfo", "game", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    // Undo the previous row's package and values, so a value left over from a row cannot satisfy
    // the next one.
    CleanupInstaller();
    // The upper-case entry name INSTALL.INI must be found just like install.ini.
    MakePackage({{"INSTALL.INI", c.ini}}, kPackagePassword);
    PrepareInstaller();
    EXPECT_EQ(AceName, c.aceName);
    EXPECT_EQ(AppName, c.appName);
    EXPECT_EQ(DefFolder, c.defFolder);
    EXPECT_EQ(Disks, c.disks);
    EXPECT_EQ(VolumesTotal, c.disks);
    EXPECT_TRUE(Shown().empty());
  }
}

// Both the NFO and the package are renamed to upper case and must still be found. A package
// holding only a module still leaves the archive, the name and the volume count of 3 to the folder
// search.
TEST_F(PackageTest, PackageWithoutConfigurationStillPlaysItsModule) {
  fs::rename(fs::path(release) / "vesk.nfo", fs::path(release) / "VESK.nfo");
  MakePackage({{"Tune.MOD", kModule}}, kPackagePassword);
  fs::rename(fs::path(release) / "Install.bin", fs::path(release) / "INSTALL.BIN");
  PrepareInstaller();
  EXPECT_EQ(AceName, "game.ace");
  EXPECT_EQ(AppName, "Name From Nfo");
  EXPECT_EQ(Disks, 3);
}

// Two broken packages: random bytes, and a real package encrypted with a different password. In
// both, the complaint is shown, every value comes from the folder, the install is not cancelled,
// the work folder is emptied, and a full install afterwards still succeeds.
TEST_F(PackageTest, BrokenPackageFallsBackToTheFolderAndDoesNotCancelTheInstall) {
  for (const bool garbage : {true, false}) {
    SCOPED_TRACE(garbage ? "not an archive" : "another password");
    CleanupInstaller();
    dialogs.Clear();
    if (garbage) {
      // Seed 7 makes the garbage the same on every run, so the "not an ACE archive" complaint is
      // reproducible.
      WriteFileText(fs::path(release) / "Install.bin", NoiseBytes(4000, 7));
    } else {
      MakePackage(
          {{"install.ini", "[Vesk]\nAceName=main.ace\nAppName=Secret\nDefFolder=D\nDisks=9\n"}, {"tune.mod", kModule}},
          "another password");
    }
    PrepareInstaller();
    // The archive error (which cancels that extraction) or one CRC error per entry.
    const std::vector<std::string> complaints = garbage
                                                    ? std::vector<std::string>{"file is not an ACE archive"}
                                                    : std::vector<std::string>{"CRC-check error", "CRC-check error"};
    // Two CRC complaints because the package has two entries, each failing its check under the
    // wrong password.
    EXPECT_EQ(Shown(), complaints);
    EXPECT_EQ(AceName, "game.ace");
    EXPECT_EQ(AppName, "Name From Nfo");
    EXPECT_EQ(Disks, 3);
    EXPECT_TRUE(RunEnabled);
    EXPECT_FALSE(CancelInstall);
    EXPECT_TRUE(fs::is_empty(WorkDir)) << "nothing of the package is left in the work folder";

    dialogs.Clear();
    // Reset the state left by the previous pass, so RunInstall starts a fresh installation.
    InstallState = kInstallNotStarted;
    RunInstall(dest);
    EXPECT_EQ(InstallState, kInstallComplete);
    ExpectInstalled(dest, gameFiles);
    // Remove the destination, so the second pass installs into a folder that does not exist yet,
    // as the first pass did.
    fs::remove_all(dest);
  }
}

// With WorkDir cleared after SetupLibraries created it, the package must not be unpacked at all.
// The name still comes from the NFO, the created folder stays empty, and install.ini is not
// written to the current directory either.
TEST_F(PackageTest, PackageIsNotUnpackedWithoutAWorkFolder) {
  MakePackage({{"install.ini", "[Vesk]\nAppName=Pkg\n"}}, kPackagePassword);
  SetupLibraries();
  // Keep the created folder's path so the test can check it stays empty.
  const std::string made = WorkDir;
  WorkDir.clear();
  DiscoverRelease();
  EXPECT_EQ(AppName, "Name From Nfo");
  EXPECT_TRUE(fs::is_empty(made));
  EXPECT_FALSE(fs::exists(fs::current_path() / "install.ini"));
}

}  // namespace
}  // namespace installer_test
