#include "ace/archive.h"

#include "ace/crc.h"
#include "ace/decoder.h"
#include "ace/safe_path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vesk::ace {

namespace {

constexpr size_t kReadBufferSize = 64 * 1024;
// Volume numbers run .c00-.c99 and then .100-.999 (and the main header keeps
// only their low byte); a set never needs more.
constexpr unsigned kMaxVolumes = 1000;

}  // namespace

class ArchiveReader::PieceStream final : public ByteSource {
 public:
  explicit PieceStream(ArchiveReader& reader) : reader_(reader) {}
  size_t Read(uint8_t* buffer, size_t size) override { return reader_.ReadPieceData(buffer, size); }

 private:
  ArchiveReader& reader_;
};

ArchiveReader::ArchiveReader(VolumeSource& source, VolumeEvents* events)
    : source_(&source), events_(events ? events : &defaultEvents_), buffer_(kReadBufferSize) {
  stream_ = std::make_unique<PieceStream>(*this);
}

ArchiveReader::ArchiveReader(std::string path, VolumeEvents* events)
    : ownSource_(std::make_unique<DiskVolumes>(std::move(path))),
      source_(ownSource_.get()),
      events_(events ? events : &defaultEvents_),
      buffer_(kReadBufferSize) {
  stream_ = std::make_unique<PieceStream>(*this);
}

ArchiveReader::~ArchiveReader() = default;

void ArchiveReader::Broken(const std::string& message) const {
  throw AceError(ErrorKind::BrokenArchive, source_->Name(volumeIndex_) + ": " + message);
}

// Runs a step that reads the archive; an archive-level failure is offered for
// a retry, which opens the volume again from disk and repeats the step. A step
// must therefore set the position it starts from itself.
template <typename Step>
auto ArchiveReader::Retrying(Step step) -> decltype(step()) {
  bool reopen = false;
  for (;;) {
    try {
      if (reopen && attemptIndex_ == volumeIndex_) ReopenVolume();
      return step();
    } catch (const AceError& e) {
      const ErrorKind kind = e.kind();
      if (kind != ErrorKind::CannotOpen && kind != ErrorKind::NotAnArchive && kind != ErrorKind::BrokenArchive &&
          kind != ErrorKind::ReadError)
        throw;
      // The volume in question is let go while the user is asked: a retry opens it
      // afresh anyway, and a file that is still held open cannot be replaced on
      // every system.
      if (!failureReported_ && attemptIndex_ == volumeIndex_) volume_.reset();
      if (failureReported_ || !events_->ArchiveError(kind, source_->Name(attemptIndex_), e.what())) {
        failureReported_ = true;
        throw;
      }
      reopen = true;
    }
  }
}

void ArchiveReader::AttachVolume(unsigned index, std::unique_ptr<VolumeBytes> bytes) {
  volume_ = std::move(bytes);
  volumeSize_ = volume_->size();
  pos_ = 0;
  bufferLength_ = 0;
  volumeIndex_ = attemptIndex_ = index;
  volumesOpened_ = std::max(volumesOpened_, index + 1);
}

void ArchiveReader::ReopenVolume() {
  std::unique_ptr<VolumeBytes> bytes = source_->Open(volumeIndex_);
  if (!bytes)
    throw AceError(volumeIndex_ == 0 ? ErrorKind::CannotOpen : ErrorKind::ReadError,
                   "cannot open " + source_->Name(volumeIndex_) + ": " + std::strerror(ENOENT));
  const uint64_t pos = pos_;
  AttachVolume(volumeIndex_, std::move(bytes));
  pos_ = pos;
}

// Opens volume `index` and reads its main header. A missing later volume is
// waited for as long as the caller retries.
void ArchiveReader::OpenVolume(unsigned index) {
  attemptIndex_ = index;
  std::unique_ptr<VolumeBytes> bytes;
  while (!(bytes = source_->Open(index))) {
    const std::string name = source_->Name(index);
    if (index == 0) throw AceError(ErrorKind::CannotOpen, "cannot open " + name + ": " + std::strerror(ENOENT));
    if (source_->fixed() || !events_->VolumeMissing(name)) {
      failureReported_ = !source_->fixed();
      throw AceError(ErrorKind::MissingVolume, name + ": volume not found");
    }
  }
  AttachVolume(index, std::move(bytes));
  FindMainHeader();
}

