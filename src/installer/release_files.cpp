/*
 * Joins a folder and a relative path, matching each existing part regardless of case and appending
 * the remainder unchanged from the first part that is not found.
 */
#include "installer/release_files.h"

#include <algorithm>

#include "platform/file_names.h"

namespace installer {

std::string ResolvePathNoCase(const std::string& folder, const std::string& relative) {
  const std::string path = WithNativeSeparators(relative);
  std::string resolved = folder;
  size_t start = 0;
  // The loop runs while start <= size so that a last part ending at size is processed. Empty parts
  // from leading, doubled or trailing separators are skipped.
  while (start <= path.size()) {
    const size_t end = std::min(path.find(kPathSeparator, start), path.size());
    const std::string part = path.substr(start, end - start);
    if (!part.empty()) {
      const auto entry = platform::FindEntryIgnoringCase(resolved, part);
      if (!entry) return platform::JoinPath(resolved, path.substr(start));
      resolved = platform::JoinPath(resolved, *entry);
    }
    start = end + 1;
  }
  return resolved;
}

std::string WithNativeSeparators(std::string path) {
  std::replace(path.begin(), path.end(), '\\', kPathSeparator);
  return path;
}

}  // namespace installer
