/*
 * Blocks the termination signals with sigprocmask, either for good or for a guard's lifetime; the
 * guard saves the previous mask and restores it exactly, so nested guards unwind in order.
 */
#include "platform/termination_signals.h"

#include <initializer_list>

namespace platform {

sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&set, s);
  return set;
}

void HoldTerminationSignalsUntilExit() {
  const sigset_t set = TerminationSignals();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignalsHeld::TerminationSignalsHeld() {
  const sigset_t set = TerminationSignals();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace platform
