#pragma once

// Files and folders on disk as archive entries. Inputs are walked first into
// a list of entries (so that a tool can check and report everything before it
// writes a byte), then added one by one.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ace/writer/archive_writer.h"
#include "platform/path_details.h"

namespace vesk::ace {

// One file or folder to add.
struct DiskEntry {
  std::filesystem::path source;
  std::string storedName;  // '\' separated, as MakeEntryName gives it
  bool folder = false;
  uint64_t size = 0;     // at the time of the walk
  int64_t modified = 0;  // seconds since the epoch
  uint32_t mode = 0;     // POSIX st_mode (made up on Windows: platform/path_details.h)
  std::string comment;   // file comment to store, empty for none
};

// Something in the inputs that is not added, with the reason.
struct DiskProblem {
  std::filesystem::path path;
  std::string message;
};

// How the walked entries are named.
enum class EntryNames {
  LastPart,  // relative to each input's parent folder: "/data/game" gives "game", "game\readme.txt", ...
  AsGiven,   // the input's path as given, less drive, root, "." and ".." parts: "d/f.txt" gives
             // "d\f.txt"; "." gives the folder's contents by their own names
  NoPaths,   // every file by its own name alone; folders are walked, not stored
};

struct WalkOptions {
  EntryNames names = EntryNames::LastPart;
  // Files that must never go into the archive (the archive itself and its
  // volumes), by identity, so that another name for them is caught too.
  std::vector<platform::FileIdentity> exclude;
};

struct DiskWalk {
  std::vector<DiskEntry> entries;
  // Missing or unreadable inputs, symbolic links met inside folders (the
  // format has no place for links), devices, FIFOs and sockets, names that
  // cannot be stored, and names given twice (the first is kept).
  std::vector<DiskProblem> problems;
  // Files left out because they are the archive being written.
  std::vector<std::filesystem::path> excluded;
  uint64_t totalBytes = 0;
};

// Walks the inputs in the order given, named as `options.names` says. Folder
// contents come in name order. A symbolic link named as an input is followed (the user
// named it); links inside folders are reported, not followed.
DiskWalk WalkDiskInputs(const std::vector<std::filesystem::path>& inputs, const WalkOptions& options = {});

// DOS time of a modification time; with `newest`, later times are clamped to
// it (SOURCE_DATE_EPOCH).
uint32_t EntryDosTime(int64_t modified, std::optional<int64_t> newest);

// SOURCE_DATE_EPOCH from the environment, if set to a number.
std::optional<int64_t> SourceDateEpoch();

enum class AddResult {
  Added,
  Skipped,  // could not be opened any more: a warning, the archive goes on
  Failed,   // the archive cannot be finished (write or read error)
  Changed,  // added, but its size was not the one walked: what was read is stored, a warning
};

// Called after every chunk of file data, with the number of bytes just added.
using DataCallback = std::function<void(uint64_t bytes)>;

// Adds one walked entry, streaming a file's contents, with its modification
// time, read-only state and mode bits.
AddResult AddDiskEntry(ArchiveWriter& writer, const DiskEntry& entry, std::optional<int64_t> newest,
                       std::string* message, const DataCallback& onData = {});

}  // namespace vesk::ace
