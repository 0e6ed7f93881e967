#include <windows.h>

#include <filesystem>
#include <system_error>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/system_error.h"

namespace platform {

FileKind KindOf(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(PathFromUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::Missing;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FileKind::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::Directory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return FileKind::Other;
  return FileKind::File;
}

std::optional<std::string> StoredName(const std::string& folder, const std::string& name) {
  // Wildcards would match other names; the system allows none in a file name anyway.
  if (name.empty() || name.find_first_of("*?") != std::string::npos) return std::nullopt;
  const std::filesystem::path path =
      (folder.empty() ? std::filesystem::path(L".") : PathFromUtf8(folder)) / PathFromUtf8(name);
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(search);
  return Utf8FromPath(std::filesystem::path(found.cFileName));
}

MakeFolderResult MakeFolder(const std::string& path, std::string& why) {
  if (CreateDirectoryW(PathFromUtf8(path).c_str(), nullptr)) return MakeFolderResult::Made;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return MakeFolderResult::NameTaken;
  why = SystemMessage(error);
  return MakeFolderResult::Failed;
}

bool MoveFolder(const std::string& from, const std::string& to, std::string& why) {
  const std::wstring target = PathFromUtf8(to).wstring();
  // Windows never moves over a folder: an empty one goes first (a full one stays and
  // the move fails).
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    RemoveDirectoryW(target.c_str());
  }
  if (MoveFileExW(PathFromUtf8(from).c_str(), target.c_str(), 0)) return true;
  why = SystemMessage(GetLastError());
  return false;
}

// The console's control handler runs on a thread of its own, so converting the name
// (which allocates) is allowed here.
void RemoveFile(const char* path) noexcept {
  try {
    DeleteFileW(PathFromUtf8(path).c_str());
  } catch (...) {}
}

void RemoveEmptyFolder(const char* path) noexcept {
  try {
    RemoveDirectoryW(PathFromUtf8(path).c_str());
  } catch (...) {}
}

uint32_t FileCreationMask() { return 0; }

namespace {

// Clears the read-only attribute of everything under `root` (links are not followed).
void MakeWritable(const std::filesystem::path& root) {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const DWORD attributes = GetFileAttributesW(it->path().c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
      SetFileAttributesW(it->path().c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
  }
  const DWORD attributes = GetFileAttributesW(root.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    SetFileAttributesW(root.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
}

}  // namespace

bool RemoveTree(const std::string& path) {
  const std::filesystem::path root = PathFromUtf8(path);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  if (!ec) return true;
  MakeWritable(root);
  ec.clear();
  std::filesystem::remove_all(root, ec);
  return !ec;
}

}  // namespace platform
