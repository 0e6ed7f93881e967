#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file_system.h"
#include "platform/writable_file.h"

namespace platform {

namespace {

// Hands a new descriptor to a stream; on failure the descriptor is closed and the file
// removed, so no empty file is left behind under the name.
std::FILE* StreamOnNewFile(int fd, const std::string& path, std::string& why) {
  if (fd < 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "w+b");
  if (!file) {
    why = std::strerror(errno);
    ::close(fd);
    ::unlink(path.c_str());
  }
  return file;
}

}  // namespace

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::FILE* CreateNewFile(const std::string& path, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  return StreamOnNewFile(fd, path, why);
}

std::FILE* CreateUniqueFile(std::string& pathTemplate, int suffixLength, std::string& why) {
  const int fd = ::mkstemps(pathTemplate.data(), suffixLength);
  // mkstemps makes the file private; it gets what any new file would.
  if (fd >= 0) ::fchmod(fd, 0666 & ~FileCreationMask());
  return StreamOnNewFile(fd, pathTemplate, why);
}

bool SeekTo(std::FILE* file, uint64_t offset) { return ::fseeko(file, off_t(offset), SEEK_SET) == 0; }

bool TruncateTo(std::FILE* file, uint64_t size) { return ::ftruncate(::fileno(file), off_t(size)) == 0; }

std::optional<FilePermissions> PermissionsOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FilePermissions{uint32_t(st.st_mode & 07777), uint32_t(st.st_gid)};
}

bool ApplyPermissions(const std::string& path, const FilePermissions& permissions, std::string& why) {
  // The group first: a change of group may clear the set-group-ID bit the mode gives.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && st.st_gid != gid_t(permissions.group)) {
    [[maybe_unused]] const int ignored = ::chown(path.c_str(), uid_t(-1), gid_t(permissions.group));
  }
  if (::chmod(path.c_str(), mode_t(permissions.mode & 07777)) == 0) return true;
  why = std::strerror(errno);
  return false;
}

bool MoveReplacing(const std::string& from, const std::string& to, std::string& why) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  why = std::strerror(errno);
  return false;
}

}  // namespace platform
