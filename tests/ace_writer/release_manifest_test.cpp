// The manifest of a release folder names the files an update may remove: only plain
// names in that folder may come out of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "release_folder.h"

namespace vesk::pack {
namespace {

TEST(ReleaseManifest, ReadsBackWhatItWrites) {
  const std::vector<std::string> names = {"game.ace", "game.c00", "Install.bin", "caf\xc3\xa9.nfo"};
  EXPECT_EQ(ParseManifest(ManifestText(names)), names);
  EXPECT_EQ(ParseManifest(ManifestText({})), std::vector<std::string>{});
}

TEST(ReleaseManifest, RefusesNamesThatLeaveTheFolder) {
  const std::string heading = ManifestText({});
  struct Case {
    std::string line;
    bool refused;
  };
  const Case cases[] = {
      {"..", true},
      {".", true},
      {"", true},
      {"../outside", true},
      {"/etc/passwd", true},
      {"sub/file", true},
#ifdef _WIN32
      {"..\\outside", true},
      {"C:\\Windows\\win.ini", true},
      {"C:file", true},  // relative to drive C's current folder
      {"name.ace:stream", true},
#else
      {"back\\slash", false},  // an ordinary name here
#endif
      {"..hidden", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!ParseManifest(heading + c.line + "\n").has_value(), c.refused) << c.line;
  }
  EXPECT_FALSE(ParseManifest("not a manifest\nfile\n").has_value());
}

}  // namespace
}  // namespace vesk::pack
