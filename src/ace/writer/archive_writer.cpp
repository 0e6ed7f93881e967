#include "ace/writer/archive_writer.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

#include "ace/cipher.h"
#include "ace/crc.h"
#include "ace/partial_files.h"
#include "ace/unix_mode.h"
#include "ace/writer/blocked_encoder.h"
#include "ace/writer/comment_encoder.h"

namespace vesk::ace {
namespace {

constexpr uint8_t kVersionCreated = 20;
constexpr uint8_t kHostWin32 = 2;  // matches '\' names and DOS attributes
constexpr size_t kMaxNameBytes = 300;
constexpr size_t kMaxVolumes = 256;  // the volume number is one byte
// Files up to this size are compressed in memory first so that data that does
// not shrink can be stored instead; larger files stream straight through.
constexpr size_t kTrialLimit = 1 << 20;

void PutLe16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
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

std::vector<uint8_t> SerializeFileHeader(const FileHeader& h) {
  std::vector<uint8_t> body;
  body.push_back(kFileHeaderType);
  PutLe16(body, h.comment.empty() ? h.flags : h.flags | kFlagComment);
  PutLe32(body, static_cast<uint32_t>(h.packedSize));
  PutLe32(body, static_cast<uint32_t>(h.originalSize));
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
  if (!localtime_r(&t, &local) || local.tm_year < 80) return EncodeDosTime(DosDateTime{});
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
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!committed_) RemoveVolumes();
  }

  bool Create(const std::string& path, const WriterOptions& options);
  bool AddFolder(std::string_view name, uint32_t time, uint32_t attributes);
  bool BeginFile(std::string_view name, uint32_t time, uint32_t attributes);
  bool Write(const uint8_t* data, size_t size);
  bool BeginCopiedFile(const FileHeader& original);
  bool EndFile();
  bool Close();
  bool Commit();

  std::string error_;
  std::vector<std::string> volumes_;
  uint64_t bytesIn_ = 0;

 private:
  // Where a piece's header sits, and the header as it must finally read.
  struct Piece {
    size_t volume = 0;
    uint64_t offset = 0;
    FileHeader header;
  };

  bool Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  bool Ok() const { return error_.empty(); }

  bool OpenVolume();
  bool WriteBytes(const void* data, size_t size);
  bool RewriteHeader(const Piece& piece);
  bool PlaceDataHeader();
  bool FlushQueuedHeaders(uint64_t extraNeeded);
  bool MoveLastByteToNewVolume();
  bool EmitPacked(const uint8_t* data, size_t size);
  bool EmitRaw(const uint8_t* data, size_t size);
  bool StartNextPiece();
  bool FinishEntryData();
  bool DrainEncoder();
  bool SwitchToStoring();
  bool FirstPartShrinks() const;
  void RemoveVolumes();

  WriterOptions options_;
  uint64_t limit_ = std::numeric_limits<uint64_t>::max();
  uint16_t mainFlags_ = 0;
  ArchiveIdentity identity_;
  std::string finalPath_;
  std::vector<uint8_t> comment_;
  uint8_t dictParams_ = 0;
  std::unique_ptr<BlockedEncoder> encoder_;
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

  // The entry being written.
  bool inFile_ = false;
  bool trial_ = false;    // still deciding between compressing and storing
  bool storing_ = false;  // a streamed file found incompressible: raw from here
  bool copying_ = false;  // packed bytes of an entry from another archive
  FileHeader entry_;
  uint32_t crc_ = kCrcInit;
  uint64_t originalSize_ = 0;
  std::vector<uint8_t> trialInput_;
  std::vector<Piece> pieces_;
  std::optional<CbcEncryptor> encryptor_;
  std::vector<uint8_t> cipherBuffer_;

  // The last data piece written, while it is the last thing in its volume.
  std::optional<Piece> tailPiece_;
};

