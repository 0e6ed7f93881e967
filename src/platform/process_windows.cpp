#include "platform/process.h"

#include <windows.h>

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <thread>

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

}  // namespace platform
