/*
 * Reports the process, its usable processors, its environment and its arguments on POSIX.
 */
#include "platform/process.h"

#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace platform {

long ProcessId() { return long(::getpid()); }

unsigned UsableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts the processors in the affinity mask; if that fails or is empty, it falls back to
  // hardware_concurrency, which can be 0, hence the max with 1.
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// The final 1 overwrites an existing value.
void SetEnvironment(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }

void UnsetEnvironment(const std::string& name) { ::unsetenv(name.c_str()); }

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

}  // namespace platform
