// The four extraction callbacks, fed the records the engine would pass.
#include <cstring>

#include "installer_fixture.h"
#include "state/package_password.h"

namespace installer_test {
namespace {

namespace ace = vesk::unace;
using ui::ModalResult;

// Records built here point at the fixture's own global, archive, file and progress blocks. A test
// can change one of their fields, such as file.size or archive.archiveName, before the callback
// reads it.
class CallbackTest : public InstallerTest {
 protected:
  // Every record starts as an extraction. A test that needs another operation overwrites
  // r.operation afterwards, as the state test does with kOperationTest.
  ace::AceCallbackRecord Record(uint32_t type, uint32_t code) {
    ace::AceCallbackRecord r;
    r.type = type;
    r.code = code;
    r.operation = ace::kOperationExtract;
    r.globalData = &global;
    r.archiveData = &archive;
    r.fileData = &file;
    r.progressData = &progress;
    return r;
  }

  ace::AceGlobalData global;
  // This archive name appears verbatim in the expected texts, such as "AV of archive /rel/game.ace
  // invalid" and the read and broken prompts.
  ace::AceArchiveData archive{"/rel/game.ace"};
  // The file name appears verbatim in the archived-file error texts, such as "error writing
  // docs/readme.txt".
  ace::AceFileData file{"docs/readme.txt"};
  ace::AceProgressData progress;
};

// One row per type and code pair: shown is the text of the single error box expected, result is
// the callback's return value, and cancels says whether CancelInstall ends up true.
struct ErrorCase {
  uint32_t type;
  uint32_t code;
  const char* shown;  // nullptr: no box
  int32_t result;
  bool cancels;
};

// The table fixes the answers. Known global and archived-file errors return 0 and known archive
// errors return 2. Unknown codes return 2. Every archive error sets CancelInstall. Real-file,
// space and sfx records show "unknown" with record.text joined directly, giving "unknownC:\\name".
// Types 6 and 7 return 2 with no box.
TEST_F(CallbackTest, ErrorsShowTheirTextAndAnswerPerCode) {
  const ErrorCase cases[] = {
      {ace::kRecordGlobal, 512, "Error: not enough memory", 0, false},
      {ace::kRecordGlobal, 518, "Error: could not detect available space on network drive", 0, false},
      {ace::kRecordGlobal, 513, "Error: unknown", 2, false},
      {ace::kRecordArchive, 546, "AV of archive /rel/game.ace invalid", 2, true},
      {ace::kRecordArchive, 558, "no files specified", 2, true},
      {ace::kRecordArchive, 559, "file is not an ACE archive", 2, true},
      {ace::kRecordArchive, 561, "this Dll version is not able to handle the archive", 2, true},
      {ace::kRecordArchive, 999, "unknown", 2, true},
      {ace::kRecordArchivedFile, 576, "could not extract docs/readme.txt: name used by directory", 0, false},
      {ace::kRecordArchivedFile, 580, "error writing docs/readme.txt", 0, false},
      {ace::kRecordArchivedFile, 582, "error opening docs/readme.txt for writing", 0, false},
      {ace::kRecordArchivedFile, 586, "compression method not known to this Dll version", 0, false},
      {ace::kRecordArchivedFile, 587, "not enough space to extract docs/readme.txt", 0, false},
      {ace::kRecordArchivedFile, 588, "creation of docs/readme.txt failed (write-protection?)", 0, false},
      {ace::kRecordArchivedFile, 596,
       "refused unsafe name docs/readme.txt: it would be written outside the destination folder", 0, false},
      {ace::kRecordArchivedFile, 600, "unknown", 2, false},
      {ace::kRecordRealFile, 1, "unknownC:\\name", 2, false},
      {ace::kRecordSpace, 1, "unknownC:\\name", 2, false},
      {ace::kRecordSfxFile, 1, "unknownC:\\name", 2, false},
      {6, 512, nullptr, 2, false},
      {7, 512, nullptr, 2, false},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " code " << c.code);
    // The dialog log and CancelInstall persist across loop iterations, so each row starts from a
    // clean slate.
    dialogs.Clear();
    CancelInstall = false;
    auto record = Record(c.type, c.code);
    // Every row sets the text, but the tests show it only for real-file, space and sfx records.
    record.text = "C:\\name";
    EXPECT_EQ(ErrorCallback(record), c.result);
    EXPECT_EQ(CancelInstall, c.cancels);
    // A nullptr row means no box at all, so only the empty log is checked.
    if (c.shown == nullptr) {
      EXPECT_TRUE(dialogs.Messages().empty());
      continue;
    }
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    const auto box = dialogs.Messages()[0];
    EXPECT_EQ(box.Text, c.shown);
    EXPECT_EQ(box.Caption, "Error");
    EXPECT_EQ(box.Kind, ui::MsgKind::Error);
    EXPECT_EQ(box.Buttons, ui::MsgButtons::OK);
  }
}

// Once CancelInstall is already true, an archive error still answers 2 but shows nothing, so a
// cancelled run does not stack further boxes.
TEST_F(CallbackTest, ArchiveMessageIsNotRepeatedOnceCancelled) {
  CancelInstall = true;
  auto record = Record(ace::kRecordArchive, 559);
  EXPECT_EQ(ErrorCallback(record), 2);
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(CancelInstall);
}

TEST_F(CallbackTest, ReadAndBrokenPromptsRetryOnOkAndCancelOnCancel) {
  const struct {
    uint32_t code;
    const char* text;
  } prompts[] = {
      {552, "Error reading from archive: \"/rel/game.ace\"!\r\nPress OK to retry or Cancel to abort."},
      {556, "Archive: \"/rel/game.ace\" is broken!\r\nPress OK to retry or Cancel to abort."},
  };
  for (const auto& p : prompts) {
    SCOPED_TRACE(p.code);
    dialogs.Clear();
    CancelInstall = false;
    // Closing the box without a button shows it again; OK retries.
    dialogs.QueueMessageAnswer(ModalResult::None);
    dialogs.QueueMessageAnswer(ModalResult::OK);
    auto record = Record(ace::kRecordArchive, p.code);
    EXPECT_EQ(ErrorCallback(record), 0);
    EXPECT_FALSE(CancelInstall);
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    EXPECT_EQ(dialogs.Messages()[1].Text, p.text);
    EXPECT_EQ(dialogs.Messages()[1].Buttons, ui::MsgButtons::OKCancel);

    // The same record is reused. A single Cancel answer returns 2, sets CancelInstall and leaves
    // exactly one box.
    dialogs.Clear();
    dialogs.QueueMessageAnswer(ModalResult::Cancel);
    EXPECT_EQ(ErrorCallback(record), 2);
    EXPECT_TRUE(CancelInstall);
    EXPECT_EQ(dialogs.Messages().size(), 1u) << "no further box after Cancel";
  }
}

// Code 550 is the missing-volume prompt. The callback looks for the file again after each OK.
// OnMessage creates it while the second box (index 1) is up, and under upper-case letters, so the
// lookup must ignore letter case for the test to pass.
TEST_F(CallbackTest, MissingVolumePromptRepeatsUntilTheFileExists) {
  const std::string missing = release + "/game.c00";
  // archiveName points into `missing`, which lives until the end of the test and so outlives the
  // callback call.
  archive.archiveName = missing.c_str();
  VolumesTotal = 3;
  // OK while the file is still missing shows the prompt again; the volume appears
  // (under another letter case) while the second prompt is up.
  dialogs.OnMessage = [&](const ui::MessageRequest&, int index) {
    if (index == 1) WriteFileText(release + "/GAME.C00", "volume");
  };
  auto record = Record(ace::kRecordArchive, 550);
  EXPECT_EQ(ErrorCallback(record), 0);
  ASSERT_EQ(dialogs.Messages().size(), 2u);
  EXPECT_EQ(dialogs.Messages()[0].Text,
            "Archive: \"" + missing + "\" not found!\r\nPress OK to retry or Cancel to abort.");
  // Finding the volume raises VolumesTotal from 3 to 4.
  EXPECT_EQ(VolumesTotal, 4);
  EXPECT_FALSE(CancelInstall);
}

// OK while the file is still absent brings the prompt back. Cancel on the second box returns 2,
// sets CancelInstall and leaves VolumesTotal at 3.
TEST_F(CallbackTest, MissingVolumePromptCancelled) {
  const std::string missing = release + "/game.c01";
  archive.archiveName = missing.c_str();
  VolumesTotal = 3;
  dialogs.QueueMessageAnswer(ModalResult::OK);
  dialogs.QueueMessageAnswer(ModalResult::Cancel);
  auto record = Record(ace::kRecordArchive, 550);
  EXPECT_EQ(ErrorCallback(record), 2);
  EXPECT_EQ(dialogs.Messages().size(), 2u);
  EXPECT_EQ(VolumesTotal, 3);
  EXPECT_TRUE(CancelInstall);
}

TEST_F(CallbackTest, InfoAnswersZeroSilently) {
  auto record = Record(ace::kRecordArchive, 1);
  EXPECT_EQ(InfoCallback(record), 0);
  EXPECT_TRUE(Shown().empty());
}

// Codes 832 and 900 on archived files are answered 0 without a box. Global, archive and real-file
// requests with unknown codes each show their own fixed text and return 2. Types 4 and 8 return 2
// without a box.
TEST_F(CallbackTest, RequestsAnswerPerTypeAndCode) {
  const struct {
    uint32_t type, code;
    const char* shown;
    int32_t result;
  } cases[] = {
      {ace::kRecordGlobal, 801, "unknown request1", 2},
      {ace::kRecordArchive, 802, "unknown request2", 2},
      {ace::kRecordArchivedFile, 832, nullptr, 0},
      {ace::kRecordArchivedFile, 900, nullptr, 0},
      {ace::kRecordRealFile, 832, "unknown request4", 2},
      {4, 832, nullptr, 2},
      {8, 801, nullptr, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " code " << c.code);
    dialogs.Clear();
    auto record = Record(c.type, c.code);
    EXPECT_EQ(RequestCallback(record), c.result);
    if (c.shown == nullptr) {
      EXPECT_TRUE(Shown().empty());
    } else {
      EXPECT_EQ(Shown(), std::vector<std::string>{c.shown});
    }
    // No row here may set the decrypt password; only the password request does.
    EXPECT_EQ(global.decryptPassword, nullptr);
  }
}

// Archive request 801 is the next-volume step. Each call raises VolumeCount by one, sets
// VolumesDone to match it and pumps events once, so two calls leave pumps at 2.
TEST_F(CallbackTest, NextVolumeCountsAndKeepsTheProgramAlive) {
  const int32_t before = VolumeCount;
  auto record = Record(ace::kRecordArchive, 801);
  EXPECT_EQ(RequestCallback(record), 0);
  EXPECT_EQ(VolumesDone, before + 1);
  EXPECT_EQ(RequestCallback(record), 0);
  EXPECT_EQ(VolumeCount, before + 2);
  EXPECT_EQ(VolumesDone, before + 2);
  EXPECT_EQ(pumps, 2);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(CallbackTest, PasswordRequestGetsThePackagePassword) {
  auto record = Record(ace::kRecordArchivedFile, 835);
  EXPECT_EQ(RequestCallback(record), 0);
  ASSERT_NE(global.decryptPassword, nullptr);
  // Compared as text, because only the characters must match kPackagePassword, not the pointer.
  EXPECT_STREQ(global.decryptPassword, kPackagePassword);
  EXPECT_TRUE(Shown().empty());
}

// An archived-file start (1040) during extraction copies file.size into FileSize and pumps once. A
// progress step (1056) copies processedSize into FileDone and pumps twice, taking pumps from 1 to
// 3. An archive start (1024) stays silent.
TEST_F(CallbackTest, StateFeedsProgressAndPumpsEvents) {
  file.size = 123456;
  auto start = Record(ace::kRecordArchivedFile, 1040);
  EXPECT_EQ(StateCallback(start), 0);
  EXPECT_EQ(FileSize, 123456);
  EXPECT_EQ(pumps, 1);

  // Only an extraction announces a file to the progress panel.
  file.size = 99;
  // A test run of the archive announces nothing: FileSize keeps 123456 and pumps stays at 1.
  start.operation = ace::kOperationTest;
  EXPECT_EQ(StateCallback(start), 0);
  EXPECT_EQ(FileSize, 123456);
  EXPECT_EQ(pumps, 1);

  progress.processedSize = 65536;
  auto step = Record(ace::kRecordProgress, 1056);
  EXPECT_EQ(StateCallback(step), 0);
  EXPECT_EQ(FileDone, 65536);
  EXPECT_EQ(pumps, 3);

  auto archiveStart = Record(ace::kRecordArchive, 1024);
  EXPECT_EQ(StateCallback(archiveStart), 0);
  EXPECT_TRUE(Shown().empty());
}

// A failed CRC shows "CRC-check error" but still returns 0, so extraction continues with the next
// file.
TEST_F(CallbackTest, CrcMismatchIsReportedAndExtractionGoesOn) {
  auto crc = Record(ace::kRecordCrcCheck, 1072);
  crc.crcOk = 1;
  EXPECT_EQ(StateCallback(crc), 0);
  EXPECT_TRUE(Shown().empty());
  crc.crcOk = 0;
  EXPECT_EQ(StateCallback(crc), 0);
  EXPECT_EQ(Shown(), std::vector<std::string>{"CRC-check error"});
}

// After RequestCancel, every state report returns 2 before any events are pumped, so pumps stays
// 0.
TEST_F(CallbackTest, CancelAnswersEveryStateReport) {
  RequestCancel();
  for (auto record : {Record(ace::kRecordArchivedFile, 1040), Record(ace::kRecordProgress, 1056),
                      Record(ace::kRecordArchive, 1024), Record(ace::kRecordCrcCheck, 1072)}) {
    EXPECT_EQ(StateCallback(record), 2);
  }
  EXPECT_EQ(pumps, 0);
}

// A throwing onPump hook must not escape into the engine. The progress step swallows the failure
// and still answers 0; the start and next-volume calls must not throw either.
TEST_F(CallbackTest, FailureOfAnEventHandlerNeverReachesTheEngine) {
  onPump = [] { throw std::runtime_error("handler failed"); };
  auto step = Record(ace::kRecordProgress, 1056);
  progress.processedSize = 10;
  EXPECT_EQ(StateCallback(step), 0) << "the progress step drops the failure and goes on";

  auto start = Record(ace::kRecordArchivedFile, 1040);
  EXPECT_NO_THROW(StateCallback(start));
  auto next = Record(ace::kRecordArchive, 801);
  EXPECT_NO_THROW(RequestCallback(next));
}

}  // namespace
}  // namespace installer_test
