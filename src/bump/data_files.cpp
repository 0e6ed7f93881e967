#include "bump/data_files.h"

#include "platform/file_names.h"
#include "platform/paths.h"
#include "state/release_state.h"

std::string FindInFolder(const std::string& Folder, const std::string& Name) {
  if (Name.empty()) return Folder;
  return Folder + platform::FindEntryIgnoringCase(Folder, Name).value_or(Name);
}

std::string ResolveDataFile(const std::string& FileName) {
  // A full path (a file the user chose, C:\... on Windows) is used as it is.
  if (!FileName.empty() && (FileName.front() == '/' || platform::PathFromUtf8(FileName).is_absolute())) return FileName;
  return FindInFolder(AppDir, FileName);
}