void ArchiveReader::ReadExact(void* buffer, size_t size) {
  if (size == 0) return;
  if (size > volumeSize_ - pos_) Broken("unexpected end of the volume");
  auto* out = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    if (pos_ < bufferStart_ || pos_ >= bufferStart_ + bufferLength_) {
      if (size >= buffer_.size()) {
        if (volume_->ReadAt(pos_, out, size) != size)
          throw AceError(ErrorKind::ReadError, source_->Name(volumeIndex_) + ": file shorter than it was");
        pos_ += size;
        return;
      }
      const size_t want = size_t(std::min<uint64_t>(buffer_.size(), volumeSize_ - pos_));
      bufferStart_ = pos_;
      bufferLength_ = volume_->ReadAt(pos_, buffer_.data(), want);
      if (bufferLength_ < size)
        throw AceError(ErrorKind::ReadError, source_->Name(volumeIndex_) + ": file shorter than it was");
    }
    const size_t at = size_t(pos_ - bufferStart_);
    const size_t n = std::min(size, bufferLength_ - at);
    std::memcpy(out, buffer_.data() + at, n);
    out += n;
    pos_ += n;
    size -= n;
  }
}

void ArchiveReader::SkipBytes(uint64_t size) {
  if (size > volumeSize_ - pos_) Broken("data run past the end of the volume");
  pos_ += size;
}

// Self-extractor stubs may precede the archive, so the main header is searched
// for: each "**ACE**" in the first 512 KiB marks a candidate 7 bytes earlier,
// taken when its type, size and header CRC agree. Junk can hold a signature
// every few bytes, each claiming a 64 KiB header, so candidate CRCs come from
// running CRCs of the prefixes instead of a pass over each header: the search
// stays linear in the bytes searched.
void ArchiveReader::FindMainHeader() {
  const size_t window = size_t(std::min<uint64_t>(volumeSize_, kSignatureSearchWindow));
  const size_t span = size_t(std::min<uint64_t>(volumeSize_, window + kHeaderPrefixSize + kMaxHeaderBody));
  std::vector<uint8_t> head(span);
  if (volume_->ReadAt(0, head.data(), span) != span)
    throw AceError(ErrorKind::ReadError, source_->Name(volumeIndex_) + ": file shorter than it was");
  std::vector<uint32_t> prefixCrc(1, 0);  // prefixCrc[i]: CRC of head[0, i) from a zero register
  auto prefixAt = [&](size_t end) {
    while (prefixCrc.size() <= end) {
      const size_t i = prefixCrc.size() - 1;
      prefixCrc.push_back(UpdateCrc32(prefixCrc[i], &head[i], 1));
    }
    return prefixCrc[end];
  };
  const uint8_t* found = head.data();
  const uint8_t* const last = head.data() + window;
  while (found + kSignatureSize <= last) {
    found = std::search(found, last, kSignature, kSignature + kSignatureSize);
    if (found == last) break;
    const size_t p = size_t(found - head.data());
    ++found;
    if (p < kMainHeaderSignatureOffset) continue;
    const size_t start = p - kMainHeaderSignatureOffset;
    const uint16_t crc = LoadLe16(&head[start]);
    const uint16_t size = LoadLe16(&head[start + 2]);
    const size_t bodyStart = start + kHeaderPrefixSize;
    if (size < kMainHeaderMinBody || bodyStart + size > span || head[bodyStart] != kMainHeaderType) continue;
    const uint32_t bodyCrc = prefixAt(bodyStart + size) ^ Crc32Shift(kCrcInit ^ prefixAt(bodyStart), size);
    if (uint16_t(bodyCrc) != crc) continue;
    MainHeader header;
    if (!ParseMainHeader(std::span<const uint8_t>(&head[bodyStart], size), header)) continue;
    main_ = std::move(header);
    pos_ = bodyStart + size;
    return;
  }
  throw AceError(volumeIndex_ == 0 ? ErrorKind::NotAnArchive : ErrorKind::BrokenArchive,
                 source_->Name(volumeIndex_) + ": no archive header found");
}

