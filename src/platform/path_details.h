// Everything a walk over files needs to know about one name (UTF-8): what it is, its
// size and modification time, its permissions and an identity that tells whether two
// names lead to the same file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace platform {

// Equal for two names of the same file (hard links, a second path, the file a link
// leads to): device and inode on POSIX, volume serial number and file index on Windows.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What a name of FileKind::Other is, for the message that says why it is left out.
enum class SpecialKind { None, Fifo, Socket, Device, Unknown };

struct PathDetails {
  FileKind kind = FileKind::Missing;
  SpecialKind special = SpecialKind::None;
  uint64_t size = 0;      // files only; 0 for everything else
  int64_t modified = 0;   // seconds since 1970-01-01 UTC, rounded down
  bool readOnly = false;  // the owner may not write it
  // The POSIX st_mode (type and permission bits); on Windows, which has none, the mode
  // a POSIX system would give such a file: 0755 folders, 0644 files, no write bits when
  // read-only.
  uint32_t mode = 0;
  FileIdentity identity;
};

// Links::Follow describes what a symbolic link leads to; Links::Describe the link
// itself (kind Link; on Windows any reparse point, as KindOf counts them). Missing:
// nothing has the name (or a followed link leads nowhere). Failed: the name cannot be
// asked about; why holds the system's reason.
enum class Links { Follow, Describe };
enum class Described { Yes, Missing, Failed };
Described DescribePath(const std::string& path, Links links, PathDetails& details, std::string& why);

// Whether this process may open the file for reading; why says the system's reason when not.
bool CanRead(const std::string& path, std::string& why);

// Whether the system keeps POSIX modes on its files (false on Windows).
constexpr bool kHasUnixModes =
#ifdef _WIN32
    false;
#else
    true;
#endif

}  // namespace platform
