/*
 * Opens volume files through the platform layer and registers a path for termination cleanup only
 * when the file was made, all under a TerminationSignalsHeld guard.
 */
#include "ace/writer/registered_files.h"

#include "ace/partial_files.h"
#include "platform/writable_file.h"

namespace vesk::ace {

std::FILE* CreateRegisteredTempFile(std::string& pathTemplate, int suffixLength, std::string& why) {
  const TerminationSignalsHeld held;
  std::FILE* file = platform::CreateUniqueFile(pathTemplate, suffixLength, why);
  // The platform call has written the chosen unique name into pathTemplate, so the path registered
  // here is the name actually created.
  if (file) RegisterPartialPath(pathTemplate);
  return file;
}

std::FILE* CreateRegisteredFile(const std::string& path, std::string& why) {
  const TerminationSignalsHeld held;
  std::FILE* file = platform::CreateNewFile(path, why);
  if (file) RegisterPartialPath(path);
  return file;
}

}  // namespace vesk::ace
