// Termination requests held back while a step must not be cut in half (renaming a
// finished file and forgetting its temporary name, say). On POSIX these are the
// signals SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE; on Windows the console's
// control events, whose handler runs on a thread of its own and takes
// TerminationLock() before it cleans up.
#pragma once

#ifdef _WIN32
#include <mutex>
#else
#include <csignal>
#endif

namespace platform {

#ifdef _WIN32
std::recursive_mutex& TerminationLock();
#else
sigset_t TerminationSignals();
#endif

// From now until the process ends. After a step whose result is final (an
// archive that took its name), a request to end that comes late must not turn
// a success into a status of 128 + n.
void HoldTerminationSignalsUntilExit();

class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld();
  ~TerminationSignalsHeld();
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
#ifndef _WIN32
  sigset_t previous_;
#endif
};

}  // namespace platform
