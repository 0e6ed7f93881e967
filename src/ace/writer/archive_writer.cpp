#include "ace/writer/archive_writer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <future>
#include <limits>
#include <new>

#include "ace/cipher.h"
#include "ace/crc.h"
#include "ace/partial_files.h"
#include "ace/unix_mode.h"
#include "ace/volume_source.h"
#include "ace/writer/blocked_encoder.h"
#include "ace/writer/comment_encoder.h"
#include "ace/writer/lz77_encoder.h"
#include "ace/writer/registered_files.h"
#include "ace/writer/whole_file_packer.h"
#include "ace/writer/worker_pool.h"
#include "platform/file_names.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/path_details.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/writable_file.h"

namespace vesk::ace {
namespace {

constexpr uint8_t kVersionCreated = 20;
constexpr uint8_t kHostWin32 = 2;  // matches '\' names and DOS attributes
constexpr size_t kMaxNameBytes = 300;
constexpr size_t kMaxVolumes = 256;  // the volume number is one byte
// Names readers try for later volumes (.c00-.c99, then .100-.999).
constexpr size_t kMaxReaderVolumes = 1000;
// Other readers refuse headers much above 32 KiB; a long comment could get there.
constexpr size_t kMaxHeaderBytes = 32000;
constexpr uint64_t kMaxNarrowSize = 0xFFFFFFFFu;
// Files up to this size are compressed in memory first so that data that does
// not shrink can be stored instead; larger files stream straight through, and
// the fastest level's result on this much decides whether they are stored.
constexpr size_t kTrialLimit = 1 << 20;
// Files of a non-solid archive up to this size are packed whole, on a worker
// thread; larger ones stream through on the caller's thread.
constexpr size_t kWholeFileLimit = 8 << 20;
// Packed files waiting to be written, at most: per thread two files, and
// this much input in all (a slow file at the head holds up the ones behind).
constexpr size_t kPendingFilesPerThread = 2;
constexpr uint64_t kPendingBytesLimit = 64 << 20;

void PutLe16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}
void PutLe64(std::vector<uint8_t>& out, uint64_t v) {
  PutLe32(out, static_cast<uint32_t>(v));
  PutLe32(out, static_cast<uint32_t>(v >> 32));
}

// Prepends HEAD_CRC and HEAD_SIZE to a header body.
std::vector<uint8_t> WithPrefix(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out;
  out.reserve(body.size() + kHeaderPrefixSize);
  PutLe16(out, Crc16(body.data(), body.size()));
  PutLe16(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// What the main header says about the writer, the same in every volume.
struct ArchiveIdentity {
  uint8_t versionToExtract = 10;
  uint8_t host = kHostWin32;
  uint32_t time = 0;
};

std::string SystemError() { return std::strerror(errno); }

std::vector<uint8_t> SerializeMainHeader(uint16_t flags, uint8_t volume, const ArchiveIdentity& id,
                                         const std::vector<uint8_t>& comment) {
  const uint32_t time = id.time;
  // The check words let other readers recognise a fully compatible
  // archive: the CRC16 of the (empty) advert string mixed with the time.
  const uint16_t res1 = static_cast<uint16_t>(0xFFFF ^ (time & 0xFFFF));
  const uint16_t res2 = static_cast<uint16_t>(res1 ^ ((time >> 12) & 0xFFFF));
  std::vector<uint8_t> body;
  body.push_back(kMainHeaderType);
  PutLe16(body, flags);
  body.insert(body.end(), kSignature, kSignature + kSignatureSize);
  body.push_back(id.versionToExtract);
  body.push_back(kVersionCreated);
  body.push_back(id.host);
  body.push_back(volume);
  PutLe32(body, time);
  PutLe16(body, res1);
  PutLe16(body, res2);
  PutLe32(body, 0);
  body.push_back(0);  // advert length, always present
  if (flags & kFlagComment) {
    PutLe16(body, static_cast<uint32_t>(comment.size()));
    body.insert(body.end(), comment.begin(), comment.end());
  }
  return WithPrefix(body);
}

bool IsWide(const FileHeader& h) { return h.type == kFileHeader64Type; }

unsigned DefaultThreadCount() { return platform::UsableProcessorCount(); }

// Type 3 headers carry the sizes in 64 bits and must say so in their flags.
std::vector<uint8_t> SerializeFileHeader(const FileHeader& h) {
  std::vector<uint8_t> body;
  body.push_back(IsWide(h) ? kFileHeader64Type : kFileHeaderType);
  uint16_t flags = h.comment.empty() ? h.flags : h.flags | kFlagComment;
  flags = static_cast<uint16_t>(IsWide(h) ? flags | kFlag64Bit : flags & ~kFlag64Bit);
  PutLe16(body, flags);
  if (IsWide(h)) {
    PutLe64(body, h.packedSize);
    PutLe64(body, h.originalSize);
  } else {
    PutLe32(body, static_cast<uint32_t>(h.packedSize));
    PutLe32(body, static_cast<uint32_t>(h.originalSize));
  }
  PutLe32(body, h.time);
  PutLe32(body, h.attributes);
  PutLe32(body, h.crc32);
  body.push_back(h.method);
  body.push_back(h.quality);
  PutLe16(body, h.params);
  PutLe16(body, 0);
  PutLe16(body, static_cast<uint32_t>(h.name.size()));
  body.insert(body.end(), h.name.begin(), h.name.end());
  if (!h.comment.empty()) {
    PutLe16(body, static_cast<uint32_t>(h.comment.size()));
    body.insert(body.end(), h.comment.begin(), h.comment.end());
  }
  return WithPrefix(body);
}

bool IsDriveLetter(std::string_view part) {
  return part.size() >= 2 && part[1] == ':' && std::isalpha(static_cast<unsigned char>(part[0]));
}

}  // namespace

bool UsesBlockedMethod(const WriterOptions& options) {
  if (options.quality == kQualityStore) return false;
  return options.blockedMethod.value_or(options.quality >= kQualityGood);
}

std::optional<int> ParseQuality(std::string_view text) {
  static constexpr std::string_view kNames[] = {"store", "fastest", "fast", "normal", "good", "best"};
  for (int q = 0; q <= 5; ++q) {
    if (text == kNames[q] || (text.size() == 1 && text[0] == '0' + q)) return q;
  }
  return std::nullopt;
}

std::optional<uint64_t> ParseByteSize(std::string_view text) {
  uint64_t value = 0;
  size_t i = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (value > (std::numeric_limits<uint64_t>::max() - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (i == 0) return std::nullopt;
  int shift = 0;
  if (i < text.size()) {
    switch (std::toupper(static_cast<unsigned char>(text[i]))) {
      case 'K': shift = 10; break;
      case 'M': shift = 20; break;
      case 'G': shift = 30; break;
      default: return std::nullopt;
    }
    ++i;
    if (i < text.size() && std::toupper(static_cast<unsigned char>(text[i])) == 'B') ++i;
  }
  if (i != text.size() || value > (std::numeric_limits<uint64_t>::max() >> shift)) return std::nullopt;
  return value << shift;
}

std::optional<std::string> MakeEntryName(std::string_view path, std::string* why) {
  auto refuse = [&](const char* reason) -> std::optional<std::string> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (path.empty()) return refuse("empty name");
  if (path.front() == '/' || path.front() == '\\') return refuse("absolute path");
  std::string name;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return refuse("'..' in path");
    if (IsDriveLetter(part) || part.find(':') != std::string_view::npos) return refuse("':' in path");
    for (unsigned char c : part) {
      if (c < 0x20 || c == 0x7F) return refuse("control character in name");
    }
    if (!name.empty()) name += '\\';
    name += part;
  }
  if (name.empty()) return refuse("empty name");
  if (name.size() > kMaxNameBytes) return refuse("name too long");
  return name;
}

uint32_t DosTimeFromUnix(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!platform::LocalTime(t, local) || local.tm_year < 80) return EncodeDosTime(DosDateTime{});
  DosDateTime d;
  d.year = std::min(local.tm_year + 1900, 2107);
  d.month = local.tm_mon + 1;
  d.day = local.tm_mday;
  d.hour = local.tm_hour;
  d.minute = local.tm_min;
  d.second = std::min(local.tm_sec, 59);
  return EncodeDosTime(d);
}

class ArchiveWriter::Impl {
 public:
  ~Impl() {
    pool_.reset();  // no task may still run when the rest goes
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!committed_) RemoveVolumes();
  }

  bool Create(const std::string& path, const WriterOptions& options);
  bool AddFolder(std::string_view name, uint32_t time, uint32_t attributes);
  bool BeginFile(std::string_view name, uint32_t time, uint32_t attributes, const FileDetails& details);
  bool Write(const uint8_t* data, size_t size);
  bool BeginCopiedFile(const FileHeader& original);
  bool EndFile();
  bool Close();
  bool Commit();

  std::string error_;
  ErrorKind errorKind_ = ErrorKind::Ok;
  std::vector<std::string> volumes_;
  uint64_t bytesIn_ = 0;

 private:
  // Where a piece's header sits, and the header as it must finally read.
  struct Piece {
    size_t volume = 0;
    uint64_t offset = 0;
    FileHeader header;
  };

  // How the data of the file being added are taken in.
  enum class Intake {
    Whole,      // held until the end, then packed on a worker (non-solid)
    Trial,      // held and compressed alongside until it is clear whether it shrinks (solid)
    Streaming,  // the header is written; data are compressed or stored as they come
    Copying,    // packed bytes of an entry from another archive
  };

  // The file being added: what the caller has handed over so far.
  struct Incoming {
    Intake intake = Intake::Whole;
    FileHeader header;
    uint32_t crc = kCrcInit;
    uint64_t size = 0;
    std::vector<uint8_t> held;
  };

  // An entry added but not yet written: entries go out in the order they
  // were added, whichever worker finishes first.
  struct PendingEntry {
    FileHeader header;  // sizes and CRC final, method from the packing
    bool hasData = false;
    std::future<PackedFile> packed;
  };

  // The first failure is the one reported: later calls fail because of it.
  bool Fail(ErrorKind kind, std::string message) {
    if (error_.empty()) {
      error_ = std::move(message);
      errorKind_ = kind;
    }
    return false;
  }
  // A failed call of the caller's: a value out of range or a call out of order.
  bool Refuse(std::string message) { return Fail(ErrorKind::InvalidRequest, std::move(message)); }
  // A failed write of `path` that set errno: a full disk is told apart.
  bool FailWriting(const std::string& path) {
    const ErrorKind kind = errno == ENOSPC ? ErrorKind::NoSpace : ErrorKind::WriteError;
    return Fail(kind, "cannot write " + path + ": " + SystemError());
  }
  bool Ok() const { return error_.empty(); }

  bool OpenVolume();
  std::string FinalName(size_t index) const;
  bool Replaceable(const std::string& path) const;
  bool VolumeNameFree(size_t index);
  bool ApplyPermissions(const std::string& path, bool exact);
  void RemoveStaleVolumes();
  bool WriteBytes(const void* data, size_t size);
  bool RewriteHeader(const Piece& piece);
  bool PlaceDataHeader();
  bool WriteEntryHeader();
  bool FlushQueuedHeaders(uint64_t extraNeeded);
  bool MoveLastByteToNewVolume();
  bool EmitPacked(const uint8_t* data, size_t size);
  bool EmitRaw(const uint8_t* data, size_t size);
  bool StartNextPiece();
  bool FinishEntryData();
  void RemoveVolumes();

  bool AddHeaderOnly(const FileHeader& header);
  bool SubmitWholeFile();
  bool WritePending(bool all);
  bool WritePendingEntry(PendingEntry& entry);
  bool PendingOverLimit() const;

  bool StreamFromWholeFile();
  bool EndTrial();
  bool EndTrialFile();
  bool StreamData(const uint8_t* data, size_t size);
  bool EndStreamedFile();
  bool DrainEncoder();
  bool SwitchToStoring();
  static bool FirstPartShrinks(const std::vector<uint8_t>& data);
  // The method of the archive's compressed streams.
  Method CompressedMethod() const { return UsesBlockedMethod(options_) ? Method::Blocked : Method::Lz77; }

  WriterOptions options_;
  uint64_t limit_ = std::numeric_limits<uint64_t>::max();
  uint16_t mainFlags_ = 0;
  ArchiveIdentity identity_;
  std::string finalPath_;
  std::vector<uint8_t> comment_;
  uint8_t dictParams_ = 0;
  std::optional<Lz77Settings> lz77_;              // nullopt: everything is stored
  std::unique_ptr<BlockedEncoder> solidEncoder_;  // one dictionary for the whole archive
  std::optional<CipherKey> key_;

  std::FILE* file_ = nullptr;
  uint64_t volumePos_ = 0;
  uint64_t mainHeaderSize_ = 0;
  bool closed_ = false;
  bool committed_ = false;

  // Entries without data wait here until the next entry with data (or the
  // end), so that a volume never has to end with one of them.
  std::vector<std::vector<uint8_t>> queued_;
  uint64_t queuedBytes_ = 0;

  bool inFile_ = false;
  Incoming incoming_;
  std::unique_ptr<BlockedEncoder> fileEncoder_;  // a streamed file of a non-solid archive
  BlockedEncoder* streamEncoder_ = nullptr;      // the encoder a streamed file goes through
  bool storing_ = false;                         // a streamed file found incompressible: raw from here

  unsigned threads_ = 1;
  std::deque<PendingEntry> pending_;
  size_t pendingFiles_ = 0;
  uint64_t pendingBytes_ = 0;
  std::unique_ptr<WorkerPool> pool_;

  // The entry whose data are being written.
  FileHeader entry_;
  std::vector<Piece> pieces_;
  std::optional<CbcEncryptor> encryptor_;
  std::vector<uint8_t> cipherBuffer_;

  // The last data piece written, while it is the last thing in its volume.
  std::optional<Piece> tailPiece_;
};

bool ArchiveWriter::Impl::Create(const std::string& path, const WriterOptions& options) {
  options_ = options;
  if (options_.quality < kQualityStore || options_.quality > kQualityBest) return Refuse("quality must be 0..5");
  if (options_.volumeSize != 0) {
    if (options_.volumeSize < kMinVolumeSize) return Refuse("volume size must be at least 1024 bytes");
    limit_ = options_.volumeSize;
    mainFlags_ |= kMainFlagMultiVolume;
  }
  if (options_.solid) mainFlags_ |= kMainFlagSolid;
  if (!options_.password.empty()) {
    if (options_.password.size() > kMaxPasswordBytes) return Refuse("password longer than 50 bytes");
    key_ = DeriveKey(options_.password);
  }
  if (!options_.comment.empty() || !options_.packedComment.empty()) {
    std::string why;
    if (!options_.comment.empty() && !options_.packedComment.empty())
      return Refuse("an archive comment given both as text and stored");
    if (!options_.comment.empty() && !EncodeComment(options_.comment, comment_, &why)) return Refuse("comment: " + why);
    if (!options_.packedComment.empty()) comment_ = options_.packedComment;
    // Some readers only look for the comment when the advert flag is set;
    // an empty advert keeps every reader happy.
    mainFlags_ |= kFlagComment | kMainFlagAdvert;
  }
  identity_.time = options_.time ? options_.time : DosTimeFromUnix(std::time(nullptr));
  identity_.host = options_.unixModes ? kHostUnix : kHostWin32;
  identity_.versionToExtract = options_.versionToExtract;
  // Readers older than 2.0 would refuse the blocked method's entries.
  if (UsesBlockedMethod(options_)) identity_.versionToExtract = std::max<uint8_t>(identity_.versionToExtract, 20);
  finalPath_ = path;
  Lz77Settings settings = Lz77SettingsForQuality(std::max(options_.quality, 1));
  if (options_.dictionaryBits != 0) {
    if (options_.dictionaryBits < static_cast<int>(kMinDictionaryBits) || options_.dictionaryBits > 22) {
      return Refuse("dictionary must be 1 KiB to 4 MiB");
    }
    settings.dictBits = options_.dictionaryBits;
  }
  dictParams_ = static_cast<uint8_t>(settings.dictBits - static_cast<int>(kMinDictionaryBits));
  if (options_.quality > kQualityStore) lz77_ = settings;
  if (options_.solid && lz77_) solidEncoder_ = std::make_unique<BlockedEncoder>(settings, UsesBlockedMethod(options_));
  // A solid archive's files each need the dictionary the ones before them
  // left, so they are compressed one after another on the caller's thread.
  threads_ = options_.solid ? 1 : options_.threads ? options_.threads : DefaultThreadCount();
  if (threads_ > 1) pool_ = std::make_unique<WorkerPool>(threads_);
  // The temporary name keeps an extension of its own, so that its volumes
  // (.c00, ...) stay beside it under temporary names too.
  const size_t slash = path.find_last_of(platform::kSeparators);
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  volumes_.push_back(folder + "." + path.substr(folder.size()) + "-XXXXXX.part");
  return OpenVolume();
}
bool ArchiveWriter::Impl::OpenVolume() {
  const size_t index = volumes_.size() - 1;
  if (index >= kMaxVolumes) return Refuse("more than 256 volumes needed; choose a larger volume size");
  if (file_) {
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed) return FailWriting(volumes_[index - 1]);
  }
  if (index > 0 && !VolumeNameFree(index)) return false;
  std::string why;
  file_ = index == 0 ? CreateRegisteredTempFile(volumes_[0], 5, why) : CreateRegisteredFile(volumes_[index], why);
  if (!file_) return Fail(ErrorKind::OpenForWriting, "cannot create " + volumes_[index] + ": " + why);
  if (!ApplyPermissions(volumes_[index], false)) return false;
  volumePos_ = 0;
  tailPiece_.reset();
  const std::vector<uint8_t> header = SerializeMainHeader(
      index == 0 ? mainFlags_ : static_cast<uint16_t>(mainFlags_ & ~(kFlagComment | kMainFlagAdvert)),
      static_cast<uint8_t>(index), identity_, comment_);
  mainHeaderSize_ = header.size();
  if (volumePos_ + header.size() > limit_) return Refuse("volume size too small for the archive header");
  return WriteBytes(header.data(), header.size());
}

