/*
 * Maps UTF-8 names to POSIX paths unchanged and finds the program's file, home and temporary root.
 */
#include "platform/paths.h"

#include <cstdlib>

namespace platform {

// POSIX paths are byte strings, so the UTF-8 bytes pass through as they are.
std::filesystem::path PathFromUtf8(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }

std::string Utf8FromPath(const std::filesystem::path& path) { return path.string(); }

std::string ExecutablePath() {
  std::error_code ec;
  // The link /proc/self/exe leads to the running program's file; any error gives an empty result.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

std::string UserFolder() {
  const char* home = std::getenv("HOME");
  // An unset or empty HOME falls back to "/".
  return home && *home ? home : "/";
}

std::string TempRoot() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::error_code ec;
  // TMPDIR is used only when it names an existing folder; otherwise /tmp.
  if (tmpdir != nullptr && *tmpdir != '\0' && std::filesystem::is_directory(tmpdir, ec)) return tmpdir;
  return "/tmp";
}

}  // namespace platform
