// File-name helpers of the installer engine. Release folders come from a platform
// whose file names ignore letter case, so every name the engine looks for ("Install.bin",
// "vesk.nfo", "crack.ace", "*.ace", "*.mod", volumes) is matched without regard to case.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace installer {

inline constexpr char kPathSeparator = '/';

// ASCII case-insensitive comparison.
bool EqualsNoCase(const std::string& a, const std::string& b);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
bool EndsWithNoCase(const std::string& text, const std::string& suffix);

// Folder with exactly one trailing separator (an empty folder stays empty).
std::string WithTrailingSeparator(const std::string& folder);
// Folder + name with one separator between them.
std::string JoinPath(const std::string& folder, const std::string& name);

// Names of the entries of Folder (files and folders), in the order the file system
// lists them; empty when the folder cannot be read.
std::vector<std::string> ListFolder(const std::string& folder);

// The stored name of the entry of Folder whose name equals Name regardless of case.
// An exact match wins over one that differs in case only.
std::optional<std::string> FindEntryNoCase(const std::string& folder, const std::string& name);
// Full path of that entry, or nothing.
std::optional<std::string> FindPathNoCase(const std::string& folder, const std::string& name);
// Folder + a relative path whose parts are matched regardless of case where an entry of
// that name exists, and kept as given from the first part that does not exist (so a
// caller reporting "not found" shows the name it looked for). Backslashes in the
// relative path separate folders.
std::string ResolvePathNoCase(const std::string& folder, const std::string& relative);

// The text with every backslash turned into the platform separator.
std::string WithNativeSeparators(std::string path);

// Whether a regular file exists at Path (a folder does not count).
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// Whether a regular file exists at Path, its name (not its folder) matched regardless
// of case.
bool FileExistsNoCase(const std::string& path);

}  // namespace installer
