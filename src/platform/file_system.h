// What a name (UTF-8) stands for, and folders made one at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// A link is reported as such and never followed; on Windows any reparse point
// (symbolic link or junction) counts as one, since either can lead elsewhere.
enum class FileKind { Missing, File, Directory, Link, Other };
FileKind KindOf(const std::string& path);

// How the folder spells the entry the system finds for `name` (a link too), or nothing
// when there is none. POSIX: `name` itself. Windows, whose file systems ignore case: the
// spelling stored, which may differ from `name` in case.
std::optional<std::string> StoredName(const std::string& folder, const std::string& name);

// Made: the folder is new. NameTaken: something (not necessarily a folder) already has
// the name; callers that need a folder ask KindOf. Failed: why holds the system's reason.
enum class MakeFolderResult { Made, NameTaken, Failed };
MakeFolderResult MakeFolder(const std::string& path, std::string& why);

// Renames a folder; an empty folder that has the new name already is replaced (as
// rename() does on POSIX), anything else there is an error.
bool MoveFolder(const std::string& from, const std::string& to, std::string& why);

// Remove a file, or a folder only when it is empty; failures are ignored. On POSIX
// both are async-signal-safe, for the cleanup after a termination signal.
void RemoveFile(const char* path) noexcept;
void RemoveEmptyFolder(const char* path) noexcept;

// Removes a folder with everything in it (links are removed, never followed), or a
// file; true when nothing of that name is left. On Windows read-only files are made
// writable first: the system refuses to delete them otherwise.
bool RemoveTree(const std::string& path);
// The permission bits that new files do not get (the umask); 0 where the system has none.
uint32_t FileCreationMask();

}  // namespace platform
