/*
 * Opens files as C streams on Windows by turning UTF-8 names into wide paths. New files are made
 * with CreateFileW and CREATE_NEW, and the handle is then wrapped in a CRT descriptor and a
 * stream; when wrapping fails, the handle or descriptor is closed and the file deleted. Unique
 * names fill the six X with random letters and digits and retry on clashes. Permission queries do
 * nothing here.
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <random>

#include "platform/paths.h"
#include "platform/system_error.h"
#include "platform/writable_file.h"

namespace platform {

namespace {

// CREATE_NEW fails when the name exists, which the unique names rely on.
HANDLE CreateNewHandle(const std::wstring& path) {
  // Other processes may read the file while it is open, but may not write or delete it.
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::FILE* StreamOnHandle(HANDLE handle, const std::wstring& path, std::string& why) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    DeleteFileW(path.c_str());
    why = "cannot open a stream on the file";
    return nullptr;
  }
  // Once _open_osfhandle succeeds the descriptor owns the handle, so cleanup closes the descriptor
  // instead of the handle.
  std::FILE* file = _fdopen(fd, "w+b");
  if (!file) {
    _close(fd);
    DeleteFileW(path.c_str());
    why = "cannot open a stream on the file";
  }
  return file;
}

}  // namespace

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(PathFromUtf8(path).c_str(), PathFromUtf8(mode).c_str());
}

std::FILE* CreateNewFile(const std::string& path, std::string& why) {
  const std::wstring wide = PathFromUtf8(path).wstring();
  const HANDLE handle = CreateNewHandle(wide);
  if (handle == INVALID_HANDLE_VALUE) {
    why = SystemMessage(GetLastError());
    return nullptr;
  }
  return StreamOnHandle(handle, wide, why);
}

std::FILE* CreateUniqueFile(std::string& pathTemplate, int suffixLength, std::string& why) {
  const size_t end = pathTemplate.size() - size_t(suffixLength);
  // Example: "a-XXXXXX.zip" with suffixLength 4 gives end 8, and the six characters before that
  // position must be "XXXXXX".
  if (suffixLength < 0 || end < 6 || pathTemplate.compare(end - 6, 6, "XXXXXX") != 0) {
    why = "the name has no XXXXXX to replace";
    return nullptr;
  }
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::mt19937 random(device() ^ GetCurrentProcessId());
  DWORD error = ERROR_FILE_EXISTS;
  // A clash can come back as either code, so both retry; after 100 tries the last error is
  // reported.
  for (int attempt = 0; attempt < 100 && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS); ++attempt) {
    // Each try replaces all six characters, drawing from the 36 letters and digits.
    for (size_t i = end - 6; i < end; ++i) pathTemplate[i] = kLetters[random() % (sizeof kLetters - 1)];
    const std::wstring wide = PathFromUtf8(pathTemplate).wstring();
    const HANDLE handle = CreateNewHandle(wide);
    if (handle != INVALID_HANDLE_VALUE) return StreamOnHandle(handle, wide, why);
    error = GetLastError();
  }
  why = SystemMessage(error);
  return nullptr;
}

bool SeekTo(std::FILE* file, uint64_t offset) { return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0; }

bool TruncateTo(std::FILE* file, uint64_t size) { return _chsize_s(_fileno(file), static_cast<__int64>(size)) == 0; }

bool MoveReplacing(const std::string& from, const std::string& to, std::string& why) {
  if (MoveFileExW(PathFromUtf8(from).c_str(), PathFromUtf8(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  why = SystemMessage(GetLastError());
  return false;
}

std::optional<FilePermissions> PermissionsOf(const std::string&) { return std::nullopt; }

bool ApplyPermissions(const std::string&, const FilePermissions&, std::string&) { return true; }

}  // namespace platform