void ArchiveReader::Open() {
  failureReported_ = false;
  Retrying([&] { OpenVolume(0); });
  // A set that cannot be rebased is counted from the volume it starts with.
  firstVolumeNumber_ = main_.volume;
  if (main_.IsMultiVolume() && main_.volume != 0 && source_->RebaseTo(main_.volume)) {
    firstVolumeNumber_ = 0;
    // Opened on a later volume: the set is read from its first volume.
    const std::string given = source_->Name(main_.volume);
    const std::string message = given + " is volume " + std::to_string(main_.volume + 1) +
                                " of a set whose first volume is missing: open " + source_->Name(0);
    Retrying([&] {
      std::unique_ptr<VolumeBytes> first;
      while (!(first = source_->Open(0))) {
        if (!events_->ArchiveError(ErrorKind::MissingVolume, source_->Name(0), message)) {
          failureReported_ = true;
          throw AceError(ErrorKind::MissingVolume, message);
        }
      }
      AttachVolume(0, std::move(first));
      FindMainHeader();
      CheckVolumeNumber(0);
    });
  }
  if (!main_.comment.empty()) {
    try {
      mainComment_ = DecodeComment(main_.comment);
    } catch (const AceError&) {
      mainComment_.clear();  // a damaged comment does not stop extraction
    }
  }
  if (!events_->VolumeOpened(volumeIndex_, source_->Name(volumeIndex_)))
    throw AceError(ErrorKind::Cancelled, "cancelled");
}

ArchiveReader::HeaderRead ArchiveReader::ReadHeader(std::vector<uint8_t>& body) {
  if (volumeSize_ - pos_ < kHeaderPrefixSize) return HeaderRead::EndOfVolume;  // a few stray bytes are ignored
  uint8_t prefix[kHeaderPrefixSize];
  ReadExact(prefix, sizeof prefix);
  const uint16_t crc = LoadLe16(prefix);
  const uint16_t size = LoadLe16(prefix + 2);
  if (size == 0) Broken("empty header");
  body.resize(size);
  ReadExact(body.data(), size);
  if (Crc16(body.data(), body.size()) != crc) Broken("header CRC mismatch");
  return HeaderRead::Header;
}

bool ArchiveReader::NextVolumeExists() {
  try {
    return source_->Open(volumeIndex_ + 1) != nullptr;
  } catch (const AceError&) {
    return true;  // it exists but cannot be read: opening it reports why
  }
}

void ArchiveReader::ContinueInNextVolume() {
  const unsigned next = volumeIndex_ + 1;
  if (next >= kMaxVolumes) Broken("too many volumes");
  if (!events_->BeforeNextVolume(source_->Name(next))) throw AceError(ErrorKind::Cancelled, "cancelled");
  Retrying([&] {
    if (volumeIndex_ != next) OpenVolume(next);
    else FindMainHeader();  // reopened after a damaged volume start
    CheckVolumeNumber(next);
  });
  if (!events_->VolumeOpened(next, source_->Name(next))) throw AceError(ErrorKind::Cancelled, "cancelled");
}

// Volume names come from the index alone, so a name can lead back to a volume
// already read (x.c00 opened as the first volume names itself as the second);
// the number each volume carries tells a repeat from the next one, and the
// entries are then never read twice. The field keeps only the low byte.
void ArchiveReader::CheckVolumeNumber(unsigned index) const {
  const uint8_t expected = uint8_t(firstVolumeNumber_ + index);
  if (main_.volume == expected) return;
  Broken("says it is volume " + std::to_string(main_.volume + 1) + " of its set where volume " +
         std::to_string(expected + 1) + " was expected (a volume repeated or out of order)");
}

// Reads the header at the current position and fills `entry` when it starts a member.
ArchiveReader::HeaderRead ArchiveReader::ReadMemberHeader(Entry& entry) {
  std::vector<uint8_t> body;
  if (ReadHeader(body) == HeaderRead::EndOfVolume) return HeaderRead::EndOfVolume;
  const uint8_t type = body[0];
  if (type != kFileHeaderType && type != kFileHeader64Type) {
    uint64_t dataSize = 0;
    if (!DataSizeOfHeader(body, dataSize)) Broken("header too short for its data size");
    SkipBytes(dataSize);  // recovery records and unknown headers
    return HeaderRead::Other;
  }
  FileHeader fh;
  std::string why;
  if (!ParseFileHeader(body, fh, &why)) Broken(why);
  if (fh.packedSize > volumeSize_ - pos_) Broken("file data run past the end of the volume");
  entry = Entry{};
  const size_t nul = fh.name.find('\0');
  // Cut at a NUL: the cut name is what is shown and what is created.
  entry.name = EntryNameFromStored(nul == std::string::npos ? fh.name : fh.name.substr(0, nul), main_.host);
  entry.originalSize = fh.originalSize;
  entry.packedSize = fh.packedSize;
  entry.crc32 = fh.crc32;
  entry.attributes = fh.attributes;
  entry.time = fh.time;
  entry.flags = fh.flags;
  entry.method = fh.method;
  entry.quality = fh.quality;
  entry.dictionaryBits = DictionaryBits(fh.params);
  entry.volume = volumeIndex_;
  entry.continuedFromEarlier = fh.ContinuesFromPrevious();
  entry.packedComment = std::move(fh.comment);
  memberName_ = fh.name;
  pieceLeft_ = fh.packedSize;
  pieceContinues_ = fh.ContinuesInNext();
  pieceCrc_ = fh.crc32;
  packedTotal_ = fh.packedSize;
  return HeaderRead::Member;
}

