#pragma once

// Files and folders that exist only while something is being written under a
// temporary name. A termination-signal handler calls RemovePartialPaths() so
// that an interrupted run leaves nothing half-written behind.

#include <string>

#include "platform/termination_signals.h"

namespace vesk::ace {

// Remembers `path` for removal by RemovePartialPaths(). False when the table
// is full (the path then stays behind if a signal ends the process).
bool RegisterPartialPath(const std::string& path, bool isFolder = false);

// The path has taken its final name or was removed: forget it.
void ForgetPartialPath(const std::string& path);

// Removes every registered file, then every registered (by then empty) folder.
// Async-signal-safe on POSIX: only atomics, unlink() and rmdir().
void RemovePartialPaths() noexcept;

// Holding the termination signals back for a step that must not be cut
// in half (renaming a finished file and forgetting its temporary name).
using platform::TerminationSignalsHeld;

}  // namespace vesk::ace