bool ArchiveWriter::Impl::WriteBytes(const void* data, size_t size) {
  if (size == 0) return true;
  if (std::fwrite(data, 1, size, file_) != size) return FailWriting(volumes_.back());
  volumePos_ += size;
  return true;
}

bool ArchiveWriter::Impl::RewriteHeader(const Piece& piece) {
  const std::vector<uint8_t> bytes = SerializeFileHeader(piece.header);
  std::FILE* f = file_;
  bool own = false;
  if (piece.volume != volumes_.size() - 1) {
    f = platform::OpenFile(volumes_[piece.volume], "r+b");
    if (!f) return Fail(ErrorKind::OpenForWriting, "cannot reopen " + volumes_[piece.volume]);
    own = true;
  }
  bool ok = platform::SeekTo(f, piece.offset) && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (own) {
    ok = std::fclose(f) == 0 && ok;
  } else {
    ok = ok && platform::SeekTo(f, volumePos_);
  }
  return ok ? true : Fail(ErrorKind::WriteError, "cannot update a header in " + volumes_[piece.volume]);
}

bool ArchiveWriter::Impl::AddFolder(std::string_view name, uint32_t time, uint32_t attributes) {
  if (!Ok()) return false;
  if (inFile_) return Refuse("AddFolder inside a file");
  std::string why;
  const auto stored = MakeEntryName(name, &why);
  if (!stored) return Fail(ErrorKind::UnsafeName, "bad entry name '" + std::string(name) + "': " + why);
  FileHeader h;
  h.flags = kFlagAddSize;
  h.time = time;
  h.attributes = (options_.unixModes ? attributes : attributes & 0xFFFFu) | kAttrDirectory;
  h.crc32 = kCrcInit;
  h.method = static_cast<uint8_t>(lz77_ ? CompressedMethod() : Method::Stored);
  h.quality = static_cast<uint8_t>(options_.quality);
  h.params = dictParams_;
  h.name = *stored;
  return AddHeaderOnly(h);
}

