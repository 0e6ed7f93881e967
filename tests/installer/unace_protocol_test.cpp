/*
 * Drives AceLibrary extraction directly and checks the callbacks it raises and the result it
 * returns. ProtocolHarness registers four callbacks that turn each record into an Event, append it
 * to events in the order raised, and return either a test's own answer or continue. Tests then
 * pick events out with Only and compare them with the run's result and the output folder. Fixture
 * archives come from test data, guarded by VESK_NEED_TESTDATA, while small archives are built in
 * memory. Several tests check that a cancelled or failed file leaves no partial or named file
 * behind.
 */
#include "installer/unace_protocol.h"
#include "../ace/test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace vesk::unace {
namespace {

namespace test = vesk::ace::test;

namespace fs = std::filesystem;
using test::ScratchDir;

// A flattened copy of one callback record. archive keeps only the file-name part, so checks do not
// depend on the scratch folder's path.
struct Event {
  char kind = 0;  // 'i' info, 'e' error, 'r' request, 's' state
  uint32_t type = 0, code = 0;
  std::string archive;  // file name part of the archive record
  std::string file;
  int64_t size = 0, done = 0;
  int32_t crcOk = 0;
};

// Registers recording callbacks; each may be given an answer function.
class ProtocolHarness {
 public:
  std::vector<Event> events;
  // Answer functions for error, request and state records. An empty one answers continue. Info
  // records get no answer function.
  std::function<int32_t(const Event&, AceCallbackRecord&)> onError, onRequest, onState;
  AceLibrary library;

  ProtocolHarness() {
    AceInitData init;
    init.info = [this](AceCallbackRecord& r) { return Handle('i', r, nullptr); };
    init.error = [this](AceCallbackRecord& r) { return Handle('e', r, &onError); };
    init.request = [this](AceCallbackRecord& r) { return Handle('r', r, &onRequest); };
    init.state = [this](AceCallbackRecord& r) { return Handle('s', r, &onState); };
    // Extract refuses until Init has succeeded, as UninitialisedLibraryRefuses shows, so each
    // harness initialises in its constructor.
    EXPECT_EQ(library.Init(init), kResultOk);
  }

  // Returns the events of one kind and code, in the order they were raised.
  std::vector<Event> Only(char kind, uint32_t code) const {
    std::vector<Event> out;
    for (const Event& e : events)
      if (e.kind == kind && e.code == code) out.push_back(e);
    return out;
  }

 private:
  int32_t Handle(char kind, AceCallbackRecord& r, std::function<int32_t(const Event&, AceCallbackRecord&)>* answer) {
    Event e;
    e.kind = kind;
    e.type = r.type;
    e.code = r.code;
    // Any part of a record can be null; the matching Event fields then keep their defaults.
    if (r.archiveData && r.archiveData->archiveName)
      e.archive = fs::path(r.archiveData->archiveName).filename().string();
    if (r.fileData && r.fileData->sourceFileName) {
      e.file = r.fileData->sourceFileName;
      e.size = r.fileData->size;
    }
    if (r.progressData) e.done = r.progressData->processedSize;
    e.crcOk = r.crcOk;
    events.push_back(e);
    // The answer function also gets the raw record, so it can write into it, as the password test
    // does.
    return answer && *answer ? (*answer)(e, r) : kAnswerContinue;
  }
};

// Copies the named volumes from the v1 fixture folder under the same names.
void CopyVolumes(const fs::path& to, std::initializer_list<const char*> names) {
  for (const char* n : names) fs::copy_file(test::FixtureDir() / "v1" / n, to / n);
}

// True when any entry below root has a name starting with ".vesk-partial", the prefix the checks
// treat as unfinished output.
bool HasPartialFiles(const fs::path& root) {
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.path().filename().string().starts_with(".vesk-partial")) return true;
  return false;
}

