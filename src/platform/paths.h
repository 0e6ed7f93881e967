// Names are UTF-8 inside the program; these turn them into the system's paths and back.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// The running program's file, UTF-8; empty when the system does not say.
std::string ExecutablePath();

// The user's own folder (home on POSIX, the profile folder on Windows), UTF-8.
std::string UserFolder();

// Where temporary folders go: TMPDIR (POSIX) or the user's temporary folder (Windows).
std::string TempRoot();

// The separator of the system's paths, and every character that separates them
// (Windows takes '/' as well), for find_last_of.
constexpr char kSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif
constexpr const char* kSeparators =
#ifdef _WIN32
    "\\/";
#else
    "/";
#endif

}  // namespace platform
