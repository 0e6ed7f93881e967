#include "platform/termination_signals.h"

namespace platform {

// Recursive: a held step may call another that holds too.
std::recursive_mutex& TerminationLock() {
  static std::recursive_mutex lock;
  return lock;
}

// The control handler waits for the lock until the process ends.
void HoldTerminationSignalsUntilExit() { TerminationLock().lock(); }

TerminationSignalsHeld::TerminationSignalsHeld() { TerminationLock().lock(); }

TerminationSignalsHeld::~TerminationSignalsHeld() { TerminationLock().unlock(); }

}  // namespace platform
