// What the Win32 dialogs are given, worked out without them: the file-open dialog's filter
// entries and the check of a name typed into the folder browser's new-folder prompt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui::win32 {

// One entry of the file dialog's type list: the shown name and the patterns joined by ';'.
struct FilterEntry {
  std::u16string Name;
  std::u16string Patterns;
  bool operator==(const FilterEntry&) const = default;
};

// The framework's filter text ("Name|*.a;*.b|Other|*.*") as the dialog's entries; an
// empty filter gives none (the dialog then lists every file).
std::vector<FilterEntry> FilterEntriesFromFilter(const std::string& filter);

// A name typed into the new-folder prompt must name one new folder inside the folder the
// browser shows: no separators, drive or stream colons, "." or "..", nor characters that
// Windows refuses in a name or strips from its end (which would make another name).
bool SafeNewFolderName(std::string_view name);

}  // namespace ui::win32