// The volumes are copied under mixed-case names while the run opens the lower-case main archive.
// No error event with code 550 may appear.
TEST(AceProtocol, VolumesAreFoundWhateverTheLetterCaseOfTheirNames) {
  VESK_NEED_TESTDATA();
  ScratchDir dir;
  fs::copy_file(test::FixtureDir() / "v1" / "multivolume.ace", dir.path() / "multivolume.ace");
  fs::copy_file(test::FixtureDir() / "v1" / "multivolume.c00", dir.path() / "MultiVolume.C00");
  fs::copy_file(test::FixtureDir() / "v1" / "multivolume.c01", dir.path() / "MULTIVOLUME.c01");
  ProtocolHarness h;
  AceExtractData data;
  data.destinationDir = (dir.path() / "out").string();
  EXPECT_EQ(h.library.Extract((dir.path() / "multivolume.ace").string(), data), kResultOk);
  EXPECT_TRUE(h.Only('e', 550).empty()) << "no volume may be reported missing";
}

TEST(AceProtocol, MultiVolumeCallbackOrderAndContent) {
  VESK_NEED_TESTDATA();
  ScratchDir dir;
  CopyVolumes(dir.path(), {"multivolume.ace", "multivolume.c00", "multivolume.c01"});
  ProtocolHarness h;
  AceExtractData data;
  data.destinationDir = (dir.path() / "out").string();
  ASSERT_EQ(h.library.Extract((dir.path() / "multivolume.ace").string(), data), kResultOk);

  // Volume sequence: opened, next-volume request, opened, request, opened.
  std::vector<std::string> volumeEvents;
  // Each volume event is kept as its code followed by the archive file name, so the whole sequence
  // compares as one list.
  for (const Event& e : h.events)
    if (e.code == kStateStartArchive || e.code == kRequestNextVolume)
      volumeEvents.push_back(std::to_string(e.code) + " " + e.archive);
  EXPECT_EQ(volumeEvents,
            (std::vector<std::string>{"1024 multivolume.ace", "801 multivolume.c00", "1024 multivolume.c00",
                                      "801 multivolume.c01", "1024 multivolume.c01"}));
  for (const Event& e : h.Only('r', kRequestNextVolume)) EXPECT_EQ(e.type, kRecordArchive);

  // Per file: start (type 2), progress (type 7) in steps of at most 64 KiB, CRC result (type 8).
  const std::string bigFile = "aclocal/libtool.m4";
  int files = 0;
  int64_t lastDone = 0, fileSize = 0;
  std::string current;
  bool sawBig = false;
  // lastDone is reset at each file start. Progress must grow and step by at most 64 KiB, and it
  // must reach the file size by the CRC report. For example, a 100000-byte file reports 65536 and
  // then 100000.
  for (const Event& e : h.events) {
    if (e.kind != 's') continue;
    if (e.code == kStateStartFile) {
      EXPECT_EQ(e.type, kRecordArchivedFile);
      current = e.file;
      fileSize = e.size;
      lastDone = 0;
    } else if (e.code == kStateProgress) {
      EXPECT_EQ(e.type, kRecordProgress);
      EXPECT_GT(e.done, lastDone);
      EXPECT_LE(e.done - lastDone, 64 * 1024);
      lastDone = e.done;
    } else if (e.code == kStateEndOfCrcCheck) {
      EXPECT_EQ(e.type, kRecordCrcCheck);
      EXPECT_EQ(e.crcOk, 1) << current;
      EXPECT_EQ(lastDone, fileSize) << current;
      sawBig |= current == bigFile && fileSize > 64 * 1024;
      ++files;
    }
  }
  // The fixture holds 77 files, all of which must pass their CRC check.
  EXPECT_EQ(files, 77);
  EXPECT_TRUE(sawBig);
  EXPECT_TRUE(h.Only('e', 0).empty());
}

