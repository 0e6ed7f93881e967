/*
 * Turns the framework's filter text into the file dialog's type-list entries and checks a name
 * typed for a new folder, without any dialog in the loop.
 */
#include "ui/win32/dialog_text.h"

#include "ui/dialogs.h"
#include "ui/win32/wide_text.h"

namespace ui::win32 {

std::vector<FilterEntry> FilterEntriesFromFilter(const std::string& filter) {
  std::vector<FilterEntry> entries;
  for (const FileFilter& f : ParseFilter(filter)) {
    std::string joined;
    for (const std::string& p : f.Patterns) {
      if (!joined.empty()) joined += ';';
      joined += p;
    }
    // A filter entry with no patterns still appears, matching every file through "*".
    entries.push_back(FilterEntry{Utf16FromUtf8(f.Name), Utf16FromUtf8(joined.empty() ? "*" : joined)});
  }
  return entries;
}

bool SafeNewFolderName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Control characters below 0x20 are refused.
    if (byte < 0x20) return false;
    switch (c) {
      case '<':
      case '>':
      case ':':
      case '"':
      case '/':
      case '\\':
      case '|':
      case '?':
      case '*': return false;
      default: break;
    }
  }
  // Windows strips a trailing space or dot, so "docs." would create "docs" instead.
  return name.back() != ' ' && name.back() != '.';
}

}  // namespace ui::win32
