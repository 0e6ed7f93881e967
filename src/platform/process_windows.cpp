#include "platform/process.h"

#include <windows.h>

#include <cstdlib>

namespace platform {

long ProcessId() { return long(GetCurrentProcessId()); }

// _putenv_s changes the C library's copy and the system's, so getenv and libraries that
// ask the system (SDL) agree.
void SetEnvironment(const std::string& name, const std::string& value) { _putenv_s(name.c_str(), value.c_str()); }

void UnsetEnvironment(const std::string& name) { _putenv_s(name.c_str(), ""); }

}  // namespace platform
