/*
 * Builds the release folder that ReleaseTest cases run against. SetUp fixes a destination below
 * scratch that does not exist yet, along with the game and crack entries, and the Make methods
 * then write archives into the program folder with the archive writer. NoiseBytes with a fixed
 * seed gives the same bytes on every run, so ExpectInstalled can compare installed files with the
 * entries byte for byte.
 */
#include "release_fixture.h"

namespace installer_test {

void ReleaseTest::SetUp() {
  InstallerTest::SetUp();
  dest = scratch + "/Games/Vesk Release";
  gameFiles = {
      {"setup/data.bin", NoiseBytes(20000, 1)},
      {"readme.txt", std::string(3000, 'r') + "\r\nend\r\n"},
      {"setup/more/level.dat", NoiseBytes(9000, 2)},
      {"empty.txt", ""},
  };
  crackFiles = {{"crack/game.exe", NoiseBytes(3000, 3)}};
}

// volumes keeps the volume paths, first one first, so a test can delete or rewrite single volumes
// afterwards.
void ReleaseTest::MakeRelease(bool withCrack, uint64_t volumeSize, const std::string& password) {
  vesk::ace::WriterOptions options;
  options.volumeSize = volumeSize;
  options.password = password;
  volumes = BuildArchive(fs::path(release) / "game.ace", gameFiles, options);
  if (withCrack) BuildArchive(fs::path(release) / "crack.ace", crackFiles);
}

// Sixteen filler lines come first, then the name padded with three spaces on each side, so
// discovery has to take line seventeen and trim it to get the name.
void ReleaseTest::MakeNfo(const std::string& name) {
  std::string text;
  for (int i = 1; i <= 16; ++i) text += "\xdb\xdb nfo line " + std::to_string(i) + "\r\n";
  WriteFileText(fs::path(release) / "vesk.nfo", text + "   " + name + "   \r\n\r\n");
}

void ReleaseTest::MakePackage(const std::vector<ArchiveEntry>& entries, const std::string& password) {
  vesk::ace::WriterOptions options;
  options.password = password;
  BuildArchive(fs::path(release) / "Install.bin", entries, options);
}

// ASSERT stops at the first missing file, since reading a file that is not there would only add
// noise to the failure.
void ReleaseTest::ExpectInstalled(const std::string& folder, const std::vector<ArchiveEntry>& entries) {
  for (const ArchiveEntry& e : entries) {
    const fs::path path = fs::path(folder) / e.name;
    ASSERT_TRUE(fs::is_regular_file(path)) << path;
    EXPECT_TRUE(ReadFileText(path) == e.bytes) << path << " differs";
  }
}

}  // namespace installer_test
