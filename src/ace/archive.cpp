#include "ace/archive.h"

#include "ace/crc.h"
#include "ace/decoder.h"
#include "ace/safe_path.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace vesk::ace {

class ArchiveReader::PieceStream final : public ByteSource {
public:
    explicit PieceStream(ArchiveReader& reader) : reader_(reader) {}
    size_t Read(uint8_t* buffer, size_t size) override { return reader_.ReadPieceData(buffer, size); }

private:
    ArchiveReader& reader_;
};

ArchiveReader::ArchiveReader(std::string path, VolumeEvents* events)
    : firstPath_(std::move(path)), events_(events ? events : &defaultEvents_)
{
    stream_ = std::make_unique<PieceStream>(*this);
}

ArchiveReader::~ArchiveReader() { CloseVolume(); }

void ArchiveReader::Broken(const std::string& message) const
{
    throw AceError(ErrorKind::BrokenArchive, volumePath_ + ": " + message);
}

void ArchiveReader::CloseVolume()
{
    if (volume_.file)
        std::fclose(volume_.file);
    volume_ = {};
}

void ArchiveReader::OpenVolume(unsigned index, const std::string& path)
{
    CloseVolume();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (errno == ENOENT)
            throw AceError(ErrorKind::MissingVolume, path + ": not found");
        throw AceError(ErrorKind::ReadError, path + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        throw AceError(ErrorKind::ReadError, path + ": not a regular file");
    }
    volume_.file = f;
    volume_.size = uint64_t(st.st_size);
    volume_.pos = 0;
    volumePath_ = path;
    volumeIndex_ = index;
    ++volumesOpened_;
    if (!FindMainHeader())
        throw AceError(index == 0 ? ErrorKind::NotAnArchive : ErrorKind::BrokenArchive,
                       path + ": no archive header found");
    if (index == 0 && !main_.comment.empty()) {
        try {
            mainComment_ = DecodeComment(main_.comment);
        } catch (const AceError&) {
            mainComment_.clear();  // a damaged comment does not stop extraction
        }
    }
    if (!events_->VolumeOpened(index, path))
        throw AceError(ErrorKind::Cancelled, "cancelled");
}

void ArchiveReader::ReadExact(void* buffer, size_t size)
{
    if (size == 0)
        return;
    if (size > volume_.size - volume_.pos)
        Broken("unexpected end of the volume");
    if (std::fread(buffer, 1, size, volume_.file) != size)
        throw AceError(ErrorKind::ReadError, volumePath_ + ": read failed");
    volume_.pos += size;
}

void ArchiveReader::SkipBytes(uint64_t size)
{
    if (size > volume_.size - volume_.pos)
        Broken("data run past the end of the volume");
    if (fseeko(volume_.file, off_t(volume_.pos + size), SEEK_SET) != 0)
        throw AceError(ErrorKind::ReadError, volumePath_ + ": seek failed");
    volume_.pos += size;
}

bool ArchiveReader::FindMainHeader()
{
    const size_t window = size_t(std::min<uint64_t>(volume_.size, kSignatureSearchWindow));
    std::vector<uint8_t> head(window);
    if (window && std::fread(head.data(), 1, window, volume_.file) != window)
        throw AceError(ErrorKind::ReadError, volumePath_ + ": read failed");
    for (size_t p = kSignatureSize; p + kSignatureSize <= window; ++p) {
        if (std::memcmp(&head[p], kSignature, kSignatureSize) != 0)
            continue;
        const uint64_t start = p - 7;
        const uint16_t crc = LoadLe16(&head[start]);
        const uint16_t size = LoadLe16(&head[start + 2]);
        if (size < kMainHeaderMinBody || start + kHeaderPrefixSize + size > volume_.size)
            continue;
        std::vector<uint8_t> body(size);
        if (fseeko(volume_.file, off_t(start + kHeaderPrefixSize), SEEK_SET) != 0 ||
            std::fread(body.data(), 1, size, volume_.file) != size)
            throw AceError(ErrorKind::ReadError, volumePath_ + ": read failed");
        if (Crc16(body.data(), body.size()) != crc || body[0] != kMainHeaderType)
            continue;
        MainHeader header;
        if (!ParseMainHeader(body, header))
            continue;
        main_ = std::move(header);
        volume_.pos = start + kHeaderPrefixSize + size;
        if (fseeko(volume_.file, off_t(volume_.pos), SEEK_SET) != 0)
            throw AceError(ErrorKind::ReadError, volumePath_ + ": seek failed");
        return true;
    }
    return false;
}

