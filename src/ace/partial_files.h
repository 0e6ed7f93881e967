#pragma once

// Files and folders that exist only while something is being written under a
// temporary name. A termination-signal handler calls RemovePartialPaths() so
// that an interrupted run leaves nothing half-written behind.

#include <sys/types.h>
#include <csignal>
#include <string>

namespace vesk::ace {

// Remembers `path` for removal by RemovePartialPaths(). False when the table
// is full (the path then stays behind if a signal ends the process).
bool RegisterPartialPath(const std::string& path, bool isFolder = false);

// The path has taken its final name or was removed: forget it.
void ForgetPartialPath(const std::string& path);

// Removes every registered file, then every registered (by then empty) folder.
// Async-signal-safe: only atomics, unlink() and rmdir().
void RemovePartialPaths() noexcept;

// mkstemps() on `pathTemplate` (XXXXXX followed by `suffixLength` more
// characters) with the result registered. Termination signals wait meanwhile,
// so no signal can fall between creating the file and registering it. Returns
// the descriptor or -1 (errno set).
int CreateRegisteredTempFile(std::string& pathTemplate, int suffixLength = 0);

// open(path, O_RDWR | O_CREAT | O_EXCL) registered in the same way.
int CreateRegisteredFile(const std::string& path, mode_t mode);

// The signals after which an interrupted program cleans up: SIGINT, SIGTERM,
// SIGHUP, SIGQUIT and SIGPIPE.
sigset_t TerminationSignals();

// Holds the termination signals back for its lifetime (for steps such as
// renaming a finished file and forgetting its temporary name, which must not
// be cut in half).
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld();
  ~TerminationSignalsHeld();
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace vesk::ace
