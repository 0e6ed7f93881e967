/*
 * Supplies the bytes and names of each volume of a set, from files on disk or from spans held in
 * memory. DiskVolumes keeps the path it was given, which index that path is, and the path of
 * volume 0. RebaseTo changes the last two once, and Name then builds the other volumes' names from
 * the first volume's path with VolumeFileName, taking an existing file that differs only in letter
 * case if there is one. Open passes that name to OpenRegularFile, which returns nullptr for a
 * missing file and throws AceError for any other failure.
 */
#include "ace/volume_source.h"

#include "ace/error.h"
#include "ace/format.h"

#include "platform/file_names.h"
#include "platform/paths.h"
#include "platform/readable_file.h"

#include <algorithm>
#include <cstring>

namespace vesk::ace {
namespace {

class FileBytes final : public VolumeBytes {
 public:
  FileBytes(std::unique_ptr<platform::ReadableFile> file, std::string path)
      : file_(std::move(file)), path_(std::move(path)) {}

  uint64_t size() const override { return file_->size(); }

  size_t ReadAt(uint64_t offset, uint8_t* buffer, size_t size) override {
    size_t done = 0;
    std::string why;
    // A failed read throws with the path in front of the reason; otherwise the count ReadableFile
    // reports is returned.
    if (!file_->ReadAt(offset, buffer, size, done, why)) throw AceError(ErrorKind::ReadError, path_ + ": " + why);
    return done;
  }

 private:
  std::unique_ptr<platform::ReadableFile> file_;
  std::string path_;
};

class SpanBytes final : public VolumeBytes {
 public:
  explicit SpanBytes(std::span<const uint8_t> data) : data_(data) {}
  uint64_t size() const override { return data_.size(); }
  size_t ReadAt(uint64_t offset, uint8_t* buffer, size_t size) override {
    // For a span of 10 bytes, offset 8 and size 5, n is min(5, 2) = 2, so only the bytes in range
    // are copied.
    if (offset >= data_.size()) return 0;
    const size_t n = std::min<uint64_t>(size, data_.size() - offset);
    std::memcpy(buffer, data_.data() + offset, n);
    return n;
  }

 private:
  std::span<const uint8_t> data_;
};

// Keeps only regular files, and never waits on a FIFO. nullptr when the file does
// not exist.
std::unique_ptr<VolumeBytes> OpenRegularFile(const std::string& path) {
  auto file = std::make_unique<platform::ReadableFile>();
  std::string why;
  switch (file->Open(path, why)) {
    case platform::ReadableFile::Opened::Yes: return std::make_unique<FileBytes>(std::move(file), path);
    case platform::ReadableFile::Opened::Missing: return nullptr;
    case platform::ReadableFile::Opened::Failed: break;
  }
  // Only Failed reaches this line, with the reason that Open filled in.
  throw AceError(ErrorKind::ReadError, "cannot open " + path + ": " + why);
}

bool ExtensionIsUpperCase(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of(platform::kSeparators);
  // A dot before the last separator belongs to a folder, so "dir.X/file" has no extension. Any one
  // upper-case letter is enough, so ".Ace" counts as upper case.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return std::any_of(path.begin() + std::ptrdiff_t(dot), path.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::string WithoutExtension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of(platform::kSeparators);
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

}  // namespace

bool PrefersUpperCaseVolumes(const std::string& firstVolume) { return ExtensionIsUpperCase(firstVolume); }

DiskVolumes::DiskVolumes(std::string path) : given_(std::move(path)), first_(given_) {}

std::string DiskVolumes::Name(unsigned index) const {
  // The given path is returned as it stands, whichever index it names.
  if (index == givenIndex_) return given_;
  if (index == 0) return platform::FindPathIgnoringCase(first_).value_or(first_);
  // Prefer the letter case of the set's extensions; the other case and any
  // mix are found too.
  const bool upper = ExtensionIsUpperCase(given_);
  const std::string preferred = VolumeFileName(first_, index, upper);
  return platform::FindPathIgnoringCase(preferred).value_or(preferred);
}

std::unique_ptr<VolumeBytes> DiskVolumes::Open(unsigned index) {
  std::string path = Name(index);
  if (index == givenIndex_) {
    // The name as given, else the same name in another letter case: a file
    // that appears late may not match the case the caller expected.
    if (auto found = platform::FindPathIgnoringCase(path)) path = std::move(*found);
  }
  return OpenRegularFile(path);
}

bool DiskVolumes::RebaseTo(unsigned index) {
  // Rebasing happens at most once, and never to index 0.
  if (index == 0 || givenIndex_ != 0) return false;
  givenIndex_ = index;
  // Given "set.C03" and rebased to 3, volume 0 becomes "set.ACE".
  first_ = WithoutExtension(given_) + (ExtensionIsUpperCase(given_) ? ".ACE" : ".ace");
  return true;
}

MemoryVolumes::MemoryVolumes(std::vector<std::span<const uint8_t>> volumes, std::string name)
    : volumes_(std::move(volumes)), name_(std::move(name)) {}

std::unique_ptr<VolumeBytes> MemoryVolumes::Open(unsigned index) {
  // An index past the end is treated as a missing volume.
  if (index >= volumes_.size()) return nullptr;
  return std::make_unique<SpanBytes>(volumes_[index]);
}

std::string MemoryVolumes::Name(unsigned index) const { return VolumeFileName(name_, index); }

}  // namespace vesk::ace
