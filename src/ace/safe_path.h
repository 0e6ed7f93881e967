#pragma once

// Turning stored entry names into paths under the destination folder. Entry
// names are outside input: anything that could lead out of the destination
// is refused rather than repaired, so nothing is ever written elsewhere.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::ace {

// Splits a stored name on '\' and '/', drops empty and "." components, and
// refuses absolute paths (leading separator, which covers UNC and device
// namespaces), drive letters and stream names (any ':'), ".." components,
// control characters and reserved device names (CON, NUL, COM1, ...).
// Returns false with a reason when the name is refused.
bool SanitizeEntryName(std::string_view stored, std::vector<std::string>& parts, std::string& why);

// Stored names are in the creating system's OEM code page (850 here). A name
// that already is valid UTF-8 (as modern writers store it) is kept; anything
// else is read as code page 850 and converted to UTF-8.
std::string OemNameToUtf8(std::string_view stored);

// The name an entry is shown and created under. A Unix host stores file names as
// the bytes its system gave them; where this system names files by bytes too, such
// a name is kept as it is, so one that is not UTF-8 comes back unchanged. Names
// from other hosts are read as OemNameToUtf8 reads them.
std::string EntryNameFromStored(std::string_view stored, uint8_t host);

// The stored name as messages show it: '/' between its folders, whatever the
// separator the archive used.
std::string NameWithSlashes(std::string_view stored);

// Joins `parts` under `destination`, creating missing parent folders when
// `createParents` is set. Refuses a parent that is a symbolic link or not a
// folder. On success `path` is the full target path. Folders it makes are
// added to `made` (outermost first) when given.
enum class ResolveResult { Ok, Refused, BlockedByFile, CannotCreate };
ResolveResult ResolveUnder(const std::string& destination, const std::vector<std::string>& parts, bool createParents,
                           std::string& path, std::string& why, std::vector<std::string>* made = nullptr);

}  // namespace vesk::ace
