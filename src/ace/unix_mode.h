#pragma once

// Unix permission bits in ACE attributes. The format has one 32-bit attribute
// word per entry whose low bits are DOS attributes; archives made on a Unix
// host (main header HOST 3) carry the file's st_mode in the upper 16 bits, as
// other archive formats with DOS attribute words do. Readers that mask the
// word to its DOS bits, as they must for old archives with junk up there,
// never see them.

#include <sys/types.h>
#include <cstdint>
#include <optional>

namespace vesk::ace {

inline constexpr uint8_t kHostUnix = 3;
inline constexpr uint8_t kHostLinux = 12;

// `dosAttributes` with `mode` (type and permission bits) in the upper half.
uint32_t AttributesWithUnixMode(uint32_t dosAttributes, uint32_t mode);

// The permission bits (0777 at most) stored for an entry, if the archive's host
// stores them and the upper half holds a plausible regular-file or folder mode.
std::optional<mode_t> StoredUnixPermissions(uint8_t host, uint32_t attributes);

// Mode for an extracted file: the stored permissions, else rw for everyone;
// then the umask; the read-only attribute takes the write bits away. Set-id
// and sticky bits are never restored from an archive.
mode_t ExtractedFileMode(uint8_t host, uint32_t attributes, mode_t umask);

}  // namespace vesk::ace
