/*
 * Stages a file under a mkstemp name in the target's own folder, so the final rename never crosses
 * file systems. Create comes first, Write appends through the descriptor, and Commit sets the mode
 * and time, closes and renames. Discard, which the destructor also runs, closes and unlinks
 * whatever is still staged.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/staged_file.h"

namespace platform {

StagedFile::~StagedFile() { Discard(); }

bool StagedFile::Create(const std::string& target, std::string& why) {
  Discard();
  const size_t slash = target.find_last_of('/');
  // A target without a slash, such as "out.zip", is staged in ".".
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash);
  tempPath_ = dir + "/.vesk-partial-XXXXXX";
  const int fd = ::mkstemp(tempPath_.data());
  if (fd < 0) {
    why = std::strerror(errno);
    tempPath_.clear();
    return false;
  }
  handle_ = fd;
  return true;
}

int StagedFile::Write(const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(int(handle_), data, size);
    if (n < 0) {
      // A write cut short by a signal is retried rather than reported.
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= size_t(n);
  }
  return 0;
}

bool StagedFile::Commit(const std::string& target, uint32_t permissions, std::time_t modified, std::string& why) {
  ::fchmod(int(handle_), mode_t(permissions & 07777));
  if (modified != std::time_t(-1)) {
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    ::futimens(int(handle_), times);
  }
  const int closed = ::close(int(handle_));
  // Cleared before the result is checked, so Discard never closes the descriptor a second time.
  handle_ = -1;
  if (closed != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (std::rename(tempPath_.c_str(), target.c_str()) != 0) {
    why = std::strerror(errno);
    return false;
  }
  tempPath_.clear();
  return true;
}

void StagedFile::Discard() {
  if (handle_ >= 0) ::close(int(handle_));
  handle_ = -1;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
}

}  // namespace platform
