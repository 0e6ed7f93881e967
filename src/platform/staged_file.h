// A file written under a temporary name in its target's folder. It takes its real name
// only once complete (Commit) and vanishes when dropped before (Discard, destructor),
// so a failed or interrupted write never leaves half a file under the real name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Creates a new, unused temporary name beside target; false with the reason.
  bool Create(const std::string& target, std::string& why);
  const std::string& tempPath() const { return tempPath_; }

  // 0, or an errno value when the data could not be written (ENOSPC for a full disk on
  // every system).
  int Write(const uint8_t* data, size_t size);

  // Gives the file its permission bits (on Windows only the owner's write bit counts:
  // without it the file is read-only) and, unless modified is -1, its modification time
  // (seconds since 1970), then moves it over target. On failure the temporary file
  // stays until Discard.
  bool Commit(const std::string& target, uint32_t permissions, std::time_t modified, std::string& why);

  void Discard();

 private:
  intptr_t handle_ = -1;  // a descriptor (POSIX) or a HANDLE (Windows)
  std::string tempPath_;
};

}  // namespace platform
