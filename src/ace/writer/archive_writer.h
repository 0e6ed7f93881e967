#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ace/error.h"
#include "ace/format.h"
#include "platform/path_details.h"
#include "platform/writable_file.h"

namespace vesk::ace {

// Compression levels as stored in a file header: 0 store, 1 fastest ... 5 best.
inline constexpr int kQualityStore = 0;
inline constexpr int kQualityFastest = 1;
inline constexpr int kQualityFast = 2;
inline constexpr int kQualityNormal = 3;
inline constexpr int kQualityGood = 4;
inline constexpr int kQualityBest = 5;

// "store", "fastest", "fast", "normal", "good", "best" (or the digits 0..5).
std::optional<int> ParseQuality(std::string_view text);

// A byte count such as "1440000", "64K", "5M" or "1G" (binary multiples).
std::optional<uint64_t> ParseByteSize(std::string_view text);

struct WriterOptions {
  int quality = kQualityNormal;
  bool solid = false;
  std::string password;     // empty: entries are not encrypted
  uint64_t volumeSize = 0;  // 0: a single file; otherwise the largest size of a volume
  std::string comment;      // archive comment, printable ASCII, empty for none
  // Or the comment as another archive stored it, kept as it is (updates).
  std::vector<uint8_t> packedComment;
  uint32_t time = 0;       // DOS date/time of the archive; 0 means now
  int dictionaryBits = 0;  // 10..22; 0 takes the level's own
  // Unix host: attributes carry st_mode in their upper half (ace/unix_mode.h).
  bool unixModes = false;
  // 20 when copied entries use the blocked method of newer archives.
  uint8_t versionToExtract = 10;
  // Threads compressing the files of a non-solid archive; 0 takes one per
  // core. The archive's bytes do not depend on it. Solid archives are
  // compressed on the calling thread.
  unsigned threads = 0;
  // Method 2 (LZ77 with the EXE and DELTA filters, needs a reader of
  // version 2.0) instead of plain LZ77; unset, it is used at "good" and "best".
  std::optional<bool> blockedMethod;
  // The volumes of the set this archive replaces, by identity of what has their
  // names. A later volume's name (in any letter case, as readers find volumes)
  // may only be taken by one of them; any other file there fails the archive
  // before that volume is written and is left alone. Those beyond the new set's
  // last volume are removed on Commit, so that no reader takes them for its
  // continuation.
  std::vector<platform::FileIdentity> replaceableVolumes;
  // The permissions the volumes take before they get their names (an update
  // keeps those of the archive it replaces); unset, those of any new file.
  std::optional<platform::FilePermissions> permissions;
};

// Whether files are compressed with the blocked method under these options.
bool UsesBlockedMethod(const WriterOptions& options);

// What a file entry may carry besides its name, time and attributes.
struct FileDetails {
  // The file's size, when known before its data: a file that may reach 4 GiB
  // needs the header with 64-bit sizes, and the header is chosen before the
  // data arrive. Without it a file that reaches 4 GiB fails.
  std::optional<uint64_t> expectedSize;
  std::string comment;  // file comment: printable ASCII, empty for none
  // Or the comment as another archive stored it, kept as it is (updates).
  std::vector<uint8_t> packedComment;
};

// Files expected at this size or larger get 64-bit size fields: the margin
// below 4 GiB covers packed data that come out larger than the original
// (an incompressible stream, cipher padding).
inline constexpr uint64_t kWideHeaderFileSize = uint64_t{7} << 29;  // 3.5 GiB

// Smallest volume size accepted: room for the main header, a few entry headers
// and their data.
inline constexpr uint64_t kMinVolumeSize = 1024;

// Turns a relative path ('/' or '\' separated) into a stored entry name with
// '\' separators. Empty and "." components are dropped; absolute paths, drive
// letters, ".." components, control characters and over-long names are
// refused (nullopt, with the reason in `why`).
std::optional<std::string> MakeEntryName(std::string_view path, std::string* why = nullptr);

// DOS date/time (local time) of a point in time given as seconds since the
// epoch; dates before 1980 become 1980-01-01.
uint32_t DosTimeFromUnix(int64_t seconds);

// Writes an archive, streaming: entries are added one at a time and file data
// may arrive in any number of pieces; memory does not grow with the data.
// In a non-solid archive, files up to a few MiB are compressed on worker
// threads while the caller goes on; their entries are written in the order
// they were added, so the bytes are those of a one-thread run.
// Every call returns false once something failed; Error() says what, and
// FailureKind() which kind of failure it was (ace/error.h).
// The volumes are written under temporary names beside the final ones and
// registered in ace/partial_files.h; Commit() (or Close()) gives them their
// final names.
// Until then nothing of that name is touched, and an archive that was not
// committed is removed from the disk.
class ArchiveWriter {
 public:
  ArchiveWriter();
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // `path` is the first volume; further volumes get .c00, .c01, ... names.
  bool Create(const std::string& path, const WriterOptions& options);

  bool AddFolder(std::string_view name, uint32_t time, uint32_t attributes = kAttrDirectory);
  bool BeginFile(std::string_view name, uint32_t time, uint32_t attributes = kAttrArchive,
                 const FileDetails& details = {});
  // An entry copied from another archive as it is (packed, maybe encrypted):
  // Write() then takes its packed bytes. `original` gives the name, sizes,
  // CRC, method and flags; pieces and solid flags are the writer's.
  bool BeginCopiedFile(const FileHeader& original);
  bool Write(const void* data, size_t size);
  bool EndFile();

  // Finishes the archive under its temporary names (to be read back, say).
  bool Finish();
  // Moves the finished archive's volumes to their final names (the first
  // volume last, so that a complete set appears under the archive's name),
  // then removes the replaced set's volumes beyond the new set's last.
  bool Commit();
  // Finish() and Commit().
  bool Close();

  // The first failure: its message ("" while nothing failed) and its kind
  // (ErrorKind::Ok while nothing failed).
  const std::string& Error() const;
  ErrorKind FailureKind() const;
  // Paths of the volumes written so far, the first volume first: the
  // temporary names until they were committed, the final ones after.
  const std::vector<std::string>& Volumes() const;
  // Original bytes taken in so far (for progress displays).
  uint64_t BytesIn() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vesk::ace