void ArchiveReader::Open()
{
    for (;;) {
        try {
            OpenVolume(0, firstPath_);
            return;
        } catch (const AceError& e) {
            if (e.kind() == ErrorKind::MissingVolume) {
                if (events_->VolumeMissing(firstPath_))
                    continue;
                throw;
            }
            if (e.kind() == ErrorKind::ReadError && events_->ArchiveError(e.kind(), firstPath_, e.what()))
                continue;
            throw;
        }
    }
}

bool ArchiveReader::RewindToLastHeader()
{
    if (!volume_.file || lastHeaderVolume_ != volumeIndex_)
        return false;
    if (fseeko(volume_.file, off_t(lastHeaderPos_), SEEK_SET) != 0)
        return false;
    volume_.pos = lastHeaderPos_;
    inMember_ = false;
    pieceLeft_ = 0;
    pieceContinues_ = false;
    return true;
}

bool ArchiveReader::ReadHeader(std::vector<uint8_t>& body, uint64_t& headerStart)
{
    headerStart = volume_.pos;
    lastHeaderPos_ = volume_.pos;
    lastHeaderVolume_ = volumeIndex_;
    const uint64_t left = volume_.size - volume_.pos;
    if (left < kHeaderPrefixSize)
        return false;  // end of volume (a few stray bytes are ignored)
    uint8_t prefix[kHeaderPrefixSize];
    ReadExact(prefix, sizeof prefix);
    const uint16_t crc = LoadLe16(prefix);
    const uint16_t size = LoadLe16(prefix + 2);
    if (size == 0)
        Broken("empty header");
    body.resize(size);
    ReadExact(body.data(), size);
    if (Crc16(body.data(), body.size()) != crc)
        Broken("header CRC mismatch");
    return true;
}

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The path of a file in the folder of `path` whose name equals path's file name
// without regard to letter case, or "" when there is none.
std::string FindIgnoringCase(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path wanted(path);
    const std::string name = wanted.filename().string();
    const fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (SameIgnoringCase(it->path().filename().string(), name) && it->is_regular_file(ec))
            return (folder / it->path().filename()).string();
    }
    return {};
}

}  // namespace

std::string ArchiveReader::NextVolumePath(unsigned index) const
{
    // Prefer the letter case of the first volume's extension; try the other too.
    const size_t dot = firstPath_.find_last_of('.');
    const bool upper = dot != std::string::npos && dot + 1 < firstPath_.size() &&
                       std::isupper(static_cast<unsigned char>(firstPath_[dot + 1]));
    std::string preferred = VolumeFileName(firstPath_, index, upper);
    struct stat st {};
    if (stat(preferred.c_str(), &st) == 0)
        return preferred;
    std::string other = VolumeFileName(firstPath_, index, !upper);
    if (stat(other.c_str(), &st) == 0)
        return other;
    // Releases made on systems that ignore letter case may name their volumes in any
    // case ("GAME.C00" beside "game.ace"); look for the name without regard to case.
    if (std::string found = FindIgnoringCase(preferred); !found.empty())
        return found;
    return preferred;
}

bool ArchiveReader::ContinueInNextVolume()
{
    const unsigned next = volumeIndex_ + 1;
    if (next > 1000)
        Broken("too many volumes");
    std::string path = NextVolumePath(next);
    if (!events_->BeforeNextVolume(path))
        throw AceError(ErrorKind::Cancelled, "cancelled");
    for (;;) {
        try {
            OpenVolume(next, path);
            return true;
        } catch (const AceError& e) {
            if (e.kind() != ErrorKind::MissingVolume)
                throw;
            if (!events_->VolumeMissing(path))
                throw;
            path = NextVolumePath(next);
        }
    }
}