bool ArchiveWriter::Impl::Create(const std::string& path, const WriterOptions& options) {
  options_ = options;
  if (options_.quality < kQualityStore || options_.quality > kQualityBest) return Fail("quality must be 0..5");
  if (options_.volumeSize != 0) {
    if (options_.volumeSize < kMinVolumeSize) return Fail("volume size must be at least 1024 bytes");
    limit_ = options_.volumeSize;
    mainFlags_ |= kMainFlagMultiVolume;
  }
  if (options_.solid) mainFlags_ |= kMainFlagSolid;
  if (!options_.password.empty()) {
    if (options_.password.size() > kMaxPasswordBytes) return Fail("password longer than 50 bytes");
    key_ = DeriveKey(options_.password);
  }
  if (!options_.comment.empty()) {
    std::string why;
    if (!EncodeComment(options_.comment, comment_, &why)) return Fail("comment: " + why);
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
      return Fail("dictionary must be 1 KiB to 4 MiB");
    }
    settings.dictBits = options_.dictionaryBits;
  }
  dictParams_ = static_cast<uint8_t>(settings.dictBits - static_cast<int>(kMinDictionaryBits));
  if (options_.quality > kQualityStore) {
    encoder_ = std::make_unique<BlockedEncoder>(settings, UsesBlockedMethod(options_));
  }
  // The temporary name keeps an extension of its own, so that its volumes
  // (.c00, ...) stay beside it under temporary names too.
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  volumes_.push_back(folder + "." + path.substr(folder.size()) + "-XXXXXX.part");
  return OpenVolume();
}

bool ArchiveWriter::Impl::OpenVolume() {
  const size_t index = volumes_.size() - 1;
  if (index >= kMaxVolumes) return Fail("more than 256 volumes needed; choose a larger volume size");
  if (file_) {
    if (std::fclose(file_) != 0) {
      file_ = nullptr;
      return Fail("cannot write " + volumes_[index - 1]);
    }
  }
  const mode_t mask = umask(0);
  umask(mask);
  const int fd =
      index == 0 ? CreateRegisteredTempFile(volumes_[0], 5) : CreateRegisteredFile(volumes_[index], 0666 & ~mask);
  if (fd < 0) return Fail("cannot create " + volumes_[index] + ": " + SystemError());
  fchmod(fd, 0666 & ~mask);  // mkstemps makes it private
  file_ = fdopen(fd, "w+b");
  if (!file_) {
    ::close(fd);
    return Fail("cannot write " + volumes_[index] + ": " + SystemError());
  }
  volumePos_ = 0;
  tailPiece_.reset();
  const std::vector<uint8_t> header = SerializeMainHeader(
      index == 0 ? mainFlags_ : static_cast<uint16_t>(mainFlags_ & ~(kFlagComment | kMainFlagAdvert)),
      static_cast<uint8_t>(index), identity_, comment_);
  mainHeaderSize_ = header.size();
  if (volumePos_ + header.size() > limit_) return Fail("volume size too small for the archive header");
  return WriteBytes(header.data(), header.size());
}

bool ArchiveWriter::Impl::WriteBytes(const void* data, size_t size) {
  if (size == 0) return true;
  if (std::fwrite(data, 1, size, file_) != size) return Fail("cannot write " + volumes_.back() + ": " + SystemError());
  volumePos_ += size;
  return true;
}

bool ArchiveWriter::Impl::RewriteHeader(const Piece& piece) {
  const std::vector<uint8_t> bytes = SerializeFileHeader(piece.header);
  std::FILE* f = file_;
  bool own = false;
  if (piece.volume != volumes_.size() - 1) {
    f = std::fopen(volumes_[piece.volume].c_str(), "r+b");
    if (!f) return Fail("cannot reopen " + volumes_[piece.volume]);
    own = true;
  }
  bool ok = std::fseek(f, static_cast<long>(piece.offset), SEEK_SET) == 0 &&
            std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (own) {
    ok = std::fclose(f) == 0 && ok;
  } else {
    ok = ok && std::fseek(f, static_cast<long>(volumePos_), SEEK_SET) == 0;
  }
  return ok ? true : Fail("cannot update a header in " + volumes_[piece.volume]);
}

