#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "ace/writer/archive_writer.h"

namespace vesk::ace {

// Called before each entry is added, with its stored name.
using EntryCallback = std::function<void(const std::string& storedName)>;
// Called after every chunk of file data, with the number of bytes just added.
using DataCallback = std::function<void(uint64_t bytes)>;

// Total size of the regular files at or below `path` (what AddDiskPath reads).
uint64_t DiskPathSize(const std::filesystem::path& path);

// Adds one file from disk under `storedName`, streaming its contents, with
// its modification time and read-only state.
bool AddDiskFile(ArchiveWriter& writer, const std::filesystem::path& source, std::string_view storedName,
                 std::string* error, const EntryCallback& onEntry = {}, const DataCallback& onData = {});

// Adds a file, or a folder with everything below it, named relative to the
// path's parent folder: "/data/game" gives "game", "game\readme.txt", ...
// Folder contents are added in name order; symbolic links to folders are not
// followed, so the walk cannot loop.
bool AddDiskPath(ArchiveWriter& writer, const std::filesystem::path& path, std::string* error,
                 const EntryCallback& onEntry = {}, const DataCallback& onData = {});

}  // namespace vesk::ace
