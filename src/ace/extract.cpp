/*
 * Runs an ArchiveReader and a Decoder over every entry of an archive, and writes each file to
 * disk, streams it, or only tests it, reporting each step through ExtractCallbacks. Run walks the
 * entries in order. HandleEntry checks selection, name safety and the target path, HandleFile
 * settles an existing file and opens a temporary one, StartDecoder adds decryption, and
 * DecodeMember reads chunks, checks the CRC and commits the file. Entry-level failures become
 * callbacks and summary counts, while archive-level AceErrors and cancels unwind to Run. In solid
 * archives even entries that are left out are decoded, because later members build on them.
 */
#include "ace/extract.h"

#include "ace/crc.h"
#include "ace/decoder.h"
#include "ace/partial_files.h"
#include "ace/safe_path.h"
#include "ace/unix_mode.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/staged_file.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

namespace vesk::ace {
namespace {

// Buffer size for each decoder read, so OnProgress follows every chunk of at most 64 KiB.
constexpr size_t kChunk = 64 * 1024;

// Volume events of the reader, forwarded to the caller's callbacks.
class EventBridge final : public VolumeEvents {
 public:
  explicit EventBridge(ExtractCallbacks& cb) : cb_(cb) {}
  // Only Cancel stops; Skip counts as going on to the next volume.
  bool BeforeNextVolume(const std::string& path) override { return cb_.OnNextVolume(path) != Answer::Cancel; }
  // Only Continue retries; Skip and Cancel both give up on the volume.
  bool VolumeMissing(const std::string& path) override { return cb_.OnVolumeMissing(path) == Answer::Continue; }
  bool VolumeOpened(unsigned index, const std::string& path) override {
    return cb_.OnVolumeOpened(index, path) != Answer::Cancel;
  }
  bool ArchiveError(ErrorKind kind, const std::string& path, const std::string& message) override {
    // Continue asks the reader to retry; any other answer lets the failure stand.
    return cb_.OnArchiveError(kind, path, message) == Answer::Continue;
  }

