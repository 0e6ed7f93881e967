// Names inside a release as its configuration and archives give them. Release folders
// come from a system whose file names ignore letter case, so every name the engine
// looks for is matched without regard to case (platform/file_names.h).
#pragma once

#include <string>

namespace installer {

// The separator of the paths the engine joins; every system takes it.
inline constexpr char kPathSeparator = '/';

// Folder + a relative path whose parts are matched regardless of case where an entry of
// that name exists, and kept as given from the first part that does not exist (so a
// caller reporting "not found" shows the name it looked for). Backslashes in the
// relative path separate folders.
std::string ResolvePathNoCase(const std::string& folder, const std::string& relative);

// The text with every backslash turned into kPathSeparator.
std::string WithNativeSeparators(std::string path);

}  // namespace installer
