/*
 * Opens and reads a regular file on POSIX. Open takes the descriptor, checks it is a regular file
 * and records its size. ReadAt reads with pread at the given offset.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/readable_file.h"

namespace platform {

ReadableFile::~ReadableFile() { Close(); }

void ReadableFile::Close() {
  if (handle_ >= 0) ::close(int(handle_));
  handle_ = -1;
  size_ = 0;
}

ReadableFile::Opened ReadableFile::Open(const std::string& path, std::string& why, Links links) {
  // Any earlier file is closed first, so a failed Open leaves the object closed with size 0.
  Close();
  // O_NONBLOCK: a FIFO would otherwise wait for a writer for ever.
  const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow);
  if (fd < 0) {
    // Missing returns without setting why.
    if (errno == ENOENT || errno == ENOTDIR) return Opened::Missing;
    why = std::strerror(errno);
    return Opened::Failed;
  }
  struct stat st {};
  // fstat checks the file actually opened, not whatever the name leads to later.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = "not a regular file";
    return Opened::Failed;
  }
  handle_ = fd;
  size_ = uint64_t(st.st_size);
  return Opened::Yes;
}

bool ReadableFile::ReadAt(uint64_t offset, uint8_t* buffer, size_t size, size_t& done, std::string& why) {
  done = 0;
  while (done < size) {
    // pread does not move the descriptor's file offset; the loop retries on EINTR and stops early
    // only at end of file, when n is 0.
    const ssize_t n = ::pread(int(handle_), buffer + done, size - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      why = std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return true;
}

}  // namespace platform
