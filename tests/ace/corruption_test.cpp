#include "ace/extract.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace vesk::ace {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

struct Quiet : ExtractCallbacks {};

// Tests the archive at `path`; whatever the damage, the run must end with a
// summary (a defined error or success), never a crash or a hang.
ExtractSummary TestArchive(const fs::path& path, const char* password) {
  Quiet cb;
  ExtractOptions options;
  options.testOnly = true;
  if (password) options.password = password;
  return Extract(path.string(), options, cb);
}

struct Target {
  const char* dir;
  std::vector<const char*> volumes;  // the first is opened; one of them is damaged at a time
  const char* password;
  int spread = 16;  // truncation points spread over the file
  int flips = 40;   // single-byte damages
};

class DamagedFixture : public ::testing::TestWithParam<Target> {};

TEST_P(DamagedFixture, TruncatedAndFlippedInputsEndInADefinedResult) {
  VESK_NEED_TESTDATA();
  const Target t = GetParam();
  std::mt19937 rng(12345);
  for (size_t victim = 0; victim < t.volumes.size(); ++victim) {
    ScratchDir dir;
    for (const char* v : t.volumes) fs::copy_file(test::FixtureDir() / t.dir / v, dir.path() / v);
    const fs::path target = dir.path() / t.volumes[victim];
    const std::vector<uint8_t> original = test::ReadFile(target);
    const fs::path first = dir.path() / t.volumes[0];

    // Truncations: the first bytes closely (headers), then spread over the file.
    std::vector<size_t> cuts = {0, 1, 3, 4, 7, 20, 31, 40, 60, 80, 100};
    for (int i = 1; i < t.spread; ++i) cuts.push_back(original.size() * size_t(i) / size_t(t.spread));
    cuts.push_back(original.size() - 1);
    for (size_t cut : cuts) {
      if (cut >= original.size()) continue;
      test::WriteFile(target, std::vector<uint8_t>(original.begin(), original.begin() + std::ptrdiff_t(cut)));
      const ExtractSummary s = TestArchive(first, t.password);
      EXPECT_FALSE(s.ok() && cut < original.size() / 2 && victim == 0) << t.volumes[victim] << " cut at " << cut;
    }
    // Flipped bytes: one damaged byte per run, headers and data alike.
    for (int i = 0; i < t.flips; ++i) {
      std::vector<uint8_t> damaged = original;
      const size_t at = i < 8 ? size_t(rng() % std::min<size_t>(64, damaged.size())) : rng() % damaged.size();
      damaged[at] ^= uint8_t(1 + rng() % 255);
      test::WriteFile(target, damaged);
      TestArchive(first, t.password);
    }
    test::WriteFile(target, original);
    EXPECT_TRUE(TestArchive(first, t.password).ok()) << t.volumes[victim];
  }
}

INSTANTIATE_TEST_SUITE_P(
    AceCorruption, DamagedFixture,
    ::testing::Values(Target{"v1", {"onefile.ace"}, nullptr}, Target{"v1", {"zdir.ace"}, nullptr},
                      Target{"v1", {"multivolume.ace", "multivolume.c00", "multivolume.c01"}, nullptr, 6, 12},
                      Target{"v2", {"dir2.ace"}, nullptr}, Target{"v2", {"passwd2.ace"}, "1234"}),
    [](const auto& info) {
      std::string n = info.param.volumes[0];
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(AceCorruption, DamagedMalformedFixturesStayDefined) {
  VESK_NEED_TESTDATA();
  for (const char* name : {"v1/out_of_bounds.ace", "v1/dirtraversal1.ace", "v1/passwd.ace"}) {
    const std::vector<uint8_t> original = test::ReadFile(test::FixtureDir() / name);
    ScratchDir dir;
    for (size_t at = 0; at < original.size(); at += std::max<size_t>(1, original.size() / 97)) {
      for (uint8_t mask : {0x01, 0x80, 0xFF}) {
        std::vector<uint8_t> damaged = original;
        damaged[at] ^= mask;
        test::WriteFile(dir.path() / "x.ace", damaged);
        TestArchive(dir.path() / "x.ace", "1234");
      }
    }
  }
}

}  // namespace
}  // namespace vesk::ace
