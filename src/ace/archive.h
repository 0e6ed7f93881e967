#pragma once

// Sequential reader of an archive and its volumes. Headers are read one at a
// time and member data are streamed, so nothing grows with the archive size.

#include "ace/byte_buffer.h"
#include "ace/byte_source.h"
#include "ace/cipher.h"
#include "ace/error.h"
#include "ace/format.h"
#include "ace/volume_source.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesk::ace {

// One member of the archive (a file or a directory), its pieces joined.
struct Entry {
  std::string name;  // stored bytes, NUL-free, '\' and '/' as stored
  uint64_t originalSize = 0;
  uint64_t packedSize = 0;  // this piece's size until the data were read or skipped, then the total
  uint32_t crc32 = 0;       // from the last piece once the data were read or skipped
  uint32_t attributes = 0;
  uint32_t time = 0;   // DOS date/time
  uint16_t flags = 0;  // first piece's header flags
  uint8_t method = 0;
  uint8_t quality = 0;
  unsigned dictionaryBits = 0;
  // The file comment as stored (DecodeComment gives its text). A few bytes
  // may decode to 32 KiB, so a listing of many entries keeps this form: it
  // is never more than the header held.
  std::vector<uint8_t> packedComment;
  unsigned volume = 0;                // volume where the member starts
  bool continuedFromEarlier = false;  // its start lies in an earlier volume that was not read

  bool IsDirectory() const { return attributes & kAttrDirectory; }
  bool IsEncrypted() const { return flags & kFileFlagPassword; }
};

// Volume events the reader asks about; the default answers go on silently.
class VolumeEvents {
 public:
  virtual ~VolumeEvents() = default;
  // Before the next volume is opened; false cancels.
  virtual bool BeforeNextVolume(const std::string& path) { return true; }
  // The next volume does not exist; true retries, false cancels.
  virtual bool VolumeMissing(const std::string& path) { return false; }
  // A volume was opened and its main header read; false cancels.
  virtual bool VolumeOpened(unsigned index, const std::string& path) { return true; }
  // The archive cannot be opened, a header or a volume start is damaged, or
  // a read failed. True retries: the file is opened again from disk and the
  // failed step is repeated (it may have been repaired or replaced).
  virtual bool ArchiveError(ErrorKind kind, const std::string& path, const std::string& message) { return false; }
};

class ArchiveReader {
 public:
  // Reads the volumes `source` hands out; it must outlive the reader.
  explicit ArchiveReader(VolumeSource& source, VolumeEvents* events = nullptr);
  // Reads the archive at `path` and the volumes beside it.
  explicit ArchiveReader(std::string path, VolumeEvents* events = nullptr);
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Opens the first volume and reads its main header. Opened on a later
  // volume of a set, it starts at the set's first volume instead, or fails
  // with MissingVolume naming it. Throws AceError.
  void Open();

  const MainHeader& mainHeader() const { return main_; }
  const std::string& mainComment() const { return mainComment_; }
  std::string currentVolumePath() const { return source_->Name(volumeIndex_); }
  std::string volumeName(unsigned index) const { return source_->Name(index); }
  unsigned currentVolume() const { return volumeIndex_; }
  unsigned volumesOpened() const { return volumesOpened_; }

  // Moves to the next member, skipping what is left of the current one.
  // Returns false at the end of the archive. Throws AceError.
  bool Next(Entry& entry);

  // The current member's packed data, joined across volumes, as stored
  // (still encrypted). Valid until the next call of Next.
  ByteSource& PackedData();

  // Skips the rest of the current member's data (following volumes too).
  void SkipData();

  // CRC of the member as its last piece states it; call after the data end.
  uint32_t finalCrc() const { return pieceCrc_; }
  uint64_t packedTotal() const { return packedTotal_; }

  // True when the failure the reader last threw was already offered to
  // VolumeEvents::ArchiveError (and declined), so it is not to be reported again.
  bool failureReported() const { return failureReported_; }

 private:
  class PieceStream;
  enum class HeaderRead { Header, Member, Other, EndOfVolume };

  void OpenVolume(unsigned index);
  void AttachVolume(unsigned index, std::unique_ptr<VolumeBytes> bytes);
  void ReopenVolume();
  void FindMainHeader();
  HeaderRead ReadHeader(std::vector<uint8_t>& body);
  void ReadExact(void* buffer, size_t size);
  void SkipBytes(uint64_t size);
  void ContinueInNextVolume();
  void CheckVolumeNumber(unsigned index) const;
  bool NextVolumeExists();
  void ReadContinuationHeader();
  HeaderRead ReadMemberHeader(Entry& entry);
  [[noreturn]] void Broken(const std::string& message) const;
  template <typename Step>
  auto Retrying(Step step) -> decltype(step());

  friend class PieceStream;
  size_t ReadPieceData(uint8_t* buffer, size_t size);

  std::unique_ptr<VolumeSource> ownSource_;
  VolumeSource* source_;
  VolumeEvents defaultEvents_;
  VolumeEvents* events_;
  std::unique_ptr<VolumeBytes> volume_;
  uint64_t volumeSize_ = 0;
  uint64_t pos_ = 0;  // next byte of the current volume to read
  ByteBuffer buffer_;
  uint64_t bufferStart_ = 0;
  size_t bufferLength_ = 0;
  unsigned volumeIndex_ = 0;
  unsigned attemptIndex_ = 0;  // the volume being opened, or the current one
  unsigned volumesOpened_ = 0;
  MainHeader main_;
  uint8_t firstVolumeNumber_ = 0;  // VOLUME of the volume read as index 0
  std::string mainComment_;
  bool failureReported_ = false;

  bool inMember_ = false;
  std::string memberName_;
  uint64_t pieceLeft_ = 0;  // data bytes of the current piece still unread
  bool pieceContinues_ = false;
  uint32_t pieceCrc_ = 0;
  uint64_t packedTotal_ = 0;
  std::unique_ptr<PieceStream> stream_;
};

// Decrypts a packed stream in CBC mode; trailing bytes short of a block are dropped.
class DecryptingSource final : public ByteSource {
 public:
  DecryptingSource(ByteSource& inner, const CipherKey& key) : inner_(inner), cbc_(key), buffer_(64 * 1024) {}
  size_t Read(uint8_t* out, size_t size) override;

 private:
  ByteSource& inner_;
  CbcDecryptor cbc_;
  ByteBuffer buffer_;
  size_t begin_ = 0, end_ = 0;
  bool done_ = false;
};

}  // namespace vesk::ace
