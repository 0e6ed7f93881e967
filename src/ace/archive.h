#pragma once

// Sequential reader of an archive and its volumes. Headers are read one at a
// time and member data are streamed, so nothing grows with the archive size.

#include "ace/byte_source.h"
#include "ace/cipher.h"
#include "ace/error.h"
#include "ace/format.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesk::ace {

// One member of the archive (a file or a directory), its pieces joined.
struct Entry {
    std::string name;         // stored bytes, NUL-free, '\' and '/' as stored
    uint64_t originalSize = 0;
    uint64_t packedSize = 0;  // this piece's size until the data were read or skipped, then the total
    uint32_t crc32 = 0;       // from the last piece once the data were read or skipped
    uint32_t attributes = 0;
    uint32_t time = 0;        // DOS date/time
    uint16_t flags = 0;       // first piece's header flags
    uint8_t method = 0;
    uint8_t quality = 0;
    unsigned dictionaryBits = 0;
    std::string comment;      // decoded file comment
    unsigned volume = 0;      // volume where the member starts
    bool continuedFromEarlier = false;  // begins in a volume that was not opened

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
    // A header is damaged or a read failed; true retries, false gives up.
    virtual bool ArchiveError(ErrorKind kind, const std::string& path, const std::string& message) { return false; }
};

class ArchiveReader {
public:
    explicit ArchiveReader(std::string path, VolumeEvents* events = nullptr);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Opens the first volume and reads its main header. Throws AceError.
    void Open();

    const MainHeader& mainHeader() const { return main_; }
    const std::string& mainComment() const { return mainComment_; }
    const std::string& currentVolumePath() const { return volumePath_; }
    unsigned currentVolume() const { return volumeIndex_; }
    unsigned volumesOpened() const { return volumesOpened_; }

    // Moves to the next member, skipping what is left of the current one.
    // Returns false at the end of the archive. Throws AceError.
    bool Next(Entry& entry);

    // The current member's packed data, joined across volumes, as stored
    // (still encrypted). Valid until the next call of Next.
    ByteSource& PackedData();

    // After a failed Next: goes back to the header that failed, for a retry.
    // False when that position is no longer reachable (another volume).
    bool RewindToLastHeader();

    // Skips the rest of the current member's data (following volumes too).
    void SkipData();

    // CRC of the member as its last piece states it; call after the data end.
    uint32_t finalCrc() const { return pieceCrc_; }
    uint64_t packedTotal() const { return packedTotal_; }

private:
    class PieceStream;

    struct VolumeFile {
        std::FILE* file = nullptr;
        uint64_t size = 0;
        uint64_t pos = 0;
    };

    void OpenVolume(unsigned index, const std::string& path);
    void CloseVolume();
    bool FindMainHeader();
    bool ReadHeader(std::vector<uint8_t>& body, uint64_t& headerStart);
    void ReadExact(void* buffer, size_t size);
    void SkipBytes(uint64_t size);
    bool ContinueInNextVolume();
    std::string NextVolumePath(unsigned index) const;
    [[noreturn]] void Broken(const std::string& message) const;

    friend class PieceStream;
    size_t ReadPieceData(uint8_t* buffer, size_t size);

    std::string firstPath_;
    VolumeEvents defaultEvents_;
    VolumeEvents* events_;
    VolumeFile volume_;
    std::string volumePath_;
    unsigned volumeIndex_ = 0;
    unsigned volumesOpened_ = 0;
    MainHeader main_;
    std::string mainComment_;

    uint64_t lastHeaderPos_ = 0;
    unsigned lastHeaderVolume_ = 0;
    bool inMember_ = false;
    std::string memberName_;
    uint64_t pieceLeft_ = 0;     // data bytes of the current piece still unread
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
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0, end_ = 0;
    bool done_ = false;
};

}  // namespace vesk::ace
