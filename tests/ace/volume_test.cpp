// How archives and their volumes are found and opened: from any volume of a
// set, in any letter case, never blocking on odd files, and with retries that
// really read the file again.

#include "ace/crc.h"
#include "ace/extract.h"
#include "ace/volume_source.h"
#include "platform/file_names.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fstream>
#include <functional>

namespace vesk::ace {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

struct Events : ExtractCallbacks {
  std::vector<std::pair<ErrorKind, std::string>> archiveErrors;
  std::vector<ErrorKind> fileErrors;
  unsigned missingPrompts = 0;
  // Called on each archive error; its answer is returned (Cancel when unset).
  std::function<Answer(ErrorKind)> onArchiveError;

  Answer OnArchiveError(ErrorKind kind, const std::string&, const std::string& message) override {
    archiveErrors.emplace_back(kind, message);
    return onArchiveError ? onArchiveError(kind) : Answer::Cancel;
  }
  Answer OnVolumeMissing(const std::string&) override {
    ++missingPrompts;
    return Answer::Cancel;
  }
  Answer OnFileError(const Entry&, ErrorKind kind, const std::string&) override {
    fileErrors.push_back(kind);
    return Answer::Continue;
  }
};

void CopySet(const fs::path& to, const std::vector<std::pair<const char*, const char*>>& names) {
  for (const auto& [from, as] : names) fs::copy_file(test::FixtureDir() / "v1" / from, to / as);
}

TEST(AceVolumes, AnyVolumeOfASetOpensTheWholeSet) {
  VESK_NEED_TESTDATA();
  const auto expected = test::Md5List(test::FixtureDir() / "v1/multivolume.ace.md5");
  struct Case {
    std::vector<std::pair<const char*, const char*>> files;
    const char* open;
  };
  const Case cases[] = {
      {{{"multivolume.ace", "set.ace"}, {"multivolume.c00", "set.c00"}, {"multivolume.c01", "set.c01"}}, "set.c00"},
      {{{"multivolume.ace", "set.ace"}, {"multivolume.c00", "set.c00"}, {"multivolume.c01", "set.c01"}}, "set.c01"},
      {{{"multivolume.ace", "SET.ACE"}, {"multivolume.c00", "Set.C00"}, {"multivolume.c01", "set.c01"}}, "set.c01"},
      {{{"multivolume.ace", "set.ace"}, {"multivolume.c00", "SET.C00"}, {"multivolume.c01", "SET.C01"}}, "SET.C01"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    CopySet(dir.path(), c.files);
    const std::string archive = (dir.path() / c.open).string();
    Events cb;
    ExtractOptions options;
    options.destination = (dir.path() / "out").string();
    const ExtractSummary s = Extract(archive, options, cb);
    EXPECT_TRUE(s.ok()) << c.open << ": " << s.fatalMessage;
    EXPECT_EQ(test::FilesWithMd5(dir.path() / "out"), expected) << c.open;

    Events listCb;
    const ArchiveListing listing = ListArchive(archive, listCb);
    EXPECT_EQ(listing.volumes, 3u) << c.open;
    EXPECT_EQ(listing.damage, ErrorKind::Ok) << c.open;
    std::set<std::string> names;
    for (const Entry& e : listing.entries) names.insert(e.name);
    EXPECT_EQ(names.size(), listing.entries.size()) << c.open << ": an entry is listed twice";
  }
}

TEST(AceVolumes, ALaterVolumeWithoutItsFirstNamesTheVolumeToOpen) {
  VESK_NEED_TESTDATA();
  ScratchDir dir;
  CopySet(dir.path(), {{"multivolume.c00", "set.c00"}, {"multivolume.c01", "set.c01"}});
  Events cb;
  ExtractOptions options;
  options.destination = (dir.path() / "out").string();
  const ExtractSummary s = Extract((dir.path() / "set.c01").string(), options, cb);
  EXPECT_EQ(s.fatal, ErrorKind::MissingVolume);
  ASSERT_EQ(cb.archiveErrors.size(), 1u);
  EXPECT_NE(cb.archiveErrors[0].second.find("set.ace"), std::string::npos) << cb.archiveErrors[0].second;
  EXPECT_EQ(s.filesOk, 0u);
}

TEST(AceVolumes, AMissingArchiveCannotBeOpenedAndIsNoMissingVolume) {
  ScratchDir dir;
  Events cb;
  ExtractOptions options;
  options.destination = (dir.path() / "out").string();
  const std::string path = (dir.path() / "nonexist.ace").string();
  const ExtractSummary s = Extract(path, options, cb);
  EXPECT_EQ(s.fatal, ErrorKind::CannotOpen);
  EXPECT_EQ(cb.missingPrompts, 0u);
  ASSERT_EQ(cb.archiveErrors.size(), 1u);
  EXPECT_EQ(cb.archiveErrors[0].second, "cannot open " + path + ": No such file or directory");
  EXPECT_THROW(ListArchive(path, cb), AceError);
}

#ifndef _WIN32  // no FIFOs there
// FIFOs would block open() for ever; folders and FIFOs are refused at once,
// each reported once, and no partial file stays behind.
TEST(AceVolumes, NonRegularFilesAreRefusedAtOnce) {
  VESK_NEED_TESTDATA();
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir.path() / "fifo.ace").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder.ace");
  CopySet(dir.path(), {{"multivolume.ace", "set.ace"}});
  ASSERT_EQ(mkfifo((dir.path() / "set.c00").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "out");
  for (const char* name : {"fifo.ace", "folder.ace", "set.ace"}) {
    Events cb;
    ExtractOptions options;
    options.destination = (dir.path() / "out").string();
    const ExtractSummary s = Extract((dir.path() / name).string(), options, cb);
    EXPECT_EQ(s.fatal, ErrorKind::ReadError) << name;
    EXPECT_EQ(cb.archiveErrors.size(), 1u) << name;
    for (const auto& e : fs::recursive_directory_iterator(dir.path() / "out"))
      EXPECT_FALSE(e.path().filename().string().starts_with(".vesk-partial")) << name << " left " << e.path();
  }
}
#endif  // _WIN32

// Retrying a damaged header must read the file again: a file repaired by
// replacing it is a new file, which a handle kept open would never see.
// Windows refuses to replace a file that is open, so there it is rewritten in place.
void ReplaceWhileOpen(const fs::path& file, const std::vector<uint8_t>& bytes) {
#ifdef _WIN32
  test::WriteFile(file, bytes);
#else
  const fs::path temporary = file.string() + ".tmp";
  test::WriteFile(temporary, bytes);
  fs::rename(temporary, file);
#endif
}

TEST(AceVolumes, RetryAfterADamagedHeaderReadsTheRepairedFile) {
  ScratchDir dir;
  const auto good = test::BuildArchive({test::StoredFile("a.txt", "first"), test::StoredFile("b.txt", "second")});
  auto damaged = good;
  damaged[std::string(good.begin(), good.end()).find("b.txt")] = 'X';  // the header CRC no longer fits
  const fs::path archive = dir.path() / "r.ace";
  test::WriteFile(archive, damaged);

  Events cb;
  cb.onArchiveError = [&](ErrorKind) {
    ReplaceWhileOpen(archive, good);
    return Answer::Continue;
  };
  ExtractOptions options;
  options.destination = (dir.path() / "out").string();
  const ExtractSummary s = Extract(archive.string(), options, cb);
  EXPECT_TRUE(s.ok()) << s.fatalMessage;
  EXPECT_EQ(s.filesOk, 2u);
  ASSERT_EQ(cb.archiveErrors.size(), 1u);
  EXPECT_EQ(cb.archiveErrors[0].first, ErrorKind::BrokenArchive);
}

TEST(AceVolumes, RetryAfterADamagedVolumeStartReadsTheRepairedVolume) {
  VESK_NEED_TESTDATA();
  ScratchDir dir;
  CopySet(dir.path(), {{"multivolume.ace", "set.ace"}, {"multivolume.c01", "set.c01"}});
  const auto good = test::ReadFile(test::FixtureDir() / "v1/multivolume.c00");
  auto damaged = good;
  damaged[10] ^= 0xFF;  // inside the signature of the main header
  test::WriteFile(dir.path() / "set.c00", damaged);

  Events cb;
  cb.onArchiveError = [&](ErrorKind) {
    ReplaceWhileOpen(dir.path() / "set.c00", good);
    return Answer::Continue;
  };
  ExtractOptions options;
  options.destination = (dir.path() / "out").string();
  const ExtractSummary s = Extract((dir.path() / "set.ace").string(), options, cb);
  EXPECT_TRUE(s.ok()) << s.fatalMessage;
  ASSERT_EQ(cb.archiveErrors.size(), 1u);
  EXPECT_EQ(test::FilesWithMd5(dir.path() / "out"), test::Md5List(test::FixtureDir() / "v1/multivolume.ace.md5"));
}

TEST(AceVolumes, AnArchiveThatTurnsUpLateInAnotherCaseIsFound) {
  ScratchDir dir;
  Events cb;
  cb.onArchiveError = [&](ErrorKind kind) {
    test::WriteFile(dir.path() / "LATE.ACE", test::BuildArchive({test::StoredFile("f.txt", "late")}));
    return kind == ErrorKind::CannotOpen ? Answer::Continue : Answer::Cancel;
  };
  ExtractOptions options;
  options.destination = (dir.path() / "out").string();
  const ExtractSummary s = Extract((dir.path() / "late.ace").string(), options, cb);
  EXPECT_TRUE(s.ok()) << s.fatalMessage;
  EXPECT_EQ(cb.archiveErrors.size(), 1u);
  // Named as the folder spells it, also where the file system itself ignores case.
  EXPECT_EQ(platform::FindPathIgnoringCase((dir.path() / "late.ace").string()), (dir.path() / "LATE.ACE").string());
  EXPECT_EQ(platform::FindPathIgnoringCase((dir.path() / "other.ace").string()), std::nullopt);
}

// An archive whose first member continues a file from an earlier volume
// starts inside that file: said, not skipped silently.
TEST(AceVolumes, AContinuationAtTheStartIsReported) {
  ScratchDir dir;
  test::CraftedMember piece = test::StoredFile("tail.bin", "the end of a file");
  piece.extraFlags = kFileFlagContinuedFromPrevious;
  const fs::path archive = dir.path() / "cut.ace";
  test::WriteFile(archive, test::BuildArchive({piece, test::StoredFile("whole.txt", "whole")}));
  Events cb;
  ExtractOptions options;
  options.destination = (dir.path() / "out").string();
  const ExtractSummary s = Extract(archive.string(), options, cb);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.filesFailed, 1u);
  EXPECT_EQ(s.filesOk, 1u);
  EXPECT_EQ(cb.fileErrors, std::vector<ErrorKind>{ErrorKind::MissingVolume});
  EXPECT_EQ(test::FilesWithMd5(dir.path() / "out").size(), 1u);

  const ArchiveListing listing = ListArchive(archive.string(), cb);
  ASSERT_EQ(listing.entries.size(), 2u);
  EXPECT_TRUE(listing.entries[0].continuedFromEarlier);
}

// A volume of a crafted set: one stored file, ending at a clean boundary, so
// that only the volume number tells the next volume from a repeat.
std::vector<uint8_t> CraftedVolume(uint8_t number, const std::string& file) {
  std::vector<uint8_t> v = test::BuildArchive({test::StoredFile(file, "the data of " + file)}, kMainFlagMultiVolume);
  constexpr size_t kVolumeField = kHeaderPrefixSize + 13;  // type, flags, signature, versions, host
  v[kVolumeField] = number;
  const uint16_t size = uint16_t(v[2] | v[3] << 8);
  const uint16_t crc = Crc16(v.data() + kHeaderPrefixSize, size);
  v[0] = uint8_t(crc);
  v[1] = uint8_t(crc >> 8);
  return v;
}

// Volume names follow from the index alone, so a set can name a volume it has
// read already: the volume number each one carries finds the repeat, which is
// damage, reported, and its entries are never read a second time.
TEST(AceVolumes, AVolumeThatLeadsBackIsDamageAndNeverReadTwice) {
  const std::vector<uint8_t> first = CraftedVolume(0, "a.txt"), second = CraftedVolume(1, "b.txt"),
                             third = CraftedVolume(2, "c.txt");
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const std::vector<uint8_t>*>> files;
    const char* open;
    const char* repeated;  // the volume the message names; none for a sound set
    size_t entries;
  };
  const Case cases[] = {
      {"a sound set", {{"x.ace", &first}, {"x.c00", &second}, {"x.c01", &third}}, "x.ace", nullptr, 3},
      // Opened as the first volume, x.c00 names itself as the second.
      {"itself", {{"x.c00", &first}}, "x.c00", "x.c00", 1},
      {"the first", {{"x.ace", &first}, {"x.c00", &second}, {"x.c01", &first}}, "x.ace", "x.c01", 2},
      {"the one before", {{"x.ace", &first}, {"x.c00", &second}, {"x.c01", &second}}, "x.ace", "x.c01", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    for (const auto& [name, bytes] : c.files) test::WriteFile(dir.path() / name, *bytes);
    const std::string archive = (dir.path() / c.open).string();
    Events cb;
    const ArchiveListing listing = ListArchive(archive, cb);
    EXPECT_EQ(listing.entries.size(), c.entries);
    if (!c.repeated) {
      EXPECT_EQ(listing.damage, ErrorKind::Ok) << listing.damageMessage;
      continue;
    }
    EXPECT_EQ(listing.damage, ErrorKind::BrokenArchive);
    EXPECT_NE(listing.damageMessage.find(c.repeated), std::string::npos) << listing.damageMessage;
    EXPECT_NE(listing.damageMessage.find("repeated"), std::string::npos) << listing.damageMessage;

    Events testCb;
    ExtractOptions options;
    options.testOnly = true;
    const ExtractSummary s = Extract(archive, options, testCb);
    EXPECT_EQ(s.fatal, ErrorKind::BrokenArchive) << s.fatalMessage;
    EXPECT_EQ(s.filesOk, c.entries);
  }

  // Opened on a later volume, the set is read from its first volume, which
  // must be one: here it is a second copy of the volume opened.
  ScratchDir dir;
  test::WriteFile(dir.path() / "x.ace", second);
  test::WriteFile(dir.path() / "x.c00", second);
  Events cb;
  try {
    ListArchive((dir.path() / "x.c00").string(), cb);
    ADD_FAILURE() << "a set whose first volume says it is the second was read";
  } catch (const AceError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::BrokenArchive);
    EXPECT_NE(std::string(e.what()).find("x.ace"), std::string::npos) << e.what();
  }
}

TEST(AceVolumes, MemoryVolumesReadLikeFiles) {
  VESK_NEED_TESTDATA();
  std::vector<std::vector<uint8_t>> parts;
  for (const char* n : {"multivolume.ace", "multivolume.c00", "multivolume.c01"})
    parts.push_back(test::ReadFile(test::FixtureDir() / "v1" / n));
  MemoryVolumes set({parts[0], parts[1], parts[2]});
  Events cb;
  ExtractOptions options;
  options.testOnly = true;
  const ExtractSummary s = Extract(set, options, cb);
  EXPECT_TRUE(s.ok()) << s.fatalMessage;
  EXPECT_EQ(s.filesOk, test::Md5List(test::FixtureDir() / "v1/multivolume.ace.md5").size());

  MemoryVolumes cut({parts[0], parts[1]});
  const ExtractSummary c = Extract(cut, options, cb);
  EXPECT_EQ(c.fatal, ErrorKind::MissingVolume);
  EXPECT_EQ(cb.missingPrompts, 0u) << "a set in memory cannot grow";
}

}  // namespace
}  // namespace vesk::ace
