#pragma once

// Callback protocol through which the installer drives the archive engine: an
// adapter over the engine's public interface (ace/extract.h). The caller registers four callbacks once with
// AceInitDll and then runs AceExtract per archive; every callback runs on the
// caller's thread, gets a record describing the event and answers with a code
// (kAnswerContinue: go on / retry / yes, kAnswerCancel: stop).

#include <cstdint>
#include <functional>
#include <string>

namespace vesk::unace {

// Record types.
inline constexpr uint32_t kRecordGlobal = 0;
inline constexpr uint32_t kRecordArchive = 1;
inline constexpr uint32_t kRecordArchivedFile = 2;
inline constexpr uint32_t kRecordRealFile = 3;
inline constexpr uint32_t kRecordSpace = 4;
inline constexpr uint32_t kRecordSfxFile = 5;
inline constexpr uint32_t kRecordProgress = 7;
inline constexpr uint32_t kRecordCrcCheck = 8;

// Operations.
inline constexpr uint32_t kOperationList = 0;
inline constexpr uint32_t kOperationTest = 1;
inline constexpr uint32_t kOperationAnalyze = 2;
inline constexpr uint32_t kOperationExtract = 3;

// Global errors (record type 0).
inline constexpr uint32_t kErrorMemory = 512;        // "not enough memory"
inline constexpr uint32_t kErrorSpaceUnknown = 518;  // free space of a network drive unknown
// Archive errors (record type 1).
inline constexpr uint32_t kErrorAdvert = 546;           // advert/authenticity string invalid
inline constexpr uint32_t kErrorArchiveNotFound = 550;  // prompt: retry (0) after the file appears
inline constexpr uint32_t kErrorArchiveRead = 552;      // prompt: read error, retry (0) or cancel
inline constexpr uint32_t kErrorArchiveBroken = 556;    // prompt: damaged headers, retry (0) or cancel
inline constexpr uint32_t kErrorNoFiles = 558;
inline constexpr uint32_t kErrorNotAnArchive = 559;
inline constexpr uint32_t kErrorUnsupportedArchive = 561;  // version or dictionary beyond this engine
// Archived-file errors (record type 2); the entry is skipped, answer 0 goes on.
inline constexpr uint32_t kErrorNameUsedByDirectory = 576;
inline constexpr uint32_t kErrorWrite = 580;
inline constexpr uint32_t kErrorOpenForWriting = 582;
inline constexpr uint32_t kErrorUnknownMethod = 586;
inline constexpr uint32_t kErrorNoSpace = 587;
inline constexpr uint32_t kErrorCreate = 588;
// This engine's own: an entry whose name would lead outside the destination
// (or through a link) is refused; nothing is written for it.
inline constexpr uint32_t kErrorUnsafeName = 596;

// Requests.
inline constexpr uint32_t kRequestNextVolume = 801;  // type 1, archive name = the next volume
inline constexpr uint32_t kRequestOverwrite = 832;   // type 2: 0 overwrite, 1 skip the file, 2 cancel
inline constexpr uint32_t kRequestPassword = 835;    // type 2: set global->decryptPassword, answer 0

// States.
inline constexpr uint32_t kStateStartArchive = 1024;   // type 1, once per volume opened
inline constexpr uint32_t kStateStartFile = 1040;      // type 2
inline constexpr uint32_t kStateProgress = 1056;       // type 7, at least every 64 KiB of output
inline constexpr uint32_t kStateEndOfCrcCheck = 1072;  // type 8, crcOk set or 0

inline constexpr int32_t kAnswerContinue = 0;
inline constexpr int32_t kAnswerSkip = 1;
inline constexpr int32_t kAnswerCancel = 2;

// AceExtract results besides the error codes above.
inline constexpr int32_t kResultOk = 0;
inline constexpr int32_t kResultCancelled = 255;
inline constexpr int32_t kResultNotInitialised = 254;
inline constexpr int32_t kResultFilesFailed = 253;  // CRC errors, damaged files or refused names

struct AceCallbackRecord;
using AceCallback = std::function<int32_t(AceCallbackRecord& record)>;

// The library's copy of the initialisation data, passed back in every record.
struct AceGlobalData {
  char* commentBuffer = nullptr;          // receives the archive comment, NUL-terminated
  uint32_t commentBufferSize = 0;         // usable bytes, the NUL excluded
  const char* decryptPassword = nullptr;  // a password request answers by pointing this at the text
  std::string tempDir;
  AceCallback info, error, request, state;
};

struct AceArchiveData {
  const char* archiveName = nullptr;  // current volume (or the missing one)
  uint32_t volumeNumber = 0;
  uint32_t flags = 0;  // main header flags
  uint32_t host = 0;
  uint32_t timeCreated = 0;  // DOS date/time
};

struct AceFileData {
  const char* sourceFileName = nullptr;       // stored name, '/' separators
  const char* destinationFileName = nullptr;  // where it goes (empty while testing)
  uint32_t flags = 0;
  uint32_t crc32 = 0;
  uint32_t method = 0;
  uint32_t dictionarySize = 0;
  int64_t compressedSize = 0;
  int64_t size = 0;   // original size of the whole file
  uint32_t time = 0;  // DOS date/time
  uint32_t attributes = 0;
};

struct AceProgressData {
  int64_t addressedSize = 0;  // output bytes of the current file, same as processedSize
  int64_t compressedSize = 0;
  int64_t processedSize = 0;       // bytes of the current file done so far
  int64_t totalProcessedSize = 0;  // bytes of the whole run done so far
  int64_t fileSize = 0;
};

struct AceCallbackRecord {
  uint32_t type = 0;
  uint32_t code = 0;
  uint32_t operation = 0;
  AceGlobalData* globalData = nullptr;
  AceArchiveData* archiveData = nullptr;
  AceFileData* fileData = nullptr;          // type 2
  const char* text = nullptr;               // types 3..5: a name
  AceProgressData* progressData = nullptr;  // type 7
  int32_t crcOk = 0;                        // type 8: 0 when the CRC did not match
};

struct AceInitData {
  char* commentBuffer = nullptr;
  uint32_t commentBufferSize = 0;
  std::string tempDir;
  AceCallback info, error, request, state;  // missing callbacks answer kAnswerContinue
};

struct AceExtractData {
  std::string destinationDir;
  bool excludePaths = false;    // true: every file goes straight into destinationDir
  std::string decryptPassword;  // empty: ask through kRequestPassword when needed
};

// One library instance; the free functions below use a process-wide one.
class AceLibrary {
 public:
  int32_t Init(const AceInitData& init);
  int32_t Extract(const std::string& archivePath, const AceExtractData& data);
  int32_t Test(const std::string& archivePath, const std::string& password = {});
  bool initialised() const { return initialised_; }

 private:
  int32_t Run(const std::string& archivePath, const AceExtractData& data, bool testOnly);

  AceGlobalData global_;
  bool initialised_ = false;
};

int32_t AceInitDll(const AceInitData& init);
int32_t AceExtract(const std::string& archivePath, const AceExtractData& data);
int32_t AceTest(const std::string& archivePath, const std::string& password = {});

}  // namespace vesk::unace
