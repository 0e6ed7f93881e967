/*
 * Converts between UTF-8 and Windows wide paths, and asks the system for the program's file, the
 * profile folder and the temporary folder.
 */
#include "platform/paths.h"

#include <shlobj.h>
#include <windows.h>

#include <vector>

namespace platform {

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  // Built from a u8string, so the bytes are read as UTF-8, not in the local code page.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    if (n == 0) return {};
    // A result shorter than the buffer is complete; a full buffer means the name was cut off.
    if (n < buffer.size()) return Utf8FromPath(std::filesystem::path(std::wstring(buffer.data(), n)));
    if (buffer.size() >= 32768) return {};
    // Doubles from 260 characters up to 33280; a name still cut off there gives an empty result.
    buffer.resize(buffer.size() * 2);
  }
}

std::string UserFolder() {
  PWSTR folder = nullptr;
  std::string result;
  if (SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &folder) == S_OK)
    result = Utf8FromPath(std::filesystem::path(folder));
  // folder is freed whether or not the call succeeded.
  CoTaskMemFree(folder);
  return result.empty() ? "C:\\" : result;
}

std::string TempRoot() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  // A result above MAX_PATH is the size the buffer would need, so that case takes the fallback
  // too.
  if (n == 0 || n > MAX_PATH) return "C:\\Windows\\Temp";
  std::filesystem::path root(std::wstring(buffer, n));
  // GetTempPath ends in a separator; the POSIX side's root does not.
  return Utf8FromPath(root.parent_path());
}

}  // namespace platform
