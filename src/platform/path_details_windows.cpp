/*
 * Describes one path on Windows from a handle opened without access rights. The handle's type
 * sorts pipes and character devices out first. For disk files, BY_HANDLE_FILE_INFORMATION supplies
 * kind, size, time, read-only flag and identity. A POSIX mode is made up from the kind and the
 * read-only flag.
 */
#include <windows.h>

#include "platform/path_details.h"
#include "platform/paths.h"
#include "platform/system_error.h"

namespace platform {

namespace {

// The POSIX modes a Windows file is given, for archives and tools that expect one.
constexpr uint32_t kFolderMode = 0040755;
// The type bits of a folder (0040000) and a regular file (0100000) are part of these modes, as in
// st_mode.
constexpr uint32_t kFileMode = 0100644;
constexpr uint32_t kWriteBits = 0222;

// 100 ns ticks from 1601-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 116444736000000000;
constexpr int64_t kTicksPerSecond = 10000000;

int64_t UnixSeconds(const FILETIME& time) {
  // The two 32-bit halves make one tick count since 1601. A negative value rounds away from zero:
  // -15,000,000 ticks (-1.5 s) becomes -((15,000,000 + 9,999,999) / 10,000,000) = -2, not the -1
  // that plain division gives.
  const int64_t ticks = int64_t((uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime) - kUnixEpochTicks;
  // Rounded down, also before 1970, as st_mtime is.
  return ticks >= 0 ? ticks / kTicksPerSecond : -((-ticks + kTicksPerSecond - 1) / kTicksPerSecond);
}

bool IsMissingError(DWORD error) {
  // An invalid name is counted as missing, as nothing can have it.
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

// Closes the handle when it goes out of scope, on every return path of the calls below.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

void DescribeDiskFile(const BY_HANDLE_FILE_INFORMATION& info, Links links, PathDetails& details) {
  const DWORD attributes = info.dwFileAttributes;
  // A reparse point is a link only when described as itself; when followed, the handle is the
  // target's and so are its attributes.
  if (links == Links::Describe && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    details.kind = FileKind::Link;
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    details.kind = FileKind::Directory;
  } else {
    details.kind = FileKind::File;
    details.size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  }
  details.modified = UnixSeconds(info.ftLastWriteTime);
  details.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  details.mode = details.kind == FileKind::Directory ? kFolderMode : kFileMode;
  if (details.readOnly) details.mode &= ~kWriteBits;
  // The 64-bit file index is built from its two halves; with the volume serial number it stays
  // equal for hard links of one file.
  details.identity = {info.dwVolumeSerialNumber, (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

Described DescribePath(const std::string& path, Links links, PathDetails& details, std::string& why) {
  details = PathDetails{};
  // No access rights asked: attributes can be read even while another program holds
  // the file open without sharing. Backup semantics let a folder be opened too.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  // Opens the reparse point itself instead of what it leads to.
  if (links == Links::Describe) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  const Handle file(CreateFileW(PathFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, flags, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    why = SystemMessage(error);
    return IsMissingError(error) ? Described::Missing : Described::Failed;
  }
  // Pipes, character devices and unknown types return early as Other, with no size, time or
  // identity.
  switch (GetFileType(file.get())) {
    case FILE_TYPE_DISK: break;
    case FILE_TYPE_PIPE:
      details.kind = FileKind::Other;
      details.special = SpecialKind::Fifo;
      return Described::Yes;
    case FILE_TYPE_CHAR:
      details.kind = FileKind::Other;
      details.special = SpecialKind::Device;
      return Described::Yes;
    default:
      details.kind = FileKind::Other;
      details.special = SpecialKind::Unknown;
      return Described::Yes;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) {
    why = SystemMessage(GetLastError());
    return Described::Failed;
  }
  DescribeDiskFile(info, links, details);
  return Described::Yes;
}

bool CanRead(const std::string& path, std::string& why) {
  // The Handle closes the file again straight away; the result only says an open for reading
  // succeeds at this moment.
  const Handle file(CreateFileW(PathFromUtf8(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.valid()) return true;
  why = SystemMessage(GetLastError());
  return false;
}

}  // namespace platform
