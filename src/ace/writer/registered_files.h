#pragma once

// Archive volumes created and registered for the termination-signal cleanup in
// one step (ace/partial_files.h): termination signals wait meanwhile, so none can
// fall between creating the file and registering it.

#include <sys/types.h>

#include <string>

namespace vesk::ace {

// mkstemps() on `pathTemplate` (XXXXXX followed by `suffixLength` more
// characters) with the result registered. Returns the descriptor or -1 (errno set).
int CreateRegisteredTempFile(std::string& pathTemplate, int suffixLength = 0);

// open(path, O_RDWR | O_CREAT | O_EXCL) registered in the same way.
int CreateRegisteredFile(const std::string& path, mode_t mode);

}  // namespace vesk::ace
