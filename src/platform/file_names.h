// Names looked up in folders whose files were named on a system that ignores letter
// case: a release's files and volumes, the data files, an archive's volumes. Every name
// is UTF-8; folders are read through PathFromUtf8, so names beyond ASCII are found on
// every system, Windows included.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Whether two names are the same regardless of letter case. The letters folded are
// those of ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic, one to one, as a file
// system that ignores case folds them; every other character (and any byte that is not
// UTF-8) must be equal.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);
// The name with its letters folded that way (as long as the name), for keys of names
// compared regardless of case.
std::string FoldedName(std::string_view name);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix);

// The names of the folder's entries (files, folders, anything else), in the order the
// system lists them; empty when it cannot be read. An empty folder is the current one.
std::vector<std::string> FolderEntries(const std::string& folder);

// The stored name of the folder's entry that is `name` regardless of case: `name` itself
// when an entry has exactly that name, else the first in byte order of those that differ
// from it in case only (so the choice does not depend on the listing's order). Nothing
// when no entry matches.
std::optional<std::string> FindEntryIgnoringCase(const std::string& folder, const std::string& name);

// The plain way to the same answer, by reading the whole folder (FindEntryIgnoringCase
// asks the system for the exact name first); tests hold the two equal.
std::optional<std::string> FindEntryByListing(const std::string& folder, const std::string& name);

// The same for the last part of a path: the path with that part replaced by the stored
// name (the folder part stays as given), or nothing.
std::optional<std::string> FindPathIgnoringCase(const std::string& path);

// The folder with one separator at its end (an empty folder stays empty). A folder that
// ends in any separator of the system keeps it; otherwise '/' is added, which every
// system takes, so that a joined name reads the same on all of them.
std::string WithTrailingSeparator(const std::string& folder);
// Folder + name with one separator between them.
std::string JoinPath(const std::string& folder, const std::string& name);

// Whether the path names a regular file / a folder (a link counts as what it leads to).
bool IsFile(const std::string& path);
bool IsFolder(const std::string& path);

}  // namespace platform