bool ArchiveWriter::Impl::AddFolder(std::string_view name, uint32_t time, uint32_t attributes) {
  if (!Ok()) return false;
  if (inFile_) return Fail("AddFolder inside a file");
  std::string why;
  const auto stored = MakeEntryName(name, &why);
  if (!stored) return Fail("bad entry name '" + std::string(name) + "': " + why);
  FileHeader h;
  h.flags = kFlagAddSize;
  h.time = time;
  h.attributes = (options_.unixModes ? attributes : attributes & 0xFFFFu) | kAttrDirectory;
  h.crc32 = kCrcInit;
  h.method = static_cast<uint8_t>(encoder_ ? encoder_->StreamMethod() : Method::Stored);
  h.quality = static_cast<uint8_t>(options_.quality);
  h.params = dictParams_;
  h.name = *stored;
  queued_.push_back(SerializeFileHeader(h));
  queuedBytes_ += queued_.back().size();
  return true;
}

bool ArchiveWriter::Impl::BeginFile(std::string_view name, uint32_t time, uint32_t attributes) {
  if (!Ok()) return false;
  if (inFile_) return Fail("BeginFile inside a file");
  std::string why;
  const auto stored = MakeEntryName(name, &why);
  if (!stored) return Fail("bad entry name '" + std::string(name) + "': " + why);
  entry_ = FileHeader{};
  entry_.flags = kFlagAddSize;
  entry_.time = time;
  entry_.attributes = (options_.unixModes ? attributes : attributes & 0xFFFFu) & ~kAttrDirectory;
  entry_.quality = static_cast<uint8_t>(options_.quality);
  entry_.params = dictParams_;
  entry_.name = *stored;
  inFile_ = true;
  trial_ = true;
  storing_ = false;
  copying_ = false;
  crc_ = kCrcInit;
  originalSize_ = 0;
  trialInput_.clear();
  pieces_.clear();
  if (encoder_) encoder_->BeginFile(options_.solid);
  return true;
}

bool ArchiveWriter::Impl::BeginCopiedFile(const FileHeader& original) {
  if (!Ok()) return false;
  if (inFile_) return Fail("BeginCopiedFile inside a file");
  if (original.name.empty() || original.name.size() > kMaxNameBytes) return Fail("bad copied entry name");
  entry_ = FileHeader{};
  entry_.flags = static_cast<uint16_t>(kFlagAddSize | (original.flags & kFileFlagPassword));
  entry_.time = original.time;
  entry_.attributes = original.attributes;
  entry_.method = original.method;
  entry_.quality = original.quality;
  entry_.params = original.params;
  entry_.name = original.name;
  entry_.comment = original.comment;
  entry_.crc32 = original.crc32;
  entry_.originalSize = original.originalSize;
  if (original.packedSize == 0 || original.IsDirectory()) {
    if (original.IsDirectory()) entry_.flags = kFlagAddSize;
    queued_.push_back(SerializeFileHeader(entry_));
    queuedBytes_ += queued_.back().size();
    return true;
  }
  // A solid archive's entries depend on each other's dictionary.
  if (options_.solid) return Fail("entries with data cannot be copied into a solid archive");
  inFile_ = true;
  copying_ = true;
  trial_ = false;
  storing_ = false;
  crc_ = original.crc32;
  originalSize_ = original.originalSize;
  pieces_.clear();
  encryptor_.reset();
  const std::vector<uint8_t> header = SerializeFileHeader(entry_);
  if (!FlushQueuedHeaders(header.size() + 1)) return false;
  Piece piece{volumes_.size() - 1, volumePos_, entry_};
  piece.header.packedSize = 0;
  pieces_.push_back(piece);
  tailPiece_.reset();
  return WriteBytes(header.data(), header.size());
}

// The encoder's output lags behind its input by up to a block, so the first
// part of a large file is tried on its own with the fastest settings.
bool ArchiveWriter::Impl::FirstPartShrinks() const {
  Lz77Encoder probe(Lz77SettingsForQuality(kQualityFastest));
  probe.BeginFile(false);
  probe.Write(trialInput_.data(), trialInput_.size());
  probe.EndFile();
  return probe.Output().size() < trialInput_.size();
}

