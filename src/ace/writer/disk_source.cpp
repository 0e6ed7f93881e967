/*
 * Turns inputs into DiskEntry records, then streams them into an ArchiveWriter. A Walker names
 * each input as EntryNames says and descends folders in filename order. Anything it cannot or must
 * not store goes to the walk's problems or excluded lists. AddDiskEntry later reopens each file
 * without following links and copies it in 256 KiB reads. A size that differs from the walked one
 * is reported as Changed.
 */
#include "ace/writer/disk_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "ace/unix_mode.h"
#include "platform/file_system.h"
#include "platform/path_details.h"
#include "platform/paths.h"
#include "platform/readable_file.h"

namespace vesk::ace {
namespace fs = std::filesystem;
namespace {

constexpr uint32_t kOwnerWriteBit = 0200;  // S_IWUSR

// Any kind other than FIFO, socket or device gets the generic wording.
const char* KindOfSpecialFile(platform::SpecialKind kind) {
  switch (kind) {
    case platform::SpecialKind::Fifo: return "a named pipe (FIFO)";
    case platform::SpecialKind::Socket: return "a socket";
    case platform::SpecialKind::Device: return "a device";
    default: return "not a regular file or folder";
  }
}

// The input's last part: "/data/game/" gives "game"; "." and ".." give "".
std::string LastPart(const fs::path& input) {
  std::error_code ec;
  // Normalising the absolute form resolves ".." first, so "data/game/.." names "data". A trailing
  // separator leaves an empty filename, hence the step up to the parent.
  fs::path absolute = fs::absolute(input, ec).lexically_normal();
  if (!absolute.has_filename()) absolute = absolute.parent_path();
  const std::string name = platform::Utf8FromPath(absolute.filename());
  return name == "." || name == ".." ? "" : name;
}

// The input as given, made relative: no drive, no root, no "." or ".." parts,
// so that "./d/f.txt", "d/f.txt" and "/d/f.txt" all name "d/f.txt" and no
// stored name climbs out of the folder it is extracted into.
std::string RelativeAsGiven(const fs::path& input) {
  std::string name;
  // Only relative_path() is walked, so a drive or root never reaches the name. A leading ".." left
  // after normalising is dropped: "../x/./f" gives "x/f".
  for (const fs::path& part : input.lexically_normal().relative_path()) {
    const std::string text = platform::Utf8FromPath(part);
    if (text.empty() || text == "." || text == "..") continue;
    name += (name.empty() ? "" : "/") + text;
  }
  return name;
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// Stored names separate folders with '\'. Where a file name may hold one itself
// (POSIX), such a name would be extracted as a folder and a file; where '\'
// separates paths (Windows) the path's own parts never hold one.
bool HasBackslashInAName(const std::string& rawName) {
  for (const fs::path& part : platform::PathFromUtf8(rawName)) {
    if (platform::Utf8FromPath(part).find('\\') != std::string::npos) return true;
  }
  return false;
}

// Holds the options and the output walk by reference. names_ spans every input of one walk.
class Walker {
 public:
  Walker(const WalkOptions& options, DiskWalk& out) : options_(options), out_(out) {}

  void Input(const fs::path& input) {
    const std::string name8 = platform::Utf8FromPath(input);
    platform::PathDetails info;
    std::string why;
    // Links are followed here, so an input that is a link stands for its target. After a failure,
    // the path is described again without following links, to tell a dangling link from a missing
    // path.
    const platform::Described described = platform::DescribePath(name8, platform::Links::Follow, info, why);
    if (described != platform::Described::Yes) {
      platform::PathDetails link;
      std::string ignored;
      const bool dangling =
          described == platform::Described::Missing &&
          platform::DescribePath(name8, platform::Links::Describe, link, ignored) == platform::Described::Yes &&
          link.kind == platform::FileKind::Link;
      Problem(input, dangling ? "dangling symbolic link, not stored" : why);
      return;
    }
    std::error_code ec;
    const bool isLink = platform::KindOf(name8) == platform::FileKind::Link;
    // For a link, data is read from the resolved target. Under AsGiven and LastPart the name still
    // comes from the input as typed.
    const fs::path source = isLink ? fs::canonical(input, ec) : input;
    if (options_.names == EntryNames::NoPaths) {
      Visit(source, platform::Utf8FromPath(source.filename()), info);
      return;
    }
    const std::string name = options_.names == EntryNames::AsGiven ? RelativeAsGiven(input) : LastPart(input);
    // Only AsGiven may store a folder's contents without a prefix. An empty name in any other case
    // has nothing to store under.
    if (name.empty() && options_.names == EntryNames::AsGiven && info.kind == platform::FileKind::Directory) {
      Folder(source, "");  // "." or "/": the contents, named from there
      return;
    }
    if (name.empty()) {
      Problem(input, "cannot name an entry after it; give the folder by its name");
      return;
    }
    Visit(source, name, info);
  }

 private:
  void Problem(const fs::path& path, std::string message) { out_.problems.push_back({path, std::move(message)}); }

  bool Excluded(const fs::path& path, const platform::PathDetails& info) {
    for (const platform::FileIdentity& identity : options_.exclude) {
      if (info.identity == identity) {
        out_.excluded.push_back(path);
        return true;
      }
    }
    return false;
  }

  void Visit(const fs::path& path, const std::string& rawName, const platform::PathDetails& info) {
    if (HasBackslashInAName(rawName)) {
      Problem(path, "name cannot be stored: '\\' in a name would come back as a folder separator");
      return;
    }
    std::string why;
    const auto stored = MakeEntryName(rawName, &why);
    if (!stored) {
      Problem(path, "name cannot be stored: " + why);
      return;
    }
    if (info.kind == platform::FileKind::Directory) {
      // NoPaths adds no folder entry and hands its children an empty prefix, so nested files keep
      // only their own names.
      if (options_.names == EntryNames::NoPaths) return Folder(path, "");
      // A folder refused as a duplicate is not descended into.
      if (!Record(path, *stored, info, true)) return;
      Folder(path, rawName);
    } else if (info.kind == platform::FileKind::File) {
      if (Excluded(path, info)) return;
      // Checked during the walk so that an unreadable file is reported before writing starts. A
      // later open failure becomes Skipped in AddDiskEntry.
      if (!platform::CanRead(platform::Utf8FromPath(path), why)) {
        Problem(path, why);
        return;
      }
      Record(path, *stored, info, false);
    } else {
      Problem(path, std::string(KindOfSpecialFile(info.special)) + ", not stored");
    }
  }

  bool Record(const fs::path& path, const std::string& stored, const platform::PathDetails& info, bool folder) {
    // The first entry to claim a stored name wins, whichever input it came from.
    if (!names_.insert(stored).second) {
      Problem(path, "a second entry named " + stored + "; the first one is kept");
      return false;
    }
    DiskEntry e;
    e.source = path;
    e.storedName = stored;
    e.folder = folder;
    e.size = folder ? 0 : info.size;
    e.modified = info.modified;
    e.mode = info.mode;
    out_.totalBytes += e.size;
    out_.entries.push_back(std::move(e));
    return true;
  }

  void Folder(const fs::path& folder, const std::string& rawName) {
    std::vector<fs::path> children;
    std::error_code ec;
    // On a listing error the children gathered so far are dropped and the whole folder is
    // reported.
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
      platform::PathDetails info;
      std::string why;
      // Children are described without following links, which is how links inside folders get
      // reported instead of followed.
      if (platform::DescribePath(platform::Utf8FromPath(child), platform::Links::Describe, info, why) !=
          platform::Described::Yes) {
        Problem(child, why);  // vanished since the listing
        continue;
      }
      if (info.kind == platform::FileKind::Link) {
        Problem(child, "symbolic link, not stored (archives of this format hold no links)");
        continue;
      }
      // Raw names grow with '/', e.g. "game" and "readme.txt" give "game/readme.txt".
      // MakeEntryName gives the stored form.
      Visit(child, Joined(rawName, platform::Utf8FromPath(child.filename())), info);
    }
  }

  const WalkOptions& options_;
  DiskWalk& out_;
  std::set<std::string> names_;
};

uint32_t DosAttributes(const DiskEntry& entry) {
  // Folders get the directory attribute and files the archive attribute. A mode without owner
  // write, such as 0444, adds read-only before the Unix mode is folded in.
  uint32_t attributes = entry.folder ? kAttrDirectory : kAttrArchive;
  if ((entry.mode & kOwnerWriteBit) == 0) attributes |= kAttrReadOnly;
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
  // Example: modified 2000 with newest 1500 gives the DOS time of 1500. Without newest, the file's
  // own time is kept.
  return DosTimeFromUnix(newest ? std::min(modified, *newest) : modified);
}

std::optional<int64_t> SourceDateEpoch() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  // Only a whole non-negative decimal value counts. "12x", "-1" or a value out of range for long
  // long gives nullopt.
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
  // A file gone since the walk is reported with the system's "no such file" text.
  if (opened == platform::ReadableFile::Opened::Missing) why = std::strerror(ENOENT);
  if (opened != platform::ReadableFile::Opened::Yes) {
    return result(AddResult::Skipped, platform::Utf8FromPath(entry.source) + ": " + why);
  }
  FileDetails details;
  // The size comes from the open handle, not the walk.
  details.expectedSize = file.size();
  details.comment = entry.comment;
  if (!writer.BeginFile(entry.storedName, time, DosAttributes(entry), details)) {
    return result(AddResult::Failed, writer.Error());
  }
  // Reads go by offset until one returns zero bytes. A short read only moves the offset on.
  std::vector<uint8_t> buffer(256 * 1024);
  uint64_t offset = 0;
  for (;;) {
    size_t got = 0;
    if (!file.ReadAt(offset, buffer.data(), buffer.size(), got, why)) {
      return result(AddResult::Failed, "cannot read " + platform::Utf8FromPath(entry.source) + ": " + why);
    }
    if (got == 0) break;
    // onData runs only after the writer has taken the bytes.
    if (!writer.Write(buffer.data(), got)) return result(AddResult::Failed, writer.Error());
    if (onData) onData(got);
    offset += got;
  }
  if (!writer.EndFile()) return result(AddResult::Failed, writer.Error());
  // A file cut or grown while it was read is stored as read, which is not the
  // file the user has (nor, when cut, the one walked).
  if (offset != entry.size) {
    // The entry stays in the archive. For example, a file walked at 100 bytes with 120 read is
    // reported as "(100 bytes when walked, 120 read)".
    return result(AddResult::Changed, platform::Utf8FromPath(entry.source) + ": changed while it was read (" +
                                          std::to_string(entry.size) + " bytes when walked, " + std::to_string(offset) +
                                          " read)");
  }
  return AddResult::Added;
}

}  // namespace vesk::ace
