// The running process and its environment.
#pragma once

#include <string>

namespace platform {

long ProcessId();

// Changes the process's environment, where both the C library and the system look.
void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);

}  // namespace platform