 private:
  ExtractCallbacks& cb_;
};

// Thrown by Check on a Cancel answer and caught only in Run, so it unwinds through every helper at
// once.
struct Cancelled {};

// Failures of the archive itself end the run; the others fail one entry.
bool IsArchiveLevel(ErrorKind kind) {
  // DiscardMember and DecodeMember rethrow these kinds instead of charging them to one entry.
  return kind == ErrorKind::Cancelled || kind == ErrorKind::MissingVolume || kind == ErrorKind::ReadError ||
         kind == ErrorKind::BrokenArchive || kind == ErrorKind::CannotOpen || kind == ErrorKind::NotAnArchive;
}

// The entry's DOS time as seconds since 1970 in local time, or -1.
std::time_t UnixTimeFromDos(uint32_t dosTime) {
  const DosDateTime t = DecodeDosTime(dosTime);
  std::tm tm{};
  // tm counts years from 1900 and months from 0, so 2004-03 becomes tm_year 104 and tm_mon 2.
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // -1 lets mktime decide whether daylight saving applies on that local date; mktime returns -1
  // for a date it cannot represent.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// A file being written under a temporary name in its target folder; it only
// takes its real name once complete and checked. The temporary name is known to
// the termination-signal cleanup from the moment it exists until it is gone.
class TempFile {
 public:
  // An uncommitted file is discarded here, so every early return in HandleFile removes its
  // temporary copy.
  ~TempFile() { Discard(); }

  bool Create(const std::string& target, std::string& why) {
    // Signals are held across creating and registering, so the cleanup never misses a temporary
    // file that already exists.
    const TerminationSignalsHeld held;
    if (!file_.Create(target, why)) return false;
    RegisterPartialPath(file_.tempPath());
    return true;
  }

  // Returns 0 or the errno of the failed write.
  int Write(const uint8_t* data, size_t size) { return file_.Write(data, size); }

  bool Commit(const std::string& target, uint32_t dosTime, uint32_t attributes, uint8_t host, bool restoreTime,
              std::string& why) {
    const std::string temp = file_.tempPath();
    // Permissions come from the archive's host system and the entry attributes, limited by the
    // process's file creation mask.
    const uint32_t mode = ExtractedFileMode(host, attributes, mode_t(platform::FileCreationMask()));
    // With restoreTimes off, -1 is passed in place of a time; this is the same value that
    // UnixTimeFromDos gives for a date mktime cannot represent.
    if (!file_.Commit(target, mode, restoreTime ? UnixTimeFromDos(dosTime) : std::time_t(-1), why)) return false;
    // The temporary name leaves the cleanup list only after a successful commit; on failure it
    // stays registered until Discard.
    ForgetPartialPath(temp);
    return true;
  }

  void Discard() {
    // The path is read first so it can be unregistered after the discard; an empty one means no
    // temporary file was created.
    const std::string temp = file_.tempPath();
    file_.Discard();
    if (!temp.empty()) ForgetPartialPath(temp);
  }

 private:
  platform::StagedFile file_;
};

// One pass over an archive. It owns the reader, decoder, password and counts, and is used through
// a single call to Run.
class Extraction {
 public:
  Extraction(VolumeSource& volumes, const ExtractOptions& options, ExtractCallbacks& cb)
      : options_(options),
        cb_(cb),
        bridge_(cb),
        reader_(volumes, &bridge_),
        decoder_(options.maxDictionaryBits),
        buffer_(kChunk) {
    // Starts from the options; OnPasswordNeeded may fill it later, and it is then kept for every
    // later encrypted entry.
    password_ = options.password;
  }

  ExtractSummary Run();

 private:
  // Test and stream runs create nothing on disk, not even the destination folder.
  bool WritesFiles() const { return !options_.testOnly && !options_.stream; }
  void HandleEntry(Entry& entry);
  void MakeDestination();
  void HandleFile(Entry& entry, const std::string& target);
  void ExtractDirectory(const Entry& entry, const std::vector<std::string>& parts);
  // Decodes the current member, writing it to `out` when given.
  void DecodeMember(Entry& entry, TempFile* out, const std::string& target);
  void DiscardMember(Entry& entry);
  bool StartDecoder(Entry& entry);
  void Check(Answer a) {
    if (a == Answer::Cancel) throw Cancelled{};
  }
  // Reports an entry that fails or is refused without reaching OnFileEnd. It removes the folders
  // made for that entry and counts unsafe names apart from other failures; failed false counts the
  // entry as skipped.
  void FileError(const Entry& entry, ErrorKind kind, const std::string& message, bool failed) {
    RemoveMadeFolders();
    if (kind == ErrorKind::UnsafeName) summary_.unsafeNames++;
    else (failed ? summary_.filesFailed : summary_.filesSkipped)++;
    Check(cb_.OnFileError(entry, kind, message));
  }

  const ExtractOptions& options_;
  ExtractCallbacks& cb_;
  EventBridge bridge_;
  ArchiveReader reader_;
  Decoder decoder_;
  std::vector<uint8_t> buffer_;
  std::optional<std::string> password_;
  // A member because the decoder keeps reading through it until the member ends.
  std::unique_ptr<DecryptingSource> decrypt_;
  ExtractSummary summary_;
  // Folders made for the current entry only; removed again if it fails.
  void RemoveMadeFolders() {
    // Newest first, so a child folder goes before its parent, which can then be empty.
    for (auto it = madeFolders_.rbegin(); it != madeFolders_.rend(); ++it)
      platform::RemoveEmptyFolder(it->c_str());  // only empty ones go
    madeFolders_.clear();
  }

  // Bytes decoded over the whole run, passed to OnProgress beside the per-file count.
  uint64_t totalDone_ = 0;
  bool solid_ = false;
  bool destinationMade_ = false;
  std::vector<std::string> madeFolders_;
};

ExtractSummary Extraction::Run() {
  try {
    // Open throws when the archive cannot be opened; that failure is caught below like any other
    // archive-level failure.
    reader_.Open();
    solid_ = reader_.mainHeader().IsSolid();
    if (!reader_.mainComment().empty()) cb_.OnArchiveComment(reader_.mainComment());
    for (;;) {
      Entry entry;
      if (!reader_.Next(entry)) break;
      // Cleared for each entry, so a failure removes only the folders resolved for that entry.
      madeFolders_.clear();
      HandleEntry(entry);
    }
  } catch (const Cancelled&) {
    summary_.cancelled = true;
  } catch (const AceError& e) {
    // An AceError of kind Cancelled counts as a cancel, not as a fatal failure.
    if (e.kind() == ErrorKind::Cancelled) {
      summary_.cancelled = true;
    } else {
      summary_.fatal = e.kind();
      summary_.fatalMessage = e.what();
      // A failure the reader offered for a retry was reported then.
      if (!reader_.failureReported()) cb_.OnArchiveError(e.kind(), reader_.currentVolumePath(), e.what());
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory anywhere ends the whole run, and it is always reported because the
    // reader never offered it for a retry.
    summary_.fatal = ErrorKind::OutOfMemory;
    summary_.fatalMessage = "not enough memory";
    cb_.OnArchiveError(ErrorKind::OutOfMemory, reader_.currentVolumePath(), summary_.fatalMessage);
  }
  return summary_;
}

// Made for the first entry selected only: a run that selects nothing leaves no
// folder behind.
void Extraction::MakeDestination() {
  // Runs once per extraction; there is nothing to make when testing, streaming or when no
  // destination is given.
  if (destinationMade_ || !WritesFiles() || options_.destination.empty()) return;
  std::error_code ec;
  const std::filesystem::path destination = platform::PathFromUtf8(options_.destination);
  // Errors go into ec; the is_directory check decides instead, so an existing folder passes and a
  // file with that name fails.
  std::filesystem::create_directories(destination, ec);
  if (!std::filesystem::is_directory(destination, ec))
    throw AceError(ErrorKind::OpenForWriting, options_.destination + ": cannot create the folder");
  destinationMade_ = true;
}

bool Extraction::StartDecoder(Entry& entry) {
  ByteSource* source = &reader_.PackedData();
  // Drops the previous entry's decryption layer before this entry chooses its own source.
  decrypt_.reset();
  // An encrypted entry with no packed bytes has nothing to decrypt, so no password is asked for.
  if (entry.IsEncrypted() && entry.packedSize > 0) {
    if (!password_) {
      password_ = cb_.OnPasswordNeeded(entry);
      if (!password_) {
        FileError(entry, ErrorKind::PasswordRequired, NameWithSlashes(entry.name) + ": encrypted, no password given",
                  true);
        return false;
      }
    }
    decrypt_ = std::make_unique<DecryptingSource>(*source, DeriveKey(*password_));
    source = decrypt_.get();
  }
  try {
    // A failure to start the decoder fails only this entry and is reported with its own kind.
    decoder_.StartFile(*source, entry.method, entry.dictionaryBits, entry.originalSize, solid_);
  } catch (const AceError& e) {
    FileError(entry, e.kind(), NameWithSlashes(entry.name) + ": " + e.what(), true);
    return false;
  }
  return true;
}

void Extraction::DiscardMember(Entry& entry) {
  // Solid archives: later members may copy from this one, so decode it anyway.
  if (!solid_ || entry.IsDirectory() || entry.originalSize == 0) return;
  // With no password the member cannot be decoded, so it is left as it is.
  if (entry.IsEncrypted() && !password_) return;
  ByteSource* source = &reader_.PackedData();
  std::unique_ptr<DecryptingSource> decrypt;
  if (entry.IsEncrypted()) {
    decrypt = std::make_unique<DecryptingSource>(*source, DeriveKey(*password_));
    source = decrypt.get();
  }
  try {
    decoder_.StartFile(*source, entry.method, entry.dictionaryBits, entry.originalSize, true);
    decoder_.Discard();
  } catch (const AceError& e) {
    // Entry-level failures of a member nobody asked for are dropped; archive-level ones still end
    // the run.
    if (IsArchiveLevel(e.kind())) throw;
  }
}

void Extraction::DecodeMember(Entry& entry, TempFile* out, const std::string& target) {
  uint32_t crc = kCrcInit;
  uint64_t done = 0;
  ErrorKind failure = ErrorKind::Ok;
  std::string message;
  int writeError = 0;
  try {
    for (;;) {
      const size_t n = decoder_.Read(buffer_.data(), buffer_.size());
      if (n == 0) break;
      crc = UpdateCrc32(crc, buffer_.data(), n);
      // After a write error nothing more is written, but the CRC and the counts still advance.
      if ((out || options_.stream) && !writeError) {
        writeError = out ? out->Write(buffer_.data(), n) : options_.stream(buffer_.data(), n);
        if (writeError) {
          if (out) out->Discard();
          // Later members of a solid archive copy from this one: it is
          // decoded to its end all the same, writing nothing.
          if (!solid_) break;
        }
      }
      done += n;
      totalDone_ += n;
      Check(cb_.OnProgress(entry, done, totalDone_));
    }
    reader_.SkipData();  // the last piece (padding) holds the CRC that counts
  } catch (const AceError& e) {
    if (IsArchiveLevel(e.kind())) throw;
    // For an encrypted entry any decode failure counts as a wrong password, since a bad key and
    // damaged data cannot be told apart.
    failure = entry.IsEncrypted() ? ErrorKind::WrongPassword : ErrorKind::CorruptData;
    message = e.what();
  }
  // A write error wins over a CRC result, because the file is already discarded.
  if (writeError) {
    // ENOSPC becomes NoSpace; any other errno becomes WriteError, with the system's text for it.
    const ErrorKind kind = writeError == ENOSPC ? ErrorKind::NoSpace : ErrorKind::WriteError;
    FileError(entry, kind, NameWithSlashes(entry.name) + ": " + std::strerror(writeError), true);
    return;
  }
  // Read only after SkipData, because for a member split over volumes the final CRC and the packed
  // total are known only at its last piece.
  entry.crc32 = reader_.finalCrc();
  entry.packedSize = reader_.packedTotal();
  // A decode failure keeps its own kind; only a clean decode is compared with the CRC.
  if (failure == ErrorKind::Ok && crc != entry.crc32)
    failure = entry.IsEncrypted() ? ErrorKind::WrongPassword : ErrorKind::CrcMismatch;
  if (failure != ErrorKind::Ok) {
    if (out) out->Discard();  // nothing wrongly decoded stays behind
    RemoveMadeFolders();
    summary_.filesFailed++;
    Check(cb_.OnFileEnd(entry, false, failure));
    return;
  }
  if (out) {
    std::string why;
    if (!out->Commit(target, entry.time, entry.attributes, reader_.mainHeader().host, options_.restoreTimes, why)) {
      out->Discard();
      FileError(entry, ErrorKind::WriteError, target + ": " + why, true);
      return;
    }
  }
  // bytesWritten also grows in test runs, by the decoded size.
  summary_.filesOk++;
  summary_.bytesWritten += done;
  Check(cb_.OnFileEnd(entry, true, ErrorKind::Ok));
}

void Extraction::ExtractDirectory(const Entry& entry, const std::vector<std::string>& parts) {
  // Counted even when no folder is made, as in test runs or with excludePaths.
  summary_.directories++;
  if (!WritesFiles() || options_.excludePaths) return;
  std::string path, why;
  const ResolveResult r = ResolveUnder(options_.destination, parts, true, path, why);
  if (r == ResolveResult::Refused) {
    FileError(entry, ErrorKind::UnsafeName, NameWithSlashes(entry.name) + ": " + why, false);
    return;
  }
  if (r != ResolveResult::Ok) {
    FileError(entry, ErrorKind::OpenForWriting, NameWithSlashes(entry.name) + ": " + why, true);
    return;
  }
  // An existing folder passes silently; a link counts as an unsafe name and a file as a failure.
  const platform::FileKind kind = platform::KindOf(path);
  if (kind != platform::FileKind::Missing) {
    if (kind == platform::FileKind::Link) {
      FileError(entry, ErrorKind::UnsafeName, NameWithSlashes(entry.name) + ": a symbolic link has this name", false);
    } else if (kind != platform::FileKind::Directory) {
      FileError(entry, ErrorKind::OpenForWriting, NameWithSlashes(entry.name) + ": a file has this name", true);
    }
    return;
  }
  // Only Failed is an error; any other result counts as success.
  if (platform::MakeFolder(path, why) == platform::MakeFolderResult::Failed)
    FileError(entry, ErrorKind::OpenForWriting, NameWithSlashes(entry.name) + ": " + why, true);
}

void Extraction::HandleEntry(Entry& entry) {
  if (!cb_.WantsEntry(entry)) {  // left out by the caller (file masks)
    // Still decoded in a solid archive, so later members find what they copy from.
    DiscardMember(entry);
    return;
  }
  // Made only once an entry is selected, so a run that selects nothing creates no folder.
  MakeDestination();
  std::vector<std::string> parts;
  std::string why;
  const bool safe = SanitizeEntryName(entry.name, parts, why);
  // Keeps only the last name part: {"docs", "a.txt"} becomes {"a.txt"}.
  if (safe && options_.excludePaths) parts.erase(parts.begin(), parts.end() - 1);

  std::string target;
  ResolveResult resolved = ResolveResult::Ok;
  // Directories and continued entries get no target here. Folders made while resolving go into
  // madeFolders_ so that a failure can remove them.
  if (safe && WritesFiles() && !entry.IsDirectory() && !entry.continuedFromEarlier)
    resolved = ResolveUnder(options_.destination, parts, true, target, why, &madeFolders_);

  // Called before any refusal, so the callbacks see every selected entry start, sometimes with an
  // empty target.
  Check(cb_.OnFileStart(entry, target));
  if (entry.continuedFromEarlier) {
    // Its start, and with it the beginning of its data, is in a volume that was not read.
    const std::string where = entry.volume > 0 ? reader_.volumeName(entry.volume - 1) : "an earlier volume";
    FileError(entry, ErrorKind::MissingVolume,
              NameWithSlashes(entry.name) + ": the archive starts inside this file; its start is in " + where, true);
    return;
  }
  if (!safe || resolved == ResolveResult::Refused) {
    FileError(entry, ErrorKind::UnsafeName, "refused unsafe name \"" + NameWithSlashes(entry.name) + "\": " + why,
              false);
    // A refused member is still decoded in solid archives to keep the decoder's history whole.
    DiscardMember(entry);
    return;
  }
  if (entry.IsDirectory()) {
    ExtractDirectory(entry, parts);
    return;
  }
  if (resolved != ResolveResult::Ok) {
    FileError(entry, ErrorKind::OpenForWriting, NameWithSlashes(entry.name) + ": " + why, true);
    DiscardMember(entry);
    return;
  }
  HandleFile(entry, target);
}

void Extraction::HandleFile(Entry& entry, const std::string& target) {
  // Lives on the stack; its destructor removes any unfinished temporary file on each return below.
  TempFile file;
  if (WritesFiles()) {
    const platform::FileKind kind = platform::KindOf(target);
    if (kind != platform::FileKind::Missing) {
      if (kind == platform::FileKind::Directory) {
        FileError(entry, ErrorKind::NameUsedByDirectory, target, true);
        DiscardMember(entry);
        return;
      }
      // The default answer is Skip, so existing files are kept unless a callback agrees to
      // overwrite.
      const Answer a = cb_.OnOverwrite(entry, target);
      Check(a);
      if (a == Answer::Skip) {
        summary_.filesSkipped++;
        DiscardMember(entry);
        return;
      }
    }
    std::string why;
    if (!file.Create(target, why)) {
      FileError(entry, ErrorKind::OpenForWriting, target + ": " + why, true);
      DiscardMember(entry);
      return;
    }
  }
  // StartDecoder has already reported the entry; the temporary file goes when file is destroyed.
  if (!StartDecoder(entry)) {
    RemoveMadeFolders();
    return;
  }
  DecodeMember(entry, WritesFiles() ? &file : nullptr, target);
}

}  // namespace

ExtractSummary Extract(VolumeSource& volumes, const ExtractOptions& options, ExtractCallbacks& callbacks) {
  Extraction run(volumes, options, callbacks);
  return run.Run();
}

ExtractSummary Extract(const std::string& archivePath, const ExtractOptions& options, ExtractCallbacks& callbacks) {
  DiskVolumes volumes(archivePath);
  return Extract(volumes, options, callbacks);
}

ArchiveListing ListArchive(VolumeSource& volumes, ExtractCallbacks& callbacks) {
  EventBridge bridge(callbacks);
  ArchiveReader reader(volumes, &bridge);
  // Outside the try, so an archive that cannot be opened, or a cancel at that point, reaches the
  // caller as an AceError.
  reader.Open();
  ArchiveListing listing;
  listing.main = reader.mainHeader();
  listing.comment = reader.mainComment();
  Entry entry;
  try {
    // Each entry is stored with the totals of all its pieces, which are known only after its data
    // are skipped.
    while (reader.Next(entry)) {
      reader.SkipData();
      entry.packedSize = reader.packedTotal();
      entry.crc32 = reader.finalCrc();
      listing.entries.push_back(entry);
    }
  } catch (const AceError& e) {
    // What was read before the damage is listed; the damage is reported.
    if (e.kind() == ErrorKind::Cancelled) throw;
    // The entries read before the damage stay in the listing.
    listing.damage = e.kind();
    listing.damageMessage = e.what();
    if (!reader.failureReported()) callbacks.OnArchiveError(e.kind(), reader.currentVolumePath(), e.what());
  }
  // Counts every volume the reader opened, including those reached after a retry.
  listing.volumes = reader.volumesOpened();
  return listing;
}

ArchiveListing ListArchive(const std::string& archivePath, ExtractCallbacks& callbacks) {
  DiskVolumes volumes(archivePath);
  return ListArchive(volumes, callbacks);
}

}  // namespace vesk::ace