// The first part of a large file did not shrink: the rest is stored as it
// comes. In a solid archive the data still enter the dictionary, as the
// reader's window takes stored files in too.
bool ArchiveWriter::Impl::SwitchToStoring() {
  storing_ = true;
  entry_.method = static_cast<uint8_t>(Method::Stored);
  if (!PlaceDataHeader()) return false;
  if (encoder_) {
    encoder_->EndFile();
    encoder_->Output().clear();
  }
  return EmitPacked(trialInput_.data(), trialInput_.size());
}

bool ArchiveWriter::Impl::Write(const uint8_t* data, size_t size) {
  if (!Ok()) return false;
  if (!inFile_) return Fail("Write outside a file");
  if (copying_) {
    bytesIn_ += size;
    return EmitRaw(data, size);
  }
  if (originalSize_ + size > 0xFFFFFFFFu) return Fail("files of 4 GiB or more are not supported");
  crc_ = UpdateCrc32(crc_, data, size);
  originalSize_ += size;
  bytesIn_ += size;
  if (trial_) {
    if (trialInput_.size() + size <= kTrialLimit) {
      trialInput_.insert(trialInput_.end(), data, data + size);
      if (encoder_) encoder_->Write(data, size);
      return true;
    }
    // Too large to hold: commit to a method from the first part's result
    // and stream from here.
    trial_ = false;
    bool ok;
    if (encoder_ && FirstPartShrinks()) {
      entry_.method = static_cast<uint8_t>(encoder_->StreamMethod());
      ok = PlaceDataHeader() && DrainEncoder();
    } else {
      ok = SwitchToStoring();
    }
    trialInput_.clear();
    trialInput_.shrink_to_fit();
    if (!ok) return false;
  }
  // Bounded pieces keep the compressed output waiting in memory small,
  // however large the caller's buffer is.
  constexpr size_t kPiece = 256 * 1024;
  for (size_t off = 0; off < size; off += kPiece) {
    const size_t n = std::min(kPiece, size - off);
    if (storing_ || !encoder_) {
      if (storing_ && encoder_ && options_.solid) encoder_->AddToHistory(data + off, n);
      if (!EmitPacked(data + off, n)) return false;
      continue;
    }
    encoder_->Write(data + off, n);
    if (!DrainEncoder()) return false;
  }
  return true;
}

bool ArchiveWriter::Impl::DrainEncoder() {
  std::vector<uint8_t>& out = encoder_->Output();
  const bool ok = EmitPacked(out.data(), out.size());
  out.clear();
  return ok;
}

