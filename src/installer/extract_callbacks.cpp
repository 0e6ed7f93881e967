/*
 * Turns each record the extraction engine reports into an answer. Errors are looked up in per-kind
 * tables that give the text to show and the answer to return. Requests advance the volume count,
 * set the package password or decide overwrites. State reports update the progress globals and
 * watch the cancel flag. Each public callback goes through Guarded, so an exception becomes a
 * cancel. Written, in the shared overwrite policy, is filled by CRC-checked state reports and read
 * by later overwrite requests.
 */
#include "installer/extract_callbacks.h"

#include <set>
#include <string>

#include "platform/file_names.h"
#include "state/package_password.h"
#include "state/release_state.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace {

namespace unace = vesk::unace;

// These are the answers handed back to the engine, and every table row ends in one of these two.
constexpr int32_t kGoOn = unace::kAnswerContinue;
constexpr int32_t kCancel = unace::kAnswerCancel;

// One table row holds the engine's code, the text to show (with "%s" standing for a name) and the
// answer to return for that code.
struct CodeText {
  uint32_t code;
  const char* text;
  int32_t result;
};

constexpr CodeText kGlobalErrors[] = {
    {unace::kErrorMemory, "not enough memory", kGoOn},
    {unace::kErrorSpaceUnknown, "could not detect available space on network drive", kGoOn},
};

constexpr CodeText kArchivePrompts[] = {
    {unace::kErrorArchiveNotFound, "Archive: \"%s\" not found!\r\nPress OK to retry or Cancel to abort.", kGoOn},
    {unace::kErrorArchiveRead, "Error reading from archive: \"%s\"!\r\nPress OK to retry or Cancel to abort.", kGoOn},
    {unace::kErrorArchiveBroken, "Archive: \"%s\" is broken!\r\nPress OK to retry or Cancel to abort.", kGoOn},
};

constexpr CodeText kArchiveMessages[] = {
    {unace::kErrorAdvert, "AV of archive %s invalid", kCancel},
    {unace::kErrorNoFiles, "no files specified", kCancel},
    {unace::kErrorNotAnArchive, "file is not an ACE archive", kCancel},
    {unace::kErrorUnsupportedArchive, "this Dll version is not able to handle the archive", kCancel},
};

constexpr CodeText kFileErrors[] = {
    {unace::kErrorNameUsedByDirectory, "could not extract %s: name used by directory", kGoOn},
    {unace::kErrorWrite, "error writing %s", kGoOn},
    {unace::kErrorOpenForWriting, "error opening %s for writing", kGoOn},
    {unace::kErrorUnknownMethod, "compression method not known to this Dll version", kGoOn},
    {unace::kErrorNoSpace, "not enough space to extract %s", kGoOn},
    {unace::kErrorCreate, "creation of %s failed (write-protection?)", kGoOn},
    {unace::kErrorUnsafeName, "refused unsafe name %s: it would be written outside the destination folder", kGoOn},
};

// Lookup returns this for a code missing from its table, so an unlisted error shows "unknown" and
// cancels.
constexpr CodeText kUnknown{0, "unknown", kCancel};

template <size_t N>
const CodeText& Lookup(const CodeText (&table)[N], uint32_t code) {
  // A linear scan where the first match wins; the tables hold at most seven rows.
  for (const CodeText& row : table)
    if (row.code == code) return row;
  return kUnknown;
}

template <size_t N>
bool Contains(const CodeText (&table)[N], uint32_t code) {
  // Comparing addresses rather than codes tells a real row from the fallback, so a table row whose
  // code is 0 still counts as found.
  return &Lookup(table, code) != &kUnknown;
}

// Guards against null name fields from the engine, because building a std::string from a null
// pointer is undefined.
std::string Text(const char* text) { return text != nullptr ? text : ""; }

// The text with the name in place of its "%s"; texts without one are left as they are.
std::string WithName(const std::string& text, const std::string& name) {
  // Only the first "%s" is replaced: "error writing %s" with "a.txt" gives "error writing a.txt",
  // and a "%s" inside the name is inserted literally.
  const size_t at = text.find("%s");
  if (at == std::string::npos) return text;
  return text.substr(0, at) + name + text.substr(at + 2);
}