bool ArchiveWriter::Impl::BeginFile(std::string_view name, uint32_t time, uint32_t attributes,
                                    const FileDetails& details) {
  if (!Ok()) return false;
  if (inFile_) return Refuse("BeginFile inside a file");
  std::string why;
  const auto stored = MakeEntryName(name, &why);
  if (!stored) return Fail(ErrorKind::UnsafeName, "bad entry name '" + std::string(name) + "': " + why);
  FileHeader& h = incoming_.header;
  h = FileHeader{};
  if (details.expectedSize.value_or(0) >= kWideHeaderFileSize) h.type = kFileHeader64Type;
  h.flags = kFlagAddSize;
  h.time = time;
  h.attributes = (options_.unixModes ? attributes : attributes & 0xFFFFu) & ~kAttrDirectory;
  h.quality = static_cast<uint8_t>(options_.quality);
  h.params = dictParams_;
  h.name = *stored;
  if (!details.comment.empty() && !details.packedComment.empty())
    return Refuse("comment of " + *stored + " given both as text and stored");
  if (!details.comment.empty() && !EncodeComment(details.comment, h.comment, &why)) {
    return Refuse("comment of " + *stored + ": " + why);
  }
  if (!details.packedComment.empty()) h.comment = details.packedComment;
  // A comment kept from another archive stays as long as it was there.
  const size_t limit = details.packedComment.empty() ? kMaxHeaderBytes : kHeaderPrefixSize + kMaxHeaderBody;
  if (SerializeFileHeader(h).size() > limit) return Refuse("comment of " + *stored + ": too long");
  incoming_.intake = options_.solid ? Intake::Trial : Intake::Whole;
  incoming_.crc = kCrcInit;
  incoming_.size = 0;
  incoming_.held.clear();
  if (!options_.solid && details.expectedSize.value_or(kWholeFileLimit + 1) <= kWholeFileLimit) {
    incoming_.held.reserve(static_cast<size_t>(*details.expectedSize));
  }
  inFile_ = true;
  storing_ = false;
  if (solidEncoder_) solidEncoder_->BeginFile(true);
  return true;
}