bool ArchiveWriter::Impl::EndFile() {
  if (!Ok()) return false;
  if (!inFile_) return Fail("EndFile outside a file");
  inFile_ = false;
  entry_.crc32 = crc_;
  entry_.originalSize = originalSize_;
  if (copying_ || storing_) {
    copying_ = storing_ = false;
    return FinishEntryData();
  }
  if (encoder_) encoder_->EndFile();
  if (!trial_) {
    if (encoder_ && !DrainEncoder()) return false;
    return FinishEntryData();
  }
  trial_ = false;
  if (originalSize_ == 0) {
    // Empty files are stored with no data at all, never encrypted.
    entry_.method = static_cast<uint8_t>(Method::Stored);
    if (encoder_) encoder_->Output().clear();
    queued_.push_back(SerializeFileHeader(entry_));
    queuedBytes_ += queued_.back().size();
    return true;
  }
  bool compress = encoder_ && encoder_->Output().size() < trialInput_.size();
  // A volume that must end inside a file takes the last byte of the data
  // before it along; data of a single byte have none to spare. In volumes,
  // one-byte files are therefore coded (a few bytes) rather than stored.
  std::vector<uint8_t> tinyStream;
  if (!compress && options_.volumeSize != 0 && !key_ && originalSize_ == 1) {
    if (encoder_) {
      compress = true;
    } else {
      Lz77Encoder tiny(Lz77SettingsForQuality(kQualityFastest));
      tiny.BeginFile(false);
      tiny.Write(trialInput_.data(), trialInput_.size());
      tiny.EndFile();
      tinyStream = std::move(tiny.Output());
      compress = true;
    }
  }
  entry_.method = static_cast<uint8_t>(!compress                        ? Method::Stored
                                       : tinyStream.empty() && encoder_ ? encoder_->StreamMethod()
                                                                        : Method::Lz77);
  if (!PlaceDataHeader()) return false;
  bool ok;
  if (compress) {
    ok = tinyStream.empty() ? DrainEncoder() : EmitPacked(tinyStream.data(), tinyStream.size());
  } else {
    if (encoder_) encoder_->Output().clear();
    ok = EmitPacked(trialInput_.data(), trialInput_.size());
  }
  trialInput_.clear();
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
    if (needed > limit_ - volumePos_) return Fail("volume size too small for the entry headers");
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
    return Fail("volume size too small: an entry header does not fit behind the data before it");
  }
  // A copy: opening the next volume forgets the tail of this one.
  Piece tail = *tailPiece_;
  uint8_t last = 0;
  if (std::fflush(file_) != 0 || std::fseek(file_, static_cast<long>(volumePos_ - 1), SEEK_SET) != 0 ||
      std::fread(&last, 1, 1, file_) != 1) {
    return Fail("cannot read back " + volumes_.back());
  }
  if (std::fflush(file_) != 0 || ftruncate(fileno(file_), static_cast<off_t>(volumePos_ - 1)) != 0) {
    return Fail("cannot shorten " + volumes_.back());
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
    if (pieces_.back().header.packedSize > 0xFFFFFFFFu) return Fail("packed data of 4 GiB or more");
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
  if (volumePos_ + header.size() >= limit_) return Fail("volume size too small for a continued entry");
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
    piece.header.crc32 = crc_;
    piece.header.originalSize = originalSize_;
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
  if (Ok() && !queued_.empty()) FlushQueuedHeaders(0);
  if (Ok() && volumes_.size() == 1 && (mainFlags_ & kMainFlagMultiVolume)) {
    // Everything fitted into the first volume: it is a plain archive.
    mainFlags_ &= static_cast<uint16_t>(~kMainFlagMultiVolume);
    const std::vector<uint8_t> header = SerializeMainHeader(mainFlags_, 0, identity_, comment_);
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
      Fail("cannot update " + volumes_.front());
    }
  }
  if (file_) {
    if (std::fclose(file_) != 0) Fail("cannot write " + volumes_.back() + ": " + SystemError());
    file_ = nullptr;
  }
  if (!Ok()) {
    RemoveVolumes();
    return false;
  }
  closed_ = true;
  return true;
}

bool ArchiveWriter::Impl::Commit() {
  if (committed_) return true;
  if (!closed_) return Fail("Commit before a successful Finish");
  std::vector<std::string> finals;
  for (size_t i = 0; i < volumes_.size(); ++i) {
    finals.push_back(VolumeFileName(finalPath_, static_cast<unsigned>(i)));
  }
  // No signal may leave a temporary behind that has already been renamed.
  const TerminationSignalsHeld held;
  for (size_t i = volumes_.size(); i-- > 0;) {
    if (std::rename(volumes_[i].c_str(), finals[i].c_str()) != 0) {
      return Fail("cannot rename " + volumes_[i] + " to " + finals[i] + ": " + SystemError());
    }
    ForgetPartialPath(volumes_[i]);
    volumes_[i] = finals[i];
  }
  committed_ = true;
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
    if (v == VolumeFileName(finalPath_, static_cast<unsigned>(&v - volumes_.data()))) continue;
    ::unlink(v.c_str());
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
bool ArchiveWriter::BeginFile(std::string_view name, uint32_t time, uint32_t attributes) {
  return impl_->BeginFile(name, time, attributes);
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
const std::vector<std::string>& ArchiveWriter::Volumes() const { return impl_->volumes_; }
uint64_t ArchiveWriter::BytesIn() const { return impl_->bytesIn_; }

}  // namespace vesk::ace
