/*
 * Implements the callback protocol on top of the engine's extraction interface. A ProtocolBridge
 * lives for one run. Each override the engine calls builds a record carrying the run's operation,
 * the library's global data and the bridge's current archive and file data. It passes the record
 * to the registered callback and turns the answer into the engine's Answer. The bridge keeps the
 * first error code it notes and whether a cancel was answered. Run uses both to choose the result.
 * One function-local AceLibrary backs the free functions, and its Run refuses with
 * kResultNotInitialised until Init has been called.
 */
#include "installer/unace_protocol.h"

#include "ace/extract.h"

#include <algorithm>
#include <cstring>

namespace vesk::unace {
namespace {

using ace::Answer;
using ace::Entry;
using ace::ErrorKind;

// Translates the engine's callbacks into records and codes of the protocol.
class ProtocolBridge final : public ace::ExtractCallbacks {
 public:
  ProtocolBridge(AceGlobalData& global, uint32_t operation) : global_(global), operation_(operation) {}

  int32_t firstError() const { return firstError_; }

  void OnArchiveComment(const std::string& text) override {
    if (!global_.commentBuffer || global_.commentBufferSize == 0) return;
    // The copy is cut to commentBufferSize, and the NUL goes at index n, one past the usable
    // bytes. For example, a 10000-byte comment with size 8191 copies 8191 bytes, with the NUL at
    // [8191].
    const size_t n = std::min<size_t>(text.size(), global_.commentBufferSize);
    std::memcpy(global_.commentBuffer, text.data(), n);
    global_.commentBuffer[n] = '\0';
  }

  Answer OnVolumeOpened(unsigned index, const std::string& path) override {
    SetArchive(path);
    archive_.volumeNumber = index;
    AceCallbackRecord r = Record(kRecordArchive, kStateStartArchive);
    return ToAnswer(Call(global_.state, r));
  }

  Answer OnNextVolume(const std::string& path) override {
    SetArchive(path);
    AceCallbackRecord r = Record(kRecordArchive, kRequestNextVolume);
    return ToAnswer(Call(global_.request, r));
  }

  Answer OnVolumeMissing(const std::string& path) override {
    SetArchive(path);
    AceCallbackRecord r = Record(kRecordArchive, kErrorArchiveNotFound);
    // A continue answer retries once the volume is there. With no error callback registered, Call
    // answers continue. Any other answer notes 550 as the run's error, if none was noted yet, and
    // stops.
    if (Call(global_.error, r) == kAnswerContinue) return Answer::Continue;
    NoteError(kErrorArchiveNotFound);
    return Answer::Cancel;
  }

  Answer OnArchiveError(ErrorKind kind, const std::string& path, const std::string& message) override {
    // A cancel from the engine is not an error: it gets no record and no noted code.
    if (kind == ErrorKind::Cancelled) return Answer::Cancel;
    // The engine reports a failure it offered for a retry once more when the run
    // ends; the caller has already declined it and must not be asked again.
    if (cancelRequested_) return Answer::Cancel;
    if (!path.empty()) SetArchive(path);
    // Kinds the switch does not name fall back to an archive record with kErrorArchiveBroken. Only
    // out-of-memory moves to the global record type.
    uint32_t type = kRecordArchive;
    uint32_t code = kErrorArchiveBroken;
    switch (kind) {
      case ErrorKind::NotAnArchive: code = kErrorNotAnArchive; break;
      case ErrorKind::ReadError: code = kErrorArchiveRead; break;
      case ErrorKind::CannotOpen:
      case ErrorKind::MissingVolume: code = kErrorArchiveNotFound; break;
      case ErrorKind::UnsupportedDictionary:
      case ErrorKind::UnsupportedMethod: code = kErrorUnsupportedArchive; break;
      case ErrorKind::OutOfMemory:
        type = kRecordGlobal;
        code = kErrorMemory;
        break;
      default: break;
    }
    // The code is noted before the callback answers. If the run later ends cancelled or fatal, Run
    // reports this first error even though the failure here was retried.
    NoteError(int32_t(code));
    AceCallbackRecord r = Record(type, code);
    return ToAnswer(Call(global_.error, r));
  }

  Answer OnFileStart(const Entry& entry, const std::string& target) override {
    SetFile(entry, target);
    // Cleared for each file so that the previous entry's counts never appear in this file's
    // progress records.
    progress_ = {};
    progress_.fileSize = int64_t(entry.originalSize);
    progress_.compressedSize = int64_t(entry.packedSize);
    AceCallbackRecord r = Record(kRecordArchivedFile, kStateStartFile);
    r.fileData = &file_;
    return ToAnswer(Call(global_.state, r));
  }

