#include "platform/file_names.h"

#include <filesystem>
#include <system_error>

#include "platform/file_system.h"
#include "platform/paths.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The lower-case letter of an upper-case one among the two-byte UTF-8 characters
// (U+0080 to U+07FF); any other character maps to itself. Each letter folded here keeps
// its two bytes, so a folded name is as long as the name, byte for byte.
char32_t LowerTwoByteLetter(char32_t c) {
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // Latin-1, not '×'
  // Latin Extended-A pairs; not 'İ', whose small letter is the ASCII 'i'.
  if ((c >= 0x100 && c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177)) return c | 1;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
  if (c == 0x178) return 0xFF;                                  // 'Ÿ'
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;  // Greek
  if (c == 0x3C2) return 0x3C3;                                 // final sigma
  if (c == 0x386) return 0x3AC;                                 // 'Ά'
  if (c >= 0x388 && c <= 0x38A) return c + 0x25;                // 'Έ' 'Ή' 'Ί'
  if (c == 0x38C) return 0x3CC;                                 // 'Ό'
  if (c == 0x38E || c == 0x38F) return c + 0x3F;                // 'Ύ' 'Ώ'
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;                // Cyrillic 'Ѐ'..'Џ'
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;                // Cyrillic 'А'..'Я'
  return c;
}

}  // namespace

std::string FoldedName(std::string_view name) {
  std::string out(name);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<unsigned char>(out[i]);
    if (byte >= 'A' && byte <= 'Z') {
      out[i] = char(byte - 'A' + 'a');
    } else if ((byte & 0xE0) == 0xC0 && i + 1 < out.size() && (static_cast<unsigned char>(out[i + 1]) & 0xC0) == 0x80) {
      const char32_t c = char32_t(byte & 0x1F) << 6 | char32_t(static_cast<unsigned char>(out[i + 1]) & 0x3F);
      const char32_t lower = LowerTwoByteLetter(c);
      out[i] = char(0xC0 | (lower >> 6));
      out[i + 1] = char(0x80 | (lower & 0x3F));
      ++i;
    }
  }
  return out;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a == b || FoldedName(a) == FoldedName(b));
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameNameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && SameNameIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : PathFromUtf8(folder), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) names.push_back(Utf8FromPath(it->path().filename()));
  return names;
}

std::optional<std::string> FindEntryIgnoringCase(const std::string& folder, const std::string& name) {
  if (auto stored = StoredName(folder, name)) return stored;
  return FindEntryByListing(folder, name);
}

std::optional<std::string> FindEntryByListing(const std::string& folder, const std::string& name) {
  if (name.empty()) return std::nullopt;
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : PathFromUtf8(folder), ec);
  // A folder that may be passed through but not listed: only the exact name is found.
  if (ec) return StoredName(folder, name);
  const std::string wanted = FoldedName(name);
  std::optional<std::string> found;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string entry = Utf8FromPath(it->path().filename());
    if (entry == name) return entry;
    if (entry.size() == name.size() && FoldedName(entry) == wanted && (!found || entry < *found))
      found = std::move(entry);
  }
  return found;
}

std::optional<std::string> FindPathIgnoringCase(const std::string& path) {
  const size_t slash = path.find_last_of(kSeparators);
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const auto entry = FindEntryIgnoringCase(folder, path.substr(folder.size()));
  if (!entry) return std::nullopt;
  return folder + *entry;
}

std::string WithTrailingSeparator(const std::string& folder) {
  if (folder.empty() || std::string_view(kSeparators).find(folder.back()) != std::string_view::npos) return folder;
  return folder + '/';
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return WithTrailingSeparator(folder) + name;
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(PathFromUtf8(path), ec);
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(PathFromUtf8(path), ec);
}

}  // namespace platform
