// What an extraction or a listing leaves after something went wrong on the
// way: later files of a solid archive, folders made for a failed entry, a
// listing cut by damage, a header search through junk.

#include "ace/crc.h"
#include "ace/extract.h"
#include "ace/writer/archive_writer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <csignal>
#endif
#include <random>

namespace vesk::ace {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

struct Events : ExtractCallbacks {
  std::vector<ErrorKind> fileErrors, endFailures;
  unsigned archiveErrors = 0;
  Answer overwrite = Answer::Skip;
  Answer OnArchiveError(ErrorKind, const std::string&, const std::string&) override {
    ++archiveErrors;
    return Answer::Cancel;
  }
  Answer OnFileError(const Entry&, ErrorKind kind, const std::string&) override {
    fileErrors.push_back(kind);
    return Answer::Continue;
  }
  Answer OnFileEnd(const Entry&, bool ok, ErrorKind kind) override {
    if (!ok) endFailures.push_back(kind);
    return Answer::Continue;
  }
  Answer OnOverwrite(const Entry&, const std::string&) override { return overwrite; }
};

std::vector<uint8_t> Words(size_t size, unsigned seed) {
  static const char* words[] = {"alpha ", "beta ", "gamma ", "delta ", "epsilon ", "zeta\n", "eta ", "theta "};
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  while (out.size() < size) {
    const char* w = words[rng() % 8];
    out.insert(out.end(), w, w + std::strlen(w));
  }
  out.resize(size);
  return out;
}

// The write failure comes from a file size limit, which Windows does not have.
#ifndef _WIN32
// a.txt, b.txt (large) and c.txt, whose text repeats b's so its copies reach into b.
fs::path SolidArchive(const fs::path& dir, const std::vector<uint8_t>& b, const std::vector<uint8_t>& c) {
  const fs::path path = dir / "solid.ace";
  ArchiveWriter w;
  WriterOptions options;
  options.solid = true;
  EXPECT_TRUE(w.Create(path.string(), options)) << w.Error();
  const std::vector<uint8_t> a = Words(3000, 1);
  for (const auto& [name, data] : {std::pair{"a.txt", &a}, std::pair{"b.txt", &b}, std::pair{"c.txt", &c}}) {
    EXPECT_TRUE(w.BeginFile(name, DosTimeFromUnix(1700000000)));
    EXPECT_TRUE(w.Write(data->data(), data->size()));
    EXPECT_TRUE(w.EndFile());
  }
  EXPECT_TRUE(w.Close()) << w.Error();
  return path;
}

// Files above `bytes` cannot be written (EFBIG) while this lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

// A member of a solid archive that is not written (failed write, declined
// overwrite) must still be decoded: later members copy from it.
TEST(AceFailureRecovery, SolidMembersAfterAnUnwrittenOneStayIntact) {
  ScratchDir dir;
  const std::vector<uint8_t> b = Words(300000, 2);
  const std::vector<uint8_t> c(b.begin() + 1000, b.begin() + 60000);
  const fs::path archive = SolidArchive(dir.path(), b, c);

  {
    const fs::path out = dir.path() / "full";
    Events cb;
    ExtractOptions options;
    options.destination = out.string();
    ExtractSummary s;
    {
      FileSizeLimit limit(100000);
      s = Extract(archive.string(), options, cb);
    }
    EXPECT_EQ(s.filesOk, 2u);
    EXPECT_EQ(s.filesFailed, 1u);
    EXPECT_EQ(cb.fileErrors, std::vector<ErrorKind>{ErrorKind::WriteError});
    EXPECT_TRUE(cb.endFailures.empty());
    EXPECT_EQ(test::ReadFile(out / "c.txt"), c);
    EXPECT_FALSE(fs::exists(out / "b.txt"));
  }
  {
    const fs::path out = dir.path() / "kept";
    fs::create_directories(out);
    test::WriteFile(out / "b.txt", {'o', 'l', 'd'});
    Events cb;
    ExtractOptions options;
    options.destination = out.string();
    const ExtractSummary s = Extract(archive.string(), options, cb);
    EXPECT_EQ(s.filesSkipped, 1u);
    EXPECT_TRUE(cb.endFailures.empty());
    EXPECT_EQ(test::ReadFile(out / "c.txt"), c);
    EXPECT_EQ(test::ReadFile(out / "b.txt"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  }
}
#endif  // _WIN32

TEST(AceFailureRecovery, FoldersMadeForAFailedEntryAreRemoved) {
  ScratchDir dir;
  std::string deep;
  for (int i = 0; i < 20; ++i) deep += "level" + std::to_string(i) + "\\";
  const std::string tooLong(300, 'n');  // longer than any file name may be
  const fs::path archive = dir.path() / "deep.ace";
  test::WriteFile(archive,
                  test::BuildArchive({test::StoredFile(deep + tooLong, "x"), test::StoredFile("keep\\ok.txt", "ok")}));
  fs::create_directories(dir.path() / "out/level0/existing");
  Events cb;
  ExtractOptions options;
  options.destination = (dir.path() / "out").string();
  const ExtractSummary s = Extract(archive.string(), options, cb);
  EXPECT_EQ(s.filesFailed, 1u);
  EXPECT_EQ(s.filesOk, 1u);
  EXPECT_EQ(test::Folders(dir.path() / "out"), (std::set<std::string>{"keep", "level0", "level0/existing"}));
}

// A listing goes as far as the archive is readable, then says why it stopped.
TEST(AceFailureRecovery, ADamagedArchiveIsListedUpToTheDamage) {
  ScratchDir dir;
  std::vector<test::CraftedMember> members;
  for (int i = 0; i < 10; ++i)
    members.push_back(test::StoredFile("f" + std::to_string(i) + ".txt", std::string(1000, char('a' + i))));
  auto bytes = test::BuildArchive(members);
  bytes.resize(bytes.size() * 6 / 10);
  const fs::path archive = dir.path() / "cut.ace";
  test::WriteFile(archive, bytes);
  Events cb;
  const ArchiveListing listing = ListArchive(archive.string(), cb);
  EXPECT_EQ(listing.damage, ErrorKind::BrokenArchive);
  EXPECT_GE(listing.entries.size(), 5u);
  EXPECT_LT(listing.entries.size(), 10u);
  EXPECT_EQ(cb.archiveErrors, 1u);
}

// Junk full of fake signatures, each claiming the largest header, before a
// genuine archive: the archive is still found (and fast, see the benchmark).
TEST(AceFailureRecovery, HeaderSearchSkipsFakeSignatures) {
  ScratchDir dir;
  std::vector<uint8_t> junk;
  const uint8_t fake[] = {0x12, 0x34, 0xFF, 0xFF, 0, 0, 0, '*', '*', 'A', 'C', 'E', '*', '*'};
  while (junk.size() < 400 * 1024) junk.insert(junk.end(), std::begin(fake), std::end(fake));
  const auto archive = test::BuildArchive({test::StoredFile("found.txt", "here")});
  junk.insert(junk.end(), archive.begin(), archive.end());
  test::WriteFile(dir.path() / "junk.ace", junk);
  Events cb;
  ExtractOptions options;
  options.testOnly = true;
  const ExtractSummary s = Extract((dir.path() / "junk.ace").string(), options, cb);
  EXPECT_TRUE(s.ok()) << s.fatalMessage;
  EXPECT_EQ(s.filesOk, 1u);
}

TEST(AceFailureRecovery, CrcOfARangeFollowsFromPrefixCrcs) {
  std::vector<uint8_t> zeros(5000, 0);
  for (uint32_t crc : {0u, 1u, 0xFFFFFFFFu, 0x12345678u})
    for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(64), size_t(4999)})
      EXPECT_EQ(Crc32Shift(crc, n), UpdateCrc32Reference(crc, zeros.data(), n)) << crc << " " << n;
  const std::vector<uint8_t> data = Words(4000, 3);
  const uint32_t prefixA = UpdateCrc32(0, data.data(), 100);
  const uint32_t prefixB = UpdateCrc32(0, data.data(), 3000);
  EXPECT_EQ(prefixB ^ Crc32Shift(kCrcInit ^ prefixA, 2900), Crc32(data.data() + 100, 2900));
}

}  // namespace
}  // namespace vesk::ace
