/*
 * Replaces a file's contents through a temporary file that is renamed over it, and makes uniquely
 * named folders. The temporary name is the target plus a suffix in the same folder, so the rename
 * replaces the old name in one step. MakeUniqueFolder first makes a private folder, then widens
 * its rights to what the umask allows.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

namespace {

mode_t CurrentUmask() {
  // umask can only be read by setting it, so it is set to 0 and put straight back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

bool WriteAll(int fd, std::string_view contents) {
  for (size_t done = 0; done < contents.size();) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so the loop cannot spin for ever.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view contents) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  struct stat old {};
  // mkstemp creates the file for its owner only; it gets the old file's permission bits, or 0644
  // less the umask for a new file (umask 027 gives 0640).
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  else ::fchmod(fd, 0644 & ~CurrentUmask());
  bool ok = WriteAll(fd, contents);
  // close comes first in the expression so the descriptor is closed even after a failed write, and
  // a failed close also fails the call.
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

std::string MakePrivateFolder(const std::string& parent, const std::string& prefix) {
  std::string pattern = parent;
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern += prefix + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp picks an unused random name and creates the folder for this user only.
  if (::mkdtemp(buffer.data()) == nullptr) return {};
  return std::string(buffer.data());
}

std::string MakeUniqueFolder(const std::string& parent, const std::string& prefix, std::string& why) {
  const std::string folder = MakePrivateFolder(parent, prefix);
  if (folder.empty()) {
    why = std::strerror(errno);
    return {};
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(folder.c_str(), 0777 & ~mask);
  return folder;
}

}  // namespace platform