bool ArchiveReader::Next(Entry& entry) {
  failureReported_ = false;
  if (inMember_) SkipData();
  inMember_ = false;
  for (;;) {
    const uint64_t headerPos = pos_;
    const HeaderRead read = Retrying([&] {
      pos_ = headerPos;
      return ReadMemberHeader(entry);
    });
    if (read == HeaderRead::Member) {
      inMember_ = true;
      return true;
    }
    if (read == HeaderRead::EndOfVolume) {
      // A clean end: a multi-volume set may still go on if the next volume exists.
      if (!main_.IsMultiVolume() || !NextVolumeExists()) return false;
      ContinueInNextVolume();
    }
  }
}

void ArchiveReader::ReadContinuationHeader() {
  std::vector<uint8_t> body;
  if (ReadHeader(body) == HeaderRead::EndOfVolume) Broken("volume holds no continuation of " + memberName_);
  FileHeader fh;
  std::string why;
  if ((body[0] != kFileHeaderType && body[0] != kFileHeader64Type) || !ParseFileHeader(body, fh, &why))
    Broken("continuation header expected");
  if (!fh.ContinuesFromPrevious() || fh.name != memberName_) Broken("volume does not continue " + memberName_);
  if (fh.packedSize > volumeSize_ - pos_) Broken("file data run past the end of the volume");
  pieceLeft_ = fh.packedSize;
  pieceContinues_ = fh.ContinuesInNext();
  pieceCrc_ = fh.crc32;
}

size_t ArchiveReader::ReadPieceData(uint8_t* buffer, size_t size) {
  if (!inMember_) return 0;
  while (pieceLeft_ == 0) {
    if (!pieceContinues_) return 0;
    ContinueInNextVolume();
    const uint64_t headerPos = pos_;
    Retrying([&] {
      pos_ = headerPos;
      ReadContinuationHeader();
    });
    packedTotal_ += pieceLeft_;
  }
  const size_t n = size_t(std::min<uint64_t>(size, pieceLeft_));
  const uint64_t at = pos_;
  Retrying([&] {
    pos_ = at;
    ReadExact(buffer, n);
  });
  pieceLeft_ -= n;
  return n;
}

ByteSource& ArchiveReader::PackedData() { return *stream_; }

void ArchiveReader::SkipData() {
  if (!inMember_) return;
  for (;;) {
    SkipBytes(pieceLeft_);
    pieceLeft_ = 0;
    if (!pieceContinues_) break;
    uint8_t probe;
    if (ReadPieceData(&probe, 0) == 0 && pieceLeft_ == 0 && !pieceContinues_) break;
  }
}

size_t DecryptingSource::Read(uint8_t* out, size_t size) {
  size_t n = 0;
  while (n < size) {
    if (begin_ == end_) {
      if (done_) break;
      size_t have = 0;
      while (have < buffer_.size()) {
        const size_t k = inner_.Read(buffer_.data() + have, buffer_.size() - have);
        if (k == 0) {
          done_ = true;
          break;
        }
        have += k;
      }
      have -= have % kCipherBlockBytes;
      cbc_.Decrypt(buffer_.data(), have);
      begin_ = 0;
      end_ = have;
      if (have == 0) break;
    }
    const size_t k = std::min(size - n, end_ - begin_);
    std::memcpy(out + n, buffer_.data() + begin_, k);
    begin_ += k;
    n += k;
  }
  return n;
}

}  // namespace vesk::ace