bool ArchiveWriter::Impl::BeginCopiedFile(const FileHeader& original) {
  if (!Ok()) return false;
  if (inFile_) return Refuse("BeginCopiedFile inside a file");
  if (original.name.empty() || original.name.size() > kMaxNameBytes)
    return Fail(ErrorKind::UnsafeName, "bad copied entry name");
  FileHeader h;
  const bool wide = original.type == kFileHeader64Type || original.packedSize > kMaxNarrowSize ||
                    original.originalSize > kMaxNarrowSize;
  h.type = wide ? kFileHeader64Type : kFileHeaderType;
  h.flags = static_cast<uint16_t>(kFlagAddSize | (original.flags & kFileFlagPassword));
  h.time = original.time;
  h.attributes = original.attributes;
  h.method = original.method;
  h.quality = original.quality;
  h.params = original.params;
  h.name = original.name;
  h.comment = original.comment;
  h.crc32 = original.crc32;
  h.originalSize = original.originalSize;
  if (original.packedSize == 0 || original.IsDirectory()) {
    if (original.IsDirectory()) h.flags = kFlagAddSize;
    return AddHeaderOnly(h);
  }
  // A solid archive's entries depend on each other's dictionary.
  if (options_.solid) return Refuse("entries with data cannot be copied into a solid archive");
  // The copied bytes go straight into the archive: everything before them first.
  if (!WritePending(true)) return false;
  inFile_ = true;
  incoming_.intake = Intake::Copying;
  incoming_.header = h;
  entry_ = h;
  pieces_.clear();
  encryptor_.reset();
  return WriteEntryHeader();
}

