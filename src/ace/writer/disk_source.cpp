#include "ace/writer/disk_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "ace/unix_mode.h"
#include "platform/paths.h"
#include "platform/readable_file.h"

namespace vesk::ace {
namespace fs = std::filesystem;
namespace {

const char* KindOfSpecialFile(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file or folder";
}

class Walker {
 public:
  Walker(const WalkOptions& options, DiskWalk& out) : options_(options), out_(out) {}

  void Input(const fs::path& input) {
    struct stat info {};
    if (::stat(input.c_str(), &info) != 0) {
      struct stat link {};
      const bool dangling = errno == ENOENT && ::lstat(input.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
      Problem(input, dangling ? "dangling symbolic link, not stored" : std::strerror(errno));
      return;
    }
    std::error_code ec;
    fs::path absolute = fs::absolute(input, ec).lexically_normal();
    if (!absolute.has_filename()) absolute = absolute.parent_path();
    const std::string name = absolute.filename().string();
    if (name.empty() || name == "." || name == "..") {
      Problem(input, "cannot name an entry after it; give the folder by its name");
      return;
    }
    struct stat link {};
    const bool isLink = ::lstat(input.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    Visit(isLink ? fs::canonical(input, ec) : input, name, info);
  }

 private:
  void Problem(const fs::path& path, std::string message) { out_.problems.push_back({path, std::move(message)}); }

  bool Excluded(const fs::path& path, const struct stat& info) {
    for (const auto& [dev, ino] : options_.exclude) {
      if (info.st_dev == dev && info.st_ino == ino) {
        out_.excluded.push_back(path);
        return true;
      }
    }
    return false;
  }

  void Visit(const fs::path& path, const std::string& rawName, const struct stat& info) {
    std::string why;
    const auto stored = MakeEntryName(rawName, &why);
    if (!stored) {
      Problem(path, "name cannot be stored: " + why);
      return;
    }
    if (S_ISDIR(info.st_mode)) {
      if (!Record(path, *stored, info, true)) return;
      Folder(path, rawName);
    } else if (S_ISREG(info.st_mode)) {
      if (Excluded(path, info)) return;
      if (::access(path.c_str(), R_OK) != 0) {
        Problem(path, std::strerror(errno));
        return;
      }
      Record(path, *stored, info, false);
    } else {
      Problem(path, std::string(KindOfSpecialFile(info.st_mode)) + ", not stored");
    }
  }

  bool Record(const fs::path& path, const std::string& stored, const struct stat& info, bool folder) {
    if (!names_.insert(stored).second) {
      Problem(path, "a second entry named " + stored + "; the first one is kept");
      return false;
    }
    DiskEntry e;
    e.source = path;
    e.storedName = stored;
    e.folder = folder;
    e.size = folder ? 0 : static_cast<uint64_t>(info.st_size);
    e.modified = static_cast<int64_t>(info.st_mtime);
    e.mode = info.st_mode;
    out_.totalBytes += e.size;
    out_.entries.push_back(std::move(e));
    return true;
  }

  void Folder(const fs::path& folder, const std::string& rawName) {
    std::vector<fs::path> children;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      children.push_back(it->path());
    }
    if (ec) {
      Problem(folder, "cannot list: " + ec.message());
      return;
    }
    std::sort(children.begin(), children.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    for (const fs::path& child : children) {
      struct stat info {};
      if (::lstat(child.c_str(), &info) != 0) {
        Problem(child, std::strerror(errno));  // vanished since the listing
        continue;
      }
      if (S_ISLNK(info.st_mode)) {
        Problem(child, "symbolic link, not stored (archives of this format hold no links)");
        continue;
      }
      Visit(child, rawName + "/" + child.filename().string(), info);
    }
  }

  const WalkOptions& options_;
  DiskWalk& out_;
  std::set<std::string> names_;
};

uint32_t DosAttributes(const DiskEntry& entry) {
  uint32_t attributes = entry.folder ? kAttrDirectory : kAttrArchive;
  if ((entry.mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  return AttributesWithUnixMode(attributes, entry.mode);
}

}  // namespace

DiskWalk WalkDiskInputs(const std::vector<fs::path>& inputs, const WalkOptions& options) {
  DiskWalk walk;
  Walker walker(options, walk);
  for (const fs::path& input : inputs) walker.Input(input);
  return walk;
}

uint32_t EntryDosTime(int64_t modified, std::optional<int64_t> newest) {
  return DosTimeFromUnix(newest ? std::min(modified, *newest) : modified);
}

std::optional<int64_t> SourceDateEpoch() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < 0) return std::nullopt;
  return static_cast<int64_t>(value);
}

AddResult AddDiskEntry(ArchiveWriter& writer, const DiskEntry& entry, std::optional<int64_t> newest,
                       std::string* message, const DataCallback& onData) {
  auto result = [&](AddResult r, const std::string& text) {
    if (message) *message = text;
    return r;
  };
  const uint32_t time = EntryDosTime(entry.modified, newest);
  if (entry.folder) {
    if (!writer.AddFolder(entry.storedName, time, DosAttributes(entry)))
      return result(AddResult::Failed, writer.Error());
    return AddResult::Added;
  }
  // The walk saw a regular file under this name; a link or a FIFO put there since is
  // refused rather than followed or waited on.
  platform::ReadableFile file;
  std::string why;
  const platform::ReadableFile::Opened opened =
      file.Open(platform::Utf8FromPath(entry.source), why, platform::ReadableFile::Links::Refuse);
  if (opened == platform::ReadableFile::Opened::Missing) why = std::strerror(ENOENT);
  if (opened != platform::ReadableFile::Opened::Yes) {
    return result(AddResult::Skipped, entry.source.string() + ": " + why);
  }
  FileDetails details;
  details.expectedSize = file.size();
  details.comment = entry.comment;
  if (!writer.BeginFile(entry.storedName, time, DosAttributes(entry), details)) {
    return result(AddResult::Failed, writer.Error());
  }
  std::vector<uint8_t> buffer(256 * 1024);
  for (uint64_t offset = 0;;) {
    size_t got = 0;
    if (!file.ReadAt(offset, buffer.data(), buffer.size(), got, why)) {
      return result(AddResult::Failed, "cannot read " + entry.source.string() + ": " + why);
    }
    if (got == 0) break;
    if (!writer.Write(buffer.data(), got)) return result(AddResult::Failed, writer.Error());
    if (onData) onData(got);
    offset += got;
  }
  if (!writer.EndFile()) return result(AddResult::Failed, writer.Error());
  return AddResult::Added;
}

}  // namespace vesk::ace
