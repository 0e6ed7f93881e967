#pragma once

// Archive volumes created and registered for the termination-signal cleanup in
// one step (ace/partial_files.h): termination signals wait meanwhile, so none can
// fall between creating the file and registering it.

#include <cstdio>
#include <string>

namespace vesk::ace {

// A new file on a unique name made from `pathTemplate` (XXXXXX followed by
// `suffixLength` more characters, replaced in place), open for reading and writing and
// registered. Null with `why` set when it cannot be made.
std::FILE* CreateRegisteredTempFile(std::string& pathTemplate, int suffixLength, std::string& why);

// A file that must not exist yet, created and registered in the same way.
std::FILE* CreateRegisteredFile(const std::string& path, std::string& why);

}  // namespace vesk::ace