std::string ArchiveName(const unace::AceCallbackRecord& record) {
  return record.archiveData != nullptr ? Text(record.archiveData->archiveName) : std::string();
}

std::string FileName(const unace::AceCallbackRecord& record) {
  return record.fileData != nullptr ? Text(record.fileData->sourceFileName) : std::string();
}

// Volumes that turned up after a "not found" prompt and were added to VolumesTotal.
std::set<std::string> CountedLateVolumes;

void ProcessPendingEvents() { ui::Application.ProcessMessages(); }

// An unlisted global code shows "Error: unknown" and cancels through kUnknown.
int32_t GlobalError(const unace::AceCallbackRecord& record) {
  const CodeText& row = Lookup(kGlobalErrors, record.code);
  ui::ShowError(std::string("Error: ") + row.text);
  return row.result;
}

// A retry prompt: OK retries (a missing archive only once its file exists), Cancel
// gives up; a box closed without either button is shown again.
bool PromptRetries(const CodeText& prompt, const std::string& archive) {
  // The loop ends only on a button that decides. Cancel returns false; OK returns true for any
  // prompt except a missing archive, which asks again until FindPathIgnoringCase finds the file.
  const std::string text = WithName(prompt.text, archive);
  for (;;) {
    const ui::ModalResult answer = ui::ErrorPrompt(text);
    if (answer == ui::ModalResult::Cancel) return false;
    if (answer != ui::ModalResult::OK) continue;
    if (prompt.code != unace::kErrorArchiveNotFound) return true;
    // The engine opens what this same lookup finds; a volume asked for
    // again (its file turned out unreadable) is not counted twice.
    if (platform::FindPathIgnoringCase(archive)) {
      // insert reports true only the first time a name is seen, so a volume asked for twice adds
      // one to VolumesTotal, not two.
      if (CountedLateVolumes.insert(archive).second) VolumesTotal = VolumesTotal + 1;
      return true;
    }
  }
}

// Every archive error that is not retried ends the extraction as a cancel.
int32_t ArchiveError(const unace::AceCallbackRecord& record) {
  const std::string archive = ArchiveName(record);
  // Only a retried prompt returns without setting CancelInstall; every other path falls through to
  // it.
  if (Contains(kArchivePrompts, record.code)) {
    if (PromptRetries(Lookup(kArchivePrompts, record.code), archive)) return kGoOn;
  } else if (!CancelInstall) {
    // Once a cancel is set, later archive messages stay silent, so one failure shows a single box.
    ui::ShowError(WithName(Lookup(kArchiveMessages, record.code).text, archive));
  }
  // The flag makes DispatchState answer kCancel to every later state report, so the run stops
  // there as well.
  CancelInstall = true;
  return kCancel;
}

void NoteFailedFile(const unace::AceCallbackRecord& record, const std::string& what) {
  const FailureWatch& watch = CurrentFailureWatch();
  // FileFailed is optional: when it is unset, a failure is only shown as a box.
  if (watch.FileFailed) watch.FileFailed(ArchiveName(record), FileName(record), what);
}

int32_t FileError(const unace::AceCallbackRecord& record) {
  const CodeText& row = Lookup(kFileErrors, record.code);
  const std::string text = WithName(row.text, FileName(record));
  // The failure is recorded before the box is shown, so the watch still hears of it if showing the
  // box throws and Guarded cancels.
  NoteFailedFile(record, text);
  ui::ShowError(text);
  // Every listed file error answers kGoOn, so extraction moves on to the next entry.
  return row.result;
}

int32_t DispatchError(const unace::AceCallbackRecord& record) {
  switch (record.type) {
    case unace::kRecordGlobal: return GlobalError(record);
    case unace::kRecordArchive: return ArchiveError(record);
    case unace::kRecordArchivedFile: return FileError(record);
    case unace::kRecordRealFile:
    case unace::kRecordSpace:
    // These kinds have no table: the record's own text is appended to "unknown" and the run
    // cancels.
    case unace::kRecordSfxFile: ui::ShowError("unknown" + Text(record.text)); return kCancel;
    default: return kCancel;
  }
}