bool ArchiveReader::Next(Entry& entry)
{
    if (inMember_)
        SkipData();
    inMember_ = false;
    std::vector<uint8_t> body;
    for (;;) {
        uint64_t headerStart = 0;
        if (!ReadHeader(body, headerStart)) {
            // A clean end: a multi-volume set may still go on if the next volume exists.
            if (!main_.IsMultiVolume())
                return false;
            struct stat st {};
            const std::string nextPath = NextVolumePath(volumeIndex_ + 1);
            if (stat(nextPath.c_str(), &st) != 0)
                return false;
            ContinueInNextVolume();
            continue;
        }
        const uint8_t type = body[0];
        if (type == kFileHeaderType || type == kFileHeader64Type) {
            FileHeader fh;
            std::string why;
            if (!ParseFileHeader(body, fh, &why))
                Broken(why);
            if (fh.packedSize > volume_.size - volume_.pos)
                Broken("file data run past the end of the volume");
            if (fh.ContinuesFromPrevious()) {
                // The start of this member is in a volume that was not opened.
                SkipBytes(fh.packedSize);
                if (fh.ContinuesInNext() && volume_.pos == volume_.size)
                    return false;  // nothing of interest can follow in this volume
                continue;
            }
            entry = Entry{};
            const size_t nul = fh.name.find('\0');
            // Cut at a NUL: the cut name is what is shown and what is created.
            entry.name = OemNameToUtf8(nul == std::string::npos ? fh.name : fh.name.substr(0, nul));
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
            if (!fh.comment.empty()) {
                try {
                    entry.comment = DecodeComment(fh.comment);
                } catch (const AceError&) {
                    entry.comment.clear();
                }
            }
            memberName_ = fh.name;
            pieceLeft_ = fh.packedSize;
            pieceContinues_ = fh.ContinuesInNext();
            pieceCrc_ = fh.crc32;
            packedTotal_ = fh.packedSize;
            inMember_ = true;
            return true;
        }
        uint64_t dataSize = 0;
        if (!DataSizeOfHeader(body, dataSize))
            Broken("header too short for its data size");
        SkipBytes(dataSize);  // recovery records and unknown headers
    }
}

size_t ArchiveReader::ReadPieceData(uint8_t* buffer, size_t size)
{
    if (!inMember_)
        return 0;
    while (pieceLeft_ == 0) {
        if (!pieceContinues_)
            return 0;
        ContinueInNextVolume();
        std::vector<uint8_t> body;
        uint64_t headerStart = 0;
        if (!ReadHeader(body, headerStart))
            Broken("volume holds no continuation of " + memberName_);
        FileHeader fh;
        std::string why;
        if ((body[0] != kFileHeaderType && body[0] != kFileHeader64Type) || !ParseFileHeader(body, fh, &why))
            Broken("continuation header expected");
        if (!fh.ContinuesFromPrevious() || fh.name != memberName_)
            Broken("volume does not continue " + memberName_);
        if (fh.packedSize > volume_.size - volume_.pos)
            Broken("file data run past the end of the volume");
        pieceLeft_ = fh.packedSize;
        pieceContinues_ = fh.ContinuesInNext();
        pieceCrc_ = fh.crc32;
        packedTotal_ += fh.packedSize;
    }
    const size_t n = size_t(std::min<uint64_t>(size, pieceLeft_));
    ReadExact(buffer, n);
    pieceLeft_ -= n;
    return n;
}

ByteSource& ArchiveReader::PackedData() { return *stream_; }

void ArchiveReader::SkipData()
{
    if (!inMember_)
        return;
    for (;;) {
        SkipBytes(pieceLeft_);
        pieceLeft_ = 0;
        if (!pieceContinues_)
            break;
        uint8_t probe;
        if (ReadPieceData(&probe, 0) == 0 && pieceLeft_ == 0 && !pieceContinues_)
            break;
    }
}

size_t DecryptingSource::Read(uint8_t* out, size_t size)
{
    size_t n = 0;
    while (n < size) {
        if (begin_ == end_) {
            if (done_)
                break;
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
            if (have == 0)
                break;
        }
        const size_t k = std::min(size - n, end_ - begin_);
        std::memcpy(out + n, buffer_.data() + begin_, k);
        begin_ += k;
        n += k;
    }
    return n;
}

}  // namespace vesk::ace
