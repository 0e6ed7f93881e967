// Files opened for writing as C streams by their UTF-8 names, with 64-bit offsets on
// every system, and a finished file moved over another.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace platform {

// Opens an existing file with a C library mode ("r+b", ...); null when it cannot.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Creates a file that did not exist, open for reading and writing ("w+b"), with the
// permissions a new file normally gets. Null with why set when the name is taken or the
// file cannot be made.
std::FILE* CreateNewFile(const std::string& path, std::string& why);

// Like CreateNewFile, on a unique name: the six X before the last suffixLength
// characters of pathTemplate are replaced in place.
std::FILE* CreateUniqueFile(std::string& pathTemplate, int suffixLength, std::string& why);

bool SeekTo(std::FILE* file, uint64_t offset);

// Cuts an open file to size bytes; the stream must be flushed first.
bool TruncateTo(std::FILE* file, uint64_t size);

// Moves from over to, replacing a file that has the name already (which a plain rename
// refuses on Windows). False with why set.
bool MoveReplacing(const std::string& from, const std::string& to, std::string& why);

// What a file that takes another's place keeps of it: the permission bits and the
// group. POSIX only; Windows files inherit their folder's rights instead.
struct FilePermissions {
  uint32_t mode = 0;  // the permission bits of st_mode (07777)
  uint32_t group = 0;
};

// The permissions of the file at path, links followed; nullopt when it cannot be asked
// about (or on Windows).
std::optional<FilePermissions> PermissionsOf(const std::string& path);

// Gives the file at path the group (where this user may: a group the user is not in is
// kept as it was, silently) and then the mode. False with why when the mode cannot be set.
bool ApplyPermissions(const std::string& path, const FilePermissions& permissions, std::string& why);

}  // namespace platform