bool ArchiveWriter::Impl::Write(const uint8_t* data, size_t size) {
  if (!Ok()) return false;
  if (!inFile_) return Refuse("Write outside a file");
  bytesIn_ += size;
  if (incoming_.intake == Intake::Copying) return EmitRaw(data, size);
  if (incoming_.size + size > kMaxNarrowSize && !IsWide(incoming_.header)) {
    return Refuse(incoming_.header.name + " reaches 4 GiB, but its header was begun for a smaller file");
  }
  incoming_.crc = UpdateCrc32(incoming_.crc, data, size);
  incoming_.size += size;
  switch (incoming_.intake) {
    case Intake::Whole:
      if (incoming_.held.size() + size <= kWholeFileLimit) {
        incoming_.held.insert(incoming_.held.end(), data, data + size);
        return true;
      }
      if (!StreamFromWholeFile()) return false;
      break;
    case Intake::Trial:
      if (incoming_.held.size() + size <= kTrialLimit) {
        incoming_.held.insert(incoming_.held.end(), data, data + size);
        if (solidEncoder_) solidEncoder_->Write(data, size);
        return true;
      }
      if (!EndTrial()) return false;
      break;
    default: break;
  }
  return StreamData(data, size);
}

bool ArchiveWriter::Impl::EndFile() {
  if (!Ok()) return false;
  if (!inFile_) return Refuse("EndFile outside a file");
  inFile_ = false;
  switch (incoming_.intake) {
    case Intake::Copying: return FinishEntryData();
    case Intake::Streaming: return EndStreamedFile();
    case Intake::Trial: return EndTrialFile();
    case Intake::Whole: break;
  }
  if (incoming_.size == 0) {
    // Empty files are stored with no data at all, never encrypted.
    incoming_.header.method = static_cast<uint8_t>(Method::Stored);
    incoming_.header.crc32 = kCrcInit;
    return AddHeaderOnly(incoming_.header);
  }
  return SubmitWholeFile() && WritePending(false);
}

// An entry without data joins the queue behind the packed files still
// waiting, or, with none waiting, the headers that wait for the next data.
bool ArchiveWriter::Impl::AddHeaderOnly(const FileHeader& header) {
  if (!pending_.empty()) {
    pending_.push_back(PendingEntry{header, false, {}});
    return true;
  }
  queued_.push_back(SerializeFileHeader(header));
  queuedBytes_ += queued_.back().size();
  return true;
}

bool ArchiveWriter::Impl::SubmitWholeFile() {
  WholeFileSettings settings;
  settings.lz77 = lz77_;
  settings.blocked = UsesBlockedMethod(options_);
  settings.codeSingleByte = options_.volumeSize != 0 && !key_;
  auto task = std::make_shared<std::packaged_task<PackedFile()>>(
      [input = std::move(incoming_.held), settings]() mutable { return PackWholeFile(std::move(input), settings); });
  incoming_.held = {};
  PendingEntry entry{incoming_.header, true, task->get_future()};
  entry.header.crc32 = incoming_.crc;
  entry.header.originalSize = incoming_.size;
  if (pool_) {
    pool_->Submit([task] { (*task)(); });
  } else {
    (*task)();  // the one-thread run: the same packing, here and now
  }
  pending_.push_back(std::move(entry));
  ++pendingFiles_;
  pendingBytes_ += incoming_.size;
  return true;
}

bool ArchiveWriter::Impl::PendingOverLimit() const {
  return pendingFiles_ > kPendingFilesPerThread * threads_ || (pendingFiles_ > 1 && pendingBytes_ > kPendingBytesLimit);
}

// Writes the waiting entries from the front: those already packed, then,
// while too many wait (or with `all`), the next ones as they are done.
bool ArchiveWriter::Impl::WritePending(bool all) {
  while (!pending_.empty() && Ok()) {
    PendingEntry& front = pending_.front();
    const bool ready = !front.hasData || front.packed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    if (!ready && !all && !PendingOverLimit()) break;
    PendingEntry entry = std::move(front);
    pending_.pop_front();
    if (!WritePendingEntry(entry)) return false;
  }
  return Ok();
}

bool ArchiveWriter::Impl::WritePendingEntry(PendingEntry& pending) {
  if (!pending.hasData) {
    queued_.push_back(SerializeFileHeader(pending.header));
    queuedBytes_ += queued_.back().size();
    return true;
  }
  --pendingFiles_;
  pendingBytes_ -= pending.header.originalSize;
  PackedFile packed;
  try {
    packed = pending.packed.get();
  } catch (const std::bad_alloc&) {
    return Fail(ErrorKind::OutOfMemory, "packing " + pending.header.name + ": not enough memory");
  } catch (const std::exception& e) {
    return Fail(ErrorKind::WriteError, "packing " + pending.header.name + ": " + e.what());
  }
  entry_ = pending.header;
  entry_.method = static_cast<uint8_t>(packed.method);
  return PlaceDataHeader() && EmitPacked(packed.bytes.data(), packed.bytes.size()) && FinishEntryData();
}

// A file too large to hold: everything added before it is written, then its
// header, then its data as they come. The fastest level's result on its first
// part decides between compressing and storing.
bool ArchiveWriter::Impl::StreamFromWholeFile() {
  if (!WritePending(true)) return false;
  incoming_.intake = Intake::Streaming;
  std::vector<uint8_t> held = std::move(incoming_.held);
  incoming_.held = {};
  const std::vector<uint8_t> firstPart(held.begin(),
                                       held.begin() + static_cast<std::ptrdiff_t>(std::min(held.size(), kTrialLimit)));
  storing_ = !lz77_ || !FirstPartShrinks(firstPart);
  if (!storing_) {
    fileEncoder_ = std::make_unique<BlockedEncoder>(*lz77_, UsesBlockedMethod(options_));
    fileEncoder_->BeginFile(false);
  }
  streamEncoder_ = fileEncoder_.get();
  entry_ = incoming_.header;
  entry_.method = static_cast<uint8_t>(storing_ ? Method::Stored : CompressedMethod());
  return PlaceDataHeader() && StreamData(held.data(), held.size());
}

