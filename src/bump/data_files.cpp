#include "bump/data_files.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/paths.h"
#include "state/release_state.h"

namespace {

namespace fs = std::filesystem;

bool SameNameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::string FindInFolder(const std::string& Folder, const std::string& Name) {
  std::string exact = Folder + Name;
  std::error_code ec;
  if (Name.empty() || fs::exists(exact, ec)) return exact;
  const fs::path dir = Folder.empty() ? fs::path(".") : fs::path(Folder);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (SameNameNoCase(it->path().filename().string(), Name)) return Folder + it->path().filename().string();
  return exact;
}

std::string ResolveDataFile(const std::string& FileName) {
  // A full path (a file the user chose, C:\... on Windows) is used as it is.
  if (!FileName.empty() && (FileName.front() == '/' || platform::PathFromUtf8(FileName).is_absolute())) return FileName;
  return FindInFolder(AppDir, FileName);
}
