#include "old_archive.h"

#include <memory>
#include <vector>

#include "ace/archive.h"
#include "ace/crc.h"
#include "ace/decoder.h"
#include "ace/safe_path.h"
#include "ace/unix_mode.h"
#include "ace/volume_source.h"

namespace vesk::ace_tool {
namespace {

using namespace vesk::ace;

constexpr size_t kChunk = 256 * 1024;

// Attributes as the new archive should carry them: the upper half only when the
// old archive's host put a mode there and the new one is a Unix host too.
uint32_t CarriedAttributes(const OldArchive& old, const Entry& e) {
  const uint8_t host = old.listing.main.host;
  const bool modes = platform::kHasUnixModes && (host == kHostUnix || host == kHostLinux);
  return modes ? e.attributes : e.attributes & 0xFFFFu;
}

// Comments go over as stored: encoded again they could come out larger than
// the header holds, and this writer refuses what other archivers may store.
FileHeader HeaderFor(const OldArchive& old, const Entry& e) {
  FileHeader h;
  h.flags = e.flags;
  h.packedSize = e.packedSize;
  h.originalSize = e.originalSize;
  h.time = e.time;
  h.attributes = CarriedAttributes(old, e);
  h.crc32 = e.crc32;
  h.method = e.method;
  h.quality = e.quality;
  h.params = static_cast<uint16_t>(e.dictionaryBits - kMinDictionaryBits);
  h.name = StoredForm(e.name);
  h.comment = e.packedComment;
  return h;
}

bool CopyPacked(ArchiveReader& reader, ArchiveWriter& writer, const FileHeader& header) {
  if (!writer.BeginCopiedFile(header)) return false;
  if (header.packedSize == 0 || header.IsDirectory()) return true;
  std::vector<uint8_t> buffer(kChunk);
  ByteSource& packed = reader.PackedData();
  for (size_t n; (n = packed.Read(buffer.data(), buffer.size())) > 0;) {
    if (!writer.Write(buffer.data(), n)) return false;
  }
  return writer.EndFile();
}

// Failures of one member's packed data, as opposed to the archive's structure.
bool IsDataError(ErrorKind kind) {
  return kind == ErrorKind::CorruptData || kind == ErrorKind::CrcMismatch || kind == ErrorKind::WrongPassword;
}

// Decodes the current member (solid archives: every member, kept or not);
// `keep` streams it into the writer.
bool Recompress(ArchiveReader& reader, Decoder& decoder, const Entry& e, const FileHeader& header, bool keep,
                const std::optional<std::string>& password, ArchiveWriter& writer, std::string& error) {
  ByteSource* source = &reader.PackedData();
  std::unique_ptr<DecryptingSource> decrypt;
  if (e.IsEncrypted() && e.packedSize > 0) {
    if (!password) {
      error = "the archive is solid and " + NameWithSlashes(e.name) + " is encrypted: give its password with -p";
      return false;
    }
    decrypt = std::make_unique<DecryptingSource>(*source, DeriveKey(*password));
    source = decrypt.get();
  }
  const std::string damaged =
      NameWithSlashes(e.name) + (e.IsEncrypted() ? ": wrong password or damaged data" : ": damaged data (CRC)");
  FileDetails details;
  details.expectedSize = e.originalSize;
  details.packedComment = e.packedComment;
  if (keep && !writer.BeginFile(header.name, header.time, header.attributes, details)) return false;
  std::vector<uint8_t> buffer(kChunk);
  uint32_t crc = kCrcInit;
  try {
    decoder.StartFile(*source, e.method, e.dictionaryBits, e.originalSize, true);
    for (size_t n; (n = decoder.Read(buffer.data(), buffer.size())) > 0;) {
      crc = UpdateCrc32(crc, buffer.data(), n);
      if (keep && !writer.Write(buffer.data(), n)) return false;
    }
  } catch (const AceError& failure) {
    // Data decrypted with the wrong key decode into nonsense: the decoder's
    // complaint about its codes would hide what is wrong.
    if (!IsDataError(failure.kind())) throw;
    error = damaged;
    return false;
  }
  reader.SkipData();
  if (crc != reader.finalCrc()) {
    error = damaged;
    return false;
  }
  return !keep || writer.EndFile();
}

}  // namespace

std::string StoredForm(std::string name) {
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

std::optional<OldArchive> LoadOldArchive(const std::string& path, std::string& error) {
  platform::PathDetails info;
  std::string why;
  if (platform::DescribePath(path, platform::Links::Follow, info, why) != platform::Described::Yes) return std::nullopt;
  if (info.kind != platform::FileKind::File) {
    error = path + " exists and is not a file";
    return std::nullopt;
  }
  OldArchive old;
  ExtractCallbacks quiet;
  DiskVolumes set(path);
  try {
    old.listing = ListArchive(set, quiet);
  } catch (const AceError& e) {
    error = path + " exists and is not a readable ACE archive (" + e.what() + "); it is left alone";
    return std::nullopt;
  }
  // Entries past the damage would be lost, and the volumes after it removed as
  // the old set's surplus.
  if (old.listing.damage != ErrorKind::Ok) {
    error = "cannot add to " + path + ": " + old.listing.damageMessage + "; the archive is unchanged";
    return std::nullopt;
  }
  if (set.Name(0) != path) {
    error = path + " is a later volume of the set " + set.Name(0) +
            "; name that one to add to it; the archive is unchanged";
    return std::nullopt;
  }
  for (unsigned v = 0; v < old.listing.volumes; ++v) {
    old.volumes.push_back(set.Name(v));
    platform::PathDetails file, name;
    if (platform::DescribePath(old.volumes.back(), platform::Links::Follow, file, why) != platform::Described::Yes ||
        platform::DescribePath(old.volumes.back(), platform::Links::Describe, name, why) != platform::Described::Yes) {
      error = "cannot add to " + path + ": " + old.volumes.back() + " went away; the archive is unchanged";
      return std::nullopt;
    }
    old.files.push_back(file.identity);
    old.volumeNames.push_back(name.identity);
  }
  old.permissions = platform::PermissionsOf(path);
  return old;
}

bool CarryOverOldEntries(const OldArchive& old, const std::set<std::string>& replaced, bool solidTarget,
                         const std::optional<std::string>& password, ArchiveWriter& writer, CarryOverResult& result,
                         std::string& error) {
  const std::vector<Entry>& listed = old.listing.entries;
  bool anyKept = false;
  for (const Entry& e : listed) anyKept = anyKept || !replaced.count(StoredForm(e.name));
  if (!anyKept) return true;
  const bool decode = solidTarget;
  try {
    ArchiveReader reader(old.volumes.front());
    reader.Open();
    Decoder decoder;
    Entry e;
    for (size_t i = 0; reader.Next(e); ++i) {
      if (i >= listed.size()) break;
      // The listing knows the totals over every piece.
      const Entry& full = listed[i];
      const bool keep = !replaced.count(StoredForm(full.name));
      const FileHeader header = HeaderFor(old, full);
      if (keep) result.kept.push_back(header.name);
      if (full.IsDirectory()) {
        if (keep && !writer.BeginCopiedFile(header)) break;  // the name as it was stored
        continue;
      }
      if (decode) {
        if (full.packedSize == 0) {
          if (keep && !writer.BeginCopiedFile(header)) break;
          continue;
        }
        if (!Recompress(reader, decoder, full, header, keep, password, writer, error)) {
          if (!error.empty()) return false;
          break;
        }
        continue;
      }
      if (!keep) continue;
      if (full.IsEncrypted()) result.copiedEncrypted.insert(header.name);
      if (!CopyPacked(reader, writer, header)) break;
    }
  } catch (const AceError& e) {
    error = "reading " + old.volumes.front() + ": " + e.what();
    return false;
  }
  if (!writer.Error().empty()) {
    error = writer.Error();
    return false;
  }
  return true;
}

}  // namespace vesk::ace_tool