// The last volume is missing. Each not-found prompt is answered continue, which retries. At the
// second prompt the test copies the volume in, so exactly two prompts are expected and all 77
// files come out.
TEST(AceProtocol, MissingVolumeThenRetryAfterItAppears) {
  VESK_NEED_TESTDATA();
  ScratchDir dir;
  CopyVolumes(dir.path(), {"multivolume.ace", "multivolume.c00"});
  ProtocolHarness h;
  int prompts = 0;
  h.onError = [&](const Event& e, AceCallbackRecord&) {
    // Any other error cancels, so an unexpected error ends the run instead of retrying.
    if (e.code != kErrorArchiveNotFound) return kAnswerCancel;
    if (++prompts == 2)  // the user copies the volume in after the first prompt
      CopyVolumes(dir.path(), {"multivolume.c01"});
    return kAnswerContinue;
  };
  AceExtractData data;
  data.destinationDir = (dir.path() / "out").string();
  EXPECT_EQ(h.library.Extract((dir.path() / "multivolume.ace").string(), data), kResultOk);
  const auto missing = h.Only('e', kErrorArchiveNotFound);
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_EQ(missing[0].archive, "multivolume.c01");
  EXPECT_EQ(missing[0].type, kRecordArchive);
  EXPECT_EQ(test::FilesWithMd5(dir.path() / "out").size(), 77u);
}

// Answered OK, "not found" and "broken" prompts read the file again from disk:
// a main archive that appears in another letter case, and an archive replaced
// by a repaired copy, are taken at the first retry.
TEST(AceProtocol, RetryPromptsReadTheFileAgain) {
  ScratchDir dir;
  const auto good = test::BuildArchive({test::StoredFile("a.txt", "first"), test::StoredFile("b.txt", "second")});
  auto damaged = good;
  // The first byte of the first "b.txt" in the archive bytes becomes 'X'. The case below expects
  // that copy to raise the broken-archive prompt.
  damaged[std::string(good.begin(), good.end()).find("b.txt")] = 'X';
  test::WriteFile(dir.path() / "broken.ace", damaged);
  struct Case {
    const char* open;
    uint32_t prompt;
    std::function<void()> repair;
  };
  const Case cases[] = {
      {"late.ace", kErrorArchiveNotFound, [&] { test::WriteFile(dir.path() / "LATE.ACE", good); }},
      {"broken.ace", kErrorArchiveBroken,
       [&] {
         // Written under another name and then renamed, so broken.ace is replaced in one step.
         test::WriteFile(dir.path() / "fixed.tmp", good);
         fs::rename(dir.path() / "fixed.tmp", dir.path() / "broken.ace");
       }},
  };
  for (const Case& c : cases) {
    // A fresh harness per case, so events from the other case are not counted. The output folder
    // is shared.
    ProtocolHarness h;
    h.onError = [&](const Event& e, AceCallbackRecord&) {
      if (e.code != c.prompt) return kAnswerCancel;
      c.repair();
      return kAnswerContinue;
    };
    AceExtractData data;
    data.destinationDir = (dir.path() / "out").string();
    EXPECT_EQ(h.library.Extract((dir.path() / c.open).string(), data), kResultOk) << c.open;
    // Exactly one prompt: the first retry after the repair succeeds.
    EXPECT_EQ(h.Only('e', c.prompt).size(), 1u) << c.open;
  }
}

// The missing volume is refused at once. The run returns the not-found code, and the prompt is not
// repeated. No partial file remains, and the last file started, the one split into the missing
// volume, is not created.
TEST(AceProtocol, MissingVolumeCancelledLeavesNoPartialFile) {
  VESK_NEED_TESTDATA();
  ScratchDir dir;
  CopyVolumes(dir.path(), {"multivolume.ace", "multivolume.c00"});
  ProtocolHarness h;
  h.onError = [](const Event&, AceCallbackRecord&) { return kAnswerCancel; };
  AceExtractData data;
  data.destinationDir = (dir.path() / "out").string();
  EXPECT_EQ(h.library.Extract((dir.path() / "multivolume.ace").string(), data), int32_t(kErrorArchiveNotFound));
  EXPECT_EQ(h.Only('e', kErrorArchiveNotFound).size(), 1u);  // asked once, not again afterwards
  EXPECT_FALSE(HasPartialFiles(dir.path() / "out"));
  // The file split into the missing volume was not created under its name.
  const Event last = h.Only('s', kStateStartFile).back();
  EXPECT_FALSE(fs::exists(dir.path() / "out" / last.file));
}

