// Finding the release in the program folder: archive, volumes, NFO name, refusal.
#include "installer/release_files.h"
#include "installer_fixture.h"

namespace installer_test {
namespace {

// Builds sixteen numbered filler lines, the given seventeenth line and one trailing line, each
// ended by eol. Only line seventeen can therefore supply the name, whichever line end is used.
std::string NfoWithLine17(const std::string& line17, const std::string& eol) {
  std::string text;
  for (int i = 1; i <= 16; ++i) text += "line " + std::to_string(i) + eol;
  return text + line17 + eol + "after" + eol;
}

class DiscoveryTest : public InstallerTest {
 protected:
  // The content "x" is no archive, yet discovery accepts such files, so these cases depend only on
  // file names.
  void Touch(const std::string& name) { WriteFileText(fs::path(release) / name, "x"); }
};

TEST_F(DiscoveryTest, CrackArchiveIsPassedOverWhenAnotherArchiveIsThere) {
  // Whatever its letter case, the crack archive is passed over while game.ace exists. The folder
  // is recreated for each name so files from the previous name do not remain.
  for (const char* crackName : {"crack.ace", "CRACK.ACE", "Crack.Ace"}) {
    SCOPED_TRACE(crackName);
    fs::remove_all(release);
    fs::create_directories(release);
    Touch(crackName);
    Touch("game.ace");
    DiscoverRelease();
    EXPECT_EQ(AceName, "game.ace");
    EXPECT_EQ(DefFolder, "game");
    EXPECT_EQ(Disks, 1);
    EXPECT_EQ(VolumesTotal, 1);
  }
}

// Alone, the crack archive becomes the main archive and names the default folder after its stem.
// The program is not ended, so endedWith stays -1.
TEST_F(DiscoveryTest, CrackArchiveAloneIsTheMainArchive) {
  Touch("Crack.ace");
  DiscoverRelease();
  EXPECT_EQ(AceName, "Crack.ace");
  EXPECT_EQ(DefFolder, "Crack");
  EXPECT_EQ(Disks, 1);
  EXPECT_TRUE(RunEnabled);
  EXPECT_EQ(endedWith, -1);
}

TEST_F(DiscoveryTest, VolumesAreCountedRegardlessOfCase) {
  // release.txt and the bare "rel" have no dot right after the base name, and other.c02 has
  // another base, so none of them count toward rel.ace.
  for (const char* name : {"rel.ace", "REL.C00", "rel.c01", "rel.nfo", "release.txt", "rel", "other.c02"}) Touch(name);
  DiscoverRelease();
  EXPECT_EQ(AceName, "rel.ace");
  EXPECT_EQ(DefFolder, "rel");
  // rel.ace, REL.C00, rel.c01 and rel.nfo share the base name followed by a dot.
  EXPECT_EQ(Disks, 4);
  EXPECT_EQ(VolumesTotal, 4);
  // other.ace itself does not exist, but other.c02 shares its base, so the count is 1: counting
  // goes by matching names, not by the archive's presence.
  EXPECT_EQ(CountVolumes("REL.ACE"), 4);
  EXPECT_EQ(CountVolumes("other.ace"), 1);
}

TEST_F(DiscoveryTest, VolumesOfAnArchiveInAFolderAreCountedThere) {
  for (const char* name : {"CD1/game.ace", "CD1/game.c00", "CD1/Game.C01", "game.c02"}) Touch(name);
  const struct {
    const char* archive;
    int32_t volumes;
  } cases[] = {
      {"cd1\\GAME.ACE", 3}, {"CD1/game.ace", 3}, {"game.ace", 1}, {"cd2\\game.ace", 0}, {"CD1\\.ace", 0},
  };
  // Either separator and any letter case lead to CD1. At the root, game.ace counts only game.c02,
  // giving 1. The missing folder cd2 gives 0, and an empty base name ("CD1\.ace") matches nothing.
  for (const auto& c : cases) EXPECT_EQ(CountVolumes(c.archive), c.volumes) << c.archive;
}

// CR LF, LF and a lone CR all end lines. Spaces, tabs and control bytes are trimmed from both
// ends, while bytes above 0x7F are kept. An empty seventeenth line gives an empty name.
TEST_F(DiscoveryTest, ReleaseNameIsTheTrimmedSeventeenthNfoLine) {
  const struct {
    const char* eol;
    std::string line17;
    const char* name;
  } cases[] = {
      {"\r\n", "   Vesk Release 1.0 \t ", "Vesk Release 1.0"},
      {"\n", "\x01\tName\x1f", "Name"},
      {"\r", "  \xb0\xb1 Boxed \xb2  ", "\xb0\xb1 Boxed \xb2"},
      {"\r\n", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(fs::path(release) / "VESK.NFO", NfoWithLine17(c.line17, c.eol));
    Touch("rel.ace");
    // Cleared so a name left by the previous case cannot pass for this one.
    AppName.clear();
    DiscoverRelease();
    EXPECT_EQ(AppName, c.name);
  }
}

// Only two lines, so no seventeenth: the name is empty, but the run stays enabled since an archive
// exists.
TEST_F(DiscoveryTest, ShortNfoGivesNoName) {
  WriteFileText(fs::path(release) / "vesk.nfo", "only\r\nsixteen\r\n");
  Touch("rel.ace");
  DiscoverRelease();
  EXPECT_EQ(AppName, "");
  EXPECT_TRUE(RunEnabled);
}

// An NFO alone is enough to run: no archive name and zero disks, yet no box is shown.
TEST_F(DiscoveryTest, NfoWithoutArchiveStillRuns) {
  WriteFileText(fs::path(release) / "vesk.nfo", NfoWithLine17("Name", "\n"));
  DiscoverRelease();
  EXPECT_EQ(AppName, "Name");
  EXPECT_EQ(AceName, "");
  EXPECT_EQ(Disks, 0);
  EXPECT_TRUE(RunEnabled);
  EXPECT_TRUE(Shown().empty());
}

// With neither an archive nor an NFO there is exactly one OK box, the run is disabled, and the
// program is ended with code 0.
TEST_F(DiscoveryTest, NothingToInstallIsRefused) {
  // Hidden files must not pass for volumes of a nameless archive.
  Touch(".hidden");
  Touch("readme.txt");
  DiscoverRelease();
  EXPECT_FALSE(RunEnabled);
  EXPECT_EQ(endedWith, 0);
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  const auto box = dialogs.Messages()[0];
  EXPECT_EQ(box.Text, "No ACE files found/VESK.NFO not found.");
  EXPECT_EQ(box.Caption, "Vesk Installer");
  EXPECT_EQ(box.Buttons, ui::MsgButtons::OK);
}

// Discovery resets the archive, name, folder and disk count, but leaves IntroText untouched.
TEST_F(DiscoveryTest, EarlierValuesAreForgottenButIntroTextKept) {
  AceName = "old.ace";
  AppName = "Old";
  DefFolder = "old";
  Disks = 9;
  IntroText = "kept";
  Touch("new.ace");
  DiscoverRelease();
  EXPECT_EQ(AceName, "new.ace");
  EXPECT_EQ(AppName, "");
  EXPECT_EQ(DefFolder, "new");
  EXPECT_EQ(Disks, 1);
  EXPECT_EQ(IntroText, "kept");
}

}  // namespace
}  // namespace installer_test

namespace installer_test {
namespace {

TEST_F(DiscoveryTest, ArchiveNamesResolveRegardlessOfCaseAndSeparator) {
  Touch("game.ace");
  Touch("DISK1/Game.C00");
  const struct {
    const char* given;
    std::string resolved;
  } cases[] = {
      {"GAME.ACE", release + "/game.ace"},
      {"disk1\\game.c00", release + "/DISK1/Game.C00"},
      {"disk1/missing\\x.ace", release + "/DISK1/missing/x.ace"},
      {"nothing.ace", release + "/nothing.ace"},
  };
  // Each existing part takes its on-disk case. From the first part that does not exist, the rest
  // is kept as given with backslashes turned into '/'. All results are joined onto release with
  // '/'.
  for (const auto& c : cases) EXPECT_EQ(installer::ResolvePathNoCase(release, c.given), c.resolved) << c.given;
}

}  // namespace
}  // namespace installer_test