// The trial part of a solid archive's file is exceeded: the method is chosen
// from its result and the rest streams.
bool ArchiveWriter::Impl::EndTrial() {
  incoming_.intake = Intake::Streaming;
  streamEncoder_ = solidEncoder_.get();
  entry_ = incoming_.header;
  bool ok;
  if (solidEncoder_ && FirstPartShrinks(incoming_.held)) {
    entry_.method = static_cast<uint8_t>(CompressedMethod());
    ok = PlaceDataHeader() && DrainEncoder();
  } else {
    ok = SwitchToStoring();
  }
  incoming_.held = {};
  return ok;
}

// The encoder's output lags behind its input by up to a block, so the first
// part of a large file is tried on its own with the fastest settings.
bool ArchiveWriter::Impl::FirstPartShrinks(const std::vector<uint8_t>& data) {
  Lz77Encoder probe(Lz77SettingsForQuality(kQualityFastest));
  probe.BeginFile(false);
  probe.Write(data.data(), data.size());
  probe.EndFile();
  return probe.Output().size() < data.size();
}

// The first part of a large file did not shrink: the rest is stored as it
// comes. In a solid archive the data still enter the dictionary, as the
// reader's window takes stored files in too.
bool ArchiveWriter::Impl::SwitchToStoring() {
  storing_ = true;
  entry_.method = static_cast<uint8_t>(Method::Stored);
  if (!PlaceDataHeader()) return false;
  if (streamEncoder_) {
    streamEncoder_->EndFile();
    streamEncoder_->Output().clear();
  }
  return EmitPacked(incoming_.held.data(), incoming_.held.size());
}

bool ArchiveWriter::Impl::StreamData(const uint8_t* data, size_t size) {
  // Bounded pieces keep the compressed output waiting in memory small,
  // however large the caller's buffer is.
  constexpr size_t kPiece = 256 * 1024;
  for (size_t off = 0; off < size; off += kPiece) {
    const size_t n = std::min(kPiece, size - off);
    if (storing_ || !streamEncoder_) {
      if (storing_ && streamEncoder_ && options_.solid) streamEncoder_->AddToHistory(data + off, n);
      if (!EmitPacked(data + off, n)) return false;
      continue;
    }
    streamEncoder_->Write(data + off, n);
    if (!DrainEncoder()) return false;
  }
  return true;
}

bool ArchiveWriter::Impl::DrainEncoder() {
  std::vector<uint8_t>& out = streamEncoder_->Output();
  const bool ok = EmitPacked(out.data(), out.size());
  out.clear();
  return ok;
}

bool ArchiveWriter::Impl::EndStreamedFile() {
  bool ok = true;
  if (!storing_ && streamEncoder_) {
    streamEncoder_->EndFile();
    ok = DrainEncoder();
  }
  fileEncoder_.reset();
  streamEncoder_ = nullptr;
  storing_ = false;
  entry_.crc32 = incoming_.crc;
  entry_.originalSize = incoming_.size;
  return ok && FinishEntryData();
}

// A solid archive's file that stayed within the trial part: whichever of its
// compressed and stored forms is smaller.
bool ArchiveWriter::Impl::EndTrialFile() {
  if (solidEncoder_) solidEncoder_->EndFile();
  entry_ = incoming_.header;
  entry_.crc32 = incoming_.crc;
  entry_.originalSize = incoming_.size;
  const std::vector<uint8_t>& held = incoming_.held;
  if (held.empty()) {
    // Empty files are stored with no data at all, never encrypted.
    entry_.method = static_cast<uint8_t>(Method::Stored);
    if (solidEncoder_) solidEncoder_->Output().clear();
    return AddHeaderOnly(entry_);
  }
  bool compress = solidEncoder_ && solidEncoder_->Output().size() < held.size();
  // A volume that must end inside a file takes the last byte of the data
  // before it along; data of a single byte have none to spare. In volumes,
  // one-byte files are therefore coded (a few bytes) rather than stored.
  std::vector<uint8_t> tinyStream;
  if (!compress && options_.volumeSize != 0 && !key_ && held.size() == 1) {
    if (!solidEncoder_) tinyStream = PackWholeFile(held, {Lz77SettingsForQuality(kQualityFastest), true}).bytes;
    compress = true;
  }
  entry_.method = static_cast<uint8_t>(!compress                             ? Method::Stored
                                       : tinyStream.empty() && solidEncoder_ ? solidEncoder_->StreamMethod()
                                                                             : Method::Lz77);
  if (!PlaceDataHeader()) return false;
  bool ok;
  if (compress && tinyStream.empty()) {
    streamEncoder_ = solidEncoder_.get();
    ok = DrainEncoder();
    streamEncoder_ = nullptr;
  } else if (compress) {
    ok = EmitPacked(tinyStream.data(), tinyStream.size());
  } else {
    if (solidEncoder_) solidEncoder_->Output().clear();
    ok = EmitPacked(held.data(), held.size());
  }
  incoming_.held.clear();
  return ok && FinishEntryData();
}

// Writes the header of the entry being started, after any queued headers,
// making sure the volume has room for them and at least one data byte.
bool ArchiveWriter::Impl::PlaceDataHeader() {
  if (options_.solid) entry_.flags |= kFileFlagSolid;
  if (key_) {
    entry_.flags |= kFileFlagPassword;
    encryptor_.emplace(*key_);
    cipherBuffer_.clear();
  } else {
    encryptor_.reset();
  }
  return WriteEntryHeader();
}

// The current entry's header, the first piece of its data after it.
bool ArchiveWriter::Impl::WriteEntryHeader() {
  const std::vector<uint8_t> header = SerializeFileHeader(entry_);
  if (!FlushQueuedHeaders(header.size() + 1)) return false;
  Piece piece{volumes_.size() - 1, volumePos_, entry_};
  piece.header.packedSize = 0;
  pieces_.push_back(piece);
  tailPiece_.reset();
  return WriteBytes(header.data(), header.size());
}

