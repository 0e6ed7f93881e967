// A regular file opened for reading at any offset, by its UTF-8 name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class ReadableFile {
 public:
  ReadableFile() = default;
  ~ReadableFile();
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;

  // Missing: nothing has the name (nor does its folder exist). Failed: it cannot be
  // opened or is not a regular file (why says which). Opening never waits: a FIFO is
  // refused, not read. With Links::Refuse a symbolic link (on Windows any reparse
  // point) is refused too instead of followed, for a name that must still be the file
  // seen before.
  enum class Opened { Yes, Missing, Failed };
  enum class Links { Follow, Refuse };
  Opened Open(const std::string& path, std::string& why, Links links = Links::Follow);

  uint64_t size() const { return size_; }

  // Reads up to size bytes at offset into buffer; done is fewer only at the end of the
  // file. False with the system's reason on a read error.
  bool ReadAt(uint64_t offset, uint8_t* buffer, size_t size, size_t& done, std::string& why);

 private:
  void Close();

  intptr_t handle_ = -1;  // a descriptor (POSIX) or a HANDLE (Windows)
  uint64_t size_ = 0;
};

}  // namespace platform
