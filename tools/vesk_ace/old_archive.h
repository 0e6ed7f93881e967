#pragma once

// The archive that `a` adds to: what it holds, and its entries carried over
// into the new archive.

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ace/extract.h"
#include "ace/writer/archive_writer.h"
#include "platform/path_details.h"

namespace vesk::ace_tool {

struct OldArchive {
  ace::ArchiveListing listing;
  std::vector<std::string> volumes;                      // paths, the first volume first
  std::vector<platform::FileIdentity> files;             // the files they hold, links followed
  std::vector<platform::FileIdentity> volumeNames;       // what has their names (a link itself)
  std::optional<platform::FilePermissions> permissions;  // the first volume's
};

// Reads the archive at `path` if there is one. nullopt and no error when
// nothing exists there; an error when something exists that is not a
// readable archive, or an archive whose listing is incomplete or damaged (a
// volume missing, a header broken), or a later volume of a set: none of them
// may be replaced by a new one.
std::optional<OldArchive> LoadOldArchive(const std::string& path, std::string& error);

// Entry names compared the way stored names are: '\' separators.
std::string StoredForm(std::string name);

struct CarryOverResult {
  std::vector<std::string> kept;          // stored names carried over
  std::set<std::string> copiedEncrypted;  // copied packed, still encrypted
  std::vector<std::string> warnings;
};

// Puts the old entries whose names are not in `replaced` into `writer`, in
// their order. A non-solid target gets them copied packed; a solid one gets
// them decoded (with `password`) and compressed again. False with `error`
// when the old archive cannot be read through (the new one is then abandoned).
bool CarryOverOldEntries(const OldArchive& old, const std::set<std::string>& replaced, bool solidTarget,
                         const std::optional<std::string>& password, ace::ArchiveWriter& writer,
                         CarryOverResult& result, std::string& error);

}  // namespace vesk::ace_tool