TEST(AceProtocol, CancelAtAStateReportStopsAtOnce) {
  VESK_NEED_TESTDATA();
  // Cancels at the fifth start-file report, and in the second pass at the fifth progress report.
  // The run returns cancelled, no callback follows the cancelling one, and the file just started
  // is absent.
  for (uint32_t cancelCode : {kStateStartFile, kStateProgress}) {
    ScratchDir dir;
    ProtocolHarness h;
    int seen = 0;
    h.onState = [&](const Event& e, AceCallbackRecord&) {
      return e.code == cancelCode && ++seen == 5 ? kAnswerCancel : kAnswerContinue;
    };
    AceExtractData data;
    data.destinationDir = dir.str();
    EXPECT_EQ(h.library.Extract((test::FixtureDir() / "v2/dir2.ace").string(), data), kResultCancelled);
    ASSERT_FALSE(h.events.empty());
    EXPECT_EQ(h.events.back().code, cancelCode);  // nothing after the cancel
    EXPECT_FALSE(HasPartialFiles(dir.path()));
    const Event started = h.Only('s', kStateStartFile).back();
    EXPECT_FALSE(fs::exists(dir.path() / started.file)) << started.file;
  }
}

// An existing out/f.txt holds "old". Continue overwrites it, skip keeps it and still succeeds, and
// cancel keeps it but ends the run cancelled. In every case the overwrite request is asked exactly
// once.
TEST(AceProtocol, OverwriteRequestAnswers) {
  struct Case {
    int32_t answer;
    const char* expected;
    int32_t result;
  };
  for (const Case c : {Case{kAnswerContinue, "new", kResultOk}, Case{kAnswerSkip, "old", kResultOk},
                       Case{kAnswerCancel, "old", kResultCancelled}}) {
    ScratchDir dir;
    test::WriteFile(dir.path() / "a.ace", test::BuildArchive({test::StoredFile("f.txt", "new")}));
    fs::create_directory(dir.path() / "out");
    test::WriteFile(dir.path() / "out/f.txt", {'o', 'l', 'd'});
    ProtocolHarness h;
    h.onRequest = [&](const Event& e, AceCallbackRecord&) {
      return e.code == kRequestOverwrite ? c.answer : kAnswerContinue;
    };
    AceExtractData data;
    data.destinationDir = (dir.path() / "out").string();
    EXPECT_EQ(h.library.Extract((dir.path() / "a.ace").string(), data), c.result);
    const auto requests = h.Only('r', kRequestOverwrite);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].type, kRecordArchivedFile);
    EXPECT_EQ(requests[0].file, "f.txt");
    const auto content = test::ReadFile(dir.path() / "out/f.txt");
    EXPECT_EQ(std::string(content.begin(), content.end()), c.expected);
  }
}

TEST(AceProtocol, PasswordSuppliedByTheRequestCallback) {
  VESK_NEED_TESTDATA();
  ScratchDir dir;
  ProtocolHarness h;
  // Static so the captureless lambda can refer to it, and so the pointer stored in the record
  // stays valid after the callback returns.
  static const char kPassword[] = "1234";
  h.onRequest = [](const Event& e, AceCallbackRecord& r) {
    if (e.code == kRequestPassword) r.globalData->decryptPassword = kPassword;
    return kAnswerContinue;
  };
  AceExtractData data;
  data.destinationDir = dir.str();
  EXPECT_EQ(h.library.Extract((test::FixtureDir() / "v2/passwd2.ace").string(), data), kResultOk);
  EXPECT_EQ(h.Only('r', kRequestPassword).size(), 1u);
  // The content is compared against a fixed MD5 of the expected decrypted file.
  EXPECT_EQ(test::FilesWithMd5(dir.path()).at("passwd2.m4"), "c0c6fe4e6385e7fe9422d91af4dacac2");
}

