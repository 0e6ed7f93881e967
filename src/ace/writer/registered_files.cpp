#include "ace/writer/registered_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "ace/partial_files.h"

namespace vesk::ace {

int CreateRegisteredTempFile(std::string& pathTemplate, int suffixLength) {
  const TerminationSignalsHeld held;
  const int fd = mkstemps(pathTemplate.data(), suffixLength);
  if (fd >= 0) RegisterPartialPath(pathTemplate);
  return fd;
}

int CreateRegisteredFile(const std::string& path, mode_t mode) {
  const TerminationSignalsHeld held;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd >= 0) RegisterPartialPath(path);
  return fd;
}

}  // namespace vesk::ace