int32_t OverwriteAnswer(const unace::AceCallbackRecord& record) {
  const OverwritePolicy& policy = CurrentOverwritePolicy();
  // An entry this run already extracted whole is replaced even under the keep policy, because
  // Written holds only names whose CRC check passed.
  if (policy.ReplaceExisting || policy.Written.contains(FileName(record))) return kGoOn;
  if (policy.FileKept) policy.FileKept(FileName(record));
  // Skip leaves the existing file in place and lets extraction go on.
  return unace::kAnswerSkip;
}

int32_t DispatchRequest(unace::AceCallbackRecord& record) {
  switch (record.type) {
    case unace::kRecordGlobal: ui::ShowError("unknown request1"); return kCancel;
    case unace::kRecordArchive:
      if (record.code != unace::kRequestNextVolume) {
        ui::ShowError("unknown request2");
        return kCancel;
      }
      // VolumesDone mirrors the new count before events are processed, so a redraw shows the
      // volume just reached.
      VolumeCount = VolumeCount + 1;
      VolumesDone = VolumeCount;
      ProcessPendingEvents();
      return kGoOn;
    case unace::kRecordArchivedFile:
      // Encrypted entries get the package password, never a typed one.
      if (record.code == unace::kRequestPassword && record.globalData != nullptr)
        record.globalData->decryptPassword = kPackagePassword;
      // Any other archived-file request, the password one included, continues.
      if (record.code == unace::kRequestOverwrite) return OverwriteAnswer(record);
      return kGoOn;
    case unace::kRecordRealFile: ui::ShowError("unknown request4"); return kCancel;
    default: return kCancel;
  }
}

void ReportProgress(const unace::AceCallbackRecord& record) {
  // Whatever a handler run from here throws stays here.
  try {
    ProcessPendingEvents();
    if (record.progressData != nullptr) FileDone = record.progressData->processedSize;
    ProcessPendingEvents();
  } catch (...) {}
}

int32_t DispatchState(const unace::AceCallbackRecord& record) {
  // This is checked first, so after RequestCancel or an archive error every state report answers
  // cancel.
  if (CancelInstall) return kCancel;
  if (record.type == unace::kRecordArchivedFile && record.code == unace::kStateStartFile) {
    if (record.operation == unace::kOperationExtract) {
      // FileSize is set when a file's extraction starts; FileDone then follows each progress
      // report for that file.
      if (record.fileData != nullptr) FileSize = record.fileData->size;
      ProcessPendingEvents();
    }
  } else if (record.type == unace::kRecordProgress && record.code == unace::kStateProgress) {
    ReportProgress(record);
  } else if (record.type == unace::kRecordCrcCheck && record.code == unace::kStateEndOfCrcCheck) {
    // A crcOk of 0 means the file did not come out whole: it is reported and never added to
    // Written.
    if (record.crcOk == 0) {
      NoteFailedFile(record, "CRC-check error");
      ui::ShowError("CRC-check error");
    }
    OverwritePolicy& policy = CurrentOverwritePolicy();
    // Names are collected only under the keep policy, since OverwriteAnswer reads Written only
    // when ReplaceExisting is off.
    if (record.crcOk != 0 && !policy.ReplaceExisting) policy.Written.insert(FileName(record));
  }
  return kGoOn;
}

// Nothing may escape into the engine: a failure inside a callback stops the extraction.
template <typename Handler>
int32_t Guarded(Handler handler, unace::AceCallbackRecord& record) {
  // Everything is caught, so no exception crosses into the engine; the extraction gets kCancel
  // instead.
  try {
    return handler(record);
  } catch (...) {
    return kCancel;
  }
}

}  // namespace

OverwritePolicy& CurrentOverwritePolicy() {
  // The function-local static gives one instance, built on first use, that the installer
  // configures and the callbacks read.
  static OverwritePolicy policy;
  return policy;
}

FailureWatch& CurrentFailureWatch() {
  static FailureWatch watch;
  return watch;
}

// Information records never change the run.
int32_t InfoCallback(unace::AceCallbackRecord&) { return kGoOn; }

int32_t ErrorCallback(unace::AceCallbackRecord& Record) { return Guarded(DispatchError, Record); }

int32_t RequestCallback(unace::AceCallbackRecord& Record) { return Guarded(DispatchRequest, Record); }

int32_t StateCallback(unace::AceCallbackRecord& Record) { return Guarded(DispatchState, Record); }