// The wrong password surfaces only as a CRC result with crcOk 0. The run reports failed files, and
// the failed file is not left in the output.
TEST(AceProtocol, WrongPasswordIsACrcFailureAndTheRunReportsIt) {
  VESK_NEED_TESTDATA();
  ScratchDir dir;
  ProtocolHarness h;
  AceExtractData data;
  data.destinationDir = dir.str();
  data.decryptPassword = "1234";
  EXPECT_EQ(h.library.Extract((test::FixtureDir() / "v1/passwd.ace").string(), data), kResultFilesFailed);
  const auto crc = h.Only('s', kStateEndOfCrcCheck);
  ASSERT_EQ(crc.size(), 1u);
  EXPECT_EQ(crc[0].crcOk, 0);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(AceProtocol, ArchiveLevelErrors) {
  VESK_NEED_TESTDATA();
  ScratchDir dir;
  test::WriteFile(dir.path() / "plain.txt", {'n', 'o', 't', ' ', 'a', 'c', 'e'});
  // A folder named like an archive opens but cannot be read, which gives the read-error code.
  fs::create_directory(dir.path() / "folder.ace");  // opens, but cannot be read
  struct Case {
    fs::path archive;
    int32_t code;
  };
  // Four archive-level failures, each mapped to its error code: not an archive, broken, not found
  // and unreadable.
  for (const Case& c :
       {Case{dir.path() / "plain.txt", kErrorNotAnArchive},
        Case{test::FixtureDir() / "v1/out_of_bounds.ace", kErrorArchiveBroken},
        Case{dir.path() / "absent.ace", kErrorArchiveNotFound}, Case{dir.path() / "folder.ace", kErrorArchiveRead}}) {
    ProtocolHarness h;
    // Cancel every prompt, so a not-found or broken archive is not retried.
    h.onError = [](const Event&, AceCallbackRecord&) { return kAnswerCancel; };
    AceExtractData data;
    data.destinationDir = (dir.path() / "out").string();
    EXPECT_EQ(h.library.Extract(c.archive.string(), data), c.code) << c.archive;
    // One error, the last event of the run (a damaged archive may have been opened first).
    ASSERT_FALSE(h.events.empty());
    const Event& last = h.events.back();
    EXPECT_EQ(h.Only('e', uint32_t(c.code)).size(), 1u) << c.archive;
    EXPECT_EQ(last.kind, 'e');
    EXPECT_EQ(last.type, kRecordArchive);
    EXPECT_EQ(last.code, uint32_t(c.code));
    EXPECT_EQ(last.archive, c.archive.filename().string());
  }
}

TEST(AceProtocol, UnsafeNameIsAFileErrorAndTheRestGoesOn) {
  ScratchDir dir;
  test::WriteFile(dir.path() / "a.ace",
                  test::BuildArchive({test::StoredFile("..\\evil.txt", "x"), test::StoredFile("ok.txt", "y")}));
  ProtocolHarness h;
  AceExtractData data;
  data.destinationDir = (dir.path() / "out").string();
  EXPECT_EQ(h.library.Extract((dir.path() / "a.ace").string(), data), kResultFilesFailed);
  EXPECT_TRUE(h.Only('e', kErrorCreate).empty()) << "a refusal, not a failed creation";
  const auto errors = h.Only('e', kErrorUnsafeName);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].type, kRecordArchivedFile);
  EXPECT_EQ(errors[0].file, "../evil.txt");
  EXPECT_TRUE(fs::exists(dir.path() / "out/ok.txt"));
  EXPECT_FALSE(fs::exists(dir.path() / "evil.txt"));
}

// A library that was never given Init refuses every extraction.
TEST(AceProtocol, UninitialisedLibraryRefuses) {
  AceLibrary library;
  EXPECT_EQ(library.Extract("whatever.ace", {}), kResultNotInitialised);
}

}  // namespace
}  // namespace vesk::unace
