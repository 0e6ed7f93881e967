#pragma once

// The engine's own interface: list, test and extract an archive, with a
// callbacks object that sees every step and may cancel at each of them.

#include "ace/archive.h"
#include "ace/error.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vesk::ace {

enum class Answer {
  Continue,  // go on; for a prompt: retry; for a question: yes
  Skip,      // leave this file out and go on
  Cancel,    // stop at once
};

class ExtractCallbacks {
 public:
  virtual ~ExtractCallbacks() = default;

  virtual Answer OnVolumeOpened(unsigned index, const std::string& path) { return Answer::Continue; }
  // The decoded main comment, once after the first volume was opened (only if there is one).
  virtual void OnArchiveComment(const std::string& text) {}
  virtual Answer OnNextVolume(const std::string& path) { return Answer::Continue; }
  // The next volume is missing: Continue retries after it has appeared.
  virtual Answer OnVolumeMissing(const std::string& path) { return Answer::Cancel; }
  // Archive-level failure (damaged header, read error, not an archive):
  // Continue retries where that is possible.
  virtual Answer OnArchiveError(ErrorKind kind, const std::string& path, const std::string& message) {
    return Answer::Cancel;
  }

  // False leaves the entry out (the caller's selection); asked before
  // anything is created for it.
  virtual bool WantsEntry(const Entry& entry) { return true; }
  // `target` is empty when only testing.
  virtual Answer OnFileStart(const Entry& entry, const std::string& target) { return Answer::Continue; }
  // At least every 64 KiB of output.
  virtual Answer OnProgress(const Entry& entry, uint64_t fileDone, uint64_t totalDone) { return Answer::Continue; }
  // After a file's data were decoded: crcOk false with the reason (CRC
  // mismatch, damaged data, wrong password).
  virtual Answer OnFileEnd(const Entry& entry, bool crcOk, ErrorKind reason) { return Answer::Continue; }
  // The entry is skipped; Cancel stops the whole run.
  virtual Answer OnFileError(const Entry& entry, ErrorKind kind, const std::string& message) {
    return Answer::Continue;
  }
  // An existing file would be replaced: Continue overwrites, Skip keeps it.
  virtual Answer OnOverwrite(const Entry& entry, const std::string& path) { return Answer::Skip; }
  // An encrypted entry needs a password and none was given.
  virtual std::optional<std::string> OnPasswordNeeded(const Entry& entry) { return std::nullopt; }
};

struct ExtractOptions {
  std::string destination = ".";
  bool testOnly = false;
  bool excludePaths = false;  // put every file straight into the destination
  std::optional<std::string> password;
  unsigned maxDictionaryBits = kMaxDictionaryBits;
  bool restoreTimes = true;
  // When set, every selected file's data go here, in archive order, instead
  // of to files under `destination` (a viewer streams a member): nothing is
  // created on disk. Returns 0 or the errno of a failed write. Data go out
  // as they are decoded, so a file whose CRC fails has already been sent in
  // part or whole; OnFileEnd reports it.
  std::function<int(const uint8_t* data, size_t size)> stream;
};

struct ExtractSummary {
  unsigned filesOk = 0;
  unsigned filesFailed = 0;   // CRC errors, damaged data, wrong password, write errors
  unsigned filesSkipped = 0;  // declined overwrites
  unsigned unsafeNames = 0;   // entries refused because of their names
  unsigned directories = 0;
  uint64_t bytesWritten = 0;
  bool cancelled = false;
  ErrorKind fatal = ErrorKind::Ok;  // what ended the run early, if anything
  std::string fatalMessage;

  bool ok() const { return !cancelled && fatal == ErrorKind::Ok && filesFailed == 0 && unsafeNames == 0; }
};

// Extracts (or tests) the archive at `archivePath`, which may be any volume
// of a set, or the set `volumes` hands out.
ExtractSummary Extract(const std::string& archivePath, const ExtractOptions& options, ExtractCallbacks& callbacks);
ExtractSummary Extract(VolumeSource& volumes, const ExtractOptions& options, ExtractCallbacks& callbacks);

struct ArchiveListing {
  MainHeader main;
  std::string comment;
  std::vector<Entry> entries;        // packedSize and crc32 cover every piece
  unsigned volumes = 0;              // volumes read
  ErrorKind damage = ErrorKind::Ok;  // what ended the listing early; the entries before it are listed
  std::string damageMessage;
};
// Reads every header of every volume. Damage after the first main header
// ends the listing (see `damage`, also reported through OnArchiveError);
// throws AceError when the archive cannot be opened or on Cancelled.
ArchiveListing ListArchive(const std::string& archivePath, ExtractCallbacks& callbacks);
ArchiveListing ListArchive(VolumeSource& volumes, ExtractCallbacks& callbacks);

}  // namespace vesk::ace