bool ArchiveWriter::Impl::FlushQueuedHeaders(uint64_t extraNeeded) {
  const uint64_t needed = queuedBytes_ + extraNeeded;
  if (needed > limit_ - volumePos_) {
    // This volume cannot take them. It must still end inside a file, so
    // the last byte of the data before them moves on to the next volume.
    if (!MoveLastByteToNewVolume()) return false;
    if (needed > limit_ - volumePos_) return Refuse("volume size too small for the entry headers");
  }
  for (const auto& h : queued_) {
    if (!WriteBytes(h.data(), h.size())) return false;
    tailPiece_.reset();
  }
  queued_.clear();
  queuedBytes_ = 0;
  return true;
}

bool ArchiveWriter::Impl::MoveLastByteToNewVolume() {
  if (!tailPiece_ || tailPiece_->header.packedSize < 2) {
    return Refuse("volume size too small: an entry header does not fit behind the data before it");
  }
  // A copy: opening the next volume forgets the tail of this one.
  Piece tail = *tailPiece_;
  uint8_t last = 0;
  if (std::fflush(file_) != 0 || !platform::SeekTo(file_, volumePos_ - 1) || std::fread(&last, 1, 1, file_) != 1) {
    return Fail(ErrorKind::WriteError, "cannot read back " + volumes_.back());
  }
  if (std::fflush(file_) != 0 || !platform::TruncateTo(file_, volumePos_ - 1)) {
    return Fail(ErrorKind::WriteError, "cannot shorten " + volumes_.back());
  }
  volumePos_ -= 1;
  tail.header.packedSize -= 1;
  tail.header.flags |= kFileFlagContinuedInNext;
  if (!RewriteHeader(tail)) return false;

  volumes_.push_back(VolumeFileName(volumes_.front(), static_cast<unsigned>(volumes_.size())));
  if (!OpenVolume()) return false;
  Piece moved{volumes_.size() - 1, volumePos_, tail.header};
  moved.header.flags =
      static_cast<uint16_t>((moved.header.flags & ~kFileFlagContinuedInNext) | kFileFlagContinuedFromPrevious);
  moved.header.packedSize = 1;
  const std::vector<uint8_t> header = SerializeFileHeader(moved.header);
  if (!WriteBytes(header.data(), header.size()) || !WriteBytes(&last, 1)) return false;
  tailPiece_ = moved;
  return true;
}

bool ArchiveWriter::Impl::EmitPacked(const uint8_t* data, size_t size) {
  if (!encryptor_) return EmitRaw(data, size);
  // The cipher works on whole 8-byte blocks; the chain runs across pieces.
  cipherBuffer_.insert(cipherBuffer_.end(), data, data + size);
  const size_t whole = cipherBuffer_.size() / kCipherBlockBytes * kCipherBlockBytes;
  encryptor_->Encrypt(cipherBuffer_.data(), whole);
  const bool ok = EmitRaw(cipherBuffer_.data(), whole);
  cipherBuffer_.erase(cipherBuffer_.begin(), cipherBuffer_.begin() + static_cast<std::ptrdiff_t>(whole));
  return ok;
}

bool ArchiveWriter::Impl::EmitRaw(const uint8_t* data, size_t size) {
  while (size > 0) {
    if (volumePos_ >= limit_ && !StartNextPiece()) return false;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, limit_ - volumePos_));
    if (!WriteBytes(data, n)) return false;
    pieces_.back().header.packedSize += n;
    if (pieces_.back().header.packedSize > kMaxNarrowSize && !IsWide(entry_)) {
      return Refuse("packed data of " + entry_.name + " reach 4 GiB, more than its header was begun for");
    }
    data += n;
    size -= n;
  }
  return true;
}

// The volume is full and more data follows: the entry continues in a new volume.
bool ArchiveWriter::Impl::StartNextPiece() {
  pieces_.back().header.flags |= kFileFlagContinuedInNext;
  volumes_.push_back(VolumeFileName(volumes_.front(), static_cast<unsigned>(volumes_.size())));
  if (!OpenVolume()) return false;
  Piece next{volumes_.size() - 1, volumePos_, pieces_.back().header};
  next.header.flags =
      static_cast<uint16_t>((next.header.flags & ~kFileFlagContinuedInNext) | kFileFlagContinuedFromPrevious);
  next.header.packedSize = 0;
  const std::vector<uint8_t> header = SerializeFileHeader(next.header);
  if (volumePos_ + header.size() >= limit_) return Refuse("volume size too small for a continued entry");
  pieces_.push_back(next);
  return WriteBytes(header.data(), header.size());
}

bool ArchiveWriter::Impl::FinishEntryData() {
  if (encryptor_) {
    // Zero padding up to the cipher block; the reader stops before it.
    const size_t pad = (kCipherBlockBytes - cipherBuffer_.size() % kCipherBlockBytes) % kCipherBlockBytes;
    cipherBuffer_.insert(cipherBuffer_.end(), pad, 0);
    encryptor_->Encrypt(cipherBuffer_.data(), cipherBuffer_.size());
    const bool ok = EmitRaw(cipherBuffer_.data(), cipherBuffer_.size());
    cipherBuffer_.clear();
    encryptor_.reset();
    if (!ok) return false;
  }
  // Every piece carries the sizes and CRC of the whole file.
  for (Piece& piece : pieces_) {
    piece.header.crc32 = entry_.crc32;
    piece.header.originalSize = entry_.originalSize;
    piece.header.method = entry_.method;
    if (!RewriteHeader(piece)) return false;
  }
  tailPiece_ = pieces_.back();
  pieces_.clear();
  return true;
}

