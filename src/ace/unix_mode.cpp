/*
 * Packs Unix permission bits into the upper half of the attribute word and turns them back into
 * the mode for an extracted file.
 */
#include "ace/unix_mode.h"

#include <sys/stat.h>

#include "ace/format.h"

namespace vesk::ace {

uint32_t AttributesWithUnixMode(uint32_t dosAttributes, uint32_t mode) {
  return (dosAttributes & 0xFFFFu) | ((mode & 0xFFFFu) << 16);
}

std::optional<mode_t> StoredUnixPermissions(uint8_t host, uint32_t attributes) {
  if (host != kHostUnix && host != kHostLinux) return std::nullopt;
  const mode_t stored = static_cast<mode_t>(attributes >> 16);
  const mode_t type = stored & S_IFMT;
  const bool folder = (attributes & kAttrDirectory) != 0;
  // Stored bits count only when their file type matches the folder attribute; the mask to 0777
  // drops setuid, setgid and sticky.
  if (type != (folder ? S_IFDIR : S_IFREG)) return std::nullopt;
  return stored & 0777;
}

// A stored 0100755 with umask 022 gives 0755, or 0555 with the read-only attribute.
mode_t ExtractedFileMode(uint8_t host, uint32_t attributes, mode_t umask) {
  mode_t mode = StoredUnixPermissions(host, attributes).value_or(0666) & ~umask;
  if (attributes & kAttrReadOnly) mode &= ~mode_t(0222);
  return mode;
}

}  // namespace vesk::ace
