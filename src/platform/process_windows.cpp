#include "platform/process.h"

// windows.h first: the headers below rely on its definitions.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <thread>

#include "platform/paths.h"

namespace platform {

long ProcessId() { return long(GetCurrentProcessId()); }

unsigned UsableProcessorCount() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return unsigned(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

// _putenv_s changes the C library's copy and the system's, so getenv and libraries that
// ask the system (SDL) agree.
void SetEnvironment(const std::string& name, const std::string& value) { _putenv_s(name.c_str(), value.c_str()); }

void UnsetEnvironment(const std::string& name) { _putenv_s(name.c_str(), ""); }

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromPath(std::filesystem::path(wide[i])));
  LocalFree(wide);
  return arguments;
}

}  // namespace platform
