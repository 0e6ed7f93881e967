/*
 * Stages a file on Windows under a random name beside the target, created with CREATE_NEW so an
 * existing name is never taken over. Write maps disk-full errors to ENOSPC and every other error
 * to EIO. Commit stamps the time through the open handle, closes it, clears the target's
 * attributes, moves the staged file over it and only then applies the read-only bit. Discard
 * closes and deletes whatever remains.
 */
#include <windows.h>

#include <cerrno>
#include <random>

#include "platform/paths.h"
#include "platform/staged_file.h"
#include "platform/system_error.h"

namespace platform {

namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Seconds since 1970 as the system's 100-nanosecond ticks since 1601.
FILETIME FileTimeFromUnix(std::time_t seconds) {
  // Example: 0 seconds gives 11644473600 × 10000000 ticks, which is split into the low and high
  // 32-bit halves that FILETIME stores.
  const uint64_t ticks = (uint64_t(seconds) + 11644473600ull) * 10000000ull;
  return FILETIME{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
}

}  // namespace

StagedFile::~StagedFile() { Discard(); }

bool StagedFile::Create(const std::string& target, std::string& why) {
  Discard();
  const std::filesystem::path folder = PathFromUtf8(target).parent_path();
  std::random_device device;
  std::mt19937 random(device() ^ GetCurrentProcessId());
  DWORD error = ERROR_FILE_EXISTS;
  // Only a name clash tries again, up to 100 times; any other error ends the loop and is reported.
  for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
    const std::filesystem::path temp = folder / (L".vesk-partial-" + std::to_wstring(random() % 1000000000u));
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<intptr_t>(file);
      tempPath_ = Utf8FromPath(temp);
      return true;
    }
    error = GetLastError();
  }
  why = SystemMessage(error);
  return false;
}

int StagedFile::Write(const uint8_t* data, size_t size) {
  while (size > 0) {
    // WriteFile takes a DWORD count, so the data goes in pieces of at most 2^30 bytes.
    const DWORD chunk = DWORD(size < (1u << 30) ? size : (1u << 30));
    DWORD written = 0;
    // A write that reports success but moves no bytes would loop forever, so it counts as a
    // failure too.
    if (!WriteFile(AsHandle(handle_), data, chunk, &written, nullptr) || written == 0) {
      const DWORD error = GetLastError();
      return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC : EIO;
    }
    data += written;
    size -= written;
  }
  return 0;
}

bool StagedFile::Commit(const std::string& target, uint32_t permissions, std::time_t modified, std::string& why) {
  if (modified != std::time_t(-1)) {
    const FILETIME when = FileTimeFromUnix(modified);
    SetFileTime(AsHandle(handle_), nullptr, &when, &when);
  }
  const bool closed = CloseHandle(AsHandle(handle_));
  handle_ = -1;
  if (!closed) {
    why = SystemMessage(GetLastError());
    return false;
  }
  const std::wstring temp = PathFromUtf8(tempPath_).wstring();
  const std::wstring final = PathFromUtf8(target).wstring();
  // A read-only file cannot be replaced; whether to overwrite it was asked already.
  SetFileAttributesW(final.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!MoveFileExW(temp.c_str(), final.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    why = SystemMessage(GetLastError());
    return false;
  }
  tempPath_.clear();
  // Only when the owner's write bit 0200 is clear (mode 0444, say) does the result become
  // read-only.
  if ((permissions & 0200) == 0) SetFileAttributesW(final.c_str(), FILE_ATTRIBUTE_READONLY);
  return true;
}

void StagedFile::Discard() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
  handle_ = -1;
  if (!tempPath_.empty()) DeleteFileW(PathFromUtf8(tempPath_).c_str());
  tempPath_.clear();
}

}  // namespace platform
