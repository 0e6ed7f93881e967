/*
 * Replaces files and makes folders under random eight-character names, retrying up to 100 times
 * when a name is taken. ReplaceFileContents writes a new temporary file beside the target and
 * moves it over the target. MakePrivateFolder creates its folder with a security descriptor for
 * the owner and the system. MakeUniqueFolder leaves the folder with the rights it inherits.
 */
#include "platform/files.h"

#include <windows.h>
// sddl.h needs the declarations of windows.h first.
#include <sddl.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "platform/paths.h"
#include "platform/system_error.h"

namespace platform {

namespace {

std::wstring RandomSuffix(std::mt19937_64& random) {
  static const wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
  std::wstring suffix;
  // Eight characters drawn from 36 digits and letters, one draw of the generator each.
  for (int i = 0; i < 8; ++i) suffix += kDigits[random() % 36];
  return suffix;
}

std::mt19937_64 Seeded() {
  std::random_device device;
  // The random device's output is mixed with the tick count and process id, so two processes
  // seeded in the same moment still differ.
  return std::mt19937_64((uint64_t(device()) << 32) ^ device() ^ GetTickCount64() ^ GetCurrentProcessId());
}

bool WriteAll(HANDLE file, std::string_view contents) {
  for (size_t done = 0; done < contents.size();) {
    // WriteFile takes a 32-bit count, so at most 1 GiB goes in one call; a write of zero bytes
    // counts as failure, ending the loop.
    const DWORD chunk = DWORD(std::min<size_t>(contents.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, contents.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

// Full control for the folder's owner and the system, nothing for anyone else.
class TPrivateSecurity {
 public:
  // When the descriptor string cannot be converted, descriptor_ stays null and Attributes gives
  // null, so the folder is created with default rights.
  TPrivateSecurity() {
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;OW)(A;OICI;FA;;;SY)", SDDL_REVISION_1,
                                                             &descriptor_, nullptr)) {
      attributes_.nLength = sizeof(attributes_);
      attributes_.lpSecurityDescriptor = descriptor_;
      attributes_.bInheritHandle = FALSE;
    }
  }
  ~TPrivateSecurity() { LocalFree(descriptor_); }
  TPrivateSecurity(const TPrivateSecurity&) = delete;
  TPrivateSecurity& operator=(const TPrivateSecurity&) = delete;
  SECURITY_ATTRIBUTES* Attributes() { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view contents) {
  const std::wstring target = PathFromUtf8(path).wstring();
  std::mt19937_64 random = Seeded();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring temp = target + L"." + RandomSuffix(random);
    // CREATE_NEW fails with ERROR_FILE_EXISTS when the name is taken, which moves on to the next
    // suffix; share mode 0 keeps others from opening the file while it is written.
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return false;
    }
    bool ok = WriteAll(file, contents);
    ok = CloseHandle(file) && ok;
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has been flushed to disk.
    if (ok && MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    DeleteFileW(temp.c_str());
    return false;
  }
  return false;
}

std::string MakePrivateFolder(const std::string& parent, const std::string& prefix) {
  const std::filesystem::path base = PathFromUtf8(parent);
  const std::wstring name = PathFromUtf8(prefix).wstring();
  TPrivateSecurity security;
  std::mt19937_64 random = Seeded();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder = base / (name + RandomSuffix(random));
    if (CreateDirectoryW(folder.c_str(), security.Attributes())) return Utf8FromPath(folder);
    // Only a taken name is retried; any other error, or 100 taken names, gives an empty path.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

std::string MakeUniqueFolder(const std::string& parent, const std::string& prefix, std::string& why) {
  const std::filesystem::path base = PathFromUtf8(parent);
  const std::wstring name = PathFromUtf8(prefix).wstring();
  std::mt19937_64 random = Seeded();
  DWORD error = ERROR_ALREADY_EXISTS;
  // The loop ends at the first error other than a taken name, and that error becomes why; after
  // 100 taken names why says the name already exists.
  for (int attempt = 0; attempt < 100 && error == ERROR_ALREADY_EXISTS; ++attempt) {
    const std::filesystem::path folder = base / (name + RandomSuffix(random));
    if (CreateDirectoryW(folder.c_str(), nullptr)) return Utf8FromPath(folder);
    error = GetLastError();
  }
  why = SystemMessage(error);
  return {};
}

}  // namespace platform
