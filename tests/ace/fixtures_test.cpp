/*
 * Extracts archives from the test data folder and checks the result against side files: each
 * `<archive>.md5` lists the expected files with their MD5, and an optional `<archive>.dirs` lists
 * the expected folders, one per line. One parameterized test runs that check over several
 * archives, one of them with a password. Two more tests build archives in memory. One puts a stub
 * carrying a fake signature in front of a real archive, and the other mixes a wide header with a
 * recovery record. Both check that only the real files come out.
 */
#include "ace/extract.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace vesk::ace {
namespace {

namespace fs = std::filesystem;
using test::FixtureDir;
using test::ScratchDir;

// Collects one folder path per line into a set and skips blank lines; a file that cannot be opened
// just yields an empty set.
std::set<std::string> ExpectedFolders(const fs::path& list) {
  std::set<std::string> dirs;
  std::ifstream in(list);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) dirs.insert(line);
  return dirs;
}

// Answers nothing interactively; records what went wrong.
struct RecordingCallbacks : ExtractCallbacks {
  // Holds both mid-file errors and failed end reports; only the first one is printed when a case
  // fails.
  std::vector<std::string> errors;
  Answer OnFileError(const Entry& e, ErrorKind kind, const std::string& message) override {
    errors.push_back(std::string(ErrorKindText(kind)) + ": " + message);
    return Answer::Continue;
  }
  // Successful ends add nothing, so a run with no problems leaves the list empty.
  Answer OnFileEnd(const Entry& e, bool ok, ErrorKind kind) override {
    if (!ok) errors.push_back(e.name + ": " + ErrorKindText(kind));
    return Answer::Continue;
  }
};

struct FixtureCase {
  const char* archive;
  const char* password;
};

class GoodFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(GoodFixture, YieldsExactlyTheListedFilesAndFolders) {
  VESK_NEED_TESTDATA();
  const FixtureCase c = GetParam();
  const fs::path archive = FixtureDir() / c.archive;
  ScratchDir out;
  ExtractOptions options;
  options.destination = out.str();
  // A null password leaves the option at its default.
  if (c.password) options.password = c.password;
  RecordingCallbacks cb;
  const ExtractSummary s = Extract(archive.string(), options, cb);
  EXPECT_TRUE(s.ok()) << s.fatalMessage << (cb.errors.empty() ? "" : cb.errors.front());
  // The file names and MD5 values must match exactly, so any missing, extra or differing file
  // fails the case.
  EXPECT_EQ(test::FilesWithMd5(out.path()), test::Md5List(archive.string() + ".md5"));
  const fs::path dirs = archive.string() + ".dirs";
  // The folder list is optional; archives without one have their folders left unchecked.
  if (fs::exists(dirs)) {
    EXPECT_EQ(test::Folders(out.path()), ExpectedFolders(dirs));
  }
}

INSTANTIATE_TEST_SUITE_P(AceFixtures, GoodFixture,
                         ::testing::Values(FixtureCase{"v1/onefile.ace", nullptr}, FixtureCase{"v1/zdir.ace", nullptr},
                                           FixtureCase{"v1/multivolume.ace", nullptr},
                                           FixtureCase{"v2/dir2.ace", nullptr}, FixtureCase{"v2/passwd2.ace", "1234"}),
                         [](const auto& info) {
                           // Test names may only hold letters, digits and underscores, so
                           // "v1/onefile.ace" becomes "v1_onefile_ace".
                           std::string n = info.param.archive;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(AceArchiveLayout, SelfExtractorStubWithAFakeSignatureIsSkipped) {
  VESK_NEED_TESTDATA();
  // The stub starts with MZ and is padded to 3000 bytes. The fake header goes in at offset 100, so
  // a signature search meets it before the real archive. Extraction succeeds only if that header
  // is passed over.
  std::vector<uint8_t> stub = {'M', 'Z'};
  stub.resize(3000, 0x90);
  static const char kFake[] = "\x12\x34\x40\x00\x00\x00\x00**ACE**";  // a header with a bad CRC
  // sizeof counts the terminating zero, hence the minus one; building the string with a length
  // keeps the embedded zero bytes that a plain C-string constructor would stop at.
  const std::string fake(kFake, sizeof kFake - 1);
  stub.insert(stub.begin() + 100, fake.begin(), fake.end());
  std::vector<uint8_t> sfx = stub;
  const std::vector<uint8_t> archive = test::ReadFile(FixtureDir() / "v1/onefile.ace");
  sfx.insert(sfx.end(), archive.begin(), archive.end());
  ScratchDir dir;
  test::WriteFile(dir.path() / "setup.exe", sfx);
  ExtractCallbacks none;
  ExtractOptions options;
  options.destination = (dir.path() / "out").string();
  EXPECT_TRUE(Extract((dir.path() / "setup.exe").string(), options, none).ok());
  EXPECT_EQ(test::FilesWithMd5(dir.path() / "out"), test::Md5List(FixtureDir() / "v1/onefile.ace.md5"));
}

TEST(AceArchiveLayout, WideHeadersAndRecoveryRecords) {
  test::CraftedMember wide = test::StoredFile("wide.txt", "sixty-four bit sizes");
  wide.wide = true;
  // The expected map below lists only wide.txt and after.txt, so this empty-named record must
  // produce no file, and after.txt shows that reading goes on past it.
  test::CraftedMember recovery = test::StoredFile("", std::string(100, 'R'));
  recovery.recoveryRecord = true;
  ScratchDir dir;
  test::WriteFile(dir.path() / "w.ace", test::BuildArchive({wide, recovery, test::StoredFile("after.txt", "ok")}));
  ExtractCallbacks none;
  ExtractOptions options;
  options.destination = (dir.path() / "out").string();
  EXPECT_TRUE(Extract((dir.path() / "w.ace").string(), options, none).ok());
  EXPECT_EQ(test::FilesWithMd5(dir.path() / "out"),
            (std::map<std::string, std::string>{
                {"wide.txt", test::Md5Hex({'s', 'i', 'x', 't', 'y', '-', 'f', 'o', 'u', 'r',
                                           ' ', 'b', 'i', 't', ' ', 's', 'i', 'z', 'e', 's'})},
                {"after.txt", test::Md5Hex({'o', 'k'})}}));
}

}  // namespace
}  // namespace vesk::ace
