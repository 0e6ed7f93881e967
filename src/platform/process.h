// The running process and its environment.
#pragma once

#include <string>
#include <vector>

namespace platform {

long ProcessId();

// The processors this process may run on (a container, taskset or affinity mask may
// allow fewer than the machine has); at least 1.
unsigned UsableProcessorCount();

// Changes the process's environment, where both the C library and the system look.
void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);

// The program's arguments in UTF-8: argv itself on POSIX; on Windows, where argv is in
// the local code page and loses what it cannot show, the wide command line converted.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace platform