  Answer OnProgress(const Entry& entry, uint64_t fileDone, uint64_t totalDone) override {
    // The current file's output bytes go into both fields, and the run's total into
    // totalProcessedSize.
    progress_.addressedSize = progress_.processedSize = int64_t(fileDone);
    progress_.totalProcessedSize = int64_t(totalDone);
    AceCallbackRecord r = Record(kRecordProgress, kStateProgress);
    r.fileData = &file_;
    r.progressData = &progress_;
    return ToAnswer(Call(global_.state, r));
  }

  Answer OnFileEnd(const Entry& entry, bool crcOk, ErrorKind reason) override {
    // file_ still holds the names and fields set in OnFileStart. Only the CRC and packed size are
    // taken again from the entry here.
    file_.crc32 = entry.crc32;
    file_.compressedSize = int64_t(entry.packedSize);
    AceCallbackRecord r = Record(kRecordCrcCheck, kStateEndOfCrcCheck);
    r.fileData = &file_;
    r.crcOk = crcOk ? 1 : 0;
    return ToAnswer(Call(global_.state, r));
  }

  Answer OnFileError(const Entry& entry, ErrorKind kind, const std::string& message) override {
    // After a cancel answer, later file errors stop the run without another prompt.
    if (cancelRequested_) return Answer::Cancel;
    uint32_t code = kErrorCreate;
    switch (kind) {
      case ErrorKind::NameUsedByDirectory: code = kErrorNameUsedByDirectory; break;
      case ErrorKind::WriteError: code = kErrorWrite; break;
      case ErrorKind::OpenForWriting: code = kErrorOpenForWriting; break;
      case ErrorKind::UnsupportedMethod: code = kErrorUnknownMethod; break;
      case ErrorKind::NoSpace: code = kErrorNoSpace; break;
      case ErrorKind::UnsafeName: code = kErrorUnsafeName; break;
      case ErrorKind::UnsupportedDictionary: {
        // A dictionary beyond the engine's limit makes the archive unusable.
        NoteError(kErrorUnsupportedArchive);
        AceCallbackRecord r = Record(kRecordArchive, kErrorUnsupportedArchive);
        Call(global_.error, r);
        // The run is cancelled whatever the error callback answered.
        return Answer::Cancel;
      }
      default: break;  // refused creations
    }
    AceCallbackRecord r = Record(kRecordArchivedFile, code);
    r.fileData = &file_;
    return ToAnswer(Call(global_.error, r));
  }

  Answer OnOverwrite(const Entry& entry, const std::string& path) override {
    AceCallbackRecord r = Record(kRecordArchivedFile, kRequestOverwrite);
    r.fileData = &file_;
    const int32_t a = Call(global_.request, r);
    if (a == kAnswerContinue) return Answer::Continue;
    // Any answer other than continue or skip, unknown codes included, cancels. Here that does not
    // set cancelRequested_, so later errors still prompt.
    return a == kAnswerSkip ? Answer::Skip : Answer::Cancel;
  }

  std::optional<std::string> OnPasswordNeeded(const Entry& entry) override {
    // The pointer is cleared first so that one left by an earlier request is not read as this
    // answer. The callback's text must stay valid until Call returns, because it is copied into a
    // std::string right after.
    global_.decryptPassword = nullptr;
    AceCallbackRecord r = Record(kRecordArchivedFile, kRequestPassword);
    r.fileData = &file_;
    // Declining the password cancels the run and keeps later error prompts from being shown.
    if (Call(global_.request, r) != kAnswerContinue) {
      cancelRequested_ = true;
      return std::nullopt;
    }
    // No text supplied: go on with an empty password; the CRC check tells.
    return std::string(global_.decryptPassword ? global_.decryptPassword : "");
  }

 private:
  AceCallbackRecord Record(uint32_t type, uint32_t code) {
    AceCallbackRecord r;
    r.type = type;
    r.code = code;
    r.operation = operation_;
    r.globalData = &global_;
    r.archiveData = &archive_;
    return r;
  }

  // The record is passed by reference so a callback can answer through it, for example through
  // globalData->decryptPassword.
  static int32_t Call(const AceCallback& callback, AceCallbackRecord& record) {
    if (!callback) return kAnswerContinue;
    try {
      return callback(record);
    } catch (...) {
      return kAnswerCancel;  // nothing may escape into the engine
    }
  }

  // Only kAnswerCancel cancels and sets cancelRequested_. kAnswerSkip skips, and every other
  // value, unknown codes included, continues.
  Answer ToAnswer(int32_t a) {
    if (a == kAnswerCancel) {
      cancelRequested_ = true;
      return Answer::Cancel;
    }
    return a == kAnswerSkip ? Answer::Skip : Answer::Continue;
  }

