/*
 * Opens and reads a regular file on Windows. Open rules out folders by their attributes first and
 * opens the file with full sharing. With Links::Refuse, Open also refuses a reparse point. Only
 * disk files are kept, with their size. ReadAt reads at explicit offsets in chunks of at most 1
 * GiB.
 */
#include <windows.h>

#include "platform/paths.h"
#include "platform/readable_file.h"
#include "platform/system_error.h"

namespace platform {

namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

ReadableFile::~ReadableFile() { Close(); }

void ReadableFile::Close() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
  handle_ = -1;
  size_ = 0;
}

ReadableFile::Opened ReadableFile::Open(const std::string& path, std::string& why, Links links) {
  Close();
  const std::wstring name = PathFromUtf8(path).wstring();
  // Without backup semantics a folder fails to open as "access denied"; say what it is.
  const DWORD attributes = GetFileAttributesW(name.c_str());
  // When the attributes cannot be read, the open below decides.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    why = "not a regular file";
    return Opened::Failed;
  }
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, links == Links::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Only file and path not found count as missing; Missing returns without setting why.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Opened::Missing;
    why = SystemMessage(error);
    return Opened::Failed;
  }
  // Opened as itself, a reparse point is the link, not the file it leads to.
  BY_HANDLE_FILE_INFORMATION information{};
  // If the information cannot be read, the name is treated as a link and refused.
  const bool isLink = links == Links::Refuse && (!GetFileInformationByHandle(file, &information) ||
                                                 (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT));
  LARGE_INTEGER size{};
  // Pipes, consoles and other handles that are not on disk are refused like a link.
  if (isLink || GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    why = "not a regular file";
    return Opened::Failed;
  }
  // The HANDLE is kept as an integer; INVALID_HANDLE_VALUE has the value -1, the closed state
  // Close checks for.
  handle_ = reinterpret_cast<intptr_t>(file);
  size_ = uint64_t(size.QuadPart);
  return Opened::Yes;
}

bool ReadableFile::ReadAt(uint64_t offset, uint8_t* buffer, size_t size, size_t& done, std::string& why) {
  done = 0;
  while (done < size) {
    const uint64_t at = offset + done;
    OVERLAPPED where{};
    where.Offset = DWORD(at & 0xFFFFFFFFu);
    where.OffsetHigh = DWORD(at >> 32);
    // ReadFile takes a 32-bit count, so each call reads at most 1 GiB.
    const DWORD chunk = DWORD(size - done < (1u << 30) ? size - done : (1u << 30));
    DWORD n = 0;
    // The offset comes from the OVERLAPPED structure, so each read starts where asked, whatever
    // earlier reads did.
    if (!ReadFile(AsHandle(handle_), buffer + done, chunk, &n, &where)) {
      const DWORD error = GetLastError();
      // A read starting past the end reports ERROR_HANDLE_EOF; it ends the loop with what was read
      // so far.
      if (error == ERROR_HANDLE_EOF) break;
      why = SystemMessage(error);
      return false;
    }
    if (n == 0) break;
    done += n;
  }
  return true;
}

}  // namespace platform
