/*
 * Answers what a path is, and makes, renames and removes folders and files with POSIX calls,
 * giving errno's text through why when a step fails.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file_system.h"
#include "platform/paths.h"

namespace platform {

FileKind KindOf(const std::string& path) {
  struct stat st {};
  // lstat, not stat, so that a link is reported as Link rather than as what it leads to.
  if (::lstat(path.c_str(), &st) != 0) return FileKind::Missing;
  if (S_ISLNK(st.st_mode)) return FileKind::Link;
  if (S_ISDIR(st.st_mode)) return FileKind::Directory;
  if (S_ISREG(st.st_mode)) return FileKind::File;
  return FileKind::Other;
}

std::optional<std::string> StoredName(const std::string& folder, const std::string& name) {
  // A '/' is added only when the folder lacks one; an empty folder makes the path the bare name,
  // relative to the current folder.
  const std::string path = folder.empty() || folder.back() == '/' ? folder + name : folder + '/' + name;
  struct stat st {};
  if (name.empty() || ::lstat(path.c_str(), &st) != 0) return std::nullopt;
  // POSIX names are case-sensitive, so an entry that is found has exactly the spelling asked for.
  return name;
}

MakeFolderResult MakeFolder(const std::string& path, std::string& why) {
  // The umask reduces the 0777 permissions.
  if (::mkdir(path.c_str(), 0777) == 0) return MakeFolderResult::Made;
  if (errno == EEXIST) return MakeFolderResult::NameTaken;
  why = std::strerror(errno);
  return MakeFolderResult::Failed;
}

bool MoveFolder(const std::string& from, const std::string& to, std::string& why) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  why = std::strerror(errno);
  return false;
}

void RemoveFile(const char* path) noexcept { ::unlink(path); }

void RemoveEmptyFolder(const char* path) noexcept { ::rmdir(path); }

uint32_t FileCreationMask() {
  // Reading the umask means setting it; put it straight back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return uint32_t(mask);
}

bool RemoveTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(PathFromUtf8(path), ec);
  return !ec;
}

}  // namespace platform
