/*
 * Describes one path on POSIX from stat or lstat, chosen by whether links are followed. The
 * st_mode bits decide the kind, and for other files also the special kind. Device and inode make
 * the identity.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/path_details.h"

namespace platform {

namespace {

FileKind KindOfMode(mode_t mode) {
  // Tested before the others; only lstat can return a link's own mode.
  if (S_ISLNK(mode)) return FileKind::Link;
  if (S_ISDIR(mode)) return FileKind::Directory;
  if (S_ISREG(mode)) return FileKind::File;
  return FileKind::Other;
}

SpecialKind SpecialKindOfMode(mode_t mode) {
  if (S_ISFIFO(mode)) return SpecialKind::Fifo;
  if (S_ISSOCK(mode)) return SpecialKind::Socket;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return SpecialKind::Device;
  return SpecialKind::Unknown;
}

}  // namespace

Described DescribePath(const std::string& path, Links links, PathDetails& details, std::string& why) {
  // Resets details first, so a failed call leaves every field at its default.
  details = PathDetails{};
  struct stat info {};
  const int result = links == Links::Follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (result != 0) {
    why = std::strerror(errno);
    // ENOTDIR means some part of the path is a file rather than a folder, so nothing can have the
    // name.
    return errno == ENOENT || errno == ENOTDIR ? Described::Missing : Described::Failed;
  }
  details.kind = KindOfMode(info.st_mode);
  if (details.kind == FileKind::Other) details.special = SpecialKindOfMode(info.st_mode);
  details.size = details.kind == FileKind::File ? uint64_t(info.st_size) : 0;
  details.modified = int64_t(info.st_mtime);
  // Only the owner's write bit counts; group and other bits are ignored.
  details.readOnly = (info.st_mode & S_IWUSR) == 0;
  details.mode = uint32_t(info.st_mode);
  details.identity = {uint64_t(info.st_dev), uint64_t(info.st_ino)};
  return Described::Yes;
}

bool CanRead(const std::string& path, std::string& why) {
  if (::access(path.c_str(), R_OK) == 0) return true;
  why = std::strerror(errno);
  return false;
}

}  // namespace platform
