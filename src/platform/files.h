// Files written whole and private folders.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes contents to a temporary name beside path and moves it over path only once
// complete, keeping an existing file's permissions. False when anything failed (then
// path is unchanged and no temporary file is left).
bool ReplaceFileContents(const std::string& path, std::string_view contents);

// Creates a new folder inside parent named prefix plus a unique suffix, readable by the
// current user only. Returns its UTF-8 path, or empty on failure.
std::string MakePrivateFolder(const std::string& parent, const std::string& prefix);

// The same with the rights any new folder of the user gets (the umask on POSIX, the
// inherited ones on Windows), for a folder that is renamed into place later. Empty,
// with why, on failure.
std::string MakeUniqueFolder(const std::string& parent, const std::string& prefix, std::string& why);

}  // namespace platform
