#include "installer/release_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace installer {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(char a, char b) { return LowerAscii(a) == LowerAscii(b); }

}  // namespace

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameNoCase);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), SameNoCase);
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()), SameNoCase);
}

std::string WithTrailingSeparator(const std::string& folder) {
  if (folder.empty() || folder.back() == kPathSeparator) return folder;
  return folder + kPathSeparator;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return WithTrailingSeparator(folder) + name;
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) names.push_back(it->path().filename().string());
  return names;
}

std::optional<std::string> FindEntryNoCase(const std::string& folder, const std::string& name) {
  std::optional<std::string> found;
  for (const std::string& entry : ListFolder(folder)) {
    if (entry == name) return entry;
    if (!found && EqualsNoCase(entry, name)) found = entry;
  }
  return found;
}

std::optional<std::string> FindPathNoCase(const std::string& folder, const std::string& name) {
  if (auto entry = FindEntryNoCase(folder, name)) return JoinPath(folder, *entry);
  return std::nullopt;
}

std::string ResolvePathNoCase(const std::string& folder, const std::string& relative) {
  const std::string path = WithNativeSeparators(relative);
  std::string resolved = folder;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find(kPathSeparator, start), path.size());
    const std::string part = path.substr(start, end - start);
    if (!part.empty()) {
      const auto entry = FindEntryNoCase(resolved, part);
      if (!entry) return JoinPath(resolved, path.substr(start));
      resolved = JoinPath(resolved, *entry);
    }
    start = end + 1;
  }
  return resolved;
}

std::string WithNativeSeparators(std::string path) {
  std::replace(path.begin(), path.end(), '\\', kPathSeparator);
  return path;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

bool FolderExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

bool FileExistsNoCase(const std::string& path) {
  if (FileExists(path)) return true;
  const fs::path p(path);
  const std::string name = p.filename().string();
  if (name.empty()) return false;
  const auto found = FindPathNoCase(p.parent_path().string(), name);
  return found && FileExists(*found);
}

}  // namespace installer