  // Only the first code of a run is kept; later errors never replace it.
  void NoteError(int32_t code) {
    if (firstError_ == 0) firstError_ = code;
  }

  void SetArchive(const std::string& path) {
    archiveName_ = path;
    // archive_ points into archiveName_, which the bridge owns. The pointer stays valid until the
    // next SetArchive or until the bridge ends.
    archive_.archiveName = archiveName_.c_str();
  }

  void SetFile(const Entry& entry, const std::string& target) {
    sourceName_ = entry.name;
    // Stored names may use backslashes; records carry '/' separators as the protocol states.
    std::replace(sourceName_.begin(), sourceName_.end(), '\\', '/');
    destination_ = target;
    file_ = {};
    file_.sourceFileName = sourceName_.c_str();
    file_.destinationFileName = destination_.c_str();
    file_.flags = entry.flags;
    file_.crc32 = entry.crc32;
    file_.method = entry.method;
    // Zero bits gives a size of 0. For example, 22 bits gives 1u << 22 = 4194304.
    file_.dictionarySize = entry.dictionaryBits ? 1u << entry.dictionaryBits : 0;
    file_.compressedSize = int64_t(entry.packedSize);
    file_.size = int64_t(entry.originalSize);
    file_.time = entry.time;
    file_.attributes = entry.attributes;
  }

  // global_ belongs to the library and is shared by every run. The other fields live for one run,
  // and the name pointers in archive_ and file_ point into the strings below.
  AceGlobalData& global_;
  uint32_t operation_;
  AceArchiveData archive_;
  AceFileData file_;
  AceProgressData progress_;
  std::string archiveName_, sourceName_, destination_;
  int32_t firstError_ = 0;
  bool cancelRequested_ = false;
};

}  // namespace

int32_t AceLibrary::Init(const AceInitData& init) {
  global_.commentBuffer = init.commentBuffer;
  global_.commentBufferSize = init.commentBufferSize;
  global_.decryptPassword = nullptr;
  global_.tempDir = init.tempDir;
  global_.info = init.info;
  global_.error = init.error;
  global_.request = init.request;
  global_.state = init.state;
  initialised_ = true;
  return kResultOk;
}

int32_t AceLibrary::Extract(const std::string& archivePath, const AceExtractData& data) {
  return Run(archivePath, data, false);
}

int32_t AceLibrary::Test(const std::string& archivePath, const std::string& password) {
  AceExtractData data;
  data.decryptPassword = password;
  return Run(archivePath, data, true);
}

int32_t AceLibrary::Run(const std::string& archivePath, const AceExtractData& data, bool testOnly) {
  if (!initialised_) return kResultNotInitialised;
  ace::ExtractOptions options;
  // An empty destination means the current folder here. ExtractArchive in support_libraries
  // refuses it before this point.
  options.destination = data.destinationDir.empty() ? "." : data.destinationDir;
  options.excludePaths = data.excludePaths;
  options.testOnly = testOnly;
  // An empty password leaves options.password unset, so the engine asks through kRequestPassword
  // when an entry needs one.
  if (!data.decryptPassword.empty()) options.password = data.decryptPassword;
  ProtocolBridge bridge(global_, testOnly ? kOperationTest : kOperationExtract);
  const ace::ExtractSummary summary = ace::Extract(archivePath, options, bridge);
  // A cancelled run reports its first noted error, else kResultCancelled. A fatal run reports its
  // first error, else kErrorArchiveBroken. After that, any failed file or refused name gives
  // kResultFilesFailed. For example, a missing volume the error callback declines notes 550, which
  // a cancelled run returns instead of 255.
  if (summary.cancelled) return bridge.firstError() ? bridge.firstError() : kResultCancelled;
  if (summary.fatal != ErrorKind::Ok) return bridge.firstError() ? bridge.firstError() : int32_t(kErrorArchiveBroken);
  if (summary.filesFailed > 0 || summary.unsafeNames > 0) return kResultFilesFailed;
  return kResultOk;
}

namespace {
AceLibrary& DefaultLibrary() {
  // The instance is created on first use and shared by AceInitDll, AceExtract and AceTest.
  static AceLibrary library;
  return library;
}
}  // namespace

int32_t AceInitDll(const AceInitData& init) { return DefaultLibrary().Init(init); }
int32_t AceExtract(const std::string& archivePath, const AceExtractData& data) {
  return DefaultLibrary().Extract(archivePath, data);
}
int32_t AceTest(const std::string& archivePath, const std::string& password) {
  return DefaultLibrary().Test(archivePath, password);
}

}  // namespace vesk::unace
