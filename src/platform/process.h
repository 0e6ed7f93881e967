// The running process and its environment.
#pragma once

#include <string>

namespace platform {

long ProcessId();

// The processors this process may run on (a container, taskset or affinity mask may
// allow fewer than the machine has); at least 1.
unsigned UsableProcessorCount();

// Changes the process's environment, where both the C library and the system look.
void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);

}  // namespace platform