bool ArchiveWriter::Impl::Close() {
  if (closed_) return Ok();
  if (Ok() && inFile_) EndFile();
  if (Ok()) WritePending(true);
  if (Ok() && !queued_.empty()) FlushQueuedHeaders(0);
  if (Ok() && volumes_.size() == 1 && (mainFlags_ & kMainFlagMultiVolume)) {
    // Everything fitted into the first volume: it is a plain archive.
    mainFlags_ &= static_cast<uint16_t>(~kMainFlagMultiVolume);
    const std::vector<uint8_t> header = SerializeMainHeader(mainFlags_, 0, identity_, comment_);
    if (!platform::SeekTo(file_, 0) || std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
      Fail(ErrorKind::WriteError, "cannot update " + volumes_.front());
    }
  }
  if (file_) {
    if (std::fclose(file_) != 0) FailWriting(volumes_.back());
    file_ = nullptr;
  }
  if (!Ok()) {
    RemoveVolumes();
    return false;
  }
  closed_ = true;
  return true;
}

// Later volumes are named in the letter case readers look for first, so that
// no file of another case is found before them.
std::string ArchiveWriter::Impl::FinalName(size_t index) const {
  return VolumeFileName(finalPath_, static_cast<unsigned>(index), PrefersUpperCaseVolumes(finalPath_));
}

bool ArchiveWriter::Impl::Replaceable(const std::string& path) const {
  platform::PathDetails details;
  std::string why;
  if (platform::DescribePath(path, platform::Links::Describe, details, why) != platform::Described::Yes) return false;
  const auto& old = options_.replaceableVolumes;
  return std::find(old.begin(), old.end(), details.identity) != old.end();
}

// Whether volume `index` may take its name: nothing has it, in any letter
// case, or a volume of the set being replaced.
bool ArchiveWriter::Impl::VolumeNameFree(size_t index) {
  const auto taken = platform::FindPathIgnoringCase(FinalName(index));
  if (!taken || Replaceable(*taken)) return true;
  return Fail(ErrorKind::OpenForWriting,
              *taken + " exists and is not a volume of the archive being replaced; it is left alone");
}

// Until Commit the owner keeps the right to write: headers in earlier volumes
// are updated, and readers read the volumes back.
bool ArchiveWriter::Impl::ApplyPermissions(const std::string& path, bool exact) {
  if (!options_.permissions) return true;
  platform::FilePermissions p = *options_.permissions;
  if (!exact) p.mode |= 0600;
  std::string why;
  if (platform::ApplyPermissions(path, p, why)) return true;
  return Fail(ErrorKind::WriteError, "cannot set the permissions of " + path + ": " + why);
}

// The replaced set's volumes beyond the new set's last (which Commit made sure
// are its or nothing, for the first of them) go; anything else stays.
void ArchiveWriter::Impl::RemoveStaleVolumes() {
  for (size_t i = volumes_.size(); i < kMaxReaderVolumes; ++i) {
    const auto stale = platform::FindPathIgnoringCase(FinalName(i));
    if (!stale || !Replaceable(*stale)) return;
    platform::RemoveFile(stale->c_str());
  }
}

bool ArchiveWriter::Impl::Commit() {
  if (committed_) return true;
  if (!closed_) return Refuse("Commit before a successful Finish");
  std::vector<std::string> finals;
  for (size_t i = 0; i < volumes_.size(); ++i) finals.push_back(FinalName(i));
  // The names are checked again: files may have turned up since the volumes
  // were begun. After the last volume of a set no foreign file may follow, or
  // readers would take it for the set's continuation.
  const size_t lastChecked = volumes_.size() > 1 ? volumes_.size() : 0;
  for (size_t i = 1; i <= lastChecked; ++i) {
    if (!VolumeNameFree(i)) return false;
  }
  for (const std::string& v : volumes_) {
    if (!ApplyPermissions(v, true)) return false;
  }
  // No signal may leave a temporary behind that has already been renamed.
  const TerminationSignalsHeld held;
  for (size_t i = volumes_.size(); i-- > 0;) {
    std::string why;
    if (!platform::MoveReplacing(volumes_[i], finals[i], why)) {
      return Fail(ErrorKind::WriteError, "cannot rename " + volumes_[i] + " to " + finals[i] + ": " + why);
    }
    ForgetPartialPath(volumes_[i]);
    volumes_[i] = finals[i];
  }
  committed_ = true;
  RemoveStaleVolumes();
  return true;
}

// Only the temporaries: the names that were renamed already are the archive.
void ArchiveWriter::Impl::RemoveVolumes() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (committed_) return;
  for (const std::string& v : volumes_) {
    if (v == FinalName(static_cast<size_t>(&v - volumes_.data()))) continue;
    platform::RemoveFile(v.c_str());
    ForgetPartialPath(v);
  }
}

ArchiveWriter::ArchiveWriter() : impl_(std::make_unique<Impl>()) {}
ArchiveWriter::~ArchiveWriter() = default;

bool ArchiveWriter::Create(const std::string& path, const WriterOptions& options) {
  return impl_->Create(path, options);
}
bool ArchiveWriter::AddFolder(std::string_view name, uint32_t time, uint32_t attributes) {
  return impl_->AddFolder(name, time, attributes);
}
bool ArchiveWriter::BeginFile(std::string_view name, uint32_t time, uint32_t attributes, const FileDetails& details) {
  return impl_->BeginFile(name, time, attributes, details);
}
bool ArchiveWriter::Write(const void* data, size_t size) {
  return impl_->Write(static_cast<const uint8_t*>(data), size);
}
bool ArchiveWriter::EndFile() { return impl_->EndFile(); }
bool ArchiveWriter::Finish() { return impl_->Close(); }
bool ArchiveWriter::Close() { return impl_->Close() && impl_->Commit(); }
bool ArchiveWriter::Commit() { return impl_->Commit(); }
bool ArchiveWriter::BeginCopiedFile(const FileHeader& original) { return impl_->BeginCopiedFile(original); }
const std::string& ArchiveWriter::Error() const { return impl_->error_; }
ErrorKind ArchiveWriter::FailureKind() const { return impl_->errorKind_; }
const std::vector<std::string>& ArchiveWriter::Volumes() const { return impl_->volumes_; }
uint64_t ArchiveWriter::BytesIn() const { return impl_->bytesIn_; }

}  // namespace vesk::ace
